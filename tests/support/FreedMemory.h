// Shows a use of an object after it was freed. While a watch lives, every block this thread
// gives back through operator delete is held instead of released, and spoiled: filled with a
// pattern, so that a virtual call through a freed object jumps through an address that cannot
// exist and faults, a pointer read from it leads nowhere, and a write into it stays there to
// be seen. When the watch ends (or at Check()) each held block that was written since it was
// freed fails the test with the number of bytes written, and the blocks are released.
//
//   TFreedMemoryWatch Watch;
//   Button->OnDropDown = FreeingHandler(Button, Form);  // frees the button, then its form
//   Button->Click();                                    // a use of either after the free shows
//   EXPECT_EQ(Button, nullptr);                         // the handler ran
//
// The pattern also steers the code that reads a freed flag (every flag reads as set). Where a
// write hides behind such a test, TFreedMemoryWatch Watch(fmKeepContents) spoils only the
// first word of each block (a freed object's table of virtual functions) and keeps the rest as
// it was, as a freed block stays until the heap hands it out again: the code after the call
// then takes the path it takes in the program, and a copy of each block shows what it wrote.
//
// A fault the program survives fails the test too: every access violation raised on the
// watching thread while the watch lives is counted, also one the system swallows inside a
// window procedure it called back (Wine does, for a focus change, an item's drawing or a
// paint), where a use of a freed object would otherwise pass unseen.
//
// Blocks released by free() itself (the C libraries, the runtime's own) and those given back
// by other threads go back at once: only operator delete can be taken over soundly, since
// free() is the runtime's own and serves the runtime too. Keep a watch around the step that
// may free, not a long test: every block is held until it ends.
#pragma once

#include <cstdint>

#include "platform/core/ObjectModel.h"

enum TFreedMemoryMode : uint8_t { fmPoison, fmKeepContents };

class TFreedMemoryWatch {
public:
    explicit TFreedMemoryWatch(TFreedMemoryMode Mode = fmPoison);
    ~TFreedMemoryWatch();
    TFreedMemoryWatch(const TFreedMemoryWatch&) = delete;
    TFreedMemoryWatch& operator=(const TFreedMemoryWatch&) = delete;

    // Fails the test for every held block written since it was freed and releases them all;
    // the watch goes on holding what is freed later.
    void Check();

private:
    bool FWatching = false;
    void* FCounter = nullptr;
};

// A handler for any event (its arguments are ignored) that frees Owner and then, when given,
// Form, and sets the pointers to nil, so that a test sees whether it ran. The handler touches
// nothing of its own once it has freed: it may be held by the very object it frees.
template <class TOwner>
auto FreeingHandler(TOwner*& Owner)
{
    return [&Owner](auto&&...) { FreeAndNil(Owner); };
}

template <class TOwner, class TForm>
auto FreeingHandler(TOwner*& Owner, TForm*& Form)
{
    return [&Owner, &Form](auto&&...) {
        TForm** Later = &Form;
        FreeAndNil(Owner);
        FreeAndNil(*Later);
    };
}

// A handler that counts its calls in Calls, frees Owner and, WithForm, then Form.
template <class TOwner, class TForm>
auto CountedFreeingHandler(int& Calls, TOwner*& Owner, TForm*& Form, bool WithForm)
{
    return [Counted = &Calls, Doomed = &Owner, Also = &Form, WithForm](auto&&...) {
        int* Count = Counted;
        TForm** Later = WithForm ? Also : nullptr;
        ++*Count;
        FreeAndNil(*Doomed);
        if (Later)
            FreeAndNil(*Later);
    };
}
