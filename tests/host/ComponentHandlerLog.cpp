/*
 * Records the flags of every restartComponent call under one mutex. A test thread can then query
 * them with sawRestart, or reset them with clear, while another thread adds new entries.
 */
#include "ComponentHandlerLog.h"

#include <algorithm>

namespace QuillonHost
{
    using namespace Steinberg;

    tresult PLUGIN_API ComponentHandlerLog::restartComponent (int32 flags)
    {
        // JUCE may call this from its own message thread.
        const std::lock_guard<std::mutex> guard (lock);
        restartFlags.push_back (flags);
        return kResultOk;
    }

    bool ComponentHandlerLog::sawRestart (int32 flags) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A call that carried 6 matches a query for 2, because only the queried bits must all be
        // set.
        return std::any_of (restartFlags.begin(), restartFlags.end(),
                            [flags] (int32 seen) { return (seen & flags) == flags; });
    }

    void ComponentHandlerLog::clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        restartFlags.clear();
    }
}
