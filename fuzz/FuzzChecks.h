// What the fuzz targets share: a check that ends the run as a finding, and a bound on the
// largest single allocation one input may cause.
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
