#include "tests/support/FreedMemory.h"

#include <windows.h>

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

size_t WrittenBytes(const THeldBlock& Block)
{
    size_t Written = 0;
    for (size_t I = 0; I < Block.Size; ++I)
        Written += Block.At[I] != Poison;
    return Written;
}

void FreeOrHold(void* Memory) noexcept
{
    if (!Memory)
        return;
    if (WatchingThread.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        std::free(Memory);
        return;
    }
    const THeldBlock Block{static_cast<unsigned char*>(Memory), _msize(Memory)};
    std::memset(Block.At, Poison, Block.Size);
    if (!Held.Add(Block))
        std::free(Memory);
}

}  // namespace

TFreedMemoryWatch::TFreedMemoryWatch()
{
    DWORD None = 0;
    FWatching = WatchingThread.compare_exchange_strong(None, GetCurrentThreadId());
    if (!FWatching)
        ADD_FAILURE() << "a freed-memory watch is already running";
}

TFreedMemoryWatch::~TFreedMemoryWatch()
{
    Check();
    if (FWatching)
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
        std::free(Block.At);
    }
    Checked.Release();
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
