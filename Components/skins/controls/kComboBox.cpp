#include "Components/skins/controls/kComboBox.h"

#include <string>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skListWnds.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/ControlMessages.h"

namespace {
// Keys with which the platform's combo box moves or picks its selection: space, the page
// keys, end, home and the arrows, the key code 57 and the letters.
bool IsSelectionKey(uint16_t Key)
{
    return (Key >= 32 && Key <= 40) || Key == 57 || (Key >= 65 && Key <= 90);
}

// Alt+Up and Alt+Down open the list.
bool IsListKey(uint16_t Key)
{
    return Key == VK_UP || Key == VK_DOWN;
}
}

TkCustomComboBox::TkCustomComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner),
      FSkin(this, {.Kind = ckEdit, .Section = "COMBOBOX", .CacheBmp = true, .BoundLabel = true})
{
    SetDropDownCount(16);
}

TkCustomComboBox::~TkCustomComboBox()
{
    ReleaseList(true);
}

void TkCustomComboBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkCustomComboBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    if (SkinData()->Skinned())
        SkinData()->ApplySectionColors();
}

void TkCustomComboBox::Invalidate()
{
    // Only a skinned box reads the flag; the plain one would keep it stale until a skin came.
    if (SkinData()->Skinned() && Focused())
        SkinData()->Focused = true;
    inherited::Invalidate();
}

void TkCustomComboBox::CreateWnd()
{
    inherited::CreateWnd();
    // A new window may come with another style (where the text stands, whether the edit
    // part shows it): the image is made again for it.
    SkinData()->BGChanged = true;
}

void TkCustomComboBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    FSkin.ParentChanged();
}

void TkCustomComboBox::PaintTo(HDC DC, int X, int Y)
{
    if (!FSkin.PaintTo(DC, X, Y))
        inherited::PaintTo(DC, X, Y);
}

void TkCustomComboBox::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    SkinData()->Invalidate();
}

bool TkCustomComboBox::OwnerDrawWithEvent() const
{
    return (Style() == csOwnerDrawFixed || Style() == csOwnerDrawVariable) && OnDrawItem;
}

bool TkCustomComboBox::HandleOwnSkinCommand(TMessage& Message)
{
    if (FSkin.EndsParentUpdate(Message)) {
        Repaint();
        return true;
    }
    return FSkin.SkinAwareCommand(Message, [this, &Message](uint16_t Command) {
        if (Command == SMC_SETNEWSKIN && FListSubclass) {
            TMessage ToList = Message;
            FListSubclass->WndProc(ToList);
        } else if (Command == SMC_REMOVESKIN) {
            if (!SkinData()->CustomColor())
                SetColor(clWindow);
            if (!SkinData()->CustomFont())
                Font()->SetColor(clWindowText);
            ReleaseList(false);
            RecreateWnd();
        } else if (Command == SMC_REFRESH) {
            if (SkinData()->Skinned())
                SkinData()->ApplySectionColors();
            Repaint();
        }
    });
}

// A list that has to scroll gets skinned scroll bars with its frame; once per list window.
void TkCustomComboBox::SkinList(HWND List)
{
    if (FListSubclass && FListSubclass->Detached)
        ReleaseList(false);
    if (FListSubclass || !List || HasState(this, csLoading) || Items()->Count() <= DropDownCount())
        return;
    FSkinnedListHandle = List;
    FListSubclass = New<TskComboListWnd>(List, true, "EDIT", SkinData()->GetSkinManager(), nullptr);
    FListSubclass->SimpleStyle = Style() == csSimple;
}

// RestoreFrame gives a list that lives on the plain single border it was made with.
void TkCustomComboBox::ReleaseList(bool RestoreFrame)
{
    if (!FListSubclass)
        return;
    if (RestoreFrame && IsWindow(FSkinnedListHandle) && !FListSubclass->Detached) {
        const LONG_PTR Style = GetWindowLongPtrA(FSkinnedListHandle, GWL_STYLE);
        SetWindowLongPtrA(FSkinnedListHandle, GWL_STYLE, (Style & ~LONG_PTR(WS_THICKFRAME)) | WS_BORDER);
    }
    TskScrollWnd* Subclass = FListSubclass;
    RemoveWndSubclass(FSkinnedListHandle, true, true, Subclass);
    FListSubclass = nullptr;
    FSkinnedListHandle = nullptr;
}

