/*
 * An owner-drawn list box that draws its items with a 3D caption font and adds transparency over a
 * parent background image, flat or themed borders, horizontal scrolling sized to the widest item,
 * a data-less virtual mode fed by OnData, in-place editing, and hints for clipped items. Dispatch
 * routes window and control messages to handlers; many run the base handling first and guard with
 * a life watch wherever a caller's handler can free the list. DrawListItem prepares the canvas for
 * colours, selection and background, calls the virtual DrawItem, then adds the grid line and the
 * focus frame. Editing goes from StartEdit through EditorKeyDown to AcceptEdit or EndEdit:
 * FEditedIndex holds the edited item, and the editor's Tag marks an inserted one. CreateParams,
 * CreateWnd and DestroyWnd carry the scroll place, theme handle and virtual count across each new
 * window.
 */
#include "Components/xc/XcCustomListBox.h"

#include <algorithm>

#include <vssym32.h>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcCustomControl.h"
#include "Components/xc/XcDrawing.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/Themes.h"
#include "platform/stdctrls/Menus.h"
#include "platform/ui/HintWindow.h"

namespace {
// An inserted item is remembered in the editor's Tag as its index plus this.
constexpr intptr_t InsertedEditorTag = 255;

uint32_t ListBiDiFlags(TControl* Control)
{
    return Control->UseRightToLeftReading() ? DT_RTLREADING : 0;
}
}

// Changes to the 3D font go to the virtual FontChanged3D. The list starts out owner-drawn with
// items of a fixed height.
TXcCustomListBox::TXcCustomListBox(TComponent* AOwner)
    : TCustomListBox(AOwner), FFont3D(New<TXc3DCaption>())
{
    FFont3D->OnChange = [this](TObject*) { FontChanged3D(); };
    SetStyle(lbOwnerDrawFixed);
}

// The hint window is hidden before it is freed, and the font's callback is cleared so it cannot
// reach a half-destroyed list.
TXcCustomListBox::~TXcCustomListBox()
{
    HideHint();
    FreeAndNil(FHintWindow);
    FFont3D->OnChange = nullptr;
}

int32_t TXcCustomListBox::QueryInterface(const TGUID& IID, void** Obj)
{
    return QueryInterfaces<IXcCtlXPControl, IXcBackground>(this, IID, Obj);
}

// Reading counts as well as loading, so no repaint runs while properties are still streaming in.
bool TXcCustomListBox::LoadingOrDestroying() const
{
    return HasState(this, csLoading) || HasState(this, csReading) || IsDestroying(this);
}

void TXcCustomListBox::InvalidateUnlessDesigning()
{
    if (!HasState(this, csDesigning))
        Invalidate();
}

void TXcCustomListBox::SetMultiLine(bool Value)
{
    if (FMultiLine == Value)
        return;
    // Switching either way resets the text mode to clipping and rebuilds the window; sideways
    // scrolling is not tracked for multi-line lists.
    FMultiLine = Value;
    FTextMode = ltmClip;
    RecreateWnd();
}

void TXcCustomListBox::SetFont3D(TXc3DCaption* Value)
{
    FFont3D->Assign(Value);
}

void TXcCustomListBox::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    // A transparent list drops csOpaque, and Dispatch handles WM_ERASEBKGND itself only while
    // FTransparent is set.
    FTransparent = Value;
    TControlStyle Style = ControlStyle();
    if (Value)
        Style.Exclude(csOpaque);
    else
        Style.Include(csOpaque);
    SetControlStyle(Style);
    RecreateWnd();
}

void TXcCustomListBox::SetVerticalScrollBar(bool Value)
{
    if (FVerticalScrollBar == Value)
        return;
    FVerticalScrollBar = Value;
    RecreateWnd();
}

void TXcCustomListBox::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    RecreateWnd();
}

void TXcCustomListBox::SetHideFocus(bool Value)
{
    if (FHideFocus == Value)
        return;
    FHideFocus = Value;
    Invalidate();
}

void TXcCustomListBox::SetHorzGridLine(bool Value)
{
    if (FHorzGridLine == Value)
        return;
    FHorzGridLine = Value;
    Invalidate();
}

void TXcCustomListBox::SetDisabledColor(TColor Value)
{
    if (FDisabledColor == Value)
        return;
    FDisabledColor = Value;
    Invalidate();
}

void TXcCustomListBox::SetSelectedColor(TColor Value)
{
    if (FSelectedColor == Value)
        return;
    FSelectedColor = Value;
    InvalidateUnlessDesigning();
}

void TXcCustomListBox::SetSelectedFontColor(TColor Value)
{
    if (FSelectedFontColor == Value)
        return;
    FSelectedFontColor = Value;
    InvalidateUnlessDesigning();
}

void TXcCustomListBox::SetSelectedFontStyle(TFontStyles Value)
{
    if (FSelectedFontStyle == Value)
        return;
    FSelectedFontStyle = Value;
    InvalidateUnlessDesigning();
}

void TXcCustomListBox::SetHorzGridColor(TColor Value)
{
    if (FHorzGridColor == Value)
        return;
    FHorzGridColor = Value;
    Invalidate();
}

