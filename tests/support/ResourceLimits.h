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

    /** How far a state call may grow the process's heap and other private memory for an input of
        the given size: a few times the input, which the host's stream and the wrapper each hold a
        copy of, and a constant for the thread's stack and the allocator's own growth. Every case
        of the hostile table runs within 2 MB and twice its size (3 MB under AddressSanitizer).
    */
    constexpr std::size_t heapGrowthFor (std::size_t inputBytes)
    {
        return 8 * 1024 * 1024 + 4 * inputBytes;
    }

    /** Runs the work as a host's process would let a state call on an input of the given size
        run: on a thread with hostStackBytes of stack, with 20 seconds to finish, and with the
        process's heap and other private memory allowed to grow by heapGrowthFor the input from
        now on. An allocation beyond that ends the process (operator new with exit code 3,
        AddressSanitizer's allocator with an out-of-memory report); a malloc beyond it returns
        null, which JUCE's memory blocks turn into std::bad_alloc.
    */
    void runWithinHostLimits (std::size_t inputBytes, const std::function<void()>& work);
}