void TkCustomComboBox::ReadOnlyWheel(TMessage& Message)
{
    // Form and parents still hear the wheel; only the platform's own stepping through the
    // items is left out.
    TWMMouseWheel Wheel{Message};
    Message.WParam = MouseWheelWParam(KeysToShiftState(Wheel.Keys()), Wheel.WheelDelta());
    MouseWheelHandler(Message);
}

// The box's commands are not filtered by their whole wParam: 7 there names no notification
// of the box (its drop-down is 7 in the high word). A read-only box keeps its list closed by
// dropping the keys, the wheel and the clicks that would open it or pick in it instead.
bool TkCustomComboBox::DroppedWhileReadOnly(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CHAR: return true;
    case WM_KEYDOWN: return IsSelectionKey(TWMKey{Message}.CharCode()) || TWMKey{Message}.CharCode() == VK_F4;
    case CN_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR: return IsSelectionKey(TWMKey{Message}.CharCode());
    case WM_MOUSEWHEEL: ReadOnlyWheel(Message); return true;
    default: return false;
    }
}

// A drop-down box's edit part shows the text while it is edited, in the place and with the
// alignment the platform gave it (an edit keeps the alignment it was made with, and a
// platform may leave a right-to-left box's edit part and button as in a left-to-right one).
// The image follows it, so the text and the button do not jump as the focus comes and goes;
// the other styles draw the whole box themselves and follow the box's own settings.
bool TkCustomComboBox::FollowsEditPart()
{
    return Style() == csDropDown && EditHandle();
}

bool TkCustomComboBox::ButtonAtLeft()
{
    if (!FollowsEditPart())
        return UseRightToLeftAlignment();
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    return GetComboBoxInfo(Handle(), &Info) && Info.rcButton.right - Info.rcButton.left > 0 &&
           Info.rcButton.left < Width() / 2;
}

uint32_t TkCustomComboBox::TextFlags()
{
    if (!FollowsEditPart())
        return DrawTextFlagsFor(this, FAlignment) & ~uint32_t(DT_VCENTER | DT_EXPANDTABS);
    const LONG_PTR Style = GetWindowLongPtrA(EditHandle(), GWL_STYLE);
    uint32_t Flags = DT_LEFT;
    if (Style & ES_RIGHT)
        Flags = DT_RIGHT;
    else if (Style & ES_CENTER)
        Flags = DT_CENTER;
    if (GetWindowLongPtrA(EditHandle(), GWL_EXSTYLE) & WS_EX_RTLREADING)
        Flags |= DT_RTLREADING;
    return Flags;
}

TRect TkCustomComboBox::ButtonRect()
{
    const int Width = Style() != csSimple ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int Left = ButtonAtLeft() ? 2 : this->Width() - Width - 3;
    return Rect(Left, 2, Left + Width, Height() - 2);
}

int TkCustomComboBox::ArrowHeight()
{
    TkSkinManager* Manager = SkinData()->Skinned() ? SkinData()->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidImgIndex(Manager->CommonIndexes().ComboBoxGlyph))
        return 16;
    const TkMaskData& Arrow = Manager->Images()[size_t(Manager->CommonIndexes().ComboBoxGlyph)];
    return (Arrow.R.Bottom - Arrow.R.Top) / (Arrow.MaskType + 1);
}

// The skin state's focus counts only while skinned: only the skinned handling sets and clears
// it, so one left set when the skin went would keep the plain box focused for good.
bool TkCustomComboBox::Focused()
{
    return HandleAllocated() && (inherited::Focused() || (SkinData()->Skinned() && SkinData()->Focused));
}