void TXcCustomListBox::SetHorzGridStyle(TPenStyle Value)
{
    if (FHorzGridStyle == Value)
        return;
    FHorzGridStyle = Value;
    Invalidate();
}

void TXcCustomListBox::SetHideSelection(bool Value)
{
    if (FHideSelection == Value)
        return;
    // Hiding has an effect only without multi-select. Example: with MultiSelect on and Value true,
    // the effective state is false, so a stored false causes no repaint.
    const bool Effective = Value && !MultiSelect();
    const bool Changed = Effective != FHideSelection;
    FHideSelection = Value;
    if (Changed)
        Invalidate();
}

void TXcCustomListBox::SetMargin(uint8_t Value)
{
    if (FMargin == Value)
        return;
    FMargin = Value;
    // Repaint draws at once instead of waiting for the next paint message.
    Repaint();
}

void TXcCustomListBox::SetBeveledFocus(bool Value)
{
    if (FBeveledFocus == Value)
        return;
    FBeveledFocus = Value;
    // Only a focused list shows the bevel, so only then is a repaint needed.
    if (!HasState(this, csLoading) && Focused())
        Invalidate();
}

void TXcCustomListBox::SetBevelFocusLightColor(TColor Value)
{
    if (FBevelFocusLightColor == Value)
        return;
    FBevelFocusLightColor = Value;
    if (FBeveledFocus && Focused())
        Invalidate();
}

void TXcCustomListBox::SetBevelFocusShadowColor(TColor Value)
{
    if (FBevelFocusShadowColor == Value)
        return;
    FBevelFocusShadowColor = Value;
    if (FBeveledFocus && Focused())
        Invalidate();
}

void TXcCustomListBox::SetMeasureItemEvent(bool Value)
{
    if (FMeasureItemEvent == Value)
        return;
    FMeasureItemEvent = Value;
    ApplyOwnerDrawStyle();
}

void TXcCustomListBox::SetVariableHeight(bool Value)
{
    if (FVariableHeight == Value)
        return;
    FVariableHeight = Value;
    ApplyOwnerDrawStyle();
}

void TXcCustomListBox::ApplyOwnerDrawStyle()
{
    // A list without data has items of one height.
    SetStyle((FMeasureItemEvent || FVariableHeight) && !FVirtualMode ? lbOwnerDrawVariable : lbOwnerDrawFixed);
}

void TXcCustomListBox::SetVirtualMode(bool Value)
{
    if (FVirtualMode == Value)
        return;
    FVirtualMode = Value;
    // Virtual mode forces the fixed style, so the style may change here; the window is rebuilt
    // only when it did not.
    const TListBoxStyle Before = Style();
    ApplyOwnerDrawStyle();
    RecreateUnlessRestyled(Before);
}

void TXcCustomListBox::RecreateUnlessRestyled(TListBoxStyle Before)
{
    // Relies on a style change having rebuilt the window already; during loading nothing is
    // rebuilt.
    if (Style() == Before && !HasState(this, csLoading))
        RecreateWnd();
}

void TXcCustomListBox::SetVirtualCount(int Value)
{
    // A negative count becomes 0. It is sent only to an existing window in virtual mode;
    // CreateWindowHandle sends it to each new window.
    Value = std::max(Value, 0);
    if (FVirtualCount == Value)
        return;
    FVirtualCount = Value;
    if (FVirtualMode && HandleAllocated())
        SendMessageA(Handle(), LB_SETCOUNT, static_cast<WPARAM>(Value), 0);
}

void TXcCustomListBox::SetTextMode(TXcListTextMode Value)
{
    if (FTextMode == Value)
        return;
    FTextMode = Value;
    RecreateWnd();
}

void TXcCustomListBox::SetCtlXP(bool Value)
{
    if (FCtlXP == Value)
        return;
    FCtlXP = Value;
    ThemeChanged();
}

bool TXcCustomListBox::IsThemed()
{
    TXcApplication* App = xc::LibraryApplication;
    // A theme needs the theme service, a library application that uses themes, and FCtlXP; a
    // missing application means no theme.
    return ThemeService().Available() && App && App->UseThemes() && FCtlXP;
}

void TXcCustomListBox::ThemeChanged()
{
    RecreateWnd();
}

void TXcCustomListBox::OpenTheme()
{
    // The old handle is closed first; a new one is opened only for a themed list that has a
    // window.
    CloseTheme();
    if (IsThemed() && HandleAllocated())
        FThemeHandle = ThemeService().OpenThemeData(Handle(), "Edit");
}

void TXcCustomListBox::CloseTheme()
{
    if (FThemeHandle && ThemeService().Available())
        ThemeService().CloseThemeData(FThemeHandle);
    FThemeHandle = nullptr;
}

bool TXcCustomListBox::DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t, TPoint Origin)
{
    TPoint Q;
    MapToBackground(Origin, Q);
    // Example: R {0,10,100,30} with Origin mapped to Q copies the source {Q.X, Q.Y, Q.X+100,
    // Q.Y+20}. The result is true even without an image.
    if (TBitmap* Image = GetBackgroundImage())
        Canvas->CopyRect(R, Image->Canvas(), TRect{Q.X, Q.Y, Q.X + R.Right - R.Left, Q.Y + R.Bottom - R.Top});
    return true;
}

