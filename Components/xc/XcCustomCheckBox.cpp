/*
 * Implements a check box with three states (unchecked, checked, grayed) that the click, the space
 * key and the caption's accelerator all toggle through Click. The box draws its glyph from a strip
 * of cells: the image list's strip, or one built from system frame controls. Themed, it draws
 * theme parts instead. GlyphIndex turns state, enabled, pressed, flat, hover and focus into one
 * cell index, which the themed path maps to a theme state. Handlers may free the box, so each step
 * after a callback first checks a life watch.
 */
#include "Components/xc/XcCustomCheckBox.h"

#include <algorithm>

#include <vssym32.h>

#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcCustomImageList.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {
// The layout's flag for a disabled caption (gtEnabled marks an enabled one).
constexpr TXcGlyphTextFlags CheckBoxDisabledFlag = 0x0001;

// The frame-control looks of the six cells of an unthemed strip, in cell order.
constexpr UINT CheckBoxCellLooks[6] = {
    0,
    DFCS_INACTIVE,
    DFCS_CHECKED,
    DFCS_CHECKED | DFCS_INACTIVE,
    DFCS_BUTTON3STATE | DFCS_CHECKED,
    DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE,
};
}

TXcCustomCheckBox::TXcCustomCheckBox(TComponent* AOwner) : TXcButtonControl(AOwner)
{
    SetTabStop(true);
}

// The glyph is redrawn at once. OnChange is held back while the form loads, so streamed-in values
// raise no events.
void TXcCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    DrawGlyph(nullptr);
    if (!HasState(this, csLoading))
        Fire(OnChange, this);
}

void TXcCustomCheckBox::SetChecked(bool Value)
{
    if (Value == GetChecked())
        return;
    // The caller's OnChange may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetState(Value ? cbChecked : cbUnchecked);
    if (Alive())
        Changed();
}

// The parent gets CM_CHANGED with the box's own pointer as LParam; without a parent nobody is
// told.
void TXcCustomCheckBox::Changed()
{
    if (Parent())
        Parent()->Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
}

// Zero counts as one, so the divisions by FGlyphNumber in RebuildGlyphs never divide by zero.
void TXcCustomCheckBox::SetGlyphNumber(uint8_t Value)
{
    if (Value == 0)
        Value = 1;
    if (FGlyphNumber == Value)
        return;
    FGlyphNumber = Value;
    ImageListChanged(nullptr);
}