void TkCustomComboBox::PaintButton(TBitmap* Cache)
{
    TkCommonData* Data = SkinData();
    TkSkinManager* Manager = Data->GetSkinManager();
    const TRect Button = ButtonRect();
    if (!Manager || Button.Right <= Button.Left)
        return;
    const int State = FListShowing ? 2 : Data->ControlIsActive() ? 1 : 0;
    const TkCommonIndexes& Common = Manager->CommonIndexes();
    const TskCacheInfo Self{Cache, 0, 0, 0, true};
    if (Manager->IsValidSkinIndex(Common.ComboBtn))
        PaintSkinItem(Common.ComboBtn, "COMBOBTN", Self, true, State, Button, TPoint{Button.Left, Button.Top}, Cache,
                      Manager, Common.ComboBtnPattern, Common.ComboBtnHotPattern);
    if (!Manager->IsValidImgIndex(Common.ComboBoxGlyph))
        return;
    const TkMaskData& Arrow = Manager->Images()[size_t(Common.ComboBoxGlyph)];
    const int CellWidth = (Arrow.R.Right - Arrow.R.Left) / std::max<int>(Arrow.ImageCount, 1);
    PaintGlyphMask(Cache,
                   TPoint{Button.Left + (Button.Right - Button.Left - CellWidth) / 2, (Height() - ArrowHeight()) / 2},
                   State, 1, Arrow, Self);
}

void TkCustomComboBox::PaintText(TBitmap* Cache, TRect R, TOwnerDrawState State)
{
    TCanvas* C = Cache->Canvas();
    C->SetFont(Font());
    const bool Selected = State.Contains(odFocused);
    if (Selected) {
        C->Font()->SetColor(clHighlightText);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clHighlight);
        C->FillRect(R);
    } else {
        C->Font()->SetColor(Font()->Color());
        C->Brush()->SetStyle(bsClear);
    }
    std::string Shown = Text();
    // The edit part of a drop-down box shows control characters (tabs, line breaks) as
    // nothing: the image, shown in its place, leaves them out too, else they would show as
    // bars until the box was focused.
    if (FollowsEditPart())
        std::erase_if(Shown, [](char Ch) { return static_cast<unsigned char>(Ch) < 0x20; });
    if (!Shown.empty()) {
        TRect TextR = R;
        // One pixel in from the frame on the side away from the button; with the button on
        // the left that is the mirror of the left-to-right move, else the text would run onto
        // the focus rectangle and the frame.
        if (Style() != csDropDown)
            OffsetRect(TextR, ButtonAtLeft() ? -1 : 1, 0);
        else
            --TextR.Bottom;
        // At the rectangle's top, where the platform's edit part shows the text while it has
        // the focus.
        const uint32_t Flags = TextFlags() | DT_SINGLELINE | DT_NOPREFIX;
        if (!IsMirroredWindow(Handle())) {
            C->DrawText(Shown, TextR, Flags);
        } else {
            // A mirrored box shows the image mirrored (see PaintSkinned): the text is written
            // mirrored into it, to read as written there, from the other side of its place, so
            // that it stands at the mirror place of the left-to-right one.
            const uint32_t Side = (Flags & DT_CENTER)  ? Flags
                                  : (Flags & DT_RIGHT) ? Flags & ~uint32_t(DT_RIGHT)
                                                       : Flags | DT_RIGHT;
            DrawMirroredAt(Cache, TextR, [&](TBitmap* On, const TRect& Place) {
                TCanvas* Mirror = On->Canvas();
                Mirror->SetFont(C->Font());
                Mirror->Brush()->SetStyle(bsClear);
                TRect Written = Place;
                Mirror->DrawText(Shown, Written, Side);
            });
        }
    }
    if (Selected)
        C->DrawFocusRect(R);
}

bool TkCustomComboBox::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    TskCacheInfo CI;
    if (!Data->GetParentCacheInfo(CI))
        return false;
    FImageMirrored = IsMirroredWindow(Handle());
    const int State = Data->ControlIsActive() ? 1 : 0;
    const TPoint Offset{Left(), Top()};
    if (Style() == csSimple) {
        Cache->SetHeight(ItemHeight() + 8);
        PaintControlItem(Data, CI, true, State, Rect(0, 0, Width(), Cache->Height()), Offset, Cache, true);
    } else {
        PaintControlItem(Data, CI, true, State, Rect(0, 0, Width(), Height()), Offset, Cache, true);
        PaintButton(Cache);
        if (!OwnerDrawWithEvent()) {
            const TRect Button = ButtonRect();
            TRect R = ButtonAtLeft() ? Rect(Button.Right - Button.Left + 4, 3, Width() - 2, Height() - 3)
                                     : Rect(3, 3, Button.Left - 1, Height() - 3);
            // A box that writes its text itself keeps it, with the button on the left, in the
            // mirror of the left-to-right place: up to Width - 2 its highlight and text would
            // reach into the frame. A drop-down box's text stays where its edit part shows it.
            if (ButtonAtLeft() && Style() != csDropDown)
                R.Right = Width() - 3;
            TOwnerDrawState ItemState{odComboBoxEdit};
            if (Focused() && Style() == csDropDownList && Enabled())
                ItemState = TOwnerDrawState{odComboBoxEdit, odFocused, odSelected};
            PaintText(Cache, R, ItemState);
        }
    }
    if (!Enabled() && !OwnerDrawWithEvent())
        PaintDisabledLook(Cache, DisabledKind(), Parent(), CI, Offset);
    Data->BGChanged = false;
    return true;
}

