/*
 * Keeps a check box, three-state box or radio button beside each item of an owner-drawn image list
 * box. Each item's state is a TXcButtonListData object whose pointer is the item data of the
 * list's window. MakeItemState creates it on the first write. Reads treat a missing one as
 * unchecked, enabled and user data 0. LB_DELETESTRING, LB_RESETCONTENT, WM_DESTROY and the
 * destructor free it. CN_DRAWITEM narrows each item's rectangle by ButtonWidth, DrawItem paints
 * the button in the strip freed that way, and then the base draws image and text. Clicks on the
 * button, Space and ToggleItem all go through one state change that ends in OnClickCheck.
 */
#include "Components/xc/XcCustomCheckListBox.h"

#include <algorithm>

#include <vssym32.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcDrawing.h"
#include "platform/ControlMessages.h"
#include "platform/Themes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

namespace {
// Bits of Value that items can hold.
constexpr int ValueBits = 64;

// Bit for item Index in Value; every caller keeps Index below ValueBits, since in C++ a shift of a
// 64-bit value by 64 or more is undefined.
uint64_t ItemBit(int Index)
{
    return uint64_t{1} << Index;
}

// One button cell: with BtnDefault the application's CheckWidth and CheckHeight, else the width
// and height of one cell of its check bitmap. A fixed 13 by 13 is used when the library has no
// application object.
TSize CheckCellSize(bool BtnDefault)
{
    TXcApplication* App = xc::LibraryApplication;
    if (!App)
        return {13, 13};
    if (BtnDefault)
        return {App->CheckWidth(), App->CheckHeight()};
    return {App->GetCheckGlyphWidth(), App->GetCheckGlyphHeight()};
}

// An item's state in one value while the list has no window: the user data in the low 32
// bits, the state and the disabled flag in the two bytes above; 0 is an item without one.
intptr_t PackedState(const TXcButtonListData& Data)
{
    // The user data is cut to its 32 bits before the shifts, so a negative value cannot spill into
    // the state bytes. Example: UserData 5, State 2, Disabled 1 give 5 | 2<<32 | 1<<40.
    return static_cast<intptr_t>(static_cast<uint64_t>(static_cast<uint32_t>(Data.UserData)) |
                                 uint64_t{Data.State} << 32 | uint64_t{Data.Disabled} << 40);
}

// Reverses PackedState; the int32_t cast brings a negative user data back, so low bits 0xFFFFFFFF
// read as -1.
void UnpackState(intptr_t Kept, TXcButtonListData& Data)
{
    const auto Bits = static_cast<uint64_t>(Kept);
    Data.UserData = static_cast<int32_t>(static_cast<uint32_t>(Bits));
    Data.State = static_cast<uint8_t>(Bits >> 32);
    Data.Disabled = static_cast<uint8_t>(Bits >> 40);
}

// Radio buttons have no mixed look, so any nonzero state draws checked; a check-box state other
// than 1 or 2 draws unchecked.
int ThemedCheckState(TXcButtonListMode Mode, uint8_t State)
{
    if (Mode == blRadioButton)
        return State == 0 ? RBS_UNCHECKEDNORMAL : RBS_CHECKEDNORMAL;
    switch (State) {
    case 1: return CBS_CHECKEDNORMAL;
    case 2: return CBS_MIXEDNORMAL;
    default: return CBS_UNCHECKEDNORMAL;
    }
}
}