// Cycles unchecked, grayed (only when AllowGrayed), checked, unchecked; without AllowGrayed an
// unchecked box goes straight to checked.
void TXcCustomCheckBox::Toggle()
{
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

// Changed and the base click still run when CanToggle refuses and the state stays as it was.
void TXcCustomCheckBox::Click()
{
    // The caller's OnChange may free the box: then the click goes no further.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (CanToggle())
        Toggle();
    if (!Alive())
        return;
    Changed();
    TXcButtonControl::Click();
}

// Cells come in pairs, enabled then disabled, per draw state, and the state is clamped to the last
// cell pair. Pressed adds a set of 6 (12 when flat, past the flat set); flat with neither hover
// nor focus adds 6. Example: draw state 1, enabled, flat, not pressed, not hovered, not focused
// gives 2*1 + 0 + 6 = 8.
int TXcCustomCheckBox::GlyphIndex()
{
    const bool Missing = ImageMissing();
    const int Cells = Missing ? 3 : FGlyphNumber;
    const int S = std::min<int>(GetDrawState(), Cells - 1);
    int I = 2 * S + (Enabled() ? 0 : 1);
    const bool Themed = IsThemed();
    if (Pressed() && ((Missing && Themed) || (!Missing && HasDownGlyph())))
        I += Flat() ? 12 : 6;
    const bool HasFocus = HandleAllocated() && Focused();
    if (Flat() && !MouseInside() && !HasFocus)
        I += 6;
    if (Flat() && Themed && HasFocus && !MouseInside())
        I += 6;
    return I;
}

// K runs over three sets of six: hot, normal, pressed; within a set, even cells are enabled and
// odd cells disabled. Any other K gives 0, and DrawGlyph then draws no theme part.
int TXcCustomCheckBox::ThemeStateOfCell(int K)
{
    switch (K) {
    case 0: return CBS_UNCHECKEDHOT;
    case 2: return CBS_CHECKEDHOT;
    case 4: return CBS_MIXEDHOT;
    case 6: return CBS_UNCHECKEDNORMAL;
    case 8: return CBS_CHECKEDNORMAL;
    case 10: return CBS_MIXEDNORMAL;
    case 12: return CBS_UNCHECKEDPRESSED;
    case 14: return CBS_CHECKEDPRESSED;
    case 16: return CBS_MIXEDPRESSED;
    case 1:
    case 7:
    case 13: return CBS_UNCHECKEDDISABLED;
    case 3:
    case 9:
    case 15: return CBS_CHECKEDDISABLED;
    case 5:
    case 11:
    case 17: return CBS_MIXEDDISABLED;
    default: return 0;
    }
}

// Themed, only the cell size is set, from the theme's check box part; with no handle or an empty
// part size it falls back to GlyphSize.
void TXcCustomCheckBox::CreateGlyphs()
{
    if (IsThemed()) {
        const TSize Size = HandleAllocated()
                               ? ThemeService().ThemePartSize(ThemeHandle(), Canvas()->Handle(), BP_CHECKBOX,
                                                              CBS_CHECKEDNORMAL)
                               : TSize{0, 0};
        if (Size.cx <= 0 || Size.cy <= 0)
            SetGlyphCellSize(GlyphSize(), GlyphSize());
        else
            SetGlyphCellSize(Size.cx, Size.cy);
        return;
    }
    // Unthemed, a strip of six cells (three states, each enabled and disabled) is drawn per copy,
    // and a flat box gets a second copy for its extra cell set.
    FThemeGlyphCount = 3;
    const int Edge = GlyphSize();
    const int Copies = Flat() ? 2 : 1;
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    Strip->SetSize(Edge * 6 * Copies, Edge);
    TCanvas* C = Strip->Canvas();
    C->Brush()->SetColor(GlyphTransparentColor());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(TRect{0, 0, Strip->Width(), Edge});
    const UINT Base = DFCS_BUTTONCHECK | (GlyphFlat() ? DFCS_FLAT : 0);
    for (int Copy = 0; Copy < Copies; ++Copy)
        for (int Cell = 0; Cell < 6; ++Cell) {
            RECT R{(Copy * 6 + Cell) * Edge, 0, (Copy * 6 + Cell + 1) * Edge, Edge};
            DrawFrameControl(C->Handle(), &R, DFC_BUTTON, Base | CheckBoxCellLooks[Cell]);
        }
    // Strip width over 6*Copies is exactly Edge, the width each cell was drawn at.
    SetGlyphCellSize(Strip->Width() / (6 * Copies), Edge);
    SetGlyphStrip(std::move(Strip));
}

// The image list's strip holds FGlyphNumber states, each enabled and disabled, times one to three
// sets. Example: FGlyphNumber 3 with a down glyph and flat on a 324-pixel strip gives 324/6 = 54,
// then 54/3 = 18 per cell.
void TXcCustomCheckBox::RebuildGlyphs()
{
    if (IsThemed() || ImageMissing()) {
        TXcButtonControl::RebuildGlyphs();
        return;
    }
    ReleaseGlyphs();
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), Strip.get());
    // Each state enabled and disabled, then the pressed set and the flat set when there.
    int Width = Strip->Width() / (FGlyphNumber * 2);
    const int Sets = (DownGlyph() ? 1 : 0) + (Flat() ? 1 : 0);
    if (Sets == 2)
        Width /= 3;
    else if (Sets == 1)
        Width /= 2;
    SetGlyphCellSize(Width, Strip->Height());
    SetGlyphStrip(std::move(Strip));
}

void TXcCustomCheckBox::FlatChanged()
{
    // The strip is built anew for the new look, not its cells halved or doubled: the
    // system's strip adds a flat set of whole cells, and an odd width halved and doubled
    // again loses a pixel.
    RebuildGlyphs();
    if (!ImageMissing())
        Invalidate();
}

void TXcCustomCheckBox::ImageListChanged(TObject*)
{
    RebuildGlyphs();
    SubObjectChanged(nullptr);
}

void TXcCustomCheckBox::LayoutGlyphText(TCanvas* Target, const TRect& Area, TCanvas* GlyphCanvas, TRect& GlyphSource,
                                        TXcGlyphTextFlags Flags, TRect& R)
{
    uint32_t Format = UseRightToLeftReading() ? DT_RTLREADING : 0;
    TXcGlyphTextParts Parts;
    DrawGlyphTextLayout(Target, Caption(), Font3D(), Area, GlyphCanvas, GlyphSource, nullptr, GlyphTransparentColor(),
                        Alignment(), false, true, GlyphTransparent(), Flags, Format, Parts);
    StoreLayout(Parts.Block, Parts.Text, Parts.Glyph);
    R = GlyphSource;
}