bool TkCustomComboBox::PaintSkinned(HDC DC)
{
    // A print (a DC given) is painted also before the box shows: a form printed before it is
    // first shown would otherwise have nothing where the box stands. Showing is the toolkit's:
    // a box on a hidden panel still counts as showing; its window is hidden with the panel, so
    // no paint comes, and a print asked of it gets its true picture.
    if (!DC && !Showing())
        return true;
    TkCommonData* Data = SkinData();
    const TGivenOrOwnDC Target(Handle(), DC, TOwnDCKind::Window);
    DC = Target.DC();
    Data->Updating = Data->IsUpdating();
    if (FormAnimationRunning && DC != FormAnimationDC) {
        NoteHeldBackPaint(Handle());
        return true;
    }
    if (Data->Updating)
        return true;
    // The image's text is written for the layout it was made in (see PaintText).
    if (Data->PartlyPainted || (Parent() && QuerySkinCommand(Parent(), SMC_GETPARTLYPAINTED) != 0) ||
        OwnerDrawWithEvent() || FImageMirrored != IsMirroredWindow(Handle()))
        Data->BGChanged = true;
    const TRect Inside = Parent() ? Parent()->ClientRect() : BoundsRect();
    const TRect Bounds = BoundsRect();
    Data->PartlyPainted = Bounds.Left < Inside.Left || Bounds.Top < Inside.Top || Bounds.Right > Inside.Right ||
                          Bounds.Bottom > Inside.Bottom;
    if ((Data->BGChanged && !PrepareCache()) || !FillAllCorners(Data, Data->ControlIsActive() ? 1 : 0))
        return false;
    HDC CacheDC = Data->CacheBmp->Canvas()->Handle();
    const TRect Button = ButtonRect();
    const bool OwnerDrawn = Style() == csOwnerDrawFixed || Style() == csOwnerDrawVariable;
    if (OwnerDrawn && (Enabled() || OwnerDrawWithEvent()) && !PaintOwnerDrawnEdit())
        return false;
    const bool EditShowsText = Enabled() && EditPaintsItself();
    // Laid out as the window's own DC lays it: a mirrored box shows its image mirrored, its
    // button on the left where the system's button takes the clicks, as every other skinned
    // control shows its look there.
    DrawLaidOutAsWindow(Handle(), DC, Width(), Data->CacheBmp->Height(), [&](HDC Laid) {
        if (!EditShowsText) {
            BitBlt(Laid, 0, 0, Width(), Height(), CacheDC, 0, 0, SRCCOPY);
            return;
        }
        // The platform's edit shows the text: only the frame and the button come from the image.
        BitBltBorderStrips(Laid, 0, 0, Width(), Data->CacheBmp->Height(), CacheDC, 0, 0, 3);
        if (Style() == csDropDown)
            BitBlt(Laid, Button.Left, Button.Top, Button.Right - Button.Left, Button.Bottom - Button.Top, CacheDC,
                   Button.Left, Button.Top, SRCCOPY);
    });
    return true;
}

// The current item drawn on DC with the box's canvas; false once the caller's OnDrawItem
// freed the box (its form, say), the canvas with it.
bool TkCustomComboBox::DrawItemOn(HDC DC, const TRect& R, TOwnerDrawState State)
{
    // The box's canvas is a control canvas, made with the box.
    const TCanvasOnDC OnDC(static_cast<TControlCanvas*>(Canvas()), DC, this);
    DrawItem(ItemIndex(), R, State);
    return !OnDC.OwnerGone();
}

