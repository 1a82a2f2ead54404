#include "Components/xc/core/XcDynLIFOBuffer.h"

TXcDynLIFOBuffer::~TXcDynLIFOBuffer()
{
    Clear();
}

void TXcDynLIFOBuffer::First(TXcBufferPosition& Position) const
{
    const TNode* Node = FTop;
    while (Node && Node->Older)
        Node = Node->Older;
    Position = Node;
}

void TXcDynLIFOBuffer::Next(TXcBufferPosition& Position) const
{
    const TNode* Above = nullptr;
    for (const TNode* Node = FTop; Node && Node != Position; Node = Node->Older)
        Above = Node;
    Position = Above;
}

void* TXcDynLIFOBuffer::GetItem(TXcBufferPosition Position) const
{
    return static_cast<const TNode*>(Position)->Item;
}

bool TXcDynLIFOBuffer::Push(void* Item)
{
    // Dropping down to the limit, not one item only, so that a limit lowered under the
    // count holds from this push on; a limit under one holds nothing, and the item stays
    // the caller's.
    if (IsFull()) {
        if (!FDropOldest || FItemLimit < 1)
            return false;
        if (FItemLimit == 1)
            Clear();
        else
            while (FItemCount >= FItemLimit)
                DropBottom();
    }
    FTop = new TNode{Item, FTop};
    ++FItemCount;
    return true;
}

void* TXcDynLIFOBuffer::Pop()
{
    if (!FTop)
        return nullptr;
    TNode* Node = FTop;
    FTop = Node->Older;
    void* Item = Node->Item;
    delete Node;
    --FItemCount;
    return Item;
}

void TXcDynLIFOBuffer::Clear()
{
    while (FTop) {
        TNode* Node = FTop;
        FTop = Node->Older;
        if (Node->Item)
            DisposeItem(Node->Item);
        delete Node;
    }
    FItemCount = 0;
}

void TXcDynLIFOBuffer::DropBottom()
{
    TNode** Link = &FTop;
    while (*Link && (*Link)->Older)
        Link = &(*Link)->Older;
    TNode* Bottom = *Link;
    if (!Bottom)
        return;
    *Link = nullptr;
    DisposeItem(Bottom->Item);
    delete Bottom;
    --FItemCount;
}
