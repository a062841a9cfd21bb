/*
 * Implements the Linux run loop that a plug-in view registers its file descriptors and timers
 * with, holding a reference to each handler until it is unregistered. Registration calls nothing
 * back. pump runs on the host's thread and waits in poll until a descriptor is ready or the
 * earliest timer is due. It then calls onFDIsSet and onTimer.
 */
#include "HostRunLoop.h"

#include <algorithm>
#include <poll.h>

namespace QuillonHost
{
    using namespace Steinberg;

    tresult PLUGIN_API HostRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
    {
        if (handler == nullptr)
            return kInvalidArgument;

        // An IPtr built from a raw pointer adds a reference. Registering the same handler twice
        // keeps two entries, and unregistering it removes both.
        eventHandlers.push_back ({ IPtr<Linux::IEventHandler> (handler), fd });
        return kResultTrue;
    }

    tresult PLUGIN_API HostRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
    {
        const auto sizeBefore = eventHandlers.size();
        eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(),
                                             [handler] (const EventHandlerEntry& e) { return e.handler.get() == handler; }),
                             eventHandlers.end());
        // kResultFalse when the handler had no entry to remove.
        return eventHandlers.size() < sizeBefore ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API HostRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
    {
        // A zero interval is refused, since such a timer would be due again on every pass.
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        const std::chrono::milliseconds interval (milliseconds);
        // First due one interval from now: a 16 ms timer registered at time t fires no earlier
        // than t + 16 ms.
        timers.push_back ({ IPtr<Linux::ITimerHandler> (handler), interval, Clock::now() + interval });
        return kResultTrue;
    }

    tresult PLUGIN_API HostRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
    {
        const auto sizeBefore = timers.size();
        timers.erase (std::remove_if (timers.begin(), timers.end(),
                                      [handler] (const TimerEntry& t) { return t.handler.get() == handler; }),
                      timers.end());
        return timers.size() < sizeBefore ? kResultTrue : kResultFalse;
    }

    void HostRunLoop::fireDueTimers()
    {
        // Handlers may (un)register while they run, so work on a copy that keeps them alive.
        const auto now = Clock::now();
        std::vector<IPtr<Linux::ITimerHandler>> due;

        for (auto& timer : timers)
        {
            if (timer.due <= now)
            {
                due.push_back (timer.handler);
                // Rescheduled from now, not from the old due time, so a late timer fires once
                // rather than catching up: a 10 ms timer found 25 ms late is next due 10 ms from
                // now.
                timer.due = now + timer.interval;
            }
        }

        for (auto& handler : due)
            handler->onTimer();
    }

    void HostRunLoop::pump (std::chrono::milliseconds duration)
    {
        const auto end = Clock::now() + duration;

        while (Clock::now() < end)
        {
            auto wakeUp = end;

            for (const auto& timer : timers)
                wakeUp = std::min (wakeUp, timer.due);

            // A copy, so a handler that unregisters inside onFDIsSet cannot shift the entries that
            // fds is indexed by, and its reference stays alive for the call.
            const auto entries = eventHandlers;
            std::vector<pollfd> fds;

            for (const auto& entry : entries)
                fds.push_back ({ entry.fd, POLLIN, 0 });

            // Truncated to whole milliseconds and clamped at zero once the wake-up has passed;
            // with no descriptors, poll only sleeps for the timeout.
            const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds> (wakeUp - Clock::now());
            poll (fds.data(), fds.size(), static_cast<int> (std::max<std::chrono::milliseconds::rep> (0, timeout.count())));

            for (std::size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    entries[i].handler->onFDIsSet (entries[i].fd);

            fireDueTimers();
        }
    }
}