void TXcCustomCheckBox::DrawContent(TCanvas* Target, bool DrawFocus, TRect& R)
{
    Target->Brush()->SetColor(Color());
    Target->SetFont(Font());
    if (!Glyphs())
        RebuildGlyphs();
    const int I = GlyphIndex();
    const bool Themed = IsThemed();
    TRect Source{0, 0, GlyphCellWidth(), GlyphCellHeight()};
    if (!Themed && Glyphs())
        Source = TRect{I * GlyphCellWidth(), 0, (I + 1) * GlyphCellWidth(), Glyphs()->Height()};
    TRect Area = ClientRect();
    Area.Left += 1;
    TXcGlyphTextFlags Flags = (Enabled() ? gtEnabled : CheckBoxDisabledFlag) | gtAuto3D;
    // Without a focus frame to draw, the layout only measures, so R still receives the glyph
    // rectangle.
    Flags |= DrawFocus ? FocusStyleToFlags(FocusStyle()) : gtMeasureOnly;
    // Themed, the layout only reserves room for the glyph; DrawGlyph paints the theme part into it
    // afterwards.
    if (Themed)
        Flags |= gtReserveGlyph;
    TCanvas* GlyphCanvas = !Themed && Glyphs() ? Glyphs()->Canvas() : nullptr;
    LayoutGlyphText(Target, Area, GlyphCanvas, Source, Flags, R);
    if (Themed && !Measuring())
        DrawGlyph(Target);
    const bool HasFocus = HandleAllocated() && Focused();
    // Themed, DrawGlyph has framed the glyph already; a second frame drawn by XOR would
    // wipe the first one out.
    const bool GlyphFramed = Themed && FocusStyle() == TXcGlyphTextFocusStyle::fcGlyph;
    if (DrawFocus && HasFocus && FocusStyle() != TXcGlyphTextFocusStyle::fcNone && !GlyphFramed) {
        Target->Brush()->SetStyle(bsSolid);
        // fcControl frames the whole client area instead of the laid-out rectangle.
        if (FocusStyle() == TXcGlyphTextFocusStyle::fcControl)
            R = ClientRect();
        DrawFocusFrameAround(Target, R);
    }
    if (FreeGlyphsAfterPaint())
        ReleaseGlyphs();
}

// With no target the box paints on its own canvas, and it skips that until a handle exists and
// loading is over.
void TXcCustomCheckBox::DrawGlyph(TCanvas* Target)
{
    if (!Target) {
        if (!HandleAllocated() || HasState(this, csLoading))
            return;
        Target = Canvas();
    }
    const TRect R = GlyphRect();
    // The parent's background is used when shown and drawable; otherwise the glyph area is filled
    // with Color.
    if (!(ShowsParentBackground() && DrawBackgroundPart(Target, R, 0, TPoint{0, 0}))) {
        Target->Brush()->SetColor(Color());
        Target->Brush()->SetStyle(bsSolid);
        Target->FillRect(R);
    }
    const int I = GlyphIndex();
    if (IsThemed()) {
        // Non-flat boxes shift into the normal set, so their unpressed cells draw as normal rather
        // than hot; flat boxes keep hot for hover.
        const int K = Flat() ? I : I + 6;
        if (int ThemeState = ThemeStateOfCell(K))
            ThemeService().DrawThemeBackground(ThemeHandle(), Target->Handle(), BP_CHECKBOX, ThemeState, R, nullptr);
    } else {
        if (!Glyphs())
            RebuildGlyphs();
        if (TBitmap* Strip = Glyphs()) {
            const TRect Cell{I * GlyphCellWidth(), 0, (I + 1) * GlyphCellWidth(), Strip->Height()};
            if (GlyphTransparent())
                Target->BrushCopy(R, Strip, Cell, GlyphTransparentColor());
            else
                Target->CopyRect(R, Strip->Canvas(), Cell);
        }
    }
    if (FocusStyle() == TXcGlyphTextFocusStyle::fcGlyph && Focused())
        DrawFocusFrameAround(Target, GlyphFocusRect());
    if (FreeGlyphsAfterPaint())
        ReleaseGlyphs();
}

void TXcCustomCheckBox::DoEnter()
{
    // The caller's OnEnter may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Painting after entering shows the new focus frame.
    TXcButtonControl::DoEnter();
    if (Alive())
        Paint();
}

void TXcCustomCheckBox::KeyDownMessage(TMessage& Message)
{
    // The key's handler may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcButtonControl::Dispatch(Message);
    if (!Alive())
        return;
    // A held key repeats its WM_KEYDOWN; the box toggles once per press, as a button does.
    const bool Repeated = (HIWORD(TWMKey{Message}.KeyData()) & KF_REPEAT) != 0;
    // Every way to the toggle goes through the click, so OnClick and a linked action hear of it.
    if (Message.WParam == VK_SPACE && !Repeated && Focused() && CanToggle())
        Click();
}

void TXcCustomCheckBox::DialogChar(TMessage& Message)
{
    TWMKey Key{Message};
    // A read-only box keeps its state whichever way the user reaches it.
    if (CanToggle() && IsAccel(Key.CharCode(), Caption()) && CanFocus()) {
        SetFocus();
        // The click happens only if focus really arrived; Result 1 marks the character as handled
        // so it goes no further.
        if (Focused())
            Click();
        Message.Result = 1;
        return;
    }
    TXcButtonControl::Dispatch(Message);
}

// Only key-down and dialog-character messages get the box's own handling; everything else goes to
// the button control.
void TXcCustomCheckBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN: KeyDownMessage(Message); return;
    case CM_DIALOGCHAR: DialogChar(Message); return;
    default: TXcButtonControl::Dispatch(Message);
    }
}
