/*
 * Holds what fills an area: the style, the tile mode, two bitmaps and a gradient. Changes to the
 * bitmap and the gradient reach SubObjectChanged through their handlers. The list bitmap gets no
 * handler. Assign copies every part under one update lock.
 */
#include "Components/xc/XcShapeFill.h"

TXcShapeFill::TXcShapeFill() : FBitmap(New<TBitmap>()), FGradient(New<TXcGradient>()), FListBitmap(New<TBitmap>())
{
    FBitmap->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FGradient->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

void TXcShapeFill::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcShapeFill*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // The lock lets the five copies below be announced once, by UnlockUpdate(true), instead of
    // step by step through the sub-objects' handlers.
    LockUpdate();
    FBitmap->Assign(Other->FBitmap.get());
    FListBitmap->Assign(Other->FListBitmap.get());
    FGradient->Assign(Other->FGradient.get());
    FStyle = Other->FStyle;
    FTileMode = Other->FTileMode;
    UnlockUpdate(true);
}

void TXcShapeFill::SetStyle(TXcFillStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TXcShapeFill::SetTileMode(TXcTileMode Value)
{
    if (Value == FTileMode)
        return;
    FTileMode = Value;
    Changed();
}
