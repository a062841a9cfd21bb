#include "HostedModule.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;

// Hosts recognise an object by its FUnknown pointer, as COM does, and may reach the effect's
// component through any of its interfaces. Whichever one they start from, they must find the
// one component that the factory made, so that every call, a state among them, reaches it.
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
