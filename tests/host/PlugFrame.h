#pragma once

#include "HostRunLoop.h"

#include "pluginterfaces/gui/iplugview.h"

namespace QuillonHost
{
    /** The host window's side of a plug-in view. On Linux it also hands out the host's run
        loop, which JUCE asks the frame for when its view is attached.
    */
    class PlugFrame final : public Steinberg::IPlugFrame
    {
    public:
        explicit PlugFrame (HostRunLoop& loop) : runLoop (loop) {}
        virtual ~PlugFrame() = default;

        Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override   { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override  { return 1000; }

        int numResizeRequests() const noexcept  { return resizeRequests; }

    private:
        HostRunLoop& runLoop;
        int resizeRequests = 0;
    };
}
