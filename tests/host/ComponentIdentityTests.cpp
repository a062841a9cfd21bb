#include "HostedEffect.h"
#include "HostedModule.h"
#include "QuillonIds.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;
using QuillonHost::Chunk;
using QuillonHost::ChunkStream;

// Hosts recognise an object by its FUnknown pointer, as COM does, and may reach the effect's
// component through any of its interfaces. Whichever one they start from, they must find the
// one component that the factory made, and a state handed to it must be screened alike.
namespace
{
    struct Interface
    {
        const char* name;
        const FUID& iid;  // the SDK's objects, converted when used: they may be built after this table
    };

    const Interface componentInterfaces[]
    {
        { "FUnknown", FUnknown::iid },
        { "IPluginBase", IPluginBase::iid },
        { "IComponent", Vst::IComponent::iid },
        { "IAudioProcessor", Vst::IAudioProcessor::iid },
        { "IUnitInfo", Vst::IUnitInfo::iid },
        { "IConnectionPoint", Vst::IConnectionPoint::iid },
        { "IProcessContextRequirements", Vst::IProcessContextRequirements::iid },
    };

    /** The object's answer when asked for the interface, or null. */
    IPtr<FUnknown> query (FUnknown& object, const TUID iid)
    {
        void* result = nullptr;

        if (object.queryInterface (iid, &result) != kResultOk)
            return {};

        return owned (static_cast<FUnknown*> (result));
    }

    /** A new instance of the audio module class, asked for by the given interface. */
    IPtr<FUnknown> createComponent (const TUID iid)
    {
        auto& factory = QuillonHost::pluginFactory();
        void* instance = nullptr;

        if (factory.createInstance (QuillonHost::audioModuleClass (factory).cid, iid, &instance) != kResultOk)
            return {};

        return owned (static_cast<FUnknown*> (instance));
    }

    void setDeclaredPrivateSize (Chunk& chunk, std::uint64_t size)
    {
        for (std::size_t i = 0; i < 8; ++i)
            chunk[chunk.size() - 23 + i] = static_cast<std::uint8_t> (size >> (8 * i));
    }
}

TEST (HostComponentIdentity, EveryInterfaceLeadsToTheOneComponent)
{
    // A host may ask the factory for any of the component's interfaces.
    for (const auto& created : componentInterfaces)
    {
        SCOPED_TRACE (std::string ("created as ") + created.name);

        const auto component = createComponent (created.iid);
        ASSERT_NE (component, nullptr);

        const auto identity = query (*component, FUnknown::iid);
        const auto asComponent = query (*component, Vst::IComponent::iid);
        ASSERT_NE (identity, nullptr);
        ASSERT_NE (asComponent, nullptr);

        for (const auto& face : componentInterfaces)
        {
            SCOPED_TRACE (std::string ("through ") + face.name);

            const auto reached = query (*component, face.iid);
            ASSERT_NE (reached, nullptr) << "the component does not offer the interface";

            EXPECT_EQ (query (*reached, FUnknown::iid).get(), identity.get());
            EXPECT_EQ (query (*reached, Vst::IComponent::iid).get(), asComponent.get());
        }
    }
}

// The private-data size in the trailer of a chunk is read by JUCE's wrapper; one larger than
// the chunk can hold must be refused before anything is read, whichever interface the state
// arrives by and whether or not the host's stream can tell its size. Under AddressSanitizer a
// read outside the chunk fails the test.
TEST (HostComponentIdentity, AnOversizedTrailerIsRefusedByEveryRoute)
{
    QuillonHost::HostedEffect effect;
    effect.activate (48000.0, 512);
    effect.flushParameters ({ { QuillonIds::trim, QuillonIds::normalisedDecibels (-6.0) },
                              { QuillonIds::bypass, 1.0 } });

    const auto saved = effect.getState();
    ASSERT_GT (saved.size(), 31u);

    for (const auto& route : componentInterfaces)
    {
        const auto reached = query (effect.component(), route.iid);
        ASSERT_NE (reached, nullptr) << route.name;
        const FUnknownPtr<Vst::IComponent> component (reached);
        ASSERT_NE (component, nullptr) << route.name;

        for (const auto kind : { ChunkStream::Kind::sizeable, ChunkStream::Kind::sequential })
        {
            for (const auto declared : { std::uint64_t (saved.size() - 30), std::uint64_t (saved.size()),
                                         std::uint64_t (1) << 40, ~std::uint64_t (0) })
            {
                SCOPED_TRACE (std::string (route.name) + (kind == ChunkStream::Kind::sizeable ? ", sizeable" : ", sequential")
                              + " stream, declared size " + std::to_string (declared));

                auto damaged = saved;
                setDeclaredPrivateSize (damaged, declared);

                auto stream = owned (new ChunkStream (damaged, kind));
                component->setState (stream.get());

                EXPECT_EQ (effect.getState(), saved) << "the damaged chunk changed the effect's state";
            }
        }
    }
}