void TXcCustomListBox::MapToBackground(TPoint P, TPoint& Q)
{
    if (!HasBackgroundImage()) {
        Q = P;
        return;
    }
    MapControlToBackground(this, P, Q);
    // The client origin lies inside the border, so the background point is moved by the border's
    // width.
    Q.X += BorderWidth();
    Q.Y += BorderWidth();
}

void TXcCustomListBox::RefreshBackground()
{
    if (!LoadingOrDestroying())
        Repaint();
}

void TXcCustomListBox::PaintParentBackground(TCanvas* ACanvas, const TRect& R)
{
    DrawBackgroundPart(ACanvas, R, 0, TPoint{R.Left, R.Top});
}

int TXcCustomListBox::BorderWidth()
{
    if (BorderStyle() == bsNone)
        return 0;
    // 2 for a sunken, non-flat, unthemed 3D border, 1 for any other border, and 0 for none.
    return Ctl3D() && !FFlat && !IsThemed() ? 2 : 1;
}

std::string TXcCustomListBox::ItemText(int Index)
{
    // An index out of range gives empty text. In virtual mode each call fires OnData again, and
    // nothing is cached.
    if (Index < 0 || Index >= ItemCount())
        return {};
    if (!FVirtualMode)
        return Items()->Strings(Index);
    std::string Data;
    Fire(OnData, this, Index, Data);
    return Data;
}

int TXcCustomListBox::ItemWidth(int Index)
{
    TRect R{0, 0, 0, 0};
    MeasureCaptionText(ItemText(Index), FFont3D.get(), R, Font(), false, false, 0, DT_SINGLELINE | DT_NOPREFIX);
    return R.Right - R.Left + 4;
}

// Measures every item, in virtual mode firing OnData once for each, and passes the widest to the
// window as its horizontal extent.
void TXcCustomListBox::MeasureWidestItem()
{
    FWidestItem = 0;
    for (int I = 0; I < ItemCount(); ++I)
        FWidestItem = std::max(FWidestItem, ItemWidth(I));
    if (HandleAllocated())
        SendMessageA(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FWidestItem), 0);
}

void TXcCustomListBox::CreateParams(TCreateParams& Params)
{
    TCustomListBox::CreateParams(Params);
    // A negative value no top index takes, so the first LB_GETTOPINDEX after a new window counts
    // as a change and repaints a transparent list.
    FCachedTopIndex = -20;
    if (FTextMode == ltmHorzScroll)
        Params.Style |= WS_HSCROLL;
    if (!FVerticalScrollBar)
        Params.Style &= ~static_cast<DWORD>(WS_VSCROLL);
    // A data-less list keeps no strings, cannot sort, and has items of one height.
    if (FVirtualMode) {
        Params.Style &= ~static_cast<DWORD>(LBS_HASSTRINGS | LBS_SORT | LBS_OWNERDRAWVARIABLE);
        Params.Style |= LBS_NODATA | LBS_OWNERDRAWFIXED;
    }
    // With a themed single border, the client edge becomes a plain border that PaintBorderOn
    // paints over with the theme's ring.
    if (IsThemed() && Ctl3D() && BorderStyle() == bsSingle && (Params.ExStyle & WS_EX_CLIENTEDGE)) {
        Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
        Params.Style |= WS_BORDER;
    }
}

void TXcCustomListBox::CreateWnd()
{
    // Hidden selection is turned off for multi-select, so its selection stays visible.
    if (MultiSelect())
        FHideSelection = false;
    TCustomListBox::CreateWnd();
    OpenTheme();
    // Only a single-line list scrolls sideways. The saved place is capped at 0xFFFF, the room a
    // WM_HSCROLL position has.
    if (FTextMode == ltmHorzScroll && !FMultiLine) {
        MeasureWidestItem();
        // The platform list keeps its top row through a new window; the sideways place, which
        // only this list gives a range, is kept the same way.
        if (FSidewaysPlace > 0)
            SendMessageA(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::min(FSidewaysPlace, 0xFFFF)), 0);
    }
}

void TXcCustomListBox::CreateWindowHandle(const TCreateParams& Params)
{
    TCustomListBox::CreateWindowHandle(Params);
    // The count lives in the window, so each new window needs it again.
    if (FVirtualMode && HandleAllocated())
        SendMessageA(Handle(), LB_SETCOUNT, static_cast<WPARAM>(FVirtualCount), 0);
}

void TXcCustomListBox::DestroyWnd()
{
    // Saved before the window goes; CreateWnd scrolls back to it.
    FSidewaysPlace = GetScrollPos(Handle(), SB_HORZ);
    TCustomListBox::DestroyWnd();
    CloseTheme();
}

void TXcCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    Rect.Left += FMargin;
    Rect.Right -= FMargin;
    Rect.Bottom -= 1;
    // An OnDrawItem handler that takes the item replaces the default text drawing; the margins are
    // already applied to Rect.
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    uint32_t Format = DT_NOPREFIX | DT_VCENTER | ListBiDiFlags(this);
    Format |= FMultiLine ? DT_WORDBREAK : DT_SINGLELINE;
    if (FTextMode == ltmEndEllipsis)
        Format |= DT_END_ELLIPSIS;
    else if (FTextMode == ltmPathEllipsis)
        Format |= DT_PATH_ELLIPSIS;
    Canvas()->Brush()->SetStyle(bsClear);
    Draw3DText(Canvas(), ItemText(Index), FFont3D.get(), Rect, Format, Enabled() ? gtEnabled : 0, nullptr);
}

