/*
 * Paints one skinned tool button into a work bitmap the button's size, in layers: the section
 * background, the border mask, the caption, the image and, for drop-down buttons, the arrow with
 * its own border. PaintToolButtonFace drives the helpers. It shifts the shared cache info CI by
 * the button's position once the section is painted, so later masks read the bar's image at the
 * button's place. The states 0, 1 and 2 choose the normal, hot and pressed cells throughout.
 */
#include "Components/skins/skToolBarWnd.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "Components/skins/kBlendGraph.h"
#include "Components/skins/kCommonData.h"
#include "Components/skins/kConst.h"
#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinManager.h"
#include "platform/ControlMessages.h"

namespace {
using TToolBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// Disabled alone still counts as normal; disabled together with hot or selected does not.
bool NormalDrawState(TCustomDrawState State)
{
    return State.Empty() || State == TCustomDrawState{cdsDisabled};
}

// The bar's background under the whole work bitmap, CI lying at the button's place.
void CopyBarBackground(TBitmap* Work, const TskCacheInfo& CI, TPoint At)
{
    const TRect R = Rect(0, 0, Work->Width(), Work->Height());
    // Without a ready cache bitmap, the bar's fill colour stands in for its image.
    if (CI.Ready && CI.Bmp)
        BitBlt(Work->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(), CI.X + At.X,
               CI.Y + At.Y, SRCCOPY);
    else
        FillDC(Work->Canvas()->Handle(), R, CI.FillColor);
}

void PaintToolButtonCaption(const TToolButtonFace& F, TBitmap* Work, int CW, int Section)
{
    TToolBar* Bar = F.Bar;
    TCustomImageList* Images = Bar->Images();
    const int BH = F.Button->Height();
    TRect T;
    if (Bar->List()) {
        // In list mode the text sits right of the images with a 6-pixel gap, or starts at 1 when
        // there are none.
        T = Rect(Images ? Images->Width() + 6 : 1, 2, CW - 2, BH - 2);
    } else {
        const int X = (CW - CanvasTextWidth(Work->Canvas(), F.Caption)) / 2;
        // M is the margin left above the image and below the text. Example: BH 40, image 16, text
        // 13 gives M = (40-16-13-3)/2 = 4 and Top = 16+4+3 = 23.
        const int M = Images ? (BH - Images->Height() - F.TextHeight - 3) / 2 : (BH - F.TextHeight) / 2;
        const int Top = Images ? Images->Height() + M + 3 : M;
        T = Rect(X - 1, Top, CW - X + 2, BH - M);
    }
    // A pressed caption moves one pixel down and right; the font state is 1 for both hot and
    // pressed.
    if (F.State == 2)
        OffsetRect(T, 1, 1);
    WriteSectionText(Work->Canvas(), F.Caption, true, T, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     GetFontIndexFromParent(F.Button, Section, F.Manager), F.State > 0 ? 1 : 0, F.Manager);
}

void PaintDropDownArrow(const TToolButtonFace& F, TBitmap* Work, const TskCacheInfo& CI, int A, int Border)
{
    TkSkinManager* Manager = F.Manager;
    const int Arrow = Manager->CommonIndexes().ScrollParts[1].Glyph;
    // Without the arrow glyph, the arrow's border strip is skipped too.
    if (Arrow < 0)
        return;
    const int BW = F.Button->Width();
    const int BH = F.Button->Height();
    const int CW = BW - A;
    // The arrow is pressed while its menu is dropped or the button is down, and hot only
    // otherwise.
    const int ArrowState = (F.Dropped && F.Button->DropdownMenu()) || F.Button->Down() ? 2
                           : F.DrawState.Contains(cdsHot)                             ? 1
                                                                                      : 0;
    if (Manager->IsValidImgIndex(Border))
        PaintSkinMask(Work, Rect(CW, 0, BW, BH), false, CI, Manager->Images()[size_t(Border)], ArrowState, true);
    if (!Manager->IsValidImgIndex(Arrow))
        return;
    const TkMaskData& Glyph = Manager->Images()[size_t(Arrow)];
    // Cells are side by side, ImageCount of them (at least 1, so never divided by zero), in
    // MaskType+1 rows. Example: 45 wide with 3 images gives 15.
    const int CellWidth = (Glyph.R.Right - Glyph.R.Left) / std::max<int>(Glyph.ImageCount, 1);
    const int CellHeight = (Glyph.R.Bottom - Glyph.R.Top) / (Glyph.MaskType + 1);
    // The glyph is centred in the A-wide strip right of CW, and vertically on the bar's button
    // height.
    PaintGlyphMask(Work, TPoint{(A - 3 - CellWidth) / 2 + CW + 2, (F.Bar->ButtonHeight() - CellHeight) / 2},
                   ArrowState, 1, Glyph, CI);
}
}

