/*
 * Checks the built bundle from a host's side: the library that the process-wide module loaded must
 * export the Linux entry points, and the factory's info and class list must read the same through
 * IPluginFactory, IPluginFactory2 and IPluginFactory3. The expected class table gives each class
 * id both as registry text and as four 32-bit words. A test can therefore compare either form with
 * what the factory reports, and can build ids from the table alone. All tests share the one module
 * that loadedModule loads on first use.
 */
#include "HostedEffect.h"
#include "HostedModule.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace
{
    // One class the factory must offer at the index of its row: its id as braced registry text and
    // as the four longs FUID keeps, plus its category.
    struct ExpectedClass
    {
        const char* guid;
        std::array<uint32, 4> words;
        const char* category;
    };

    // Row order is the factory's class order: the tests use the same index for this table and for
    // the factory.
    const ExpectedClass expectedClasses[]
    {
        { "{ABCDEF01-9182-FAEB-4D61-6E754F6D6362}", { 0xABCDEF01, 0x9182FAEB, 0x4D616E75, 0x4F6D6362 }, "Audio Module Class" },
        { "{ABCDEF01-1234-ABCD-4D61-6E754F6D6362}", { 0xABCDEF01, 0x1234ABCD, 0x4D616E75, 0x4F6D6362 }, "Component Controller Class" },
    };

    // JUCE 8.0.6 carries VST 3 SDK 3.7.12 and writes that SDK's version text.
    constexpr auto sdkVersion = "VST 3.7.12";

    // Formats an id as FUID's registry string, 38 characters in braces; the zeroed 40-byte buffer
    // leaves room for the terminator.
    std::string guidOf (const TUID cid)
    {
        char text[40] {};
        FUID::fromTUID (cid).toRegistryString (text);
        return text;
    }

    // The id's four 32-bit words in FUID's order, so they compare with the table's words as a
    // whole array.
    std::array<uint32, 4> wordsOf (const TUID cid)
    {
        const auto id = FUID::fromTUID (cid);
        return { id.getLong1(), id.getLong2(), id.getLong3(), id.getLong4() };
    }

    std::string utf8 (const char16* text)
    {
        return Vst::StringConvert::convert (text);
    }

    // Queried once from the shared factory and kept for the whole process; the FUnknownPtr holds
    // the reference that the query returned.
    IPluginFactory2& factory2()
    {
        static FUnknownPtr<IPluginFactory2> factory { &QuillonHost::pluginFactory() };
        return *factory;
    }

    IPluginFactory3& factory3()
    {
        static FUnknownPtr<IPluginFactory3> factory { &QuillonHost::pluginFactory() };
        return *factory;
    }
}

TEST (HostModule, LoadsFromTheBuiltBundleWithLinuxEntryPoints)
{
    auto& module = QuillonHost::loadedModule();
    EXPECT_EQ (module.getName(), "Quillon.vst3");

    const auto library = QuillonHost::libraryPath();
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so a non-null handle
    // proves the computed path is the one the module brought in, without loading anything new.
    auto* handle = dlopen (library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr) << library << " is not the library that was loaded";

    for (const auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, name), nullptr) << name;

    // Drops the reference that the NOLOAD call added, leaving the module's own.
    dlclose (handle);
}

TEST (HostFactory, InfoNamesTheVendorAndUnicodeFlag)
{
    PFactoryInfo info {};
    ASSERT_EQ (QuillonHost::pluginFactory().getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Marrowgate");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Together the two checks pin the flags to kUnicode, whose value is 16, with no other bit set.
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST (HostFactory, OffersBothClassesFirstAndJucesCompatibilityClassLast)
{
    ASSERT_NE (&factory2(), nullptr);
    ASSERT_NE (&factory3(), nullptr);
    // Three classes: the two of the table at indices 0 and 1, then one more at index 2.
    ASSERT_EQ (QuillonHost::pluginFactory().countClasses(), 3);

    PClassInfo2 extra {};
    ASSERT_EQ (factory2().getClassInfo2 (2, &extra), kResultOk);
    EXPECT_STREQ (extra.category, "Plugin Compatibility Class");
}

TEST (HostFactory, ClassesCarryTheirIdsAndDescriptionsInEveryForm)
{
    // Only the two table classes; the third is checked by its category alone in the test above.
    for (int32 index = 0; index < 2; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        PClassInfo info {};
        ASSERT_EQ (QuillonHost::pluginFactory().getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (guidOf (info.cid), expected.guid);
        EXPECT_EQ (wordsOf (info.cid), expected.words);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Quillon");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2().getClassInfo2 (index, &info2), kResultOk);
        // All three info forms must give byte for byte the same 16-byte id.
        EXPECT_EQ (0, std::memcmp (info2.cid, info.cid, sizeof (TUID)));
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Quillon");
        EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.vendor, "Marrowgate");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, sdkVersion);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3().getClassInfoUnicode (index, &infoW), kResultOk);
        EXPECT_EQ (0, std::memcmp (infoW.cid, info.cid, sizeof (TUID)));
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_EQ (utf8 (infoW.name), "Quillon");
        EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, "Fx");
        EXPECT_EQ (utf8 (infoW.vendor), "Marrowgate");
        EXPECT_EQ (utf8 (infoW.version), "1.0.0");
        EXPECT_EQ (utf8 (infoW.sdkVersion), sdkVersion);
    }
}

TEST (HostFactory, ComponentNamesTheControllerClassOfTheFactory)
{
    QuillonHost::HostedEffect effect;

    TUID controllerClass {};
    ASSERT_EQ (effect.component().getControllerClassId (controllerClass), kResultOk);
    EXPECT_EQ (guidOf (controllerClass), expectedClasses[1].guid);
}

TEST (HostFactory, CreatesEachClassByItsTableIdOnly)
{
    // Builds each id from the table's words rather than from getClassInfo, so creation is tested
    // against the fixed ids alone.
    const auto idOf = [] (const ExpectedClass& c)  { return FUID (c.words[0], c.words[1], c.words[2], c.words[3]); };

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (QuillonHost::pluginFactory().createInstance (idOf (expectedClasses[0]).toTUID(), Vst::IComponent::iid,
                                                            reinterpret_cast<void**> (&component)), kResultOk);
    component->release();

    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (QuillonHost::pluginFactory().createInstance (idOf (expectedClasses[1]).toTUID(), Vst::IEditController::iid,
                                                            reinterpret_cast<void**> (&controller)), kResultOk);
    controller->release();

    // An id that differs from the component's only in its second word; creation must fail and
    // leave the out pointer null.
    const FUID unknown (0xABCDEF01, 0x00000000, 0x4D616E75, 0x4F6D6362);
    void* nothing = nullptr;
    EXPECT_NE (QuillonHost::pluginFactory().createInstance (unknown.toTUID(), Vst::IComponent::iid, &nothing), kResultOk);
    EXPECT_EQ (nothing, nullptr);
}