void TXcCustomListBox::MeasureItem(int Index, int& Height)
{
    // Multi-line lists measure the wrapped text at the client width; single-line lists measure a
    // sample for the font's height. Example: base 16, measured 30 gives 31, while base 40 stays
    // 40.
    TCustomListBox::MeasureItem(Index, Height);
    if (Index == -1 || !FVariableHeight)
        return;
    TRect R{0, 0, FMultiLine ? ClientWidth() : 0, 0};
    if (FMultiLine)
        MeasureCaptionText(ItemText(Index), FFont3D.get(), R, Font(), true, false, 0, DT_WORDBREAK | DT_NOPREFIX);
    else
        MeasureCaptionText("Wq", FFont3D.get(), R, Font(), false, false, 0, DT_SINGLELINE | DT_NOPREFIX);
    const int Measured = R.Bottom - R.Top;
    if (Height < Measured)
        Height = Measured + 1;
}

void TXcCustomListBox::DrawListItem(TWMDrawItem Message)
{
    Message.SetResult(1);
    // The system draws the focused item once more as the window goes: a list being freed (by
    // the caller's OnDrawItem, say) hands that item to no handler.
    if (IsDestroying(this))
        return;
    const DRAWITEMSTRUCT& Item = *Message.DrawItemStruct();
    TOwnerDrawState State = OwnerDrawStateOf(Item.itemState);
    TControlCanvas* C = ItemCanvas();
    // The caller's OnDrawItem may free the list (its form, say), its canvas with it.
    const TCanvasOnDC OnDC(C, Item.hDC, this);
    C->SetFont(Font());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    bool NoFocus = FHideFocus;
    // The selection stays visible unless a single-select list with HideSelection has lost the
    // focus.
    bool ShowSelected = State.Contains(odSelected) && !(FHideSelection && !MultiSelect() && !Focused());
    // A disabled list uses the disabled colour and shows neither selection nor focus.
    if (!Enabled()) {
        C->Brush()->SetColor(FDisabledColor);
        NoFocus = true;
        ShowSelected = false;
        State.Exclude(odSelected);
    }
    // An empty list is still asked to draw its focus; Index -1 then draws the background and the
    // focus only.
    const int Index = ItemCount() == 0 ? -1 : static_cast<int>(Item.itemID);
    TRect R{Item.rcItem.left, Item.rcItem.top, Item.rcItem.right, Item.rcItem.bottom};
    auto SelectedLook = [&] {
        C->Brush()->SetColor(FSelectedColor);
        C->Font()->SetColor(FSelectedFontColor);
        C->Font()->SetStyle(FSelectedFontStyle);
    };
    // The last item's background runs to the client's bottom so the area below the items shows the
    // parent background as well.
    if (FTransparent && HasBackgroundImage() && !ShowSelected) {
        TRect Back = R;
        if (Index == ItemCount() - 1)
            Back.Bottom = ClientHeight();
        PaintParentBackground(C, Back);
    } else {
        if (ShowSelected)
            SelectedLook();
        C->FillRect(R);
    }
    if (Index >= 0) {
        // Example: FWidestItem 300 with margin 2 widens the rectangle to Left+304, so text
        // scrolled sideways is not cut off at the control's width.
        if (FWidestItem > Width())
            R.Right = R.Left + FWidestItem + 2 * FMargin;
        DrawItem(Index, R, State);
        if (OnDC.OwnerGone())
            return;
    }
    if (FHorzGridLine) {
        C->Pen()->SetStyle(FHorzGridStyle);
        C->Pen()->SetColor(FHorzGridColor);
        C->Pen()->SetWidth(1);
        C->MoveTo(R.Left, R.Bottom - 1);
        C->LineTo(R.Right, R.Bottom - 1);
    }
    if (State.Contains(odFocused) && !NoFocus) {
        // An item rectangle of zero height gets the item height for its focus frame.
        if (R.Bottom <= R.Top)
            R.Bottom = R.Top + ItemHeight();
        DrawFocus(C, R);
    }
}

void TXcCustomListBox::DrawFocus(TCanvas* ACanvas, TRect R)
{
    if (!FBeveledFocus) {
        RECT Focus{R.Left, R.Top, R.Right, R.Bottom};
        DrawFocusRect(ACanvas->Handle(), &Focus);
        return;
    }
    // Shadow on the top and left edges, light on the bottom and right.
    ACanvas->Pen()->SetStyle(psSolid);
    ACanvas->Pen()->SetWidth(1);
    ACanvas->Pen()->SetColor(FBevelFocusShadowColor);
    ACanvas->MoveTo(R.Left, R.Bottom - 1);
    ACanvas->LineTo(R.Left, R.Top);
    ACanvas->LineTo(R.Right - 1, R.Top);
    ACanvas->Pen()->SetColor(FBevelFocusLightColor);
    ACanvas->LineTo(R.Right - 1, R.Bottom - 1);
    ACanvas->LineTo(R.Left, R.Bottom - 1);
}