int ToolButtonStateIndex(const TToolButton* Button, TCustomDrawState State)
{
    // Marked or indeterminate wins over any drawing state.
    if (Button->Marked() || Button->Indeterminate())
        return 2;
    if (NormalDrawState(State))
        return 0;
    if (State.Contains(cdsSelected) || State.Contains(cdsChecked))
        return 2;
    return 1;
}

int ToolButtonImageState(TCustomDrawState State)
{
    if (NormalDrawState(State))
        return 0;
    return State.Contains(cdsSelected) || State.Contains(cdsChecked) ? 2 : 1;
}

void PaintToolButtonFace(const TToolButtonFace& F, TBitmap* Work, TskCacheInfo& CI)
{
    TkSkinManager* Manager = F.Manager;
    TToolButton* Button = F.Button;
    const TPoint At{Button->Left(), Button->Top()};
    const int Section = Manager->GetSkinIndex("TOOLBUTTON");
    const int BW = Button->Width();
    const int BH = Button->Height();
    const TRect R = Rect(0, 0, Work->Width(), BH);
    // The work bitmap starts black: without the section nothing else covers it.
    if (!Manager->IsValidSkinIndex(Section))
        CopyBarBackground(Work, CI, At);
    PaintSectionBg(Section, "TOOLBUTTON", CI, F.State, R, At, Work, Manager, -1, -1, TransparentColor);
    // Left shifted for the caller too, so every later mask reads the bar's image under this
    // button.
    CI.X += At.X;
    CI.Y += At.Y;
    const int Border = Manager->GetMaskIndex(Section, "TOOLBUTTON", "BORDERSMASK");
    if (Manager->IsValidImgIndex(Border))
        PaintSkinMask(Work, R, false, CI, Manager->Images()[size_t(Border)], F.State, true);
    const bool DropDown = Button->Style() == tbsDropDown;
    // The arrow's strip: for example a 17-pixel scroll-bar width gives A = 15, and the caption
    // gets BW-15.
    const int A = DropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
    if (F.Bar->ShowCaptions())
        PaintToolButtonCaption(F, Work, BW - A, Section);
    TCustomImageList* Images = F.Bar->Images();
    if (Images && Button->ImageIndex() >= 0 && Button->ImageIndex() < Images->Count()) {
        const int IW = Images->Width();
        const int IH = Images->Height();
        TPoint P = F.Bar->List() ? TPoint{5, (BH - IH) / 2}
                                 : TPoint{(BW - IW) / 2 + 1 - (DropDown ? 8 : 0),
                                          (BH - IH - (F.TextHeight + 3) * (F.Bar->ShowCaptions() ? 1 : 0)) / 2};
        if (F.ImagePressed)
            P = TPoint{P.X + 1, P.Y + 1};
        if (F.PaintImage)
            F.PaintImage(Work, P);
        else
            PaintToolButtonImage(F.Bar, Button, Work, P, F.DrawState);
    }
    if (DropDown)
        PaintDropDownArrow(F, Work, CI, A, Border);
}

void PaintToolButtonImage(TToolBar* Bar, TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState)
{
    const int Index = Button->ImageIndex();
    TCustomImageList* List = Bar->Images();
    // The hot list is used only when it holds this index; otherwise the normal list is used.
    if (ToolButtonImageState(DrawState) != 0 && Bar->HotImages() && Index < Bar->HotImages()->Count())
        List = Bar->HotImages();
    // The key fills the temporary bitmap, so only the image's own pixels are copied over Work.
    const TColor Key = List->BkColor() == clNone ? TColor(0xFF00FF) : List->BkColor();
    TToolBitmapPtr Image(CreateBmp24(List->Width(), List->Height()));
    FillDC(Image->Canvas()->Handle(), Rect(0, 0, List->Width(), List->Height()), Key);
    List->Draw(Image->Canvas(), 0, 0, Index);
    CopyTransBitmap(Work, Image.get(), P.X, P.Y, Key);
}