// A mirrored box shows its image mirrored (see PaintSkinned). The item is drawn as the
// window's own DC draws it there: on the mirror picture of the image, laid out right to left,
// at the box's own coordinates. What the caller writes reads as written then, from the side
// the system's mirrored box writes it from.
bool TkCustomComboBox::DrawMirroredItem(TBitmap* Cache, const TRect& R, TOwnerDrawState State)
{
    bool Lives = true;
    DrawMirroredAtWhile(Cache, Rect(0, 0, Cache->Width(), Cache->Height()), [&](TBitmap* On, const TRect&) {
        HDC DC = On->Canvas()->Handle();
        SetLayout(DC, LAYOUT_RTL);
        Lives = DrawItemOn(DC, R, State);
        SetLayout(DC, 0);
        return Lives;
    });
    return Lives;
}

// An owner-drawn box draws its current item into the cached image, as in its edit part.
bool TkCustomComboBox::PaintOwnerDrawnEdit()
{
    TBitmap* Cache = SkinData()->CacheBmp.get();
    const TRect Button = ButtonRect();
    // The place between the frame and the button: with the button on the left, the mirror of
    // the left-to-right place (up to the button's left edge, it would end before it began).
    const TRect R = ButtonAtLeft() ? Rect(Button.Right + 1, 3, Width() - 3, Cache->Height() - 3)
                                   : Rect(3, 3, Button.Left, Cache->Height() - 3);
    TOwnerDrawState State{odComboBoxEdit};
    if (Focused())
        State = TOwnerDrawState{odComboBoxEdit, odFocused, odSelected};
    if (!(IsMirroredWindow(Handle()) ? DrawMirroredItem(Cache, R, State)
                                     : DrawItemOn(Cache->Canvas()->Handle(), R, State)))
        return false;
    // The box's canvas leaves the stock objects and its own text colours in the image's DC:
    // the image's canvas selects its own again before it draws there next.
    Cache->Canvas()->Refresh();
    if (Enabled())
        return true;
    TskCacheInfo CI;
    if (!SkinData()->GetParentCacheInfo(CI))
        return false;
    PaintDisabledLook(Cache, DisabledKind(), Parent(), CI, TPoint{Left(), Top()});
    return true;
}

// The platform asks for the edit part's item: unfocused and with the list closed, that is
// the cached image; true when answered so.
bool TkCustomComboBox::CopyUnfocusedEdit(TMessage& Message)
{
    const DRAWITEMSTRUCT& Item = *TWMDrawItem{Message}.DrawItemStruct();
    if (!(Item.itemState & ODS_COMBOBOXEDIT) || (Item.itemState & ODS_FOCUS) || DroppedDown())
        return false;
    TkCommonData* Data = SkinData();
    if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache()) {
        Message.Result = 1;
        return true;
    }
    BitBlt(Item.hDC, 0, 0, Width(), Height(), Data->CacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    Message.Result = 1;
    return true;
}

// The messages of a skinned combo box; true when handled.
bool TkCustomComboBox::SkinnedWndProc(TMessage& Message)
{
    // A paint on the way (the list closing, say) runs the caller's OnDrawItem, which may
    // free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HandleSkinnedFirst(Message) || !Alive() || CommonWndProc(Message, SkinData()))
        return true;
    // An item that a key, a typed letter or the wheel chose in the closed list is drawn by the
    // platform's box as a focused item over the image, with the system's focus rectangle; the
    // image, as an item chosen from code shows it, is put back over it.
    const bool MayStep =
        (Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_MOUSEWHEEL) && !DroppedDown();
    const int Before = MayStep ? ItemIndex() : -1;
    inherited::WndProc(Message);
    if (!Alive())
        return true;
    if (MayStep && ItemIndex() != Before) {
        SkinData()->BGChanged = true;
        Repaint();
    }
    switch (Message.Msg) {
    case CB_SETCURSEL:
    case CM_TEXTCHANGED:
    case CM_CHANGED:
    // Items cleared or deleted take the selected one's text with them; the platform's box
    // tells no change of its selection then.
    case CB_RESETCONTENT:
    case CB_DELETESTRING:
        SkinData()->BGChanged = true;
        Repaint();
        break;
    }
    return true;
}