void TXcCustomListBox::PaintBorder()
{
    if (BorderStyle() == bsNone || !HandleAllocated())
        return;
    // The window DC covers the non-client area, where the border lies.
    HDC DC = GetWindowDC(Handle());
    PaintBorderOn(DC);
    ReleaseDC(Handle(), DC);
}

// Tells WMPrint whether this list paints its own border over the system frame.
bool TXcCustomListBox::PaintsOverItsFrame()
{
    return FFlat || (IsThemed() && Ctl3D());
}

void TXcCustomListBox::PaintBorderOn(HDC DC)
{
    // Saved and restored so the clip exclusions below do not outlive this call.
    const int Saved = SaveDC(DC);
    std::unique_ptr<TCanvas, TObjectDeleter> C(New<TCanvas>());
    C->SetHandle(DC);
    // The window's own size: a frame paint comes while the window is resized, before the
    // control takes the new bounds.
    RECT Own;
    GetWindowRect(Handle(), &Own);
    const TRect Whole{0, 0, Own.right - Own.left, Own.bottom - Own.top};
    if (IsThemed() && FThemeHandle) {
        // The theme's states are numbers, not flags: or'ed together they name other states
        // (a disabled box would ask for the focused ring, a hot focused one for another
        // still). One state is asked for, the later rule winning, as the library's windowed
        // controls choose theirs.
        int State = Focused() ? ETS_FOCUSED : ETS_NORMAL;
        if (FMouseInside)
            State = ETS_HOT;
        if (!Enabled())
            State = ETS_DISABLED;
        const int Ring = 1;
        // The inside is excluded, so only the 1-pixel ring is painted with the theme.
        ExcludeClipRect(DC, Ring, Ring, Whole.Right - Ring, Whole.Bottom - Ring);
        ThemeService().DrawThemeBackground(FThemeHandle, DC, EP_EDITTEXT, State, Whole, nullptr);
    } else if (Focused() || FMouseInside) {
        TRect R = Whole;
        DrawBorderStyle(C.get(), R, lsLoweredExt, 0);
    } else if (!FTransparent) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetWidth(1);
        C->Pen()->SetColor(Enabled() ? Color() : FDisabledColor);
        for (int I = 0; I < 3; ++I)
            C->Rectangle(I, I, Whole.Right - I, Whole.Bottom - I);
    } else if (TBitmap* Image = GetBackgroundImage()) {
        const int Ring = BorderWidth();
        TPoint Q;
        MapControlToBackground(this, TPoint{0, 0}, Q);
        ExcludeClipRect(DC, Ring, Ring, Whole.Right - Ring, Whole.Bottom - Ring);
        C->CopyRect(Whole, Image->Canvas(), TRect{Q.X, Q.Y, Q.X + Whole.Right, Q.Y + Whole.Bottom});
    }
    C->SetHandle(nullptr);
    RestoreDC(DC, Saved);
}

void TXcCustomListBox::BorderOnFocusOrMouse(bool ForFocus)
{
    // Only flat unthemed lists change their border. The repaint is skipped when the other cause
    // already keeps the border raised: a focus change while hovered, or a hover change while
    // focused.
    if (!FFlat || IsThemed())
        return;
    if (ForFocus ? !FMouseInside : !Focused())
        PaintBorder();
}

void TXcCustomListBox::RemeasureItems()
{
    // Only variable-height multi-line items change height with the width.
    if (!HandleAllocated() || !FVariableHeight || !FMultiLine)
        return;
    int Sum = 0;
    const int Top = TopIndex();
    for (int I = 0; I < Count(); ++I) {
        int Height = ItemHeight();
        MeasureItem(I, Height);
        SendMessageA(Handle(), LB_SETITEMHEIGHT, static_cast<WPARAM>(I), Height);
        if (I >= Top)
            Sum += Height;
    }
    // Example: items from the top index summing to 250 in a 200-high list show the bar; 150 hides
    // it.
    ShowScrollBar(Handle(), SB_VERT, Sum >= Height() ? TRUE : FALSE);
    Invalidate();
}

void TXcCustomListBox::HideHint()
{
    if (FHintWindow && FHintWindow->HandleAllocated())
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TXcCustomListBox::HintClippedItem()
{
    const TPoint P = ScreenToClient(Mouse->CursorPos());
    const int Index = PtInRect(ClientRect(), P) ? ItemAtPos(P, true) : -1;
    // Only an item that is neither the current item nor selected in a multi-select list is hinted.
    const bool Hinted = Index >= 0 && Index != ItemIndex() && !(MultiSelect() && Selected(Index));
    const TRect R = Hinted ? ItemRect(Index) : TRect{};
    // Example: text 180 wide in an item 150 wide gets a hint; text 120 wide gets none.
    if (!Hinted || ItemWidth(Index) < R.Right - R.Left) {
        HideHint();
        return;
    }
    if (!FHintWindow) {
        // Created on first use and owned by the list.
        FHintWindow = As<THintWindow>(HintWindowClass->NewComponent(this));
        FHintWindow->SetColor(Application->HintColor());
    }
    const std::string Text = ItemText(Index);
    const int MaxWidth = Parent() ? Parent()->Width() : Width();
    TRect HintRect = FHintWindow->CalcHintRect(MaxWidth, Text, nullptr);
    // Placed as the item is, from the edge where it starts: the right one in a list laid out
    // right to left.
    OffsetRect(HintRect, R.Left, R.Top);
    HintRect = ClientToScreenRect(HintRect);
    const bool Shown = FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle());
    // The same text already showing is left alone, so the hint does not flicker while the mouse
    // moves.
    if (Shown && FHintWindow->Caption() == Text)
        return;
    // New text at the same top is hidden first, then shown again.
    if (Shown && FHintWindow->Top() == HintRect.Top)
        HideHint();
    FHintWindow->ActivateHint(HintRect, Text);
}

