#pragma once

#include "public.sdk/source/vst/hosting/module.h"

#include <string>

namespace QuillonHost
{
    /** The path of the Quillon.vst3 bundle that this build produced. */
    std::string bundlePath();

    /** The shared library inside the bundle that a Linux host loads. */
    std::string libraryPath();

    /** Loads the bundle as a host does, with the host context set on its factory. Throws if
        the bundle cannot be loaded.
    */
    VST3::Hosting::Module::Ptr loadModule();

    /** The factory's audio module class, the effect's component. Throws if there is none. */
    Steinberg::PClassInfo audioModuleClass (Steinberg::IPluginFactory& factory);

    /** The loaded bundle, shared by every test of the process and unloaded at exit. */
    VST3::Hosting::Module& loadedModule();

    /** The module's plug-in factory, with the host context already set as a host does. */
    Steinberg::IPluginFactory& pluginFactory();

    /** The host context that every instance of the process is initialised with. */
    Steinberg::FUnknown* hostContext();
}
