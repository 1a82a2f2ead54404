// What the fuzz targets share: a check that ends the run as a finding, a bound on the
// largest single allocation one input may cause, and a bound on all the heap it holds at once.
#pragma once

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

// While it lives, the heap held beyond what was held when it began may never exceed Limit:
// a reader's whole working memory for one input is bounded, however it is split.
class THeapBound {
public:
    explicit THeapBound(size_t Limit)
    {
        static const int Installed = __sanitizer_install_malloc_and_free_hooks(CheckHeld, IgnoreFree);
        (void)Installed;
        Base = __sanitizer_get_current_allocated_bytes();
        Bound = Limit;
    }
    ~THeapBound() { Bound = SIZE_MAX; }
    THeapBound(const THeapBound&) = delete;
    THeapBound& operator=(const THeapBound&) = delete;

private:
    static inline size_t Base = 0;
    static inline size_t Bound = SIZE_MAX;

    static void CheckHeld(const volatile void*, size_t)
    {
        if (Bound != SIZE_MAX)
            Check(__sanitizer_get_current_allocated_bytes() - Base <= Bound);
    }
    static void IgnoreFree(const volatile void*) {}
};
