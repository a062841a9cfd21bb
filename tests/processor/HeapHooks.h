#pragma once

/** Hooks into every global allocation function of the program that links HeapHooks.cpp: they
    forward to malloc and free, and the calling thread can count its own calls or make one of
    its allocations fail. Only the armed thread is affected, so JUCE's own threads and the test
    framework never show up. This also works under AddressSanitizer, which still sees every
    block through its malloc.
*/
namespace HeapHooks
{
    struct Use
    {
        int allocations = 0, releases = 0;
    };

    /** Counts this thread's allocations and releases for as long as it lives. */
    class ScopedCounter
    {
    public:
        ScopedCounter() noexcept;
        ~ScopedCounter() noexcept;

        Use use() const noexcept;
    };

    /** Makes this thread's allocation number `index` (counted from 0 while it lives) fail as an
        exhausted heap does: operator new throws std::bad_alloc, the nothrow forms return null.
        Under LeakSanitizer, what is allocated while it lives is not checked for leaks: code that
        is not exception-safe, such as JUCE's XML reader, loses what it made before the failure.
    */
    class ScopedFailure
    {
    public:
        explicit ScopedFailure (int index) noexcept;
        ~ScopedFailure() noexcept;

        bool hasFailed() const noexcept;
    };
}