// The first painter that applies wins: check bitmap, then theme, then frame control. Centring
// example: R 20 pixels wide with a cell 13 wide gives Left = R.Left + 7/2 = R.Left + 3.
void DrawCheckButton(TCanvas* Canvas, const TRect& R, HTHEME Theme, bool BtnDefault, bool BtnFlat, bool Enabled,
                     TXcButtonListMode Mode, uint8_t State)
{
    const TSize Size = CheckCellSize(BtnDefault);
    TRect Button{R.Left + (R.Right - R.Left - Size.cx) / 2, R.Top + (R.Bottom - R.Top - Size.cy) / 2, 0, 0};
    Button.Right = Button.Left + Size.cx;
    Button.Bottom = Button.Top + Size.cy;
    TXcApplication* App = xc::LibraryApplication;
    if (!BtnDefault && App && App->CheckBitmap()) {
        TBitmap* Cells = App->CheckBitmap();
        // The bitmap is a strip of cells, two per state, enabled then disabled: state 1 disabled
        // is cell 3, taken from x = 3 * cx.
        const int Cell = State * 2 + (Enabled ? 0 : 1);
        const TRect Source{Cell * Size.cx, 0, (Cell + 1) * Size.cx, Size.cy};
        TRect Drawn;
        DrawImageRect(Canvas, Button, Cells->Canvas(), Source, xdMaskByColor, Cells->TransparentColor(), nullptr,
                      nullptr, Drawn);
        return;
    }
    if (Theme) {
        ThemeService().DrawThemeBackground(Theme, Canvas->Handle(), Mode == blRadioButton ? BP_RADIOBUTTON : BP_CHECKBOX,
                                           ThemedCheckState(Mode, State), Button, nullptr);
        return;
    }
    // State 2 replaces the whole flag set rather than adding to it, so a grayed item always draws
    // as a checked three-state button, in radio mode as well.
    UINT Flags = Mode == blRadioButton ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (State == 1)
        Flags |= DFCS_CHECKED;
    else if (State == 2)
        Flags = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (!Enabled)
        Flags |= DFCS_INACTIVE;
    RECT Frame{Button.Left, Button.Top, Button.Right, Button.Bottom};
    HDC DC = Canvas->Handle();
    // Radio buttons and non-flat boxes are drawn whole by the platform; DFCS_FLAT reaches only
    // radio buttons here, because flat check boxes take the path below.
    if (!BtnFlat || Mode == blRadioButton) {
        if (BtnFlat)
            Flags |= DFCS_FLAT;
        DrawFrameControl(DC, &Frame, DFC_BUTTON, Flags);
        return;
    }
    // The flat check box: the platform's box without its 3D edge, then a thin frame.
    // The inner rectangle is given in the canvas's own units, so that a print into a
    // context with a moved origin clips the same part of the box.
    {
        TXcClipScope Clip(DC, TRect{Button.Left + 2, Button.Top + 2, Button.Right - 2, Button.Bottom - 2});
        DrawFrameControl(DC, &Frame, DFC_BUTTON, Flags);
    }
    // Brush style and pen colour are saved and put back for the caller; bsClear keeps the
    // rectangle from filling over the box just drawn.
    const TBrushStyle OldBrush = Canvas->Brush()->Style();
    const TColor OldPen = Canvas->Pen()->Color();
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Pen()->SetColor(clBtnShadow);
    Canvas->Rectangle(Button.Left + 1, Button.Top + 1, Button.Right - 1, Button.Bottom - 1);
    Canvas->Brush()->SetStyle(OldBrush);
    Canvas->Pen()->SetColor(OldPen);
}

TXcCustomCheckListBox::TXcCustomCheckListBox(TComponent* AOwner) : TXcCustomImageListBox(AOwner) {}

TXcCustomCheckListBox::~TXcCustomCheckListBox()
{
    if (HandleAllocated())
        FreeAllItemStates();
}

// A bad index and a failing LB_GETITEMDATA raise the same EListError; a valid item that has no
// state object returns nullptr.
TXcButtonListData* TXcCustomCheckListBox::ItemState(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    const LRESULT Data = SendMessageA(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
    if (Data == LB_ERR)
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return reinterpret_cast<TXcButtonListData*>(Data);
}

// Reads never create the object, only writes do, so items that are never written need no
// allocation.
TXcButtonListData* TXcCustomCheckListBox::MakeItemState(int Index)
{
    if (TXcButtonListData* Data = ItemState(Index))
        return Data;
    TXcButtonListData* Data = New<TXcButtonListData>();
    SendMessageA(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Data));
    return Data;
}

