// TXcDynLIFOBuffer: the buffer as a stack in a singly linked list, newest on top. A full
// stack drops its oldest items for a new one, or refuses the new one without DropOldest.
#pragma once

#include "Components/xc/core/XcBuffer.h"

class TXcDynLIFOBuffer : public TXcBuffer {
    TARN_CLASS(TXcDynLIFOBuffer, TXcBuffer)
public:
    TXcDynLIFOBuffer() = default;
    ~TXcDynLIFOBuffer() override;

    void First(TXcBufferPosition& Position) const override;
    // Found by walking down from the top.
    void Next(TXcBufferPosition& Position) const override;
    void* GetItem(TXcBufferPosition Position) const override;
    bool IsEnd(TXcBufferPosition Position) const override { return Position == nullptr; }
    bool IsEmpty() const override { return FTop == nullptr; }
    bool IsFull() const override { return FItemLimit != -1 && FItemCount >= FItemLimit; }
    bool Push(void* Item) override;
    void* Pop() override;
    // From the top down, each item disposed of (a nil item skipped).
    void Clear() override;

    bool DropOldest() const { return FDropOldest; }
    void SetDropOldest(bool Value) { FDropOldest = Value; }

private:
    struct TNode {
        void* Item;
        TNode* Older;
    };

    void DropBottom();

    bool FDropOldest = true;
    TNode* FTop = nullptr;
};
