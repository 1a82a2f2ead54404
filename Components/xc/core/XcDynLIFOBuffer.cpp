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
    if (IsFull()) {
        if (!FDropOldest)
            return false;
        if (FItemLimit == 1)
            Clear();
        else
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