// The item data is set to 0 before the object is freed, so no later read finds the freed pointer;
// LB_ERR or an item with no object leaves everything as it is.
void TXcCustomCheckListBox::FreeItemState(int Index)
{
    const LRESULT Data = SendMessageA(Handle(), LB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
    if (Data == LB_ERR || Data == 0)
        return;
    SendMessageA(Handle(), LB_SETITEMDATA, static_cast<WPARAM>(Index), 0);
    FreeObject(reinterpret_cast<TXcButtonListData*>(Data));
}

void TXcCustomCheckListBox::FreeAllItemStates()
{
    const int Items = static_cast<int>(SendMessageA(Handle(), LB_GETCOUNT, 0, 0));
    for (int I = 0; I < Items; ++I)
        FreeItemState(I);
}

bool TXcCustomCheckListBox::GetChecked(int Index)
{
    const TXcButtonListData* Data = ItemState(Index);
    return Data && Data->State == 1;
}

// An unchanged value neither creates a state object nor repaints, so unchecking an item that has
// no object allocates nothing.
void TXcCustomCheckListBox::SetChecked(int Index, bool Checked)
{
    if (Checked == GetChecked(Index))
        return;
    MakeItemState(Index)->State = Checked ? 1 : 0;
    InvalidateButton(Index);
}

uint8_t TXcCustomCheckListBox::GetState(int Index)
{
    const TXcButtonListData* Data = ItemState(Index);
    return Data ? Data->State : 0;
}

// Same rule as SetChecked; the value is stored as given, whatever the mode.
void TXcCustomCheckListBox::SetState(int Index, uint8_t State)
{
    if (State == GetState(Index))
        return;
    MakeItemState(Index)->State = State;
    InvalidateButton(Index);
}

bool TXcCustomCheckListBox::GetItemEnabled(int Index)
{
    const TXcButtonListData* Data = ItemState(Index);
    return !Data || Data->Disabled == 0;
}

int32_t TXcCustomCheckListBox::GetItemData(int Index)
{
    const TXcButtonListData* Data = ItemState(Index);
    return Data ? Data->UserData : 0;
}

void TXcCustomCheckListBox::SetItemData(int Index, int32_t Data)
{
    MakeItemState(Index)->UserData = Data;
}

// Repaints only the item's rectangle and does not erase it, because DrawItem fills the button
// strip's background itself. Without a window there is nothing to repaint.
void TXcCustomCheckListBox::InvalidateButton(int Index)
{
    if (!HandleAllocated())
        return;
    const TRect R = ItemRect(Index);
    RECT Item{R.Left, R.Top, R.Right, R.Bottom};
    InvalidateRect(Handle(), &Item, FALSE);
}

// Old is read before radio mode clears every item, so the clicked item's own state still decides.
// Plain boxes go 0 to 1 to 0; three-state goes 0 to 2 to 1 to 0. A radio button goes from 0 to 1,
// and from 1 it stays at 1 unless BtnAllowUnselect lets it go to 0. Disabled items and indexes
// outside the list do nothing; otherwise OnClickCheck fires even when the state ends unchanged.
void TXcCustomCheckListBox::ToggleItem(int Index)
{
    if (Index < 0 || Index >= Count() || !GetItemEnabled(Index))
        return;
    const uint8_t Old = GetState(Index);
    if (FBtnMode == blRadioButton)
        for (int I = 0; I < Count(); ++I)
            SetState(I, 0);
    uint8_t New = 0;
    switch (Old) {
    case 0: New = FBtnMode == blCheckBox3State ? 2 : 1; break;
    case 1: New = FBtnMode == blRadioButton && !FBtnAllowUnselect ? 1 : 0; break;
    default: New = 1; break;
    }
    SetState(Index, New);
    ClickCheck();
}

// Check-box example: items 0 and 2 checked give binary 101 = 5, and grayed items count as
// unchecked. Radio mode answers the first checked index it finds.
int64_t TXcCustomCheckListBox::Value()
{
    switch (FBtnMode) {
    case blCheckBox: {
        uint64_t Bits = 0;
        for (int I = 0; I < std::min(Count(), ValueBits); ++I)
            if (GetChecked(I))
                Bits |= ItemBit(I);
        return static_cast<int64_t>(Bits);
    }
    case blCheckBox3State: return -1;
    case blRadioButton:
        for (int I = 0; I < Count(); ++I)
            if (GetChecked(I))
                return I;
        return -1;
    }
    return -1;
}

// In radio mode a Value that matches no index, such as -1, leaves every item unchecked.
void TXcCustomCheckListBox::SetValue(int64_t Value)
{
    switch (FBtnMode) {
    case blCheckBox:
        for (int I = 0; I < std::min(Count(), ValueBits); ++I)
            SetState(I, (static_cast<uint64_t>(Value) & ItemBit(I)) != 0 ? 1 : 0);
        break;
    case blCheckBox3State:
        for (int I = 0; I < Count(); ++I)
            SetState(I, 0);
        break;
    case blRadioButton:
        for (int I = 0; I < Count(); ++I)
            SetState(I, I == Value ? 1 : 0);
        break;
    }
}

// The mode changes first, so Value is read under the new mode and written back, which reshapes the
// states. Switching to radio keeps only the first checked item, and switching to three-state
// clears all. Switching to check boxes turns grayed items among the first 64 into unchecked ones.
void TXcCustomCheckListBox::SetBtnMode(TXcButtonListMode Value)
{
    if (FBtnMode == Value)
        return;
    FBtnMode = Value;
    Invalidate();
    SetValue(this->Value());
}

void TXcCustomCheckListBox::SetBtnFlat(bool Value)
{
    if (FBtnFlat == Value)
        return;
    FBtnFlat = Value;
    Invalidate();
}

void TXcCustomCheckListBox::SetBtnDefault(bool Value)
{
    if (FBtnDefault == Value)
        return;
    FBtnDefault = Value;
    Invalidate();
}

void TXcCustomCheckListBox::SetBtnGap(uint8_t Value)
{
    if (FBtnGap == Value)
        return;
    FBtnGap = Value;
    Invalidate();
}

// Gap, cell and 2 more pixels; gap 3 with a 13-wide cell gives 18.
int TXcCustomCheckListBox::ButtonWidth()
{
    return FBtnGap + CheckCellSize(FBtnDefault).cx + 2;
}

int TXcCustomCheckListBox::ButtonHeight()
{
    return CheckCellSize(FBtnDefault).cy;
}

int TXcCustomCheckListBox::ItemWidth(int Index)
{
    return TXcCustomImageListBox::ItemWidth(Index) + ButtonWidth();
}

// Every row is at least the button's height plus 2, so the button fits whatever the image and text
// need.
int TXcCustomCheckListBox::ImageHeightOf(int Index, const std::string* Text)
{
    return std::max(TXcCustomImageListBox::ImageHeightOf(Index, Text), ButtonHeight() + 2);
}

int TXcCustomCheckListBox::ImageWidthOf(int Index, const std::string* Text)
{
    return TXcCustomImageListBox::ImageWidthOf(Index, Text) + ButtonWidth();
}

void TXcCustomCheckListBox::OpenTheme()
{
    TXcCustomImageListBox::OpenTheme();
    // Opened for no window: on the parent's window it would become that window's theme, and
    // on the list's own it would replace the list's theme; a system control there would then
    // draw itself as a button.
    if (IsThemed() && Parent() && Parent()->HandleAllocated())
        FButtonTheme = ThemeService().OpenThemeData(nullptr, "Button");
}

// The handle is closed only while the theme service is available, but it is always forgotten, so
// no old handle is drawn with after this.
void TXcCustomCheckListBox::CloseTheme()
{
    TXcCustomImageListBox::CloseTheme();
    if (FButtonTheme && ThemeService().Available())
        ThemeService().CloseThemeData(FButtonTheme);
    FButtonTheme = nullptr;
}

// The platform list keeps each item's value while the list has no window and moves it with
// the item, so that items inserted, deleted or replaced in the meantime keep their own
// states; the user data travels in the same value rather than through SetItemData.
intptr_t TXcCustomCheckListBox::KeepItemData(int Index)
{
    // An item with no state object keeps 0, which restores as unchecked, enabled and user data 0.
    const TXcButtonListData* Data = ItemState(Index);
    return Data ? PackedState(*Data) : 0;
}

// Unpacks the value KeptItemData holds for the item without needing a window; 0 reads as state 0.
uint8_t TXcCustomCheckListBox::KeptState(int Index) const
{
    TXcButtonListData Data;
    UnpackState(KeptItemData(Index), Data);
    return Data.State;
}

// MakeItemState runs before the unpack, so every restored item gets a state object, even for Kept
// 0.
void TXcCustomCheckListBox::RestoreItemData(int Index, intptr_t Kept)
{
    TXcButtonListData* Data = MakeItemState(Index);
    UnpackState(Kept, *Data);
}

// Rect arrives already narrowed by CN_DRAWITEM, so the button strip lies just outside it: left of
// Rect.Left, or right of Rect.Right when reading right to left. Indexes at or past Count get no
// button.
void TXcCustomCheckListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    if (Index < Count()) {
        const int Width = ButtonWidth();
        TRect Button = UseRightToLeftReading() ? TRect{Rect.Right, Rect.Top, Rect.Right + Width, Rect.Bottom}
                                               : TRect{Rect.Left - Width, Rect.Top, Rect.Left, Rect.Bottom};
        if (Transparent() && HasBackgroundImage()) {
            TRect Back = Button;
            // For the last item the parent background reaches the bottom of the client area,
            // covering the strip below the final row as well.
            if (Index == Count() - 1)
                Back.Bottom = ClientHeight();
            PaintParentBackground(Canvas(), Back);
        } else {
            const TBrushStyle Old = Canvas()->Brush()->Style();
            Canvas()->Brush()->SetStyle(bsSolid);
            Canvas()->Brush()->SetColor(Enabled() ? Color() : DisabledColor());
            Canvas()->FillRect(Button);
            Canvas()->Brush()->SetStyle(Old);
        }
        const bool ButtonEnabled = Enabled() && GetItemEnabled(Index);
        DrawCheckButton(Canvas(), Button, FButtonTheme, FBtnDefault, FBtnFlat, ButtonEnabled, FBtnMode, GetState(Index));
        // The grey font colour is still set on the canvas when the base draws the item's text.
        if (!ButtonEnabled)
            Canvas()->Font()->SetColor(clGrayText);
    }
    TXcCustomImageListBox::DrawItem(Index, Rect, State);
}