// What a skinned combo box does before the common skin state sees a message; true when
// the message is done.
bool TkCustomComboBox::HandleSkinnedFirst(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case CM_ENTER: FocusEntered(Message); return true;
    case WM_KILLFOCUS:
    case CM_EXIT: FocusLeft(Message); return true;
    case WM_PAINT: PaintMessage(Message); return true;
    case WM_NCPAINT:
        if (FormAnimationRunning)
            PaintSkinned(nullptr);
        return true;
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_MOUSEWHEEL: SkinData()->BGChanged = true; return false;
    case WM_COMMAND: return ListCommand();
    case WM_CTLCOLORLISTBOX: SkinList(TWMCtlColor{Message}.ChildWnd()); return false;
    // The box has no frame: its client area is the whole of its picture.
    case WM_PRINT:
    case WM_PRINTCLIENT: return PrintSkinned(Message);
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: return PointerCrossed(Message);
    case CN_COMMAND: ListNotified(Message); return false;
    case CN_DRAWITEM: return CopyUnfocusedEdit(Message);
    case SM_SKINCMD: return AnswerMenuBorder(Message);
    default: return false;
    }
}

void TkCustomComboBox::FocusEntered(TMessage& Message)
{
    if (CanFocus()) {
        TkCommonData* Data = SkinData();
        Data->Focused = true;
        Data->MouseAbove = false;
        Data->BGChanged = true;
    }
    inherited::WndProc(Message);
}

void TkCustomComboBox::FocusLeft(TMessage& Message)
{
    // The list's closing and the repaint run the caller's handlers (OnCloseUp, OnDrawItem),
    // which may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SetDroppedDown(false);
    if (!Alive())
        return;
    TkCommonData* Data = SkinData();
    Data->Focused = false;
    Data->MouseAbove = false;
    Data->BGChanged = true;
    Repaint();
    if (Alive())
        inherited::WndProc(Message);
}

void TkCustomComboBox::PaintMessage(TMessage& Message)
{
    const TPaintSession Paint(Handle());
    if (FormAnimationRunning)
        NoteHeldBackPaint(Handle());
    else
        PaintSkinned(TWMPaint{Message}.DC());
}

// A print that fails is left to the platform's own printing; true when printed here.
bool TkCustomComboBox::PrintSkinned(TMessage& Message)
{
    const TWMPrint Print{Message};
    SkinData()->Updating = false;
    try {
        if (!PaintSkinned(Print.DC()))
            return true;
    } catch (...) {
        return false;
    }
    if (Print.Has(PRF_CHILDREN))
        PrintParts(Print.DC(), Print.Flags());
    return true;
}

bool TkCustomComboBox::EditPaintsItself()
{
    // A read-only box's edit part only validates, so the image shows its text.
    return EditHandle() && (Style() == csSimple || (Focused() && Enabled() && !FReadOnly));
}

// The windows that show themselves in place of the image (the edit part while it paints
// itself, a simple box's list) print over it at their places, each whole with its frame, as
// the platform prints a client's children: the box has no frame, so a print of its client
// alone asks for them too.
void TkCustomComboBox::PrintParts(HDC DC, intptr_t Flags)
{
    for (HWND Part : {EditPaintsItself() ? EditHandle() : nullptr, Style() == csSimple ? ListHandle() : nullptr})
        if (Part)
            PrintAtItsPlace(Handle(), Part, DC, Flags | PRF_NONCLIENT | PRF_CLIENT);
}

// A read-only box swallows the list's commands; true when swallowed, or when the repaint
// freed the box.
bool TkCustomComboBox::ListCommand()
{
    if (FReadOnly)
        return true;
    FListShowing = false;
    return !PaintSkinned(nullptr);
}

// The pointer entered or left a box whose list is closed; true when done.
bool TkCustomComboBox::PointerCrossed(TMessage& Message)
{
    if (DroppedDown())
        return false;
    TkCommonData* Data = SkinData();
    Data->MouseAbove = Message.Msg == CM_MOUSEENTER;
    Data->BGChanged = true;
    // The repaint (OnDrawItem) and the pointer's events are the caller's code, which may
    // free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Repaint();
    if (!Alive())
        return true;
    inherited::WndProc(Message);
    if (!Alive())
        return true;
    if (Message.Msg == CM_MOUSEENTER) {
        Data->UpdateGlow(true, nullptr);
        Data->UpdateGlow(false, nullptr);
    } else {
        HideAllGlows();
    }
    return true;
}