void TXcCustomListBox::StartEdit(bool Insert, int Index)
{
    HideHint();
    if (!CanEdit())
        return;
    // Without a current item there is nothing to edit, and an editor with no item's place
    // would take the keys unseen.
    if (!Insert && ItemIndex() < 0)
        return;
    if (FEditor)
        EndEdit();
    FEditor = New<TXcCustomListBoxEdit>(this);
    FEditor->SetParent(this);
    if (FEditOptions & leoFlatEditor)
        FEditor->SetCtl3D(false);
    // The caller's OnBeforeEdit and OnEditHeight may free the list, and the editor with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (OnBeforeEdit) {
        bool Cancel = false;
        OnBeforeEdit(this, ItemIndex(), Cancel);
        if (!Alive())
            return;
        if (Cancel) {
            FreeAndNil(FEditor);
            return;
        }
    }
    if (!Insert) {
        FEditedIndex = ItemIndex();
    } else if (Index < 0 || Index >= Count() || Sorted()) {
        FEditedIndex = Items()->Add("");
    } else {
        Items()->Insert(Index, "");
        FEditedIndex = Index;
    }
    // The selection is cleared while the editor is open.
    SetItemIndex(-1);
    if (MultiSelect())
        ClearSelection();
    FEditor->OnExit = [this](TObject*) { EndEdit(); };
    FEditor->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { EditorKeyDown(Sender, Key, Shift); };
    // The Tab's character is swallowed with its key: the item's text takes no tab.
    FEditor->OnKeyPress = [](TObject*, char& Key) {
        if (Key == '\t')
            Key = 0;
    };
    FEditor->SetWantTabs(true);
    // Example: an insert at 4 gets the Tag 259, which EditorKeyDown reads back as 4.
    if (Insert)
        FEditor->SetTag(FEditedIndex + InsertedEditorTag);
    if (FEditedIndex >= 0) {
        FEditor->SetText(ItemText(FEditedIndex));
        const TRect Item = ItemRect(FEditedIndex);
        if (!PtInRect(ClientRect(), TPoint{Item.Left, Item.Top}))
            SetTopIndex(FEditedIndex);
        if (FEditOptions & leoSelectAll)
            FEditor->SelectAll();
    }
    const TRect R = EditRect(FEditedIndex);
    int Height = R.Bottom - R.Top + 1;
    Fire(OnEditHeight, this, FEditedIndex, Height);
    if (!Alive())
        return;
    // The editor sits one pixel higher than the item's rectangle, with the height OnEditHeight
    // returned.
    FEditor->SetBounds(R.Left, R.Top - 1, R.Right, Height);
    if (FEditor->CanFocus())
        FEditor->SetFocus();
}

void TXcCustomListBox::EndEdit()
{
    if (!FEditor)
        return;
    // The list takes the focus back from its editor only: a focus the user moved to
    // another control stays there.
    const bool EditorFocused = FEditor->Focused();
    // The callbacks are detached first, so nothing calls back into the list while the editor is
    // freed.
    FEditor->OnExit = nullptr;
    FEditor->OnKeyDown = nullptr;
    FEditor->OnKeyPress = nullptr;
    FreeAndNil(FEditor);
    // The handler may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnEditEnded, this);
    if (!Alive())
        return;
    const int Index = FEditedIndex;
    FEditedIndex = -1;
    // The edited item is selected again only if it still exists.
    if (Index >= 0 && Index < Count()) {
        if (MultiSelect())
            SetSelected(Index, true);
        else
            SetItemIndex(Index);
    }
    if (EditorFocused && !IsDestroying(this) && CanFocus())
        SetFocus();
}

void TXcCustomListBox::AcceptEdit()
{
    const std::string Text = FEditor->Text();
    // A sorted list takes the text out and adds it back at its sorted place, then scrolls to it.
    // Example: "Zed" edited at 0 may come back at 5.
    if (Sorted() && Count() > 0 && FEditedIndex >= 0 && FEditedIndex < Count()) {
        Items()->Delete(FEditedIndex);
        FEditedIndex = Items()->Add(Text);
        SetTopIndex(FEditedIndex);
    } else if (Sorted() || FEditedIndex < 0 || FEditedIndex >= Count()) {
        FEditedIndex = Items()->Add(Text);
    } else {
        Items()->Put(FEditedIndex, Text);
    }
    // The handler may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnEditAccepted, this, FEditedIndex);
    if (Alive())
        EndEdit();
}