// The base handles the key first; an ItemIndex of -1 is stopped by ToggleItem's range check.
void TXcCustomCheckListBox::KeyPress(char& Key)
{
    TXcCustomImageListBox::KeyPress(Key);
    if (Key == ' ' && !FReadOnly)
        ToggleItem(ItemIndex());
}

void TXcCustomCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TXcCustomImageListBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || FReadOnly)
        return;
    const int Index = ItemAtPos(TPoint{X, Y}, true);
    // The items of a virtual list are not kept, and so have no button state.
    if (Index < 0 || Index >= Count() || !GetItemEnabled(Index))
        return;
    const TRect R = ItemRect(Index);
    // Left to right, the button is the first ButtonWidth pixels of the item; right to left, the
    // last ButtonWidth pixels. With SelectByClick a left click anywhere on an enabled item toggles
    // it.
    const bool OnButton = UseRightToLeftReading() ? X > R.Right - ButtonWidth() && X < R.Right
                                                  : X - R.Left < ButtonWidth();
    if (FSelectByClick || OnButton)
        ToggleItem(Index);
}

// Each case here runs before the base handles the message, so states are freed while their items
// still exist.
void TXcCustomCheckListBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_DRAWITEM: {
        // Narrowing rcItem here is what makes the base draw image and text past the strip that
        // DrawItem fills with the button.
        DRAWITEMSTRUCT& Item = *TWMDrawItem{Message}.DrawItemStruct();
        if (UseRightToLeftReading())
            Item.rcItem.right -= ButtonWidth();
        else
            Item.rcItem.left += ButtonWidth();
        break;
    }
    case WM_CHAR:
        // A held Space repeats its character; the item toggles once per press.
        if (Message.WParam == ' ' && (HIWORD(TWMKey{Message}.KeyData()) & KF_REPEAT) != 0)
            return;
        break;
    // Freed before the base deletes the string, while the index still names that item.
    case LB_DELETESTRING: FreeItemState(TLBDeleteString{Message}.Index()); break;
    case LB_RESETCONTENT:
    case WM_DESTROY: FreeAllItemStates(); break;
    default: break;
    }
    TXcCustomImageListBox::Dispatch(Message);
}
