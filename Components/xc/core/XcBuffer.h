// TXcBuffer: a container of opaque items (memory blocks) that it never looks inside, with
// a stream form written once on top of its iteration. An item the buffer drops goes to
// OnFreeItem, or is released with std::free when no handler is set.
#pragma once

#include <cstdint>
#include <functional>

#include "Components/xc/core/XcObject.h"

class TStream;

// Where an iteration stands; nullptr past the end.
using TXcBufferPosition = const void*;

class TXcBuffer : public TXcObject {
    TARN_CLASS(TXcBuffer, TXcObject)
public:
    using TFreeItemEvent = std::function<void(TObject* Sender, void* Item)>;
    using TGetItemSizeEvent = std::function<void(TObject* Sender, void* Item, int32_t& Size)>;

    // Iteration runs from the oldest item to the newest.
    virtual void First(TXcBufferPosition& Position) const = 0;
    virtual void Next(TXcBufferPosition& Position) const = 0;
    virtual void* GetItem(TXcBufferPosition Position) const = 0;
    virtual bool IsEnd(TXcBufferPosition Position) const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsFull() const = 0;
    // False when a full buffer refused the item; it then stays the caller's.
    virtual bool Push(void* Item) = 0;
    // The newest item, handed back to the caller; nullptr when empty.
    virtual void* Pop() = 0;
    virtual void Clear() = 0;

    // Replaces the content with the stream's items when the stream carries the buffer's
    // tag (read up to its first zero, whatever its record's length); another tag, or a
    // stream too short to give a tag's length, leaves the buffer as it was. A record the
    // stream cannot hold whole raises EReadError; the items read before it stay.
    virtual void LoadFromStream(TStream* Stream);
    // The tag record, then each item, oldest first, as its size and its bytes.
    virtual void SaveToStream(TStream* Stream);

    // OnGetItemSize's answer; 0 without a handler.
    int32_t GetItemSize(void* Item);

    // -1: no limit.
    int32_t ItemLimit() const { return FItemLimit; }
    void SetItemLimit(int32_t Value) { FItemLimit = Value; }
    int32_t ItemCount() const { return FItemCount; }

    TFreeItemEvent OnFreeItem;
    TGetItemSizeEvent OnGetItemSize;

protected:
    void DisposeItem(void* Item);

    int32_t FItemLimit = -1;
    int32_t FItemCount = 0;
};