void TXcCustomListBox::EditorKeyDown(TObject*, uint16_t& Key, TShiftState)
{
    switch (Key) {
    case VK_TAB: Key = 0; break;
    case VK_RETURN:
        AcceptEdit();
        Key = 0;
        break;
    case VK_ESCAPE: {
        const intptr_t Tag = FEditor->Tag();
        // Escape drops an inserted item that still exists; an edited item keeps its old text.
        if (Tag >= InsertedEditorTag) {
            const int Inserted = static_cast<int>(Tag - InsertedEditorTag);
            if (Inserted < Count()) {
                Items()->Delete(Inserted);
                // Nothing is selected: the item that moved into the dropped one's place
                // is not the one the user was editing.
                FEditedIndex = -1;
            }
        }
        EndEdit();
        Key = 0;
        break;
    }
    default: break;
    }
}

void TXcCustomListBox::DeleteSelected()
{
    // Virtual items live outside the list, so there is nothing here to delete.
    if (!FVirtualMode)
        TCustomListBox::DeleteSelected();
}

void TXcCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    HideHint();
    if (Key == VK_DELETE && (FEditOptions & leoDeleteKey)) {
        DeleteSelected();
        return;
    }
    if (Key == VK_F2 && (FEditOptions & leoF2Edits)) {
        StartEdit(false, -1);
        return;
    }
    if (Key == VK_INSERT && (FEditOptions & leoInsertKey)) {
        // Example: with ItemIndex 2, Insert inserts at 2 and Ctrl+Insert at 3; with no current
        // item, -1 appends.
        StartEdit(true, ItemIndex() + (Shift.Contains(ssCtrl) ? 1 : 0));
        return;
    }
    TCustomListBox::KeyDown(Key, Shift);
}

void TXcCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    HideHint();
    TCustomListBox::MouseDown(Button, Shift, X, Y);
}

// The message is passed on first so that its result is known. Add and insert return the new item's
// index, and a negative error result measures nothing.
void TXcCustomListBox::TrackWidestItem(TMessage& Message)
{
    const uint32_t Msg = Message.Msg;
    const int OldWidest = FWidestItem;
    TCustomListBox::Dispatch(Message);
    if (Msg == LB_RESETCONTENT) {
        FWidestItem = 0;
        SendMessageA(Handle(), WM_HSCROLL, SB_TOP, 0);
    } else if (Msg == LB_DELETESTRING) {
        MeasureWidestItem();
        // Back to the left end only when the extent shrinks: with another item as wide the
        // view need not jump.
        if (FWidestItem < OldWidest)
            SendMessageA(Handle(), WM_HSCROLL, SB_TOP, 0);
    } else if (static_cast<intptr_t>(Message.Result) >= 0) {
        FWidestItem = std::max(FWidestItem, ItemWidth(static_cast<int>(Message.Result)));
    }
    SendMessageA(Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FWidestItem), 0);
}

void TXcCustomListBox::CNCommand(TMessage& Message)
{
    // The caller's OnClick may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::Dispatch(Message);
    // DoSelect follows a selection change, and only if the list still exists.
    if (Alive() && TWMCommand{Message}.NotifyCode() == LBN_SELCHANGE)
        DoSelect();
}