// The image shows the arrow pressed while the list is open. The list's opening paints it too:
// one opened from the keyboard or from code brings no other repaint (a click does only by the
// focus it gives), and the arrow would stay unpressed over the open list.
void TkCustomComboBox::ListNotified(TMessage& Message)
{
    const uint16_t Code = TWMCommand{Message}.NotifyCode();
    if (Code != CBN_DROPDOWN && Code != CBN_CLOSEUP)
        return;
    FListShowing = Code == CBN_DROPDOWN;
    SkinData()->BGChanged = true;
    PaintSkinned(nullptr);
}

// SMC_MENUBORDER asks whether the list is open; true when answered.
bool TkCustomComboBox::AnswerMenuBorder(TMessage& Message)
{
    TSMSkinCmd Cmd{Message};
    if (Cmd.Command() != SMC_MENUBORDER)
        return false;
    Cmd.SetResult(DroppedDown() ? 1 : 0);
    return true;
}

void TkCustomComboBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        if (HandleOwnSkinCommand(Message))
            return;
        if (!(ControlIsReady(this) && SkinData()->Skinned() && SkinnedWndProc(Message)))
            inherited::WndProc(Message);
        return;
    }
    if (FReadOnly && DroppedWhileReadOnly(Message))
        return;
    // A handler of the message (a key's, a choice's) may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!(ControlIsReady(this) && SkinData()->Skinned() && SkinnedWndProc(Message)))
        inherited::WndProc(Message);
    if (Alive())
        FSkin.MessageHandled(Message);
}

void TkCustomComboBox::FocusOnly()
{
    if (CanFocus())
        SetFocus();
}

void TkCustomComboBox::Dispatch(TMessage& Message)
{
    if (FReadOnly && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)) {
        FocusOnly();
        if (Message.Msg == WM_LBUTTONDBLCLK)
            DblClick();
        return;
    }
    inherited::Dispatch(Message);
}

void TkCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc)
{
    // A skinned edit part shows the cached image unless the user edits in it.
    if (SkinData()->Skinned() && ComboWnd == EditHandle() && !EditPaintsItself()) {
        switch (Message.Msg) {
        case WM_PAINT: {
            PAINTSTRUCT PS{};
            BeginPaint(ComboWnd, &PS);
            EndPaint(ComboWnd, &PS);
            return;
        }
        case WM_ERASEBKGND:
        case WM_NCPAINT: Message.Result = 1; return;
        case WM_SETFOCUS: FocusEditUnderImage(Message, ComboWnd, ComboProc); return;
        }
    }
    if (FReadOnly) {
        switch (Message.Msg) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYUP:
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
        case CN_KEYDOWN:
        case CN_CHAR:
        case CN_SYSKEYDOWN:
        case CN_SYSCHAR: return;
        case WM_SYSKEYDOWN:
            if (IsListKey(TWMKey{Message}.CharCode()))
                return;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The list of a simple combo box is always open: a click there would pick.
            if (ComboWnd == ListHandle() && Style() == csSimple) {
                FocusOnly();
                if (Message.Msg == WM_LBUTTONDBLCLK)
                    DblClick();
                return;
            }
            // A drop-down list the program opened picks the item the pointer points at or
            // clicks: the click closes it, with nothing picked.
            if (ComboWnd == ListHandle()) {
                SetDroppedDown(false);
                return;
            }
            break;
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_MOUSEWHEEL:
            if (ComboWnd == ListHandle() && Style() != csSimple)
                return;
            break;
        default: break;
        }
    }
    // The edit part's handlers (a key's, the focus's) may free the box.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::ComboWndProc(Message, ComboWnd, ComboProc);
    if (Message.Msg == WM_KILLFOCUS && Alive() && ComboWnd == EditHandle())
        EditFocusLeft(reinterpret_cast<HWND>(Message.WParam));
}

// The focus leaving the edit part for another program's window tells the box nothing more:
// its form keeps it as the active control, so no CM_EXIT comes. It looks unfocused then, as
// when the focus moves on within the form.
void TkCustomComboBox::EditFocusLeft(HWND To)
{
    TkCommonData* Data = SkinData();
    if (!Data->Skinned() || !Data->Focused || (To && (To == Handle() || IsChild(Handle(), To) || To == ListHandle())))
        return;
    Data->Focused = false;
    Data->MouseAbove = false;
    Data->BGChanged = true;
    Repaint();
}

