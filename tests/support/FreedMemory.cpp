#include "tests/support/FreedMemory.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include <gtest/gtest.h>

namespace {

// Read as an address, eight of these bytes make none that a 64-bit processor accepts.
constexpr unsigned char Poison = 0xA5;

struct THeldBlock {
    unsigned char* At;
    size_t Size;
    // What the block held once spoiled, when it keeps its contents; nil when filled.
    unsigned char* Copy;
};

// The blocks held back, in memory of the C runtime's own: growing this list must not free
// through operator delete, which would add to the list while it grows.
struct THeldBlocks {
    THeldBlock* Blocks = nullptr;
    size_t Count = 0;
    size_t Capacity = 0;

    bool Add(THeldBlock Block)
    {
        if (Count == Capacity) {
            const size_t Grown = Capacity ? Capacity * 2 : 1024;
            auto* Larger = static_cast<THeldBlock*>(std::realloc(Blocks, Grown * sizeof(THeldBlock)));
            if (!Larger)
                return false;
            Blocks = Larger;
            Capacity = Grown;
        }
        Blocks[Count++] = Block;
        return true;
    }
    void Release()
    {
        std::free(Blocks);
        *this = THeldBlocks();
    }
};

// The thread whose frees are held, 0 while no watch lives; only that thread touches Held.
std::atomic<DWORD> WatchingThread{0};
THeldBlocks Held;
TFreedMemoryMode Mode = fmPoison;

// Access violations raised on the watching thread while a watch lives. Under Wine a fault
// inside a window procedure the system called back (a focus change, an item's drawing, a paint
// from UpdateWindow) is swallowed and the program goes on, so a use of freed memory there shows
// only here, as the first chance to handle it. The first few are kept to be reported.
struct TViolation {
    void* Code;
    ULONG_PTR Access;  // 0 read, 1 write, 8 run
    ULONG_PTR Address;
};
constexpr int KeptViolations = 8;
std::atomic<DWORD> CountingThread{0};
std::atomic<int> Violations{0};
TViolation Kept[KeptViolations];

LONG CALLBACK CountViolation(EXCEPTION_POINTERS* Info)
{
    const EXCEPTION_RECORD& Record = *Info->ExceptionRecord;
    if (Record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || CountingThread.load() != GetCurrentThreadId())
        return EXCEPTION_CONTINUE_SEARCH;
    const int Index = Violations++;
    if (Index < KeptViolations)
        Kept[Index] = {Record.ExceptionAddress, Record.NumberParameters > 0 ? Record.ExceptionInformation[0] : 0,
                       Record.NumberParameters > 1 ? Record.ExceptionInformation[1] : 0};
    return EXCEPTION_CONTINUE_SEARCH;
}

size_t WrittenBytes(const THeldBlock& Block)
{
    size_t Written = 0;
    for (size_t I = 0; I < Block.Size; ++I)
        Written += Block.At[I] != (Block.Copy ? Block.Copy[I] : Poison);
    return Written;
}

// Fills the block, or spoils its first word and keeps a copy of it all; false when no copy
// could be made.
bool Spoil(THeldBlock& Block)
{
    if (Mode == fmPoison) {
        std::memset(Block.At, Poison, Block.Size);
        return true;
    }
    std::memset(Block.At, Poison, std::min(Block.Size, sizeof(void*)));
    Block.Copy = static_cast<unsigned char*>(std::malloc(Block.Size ? Block.Size : 1));
    if (Block.Copy)
        std::memcpy(Block.Copy, Block.At, Block.Size);
    return Block.Copy != nullptr;
}

void Release(const THeldBlock& Block)
{
    std::free(Block.Copy);
    std::free(Block.At);
}

void FreeOrHold(void* Memory) noexcept
{
    if (!Memory)
        return;
    if (WatchingThread.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        std::free(Memory);
        return;
    }
    THeldBlock Block{static_cast<unsigned char*>(Memory), _msize(Memory), nullptr};
    if (!Spoil(Block) || !Held.Add(Block))
        Release(Block);
}

}  // namespace

TFreedMemoryWatch::TFreedMemoryWatch(TFreedMemoryMode AMode)
{
    DWORD None = 0;
    FWatching = WatchingThread.compare_exchange_strong(None, GetCurrentThreadId());
    if (!FWatching)
        ADD_FAILURE() << "a freed-memory watch is already running";
    else
        Mode = AMode;
    if (FWatching) {
        Violations = 0;
        CountingThread = GetCurrentThreadId();
        FCounter = AddVectoredExceptionHandler(1, CountViolation);
    }
}

TFreedMemoryWatch::~TFreedMemoryWatch()
{
    Check();
    if (!FWatching)
        return;
    if (FCounter)
        RemoveVectoredExceptionHandler(FCounter);
    CountingThread = 0;
    WatchingThread = 0;
}

void TFreedMemoryWatch::Check()
{
    if (!FWatching)
        return;
    // The failures reported here allocate and free: nothing is held while they are made.
    const DWORD Watching = WatchingThread.exchange(0);
    THeldBlocks Checked = Held;
    Held = THeldBlocks();
    for (size_t I = 0; I < Checked.Count; ++I) {
        const THeldBlock& Block = Checked.Blocks[I];
        if (const size_t Written = WrittenBytes(Block))
            ADD_FAILURE() << Written << " of the " << Block.Size
                          << " bytes of a freed block were written after it was freed";
        Release(Block);
    }
    Checked.Release();
    const int Counted = Violations.exchange(0);
    for (int I = 0; I < Counted; ++I) {
        if (I < KeptViolations)
            ADD_FAILURE() << "an access violation was raised while the watch ran (code at " << Kept[I].Code
                          << (Kept[I].Access == 1   ? ", writing "
                              : Kept[I].Access == 8 ? ", running "
                                                    : ", reading ")
                          << reinterpret_cast<void*>(Kept[I].Address) << ")";
        else
            ADD_FAILURE() << "an access violation was raised while the watch ran";
    }
    WatchingThread = Watching;
}

// Operator new takes its blocks from malloc; these give them back to free, or hold them.
void operator delete(void* Memory) noexcept
{
    FreeOrHold(Memory);
}

void operator delete(void* Memory, size_t) noexcept
{
    FreeOrHold(Memory);
}

void operator delete[](void* Memory) noexcept
{
    FreeOrHold(Memory);
}

void operator delete[](void* Memory, size_t) noexcept
{
    FreeOrHold(Memory);
}

void operator delete(void* Memory, const std::nothrow_t&) noexcept
{
    FreeOrHold(Memory);
}

void operator delete[](void* Memory, const std::nothrow_t&) noexcept
{
    FreeOrHold(Memory);
}
