// The most heap that a piece of code holds at once, above what was held when the count
// began. Every allocation counts, those of the C libraries (zlib, libjpeg) too, but only
// the sanitizers' allocator of the native build can tell: elsewhere Counts() is false.
//
//   TPeakHeap Peak;
//   ReadTheFile();
//   if (Peak.Counts())
//       EXPECT_LT(Peak.Bytes(), Limit);
#pragma once

#include <algorithm>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_PEAK_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

class TPeakHeap {
public:
    TPeakHeap()
    {
#ifdef TARN_PEAK_HEAP
        static const int Installed = __sanitizer_install_malloc_and_free_hooks(Allocated, Freed);
        (void)Installed;
        FBase = FPeak = __sanitizer_get_current_allocated_bytes();
        Counting = this;
#endif
    }
    ~TPeakHeap()
    {
        Counting = nullptr;
    }
    TPeakHeap(const TPeakHeap&) = delete;
    TPeakHeap& operator=(const TPeakHeap&) = delete;

    static constexpr bool Counts()
    {
#ifdef TARN_PEAK_HEAP
        return true;
#else
        return false;
#endif
    }
    size_t Bytes() const
    {
        return FPeak - FBase;
    }

private:
#ifdef TARN_PEAK_HEAP
    static void Allocated(const volatile void*, size_t)
    {
        if (Counting)
            Counting->FPeak = std::max(Counting->FPeak, __sanitizer_get_current_allocated_bytes());
    }
    static void Freed(const volatile void*) {}
#endif

    static inline TPeakHeap* Counting = nullptr;
    size_t FBase = 0;
    size_t FPeak = 0;
};
