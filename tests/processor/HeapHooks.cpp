/*
 * Replaces every global operator new and delete with versions built on malloc and free that can
 * count the calling thread's allocations and releases, and can make one chosen allocation fail.
 * ScopedCounter resets the shared atomic totals and arms thread-local counting; ScopedFailure sets
 * a thread-local countdown that mayAllocate decrements on each allocation until the chosen one
 * gets null, which the throwing forms turn into std::bad_alloc. Each scope disarms its
 * thread-local state when it ends, and a thread that armed neither scope is neither counted nor
 * failed.
 */
#include "HeapHooks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
 // Defined only when the compiler reports AddressSanitizer, so the LeakSanitizer calls are
 // compiled only then.
 #define QUILLON_LEAK_CHECKS 1
#endif

namespace
{
    thread_local bool countingArmed = false;
    // Shared atomics, but only a thread whose countingArmed is set adds to them.
    std::atomic<int> allocationsWhileArmed { 0 };
    std::atomic<int> releasesWhileArmed { 0 };

    // -1 means no failure is pending; N lets N more allocations on this thread succeed before one
    // fails.
    thread_local int allocationsUntilFailure = -1;
    thread_local bool failureHappened = false;

    // False when this allocation is the one that was asked to fail.
    bool mayAllocate() noexcept
    {
        if (countingArmed)
            ++allocationsWhileArmed;

        if (allocationsUntilFailure < 0)
            return true;

        // Post-decrement: with index 2, the calls see 2 and then 1 and succeed; the third sees 0,
        // fails and leaves -1, so exactly one allocation fails and later ones succeed again.
        if (allocationsUntilFailure-- > 0)
            return true;

        failureHappened = true;
        return false;
    }

    void* allocate (std::size_t size) noexcept
    {
        // A zero size becomes 1 because malloc(0) may return null, which would be taken for a
        // failure, while operator new must return a distinct non-null pointer.
        return mayAllocate() ? std::malloc (size == 0 ? 1 : size) : nullptr;
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        if (! mayAllocate())
            return nullptr;

        // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller
        // requested alignments are raised to it.
        const auto align = std::max ((std::size_t) alignment, sizeof (void*));
        void* result = nullptr;
        return posix_memalign (&result, align, size == 0 ? 1 : size) == 0 ? result : nullptr;
    }

    void release (void* pointer) noexcept
    {
        // Deleting null is not counted, so the release count matches real blocks.
        if (pointer != nullptr && countingArmed)
            ++releasesWhileArmed;

        std::free (pointer);
    }

    void* allocateOrThrow (std::size_t size)
    {
        if (auto* result = allocate (size))
            return result;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        if (auto* result = allocateAligned (size, alignment))
            return result;

        throw std::bad_alloc();
    }
}

// Plain and array forms share one path; the nothrow forms return null where the others throw.
void* operator new (std::size_t size)                                                   { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                                 { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                   { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                 { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                               { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                             { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

// Every delete form, sized or aligned, ends in free, which matches both malloc and posix_memalign.
void operator delete (void* p) noexcept                                                 { release (p); }
void operator delete[] (void* p) noexcept                                               { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                          { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                        { release (p); }
void operator delete (void* p, std::size_t) noexcept                                    { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                                  { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                               { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                             { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept                  { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept                { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept        { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept      { release (p); }

namespace HeapHooks
{
    ScopedCounter::ScopedCounter() noexcept
    {
        // The totals are reset before arming, so use() reports only the calls made within this
        // scope.
        allocationsWhileArmed = 0;
        releasesWhileArmed = 0;
        countingArmed = true;
    }

    ScopedCounter::~ScopedCounter() noexcept    { countingArmed = false; }

    Use ScopedCounter::use() const noexcept     { return { allocationsWhileArmed.load(), releasesWhileArmed.load() }; }

    ScopedFailure::ScopedFailure (int index) noexcept
    {
        allocationsUntilFailure = index;
        failureHappened = false;

       #if QUILLON_LEAK_CHECKS
        // LeakSanitizer is paused while the failure can happen, so blocks stranded by the failed
        // allocation are not reported.
        __lsan_disable();
       #endif
    }

    ScopedFailure::~ScopedFailure() noexcept
    {
        // Disarms the countdown even if the failure never came, so later allocations on this
        // thread never fail.
        allocationsUntilFailure = -1;

       #if QUILLON_LEAK_CHECKS
        __lsan_enable();
       #endif
    }

    bool ScopedFailure::hasFailed() const noexcept  { return failureHappened; }
}
