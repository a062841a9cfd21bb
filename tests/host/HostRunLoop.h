#pragma once

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/base/funknownimpl.h"

#include <chrono>
#include <vector>

namespace QuillonHost
{
    /** The host's event loop on Linux, which plug-in views use for their file descriptors and
        timers. Nothing runs unless the host's thread pumps it.
    */
    class HostRunLoop final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Linux::IRunLoop>>
    {
    public:
        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                            Steinberg::Linux::FileDescriptor fd) override;
        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                     Steinberg::Linux::TimerInterval milliseconds) override;
        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

        /** Dispatches ready file descriptors and due timers for the given time. */
        void pump (std::chrono::milliseconds duration);

        std::size_t numEventHandlers() const noexcept  { return eventHandlers.size(); }
        std::size_t numTimers() const noexcept         { return timers.size(); }

    private:
        using Clock = std::chrono::steady_clock;

        struct EventHandlerEntry
        {
            Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
            Steinberg::Linux::FileDescriptor fd;
        };

        struct TimerEntry
        {
            Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
            std::chrono::milliseconds interval;
            Clock::time_point due;
        };

        void fireDueTimers();

        std::vector<EventHandlerEntry> eventHandlers;
        std::vector<TimerEntry> timers;
    };
}