void TXcCustomListBox::LBGetTopIndex(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    // Remember the index, so that only a real scroll repaints the background.
    if (static_cast<int>(Message.Result) != FCachedTopIndex) {
        FCachedTopIndex = static_cast<int>(Message.Result);
        if (FTransparent)
            InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void TXcCustomListBox::WMPaint(TMessage& Message)
{
    // Asking for the top index first lets LBGetTopIndex invalidate a transparent list that
    // scrolled.
    if (FTransparent)
        SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0);
    // The items' paint runs the caller's OnDrawItem, which may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::Dispatch(Message);
    if (!Alive())
        return;
    // An empty list draws no items, so the whole client area shows the background.
    if (FTransparent && ItemCount() == 0) {
        HDC DC = GetDC(Handle());
        TCanvasOnDC OnDC(ItemCanvas(), DC);
        PaintParentBackground(Canvas(), ClientRect());
        ReleaseDC(Handle(), DC);
    }
    if (FFlat)
        PaintBorder();
}

void TXcCustomListBox::WMEraseBkgnd(TWMEraseBkgnd Message)
{
    {
        TCanvasOnDC OnDC(ItemCanvas(), Message.DC());
        // The canvas leaves the erase DC when the block ends; a result of 1 marks the background
        // as erased.
        PaintParentBackground(Canvas(), ClientRect());
    }
    Message.SetResult(1);
}

void TXcCustomListBox::WMNCPaint(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    // The themed ring is painted after the system frame, over it.
    if (IsThemed() && Ctl3D() && !FFlat)
        PaintBorder();
}

void TXcCustomListBox::WMPrint(TMessage& Message)
{
    // The items' print runs the caller's OnDrawItem, which may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::Dispatch(Message);
    if (!Alive())
        return;
    // The screen shows the border this box paints over the system's frame (the theme's ring at
    // each frame paint, the flat border after each paint): a print shows it over its frame too.
    const TWMPrint Print{Message};
    if (!Print.DC() || !Print.Has(PRF_NONCLIENT) || BorderStyle() == bsNone || !HandleAllocated() ||
        (Print.Has(PRF_CHECKVISIBLE) && !IsWindowVisible(Handle())) || !PaintsOverItsFrame())
        return;
    PaintBorderOn(Print.DC());
}

void TXcCustomListBox::WMSize(TMessage& Message)
{
    // The resize runs the caller's OnResize, which may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::Dispatch(Message);
    if (!Alive())
        return;
    // The editor's place is stale after a resize, so editing ends. Ellipses are recomputed for the
    // new width.
    EndEdit();
    if (FTextMode == ltmEndEllipsis || FTextMode == ltmPathEllipsis)
        Invalidate();
    RemeasureItems();
}

void TXcCustomListBox::WMSetFont(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    if (FTextMode == ltmHorzScroll)
        MeasureWidestItem();
}

void TXcCustomListBox::WMSetCursor(TMessage& Message)
{
    // The hint is placed before the cursor is set, and never while editing or in the designer.
    if (FTextMode == ltmClipHint && !HasState(this, csDesigning) && !FEditor)
        HintClippedItem();
    TCustomListBox::Dispatch(Message);
}

void TXcCustomListBox::CMMouseEnterOrLeave(TMessage& Message)
{
    // The caller's OnMouseEnter or OnMouseLeave may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::Dispatch(Message);
    if (!Alive())
        return;
    FMouseInside = Message.Msg == CM_MOUSEENTER;
    BorderOnFocusOrMouse(false);
    // The clipped item's hint follows the cursor messages, which stop once the pointer is
    // off the list.
    if (!FMouseInside)
        HideHint();
}

void TXcCustomListBox::WMFocusChanged(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    BorderOnFocusOrMouse(true);
    // A hidden selection appears or disappears with the focus.
    if (FHideSelection)
        Invalidate();
}

void TXcCustomListBox::Loaded()
{
    TCustomListBox::Loaded();
    // The attached label is placed once loading has set the list's bounds.
    FAttachedLabel.Place();
}

void TXcCustomListBox::SetParent(TWinControl* AParent)
{
    TCustomListBox::SetParent(AParent);
    // The attached label is updated after the parent changes.
    FAttachedLabel.ParentChanged();
}

void TXcCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // A new size runs the caller's OnResize, which may free the list.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TCustomListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Alive())
        FAttachedLabel.Place();
}

void TXcCustomListBox::SetName(const std::string& Value)
{
    const std::string OldName = Name();
    TCustomListBox::SetName(Value);
    // The attached label receives both the old and the new name.
    FAttachedLabel.Renamed(OldName, Name());
}

void TXcCustomListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomListBox::Notification(AComponent, Operation);
    FAttachedLabel.Notification(AComponent, Operation);
}

void TXcCustomListBox::CMEnabledChanged(TMessage& Message)
{
    TCustomListBox::Dispatch(Message);
    HideHint();
    FAttachedLabel.CopyState();
    // Only an opaque list whose disabled colour differs from its own colour changes its look.
    if (FDisabledColor != Color() && !FTransparent)
        Invalidate();
}

void TXcCustomListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_DRAWITEM: DrawListItem({Message}); return;
    case CN_COMMAND: CNCommand(Message); return;
    case LB_GETTOPINDEX: LBGetTopIndex(Message); return;
    case WM_PAINT: WMPaint(Message); return;
    case WM_ERASEBKGND:
        // An opaque list leaves erasing to the base class.
        if (!FTransparent)
            break;
        WMEraseBkgnd({Message});
        return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PRINT: WMPrint(Message); return;
    case WM_SIZE: WMSize(Message); return;
    case WM_SETFONT: WMSetFont(Message); return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
        // The widest item is tracked only for single-line lists that scroll sideways.
        if (FTextMode != ltmHorzScroll || FMultiLine)
            break;
        TrackWidestItem(Message);
        return;
    case WM_SETCURSOR: WMSetCursor(Message); return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: CMMouseEnterOrLeave(Message); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: WMFocusChanged(Message); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); return;
    case CM_VISIBLECHANGED:
    case CM_BIDIMODECHANGED:
        TCustomListBox::Dispatch(Message);
        FAttachedLabel.CopyState();
        return;
    case CM_XcPLACELABEL: FAttachedLabel.Place(); return;
    case CM_XcPARENTSCROLLED:
        if (FTransparent)
            Invalidate();
        return;
    case CM_XcTHEMECHANGED:
    case WM_THEMECHANGED: ThemeChanged(); return;
    case WM_MOVE:
        TCustomListBox::Dispatch(Message);
        // A list moved in the designer shows the background of its new place.
        if (HasState(this, csDesigning)) {
            FCachedTopIndex = -20;
            SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0);
        }
        return;
    case WM_NCHITTEST:
        // In the designer, hit tests go straight to the default window procedure, bypassing the
        // base class.
        if (!HasState(this, csDesigning))
            break;
        Message.Result = DefWindowProcA(Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
    default: break;
    }
    TCustomListBox::Dispatch(Message);
}