// The platform's edit draws its own field as it takes the focus, outside any paint; where
// the image shows the text instead, the image goes back over that field at once. Taking the
// focus may run a handler that frees the box. The caret the edit has shown by then is hidden
// while the image goes over it, or hiding it later would leave its mark inverted.
void TkCustomComboBox::FocusEditUnderImage(TMessage& Message, HWND EditWnd, WNDPROC EditProc)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::ComboWndProc(Message, EditWnd, EditProc);
    if (!Alive() || EditHandle() != EditWnd)
        return;
    const bool CaretHidden = HideCaret(EditWnd);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (CaretHidden)
        ShowCaret(EditWnd);
}

void TkCustomComboBox::SelectedColours(bool Fill, const TRect& Rect)
{
    TCanvas* C = Canvas();
    C->Font()->SetColor(clHighlightText);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clHighlight);
    if (Fill)
        C->FillRect(Rect);
}

// Every item shows its text, whether or not anything is selected: with the box's text empty
// (nothing chosen yet) an owner-drawn list would otherwise open with every item blank.
void TkCustomComboBox::DrawDefaultItemText(int Index, const TRect& Rect)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    const int D = Style() == csDropDown ? 0 : 1;
    // The item's rectangle is filled already (or meant to stay clear): the text goes over it
    // without a box of its own, which a DC laid out right to left may put a pixel beside the
    // fill.
    Canvas()->Brush()->SetStyle(bsClear);
    // The canvas keeps no text flags of its own: the reading order goes to its DC for the
    // item's text.
    HDC DC = Canvas()->Handle();
    const UINT Align = GetTextAlign(DC);
    if (UseRightToLeftReading())
        SetTextAlign(DC, Align | TA_RTLREADING);
    Canvas()->TextRect(Rect, Rect.Left + D, Rect.Top + D, Items()->Strings(Index));
    SetTextAlign(DC, Align);
}

// The edit part of a skinned box: its cached image, with the item over it while the list
// is open or the box has the focus.
void TkCustomComboBox::DrawSkinnedEdit(int Index, TRect Rect, TOwnerDrawState State)
{
    TCanvas* C = Canvas();
    C->SetFont(Font());
    const bool ByEvent = OwnerDrawWithEvent();
    if (!ByEvent) {
        TkCommonData* Data = SkinData();
        if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
            return;
        BitBlt(C->Handle(), Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top,
               Data->CacheBmp->Canvas()->Handle(), Rect.Left, Rect.Top, SRCCOPY);
    }
    // The image holds the current item unless OnDrawItem draws it: a read-only box with the
    // handler still has it drawn, or would show no item at all.
    if (!ByEvent && (!Enabled() || FReadOnly))
        return;
    if (DroppedDown()) {
        C->Font()->SetColor(Font()->Color());
        C->Brush()->SetStyle(bsClear);
        // The caller's OnDrawItem may free the box (its form, say), its canvas with it.
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (!TryFire(OnDrawItem, this, Index, Rect, State))
            DrawDefaultItemText(Index, Rect);
        if (State.Contains(odFocused) && Alive())
            C->DrawFocusRect(Rect);
        return;
    }
    if (ByEvent) {
        if (State.Contains(odFocused)) {
            SelectedColours(false, Rect);
        } else {
            C->Font()->SetColor(Font()->Color());
            C->Brush()->SetColor(Color());
        }
        if (Index >= 0)
            Fire(OnDrawItem, this, Index, Rect, State);
        return;
    }
    if (State.Contains(odSelected) || State.Contains(odFocused) || Focused()) {
        SelectedColours(true, Rect);
        DrawDefaultItemText(Index, Rect);
    }
}

void TkCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    if (SkinData()->Skinned() && State.Contains(odComboBoxEdit)) {
        DrawSkinnedEdit(Index, Rect, State);
        return;
    }
    TCanvas* C = Canvas();
    C->SetFont(Font());
    if (State.Contains(odSelected) || State.Contains(odFocused)) {
        SelectedColours(!OwnerDrawWithEvent(), Rect);
    } else {
        C->Brush()->SetStyle(bsSolid);
        C->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
        C->Brush()->SetColor(Color());
        C->FillRect(Rect);
    }
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    DrawDefaultItemText(Index, Rect);
}
