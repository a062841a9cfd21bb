#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/base/funknownimpl.h"

#include <mutex>
#include <vector>

namespace QuillonHost
{
    /** The host's side of IComponentHandler: it records what the controller tells it. */
    class ComponentHandlerLog final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IComponentHandler>>
    {
    public:
        Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override  { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override  { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override  { return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

        /** True when some restartComponent call carried all of these flags. */
        bool sawRestart (Steinberg::int32 flags) const;
        void clear();

    private:
        mutable std::mutex lock;
        std::vector<Steinberg::int32> restartFlags;
    };
}
