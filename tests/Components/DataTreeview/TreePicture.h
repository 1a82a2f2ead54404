// A tree's client area as it paints it, for tests that look at pixels.
#pragma once

#include <memory>

#include "Components/DataTreeview/BaseDataTree.h"
#include "platform/Graphics.h"

using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// The client area as the tree paints it, in a 32-bit bitmap.
inline TBitmapPtr PaintClient(TBaseDataTree* Tree)
{
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(Tree->ClientWidth(), Tree->ClientHeight());
    TRect Window = Tree->ClientRect();
    OffsetRect(Window, -Tree->OffsetX(), -Tree->OffsetY());
    Tree->PaintTree(Picture->Canvas(), Window, TPoint{0, 0}, DefaultRowPaintOptions);
    return Picture;
}
