#pragma once

#include <juce_events/juce_events.h>

// A plug-in build has no modal loops, so MessageManager::runDispatchLoopUntil is compiled out.
// The tests pump the message queue through the function that JUCE's own loop uses on Linux.
namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace messageLoop
{
    template <typename Condition>
    bool dispatchUntil (Condition&& condition, int timeoutMilliseconds = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        return condition();
    }

    inline void dispatchFor (int milliseconds)
    {
        dispatchUntil ([] { return false; }, milliseconds);
    }
}
