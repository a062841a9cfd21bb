/*
 * Locates the built bundle and loads it once per process as a host does, setting the host context
 * on the factory when the factory supports IPluginFactory3. The module, its factory and the host
 * application are function-local statics. They are created on first use and shared by every
 * instance the tests make.
 */
#include "HostedModule.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/utsname.h>

namespace QuillonHost
{
    std::string bundlePath()
    {
        // The path is fixed at build time by the QUILLON_VST3_BUNDLE macro.
        return QUILLON_VST3_BUNDLE;
    }

    std::string libraryPath()
    {
        utsname machine {};

        if (uname (&machine) != 0)
            throw std::runtime_error ("uname failed");

        // The bundle's per-architecture folder: on an x86_64 machine this is Contents/x86_64-linux
        // inside the bundle.
        return bundlePath() + "/Contents/" + machine.machine + "-linux/Quillon.so";
    }

    Steinberg::PClassInfo audioModuleClass (Steinberg::IPluginFactory& factory)
    {
        for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};

            // The first class whose category is the audio effect class wins; classes whose info
            // cannot be read are skipped.
            if (factory.getClassInfo (i, &info) == Steinberg::kResultOk
                 && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return info;
        }

        throw std::runtime_error ("the factory offers no audio module class");
    }

    VST3::Hosting::Module::Ptr loadModule()
    {
        std::string error;
        auto loaded = VST3::Hosting::Module::create (bundlePath(), error);

        if (loaded == nullptr)
            throw std::runtime_error ("cannot load " + bundlePath() + ": " + error);

        // Set only if the factory answers for IPluginFactory3; otherwise the module loads without
        // a host context.
        if (Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3 { loaded->getFactory().get() })
            factory3->setHostContext (hostContext());

        return loaded;
    }

    VST3::Hosting::Module& loadedModule()
    {
        // Loaded on the first call, with thread-safe static initialisation, and released at static
        // destruction.
        static const auto module = loadModule();
        return *module;
    }

    Steinberg::IPluginFactory& pluginFactory()
    {
        return *loadedModule().getFactory().get();
    }

    Steinberg::FUnknown* hostContext()
    {
        // Built before the module, so it outlives every instance that holds on to it.
        static const Steinberg::IPtr<Steinberg::Vst::HostApplication> host
            = Steinberg::owned (new Steinberg::Vst::HostApplication());

        return host.get();
    }
}
