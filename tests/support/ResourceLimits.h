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

    /** Runs the work on a new thread with a stack of the given size, and waits for it. */
    void runWithStack (std::size_t stackBytes, const std::function<void()>& work);

    /** Runs the work as a host's process would let a state call run: on a thread with
        hostStackBytes of stack, with 20 seconds to finish, and with the process's heap and other
        private memory allowed to grow by 32 MB from now on. An allocation beyond that ends the
        process (operator new with exit code 3, AddressSanitizer's allocator with an out-of-memory
        report); a malloc beyond it returns null, which JUCE's memory blocks turn into
        std::bad_alloc.
    */
    void runWithinHostLimits (const std::function<void()>& work);
}
