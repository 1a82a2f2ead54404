// What the fuzz targets share: a check that ends the run as a finding, a bound on the
// largest single allocation one input may cause, and a bound on all the heap it holds at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sanitizer/allocator_interface.h>

inline void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

// While it lives, no single allocation may be larger than Slack (64 KiB unless a reader
// rightly needs more whatever its input) and BytesPerInputByte (16 unless the target's data
// can rightly grow more) for every byte of the input: a hostile length or count must not
// make a reader allocate at will.
class TAllocationBound {
public:
    explicit TAllocationBound(size_t InputSize, size_t BytesPerInputByte = 16, size_t Slack = 64 * 1024)
    {
        static const int Installed = __sanitizer_install_malloc_and_free_hooks(CheckAllocation, IgnoreFree);
        (void)Installed;
        Limit = Slack + BytesPerInputByte * InputSize;
    }
    ~TAllocationBound() { Limit = SIZE_MAX; }
    TAllocationBound(const TAllocationBound&) = delete;
    TAllocationBound& operator=(const TAllocationBound&) = delete;

private:
    static inline size_t Limit = SIZE_MAX;

    static void CheckAllocation(const volatile void*, size_t Size) { Check(Size <= Limit); }
    static void IgnoreFree(const volatile void*) {}
};

// While it lives, the heap its thread holds beyond what it held when it began may never
// exceed Limit: a reader's whole working memory for one input is bounded, however it is
// split. Only the thread that made it counts: the fuzzer's own threads allocate and free at
// any time (its memory watcher starts just before the first input), and a process-wide
// figure they moved fell below the start and ended a run on an empty input.
class THeapBound {
public:
    explicit THeapBound(size_t Limit)
    {
        static const int Installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountFree);
        (void)Installed;
        Held = 0;
        Bound = static_cast<ptrdiff_t>(std::min<size_t>(Limit, PTRDIFF_MAX));
        Counting = true;
    }
    ~THeapBound() { Counting = false; }
    THeapBound(const THeapBound&) = delete;
    THeapBound& operator=(const THeapBound&) = delete;

private:
    static inline thread_local bool Counting = false;
    // Signed: the thread may free what it held before the bound began.
    static inline thread_local ptrdiff_t Held = 0;
    static inline thread_local ptrdiff_t Bound = 0;

    static void CountAllocation(const volatile void*, size_t Size)
    {
        if (!Counting)
            return;
        Held += static_cast<ptrdiff_t>(std::min<size_t>(Size, PTRDIFF_MAX));
        Check(Held <= Bound);
    }
    // Called before the block is released, so its size can still be asked.
    static void CountFree(const volatile void* Block)
    {
        if (Counting && Block)
            Held -= static_cast<ptrdiff_t>(__sanitizer_get_allocated_size(const_cast<const void*>(Block)));
    }
};
