#pragma once

#include <cstddef>
#include <functional>

/** Limits that a host's process puts on the plug-in's code, for tests that run in a process of
    their own (a death test's child): the stack of the thread that calls it, and how far the heap
    may grow.
*/
namespace ResourceLimits
{
    /** What a host's main thread gets on Windows. */
    constexpr std::size_t hostStackBytes = 1024 * 1024;

    /** The exit code of a process whose heap could not grow within the limit. */
    constexpr int heapExhaustedExitCode = 3;

    /** From now on, lets the process's heap and other private memory grow by at most `bytes`.
        An allocation beyond that ends the process: operator new with heapExhaustedExitCode, and
        under AddressSanitizer its allocator with an out-of-memory report. A malloc beyond it
        returns null, which JUCE's memory blocks turn into std::bad_alloc.
    */
    void limitHeapGrowth (std::size_t bytes);

    /** Ends the process with SIGALRM once the given time has passed: for work that must never
        hang, such as a host opening a project. Generous, for sanitizer builds on a busy machine.
    */
    void limitRunningTime (unsigned int seconds);

    /** Runs the work on a new thread with a stack of the given size, and waits for it. */
    void runWithStack (std::size_t stackBytes, const std::function<void()>& work);

    /** Runs the work as a host's process would let a state call run: on a thread with
        hostStackBytes of stack, with the heap allowed to grow by 32 MB and 20 seconds to finish.
    */
    void runWithinHostLimits (const std::function<void()>& work);
}
