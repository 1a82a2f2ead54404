/*
 * Implements a combo box with skin state, an alignment and a read-only mode. Read-only input is
 * filtered at three points. WndProc drops characters, selection keys, F4 and wheel stepping on the
 * control itself. Dispatch turns mouse presses into focus only. ComboWndProc drops editing keys,
 * clipboard edits and Alt+arrow in the edit and list windows. Skin commands are handled first, and
 * any the skin does not take still go to the platform.
 */
#include "Components/skins/kComboBox.h"

#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "platform/ControlMessages.h"

namespace {
// Keys with which the platform's combo box moves or picks its selection: space, the page
// keys, end, home and the arrows, the key code 57 and the letters.
bool IsSelectionKey(uintptr_t WParam)
{
    // Only the low 16 bits hold the key. 32 to 40 covers space through the down arrow; for
    // example, 'A' is 65 and counts.
    const uint16_t Key = static_cast<uint16_t>(WParam & 0xFFFF);
    return (Key >= 32 && Key <= 40) || Key == 57 || (Key >= 65 && Key <= 90);
}

// Alt+Up and Alt+Down open the list.
bool IsListKey(uintptr_t WParam)
{
    const uint16_t Key = static_cast<uint16_t>(WParam & 0xFFFF);
    return Key == VK_UP || Key == VK_DOWN;
}
}

TkCustomComboBox::TkCustomComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner),
      FSkin(this, {.Kind = ckEdit, .Section = "COMBOBOX", .CacheBmp = true, .BoundLabel = true})
{
    SetDropDownCount(16);
}

TkCustomComboBox::~TkCustomComboBox() = default;

void TkCustomComboBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkCustomComboBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
}

void TkCustomComboBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    FSkin.ParentChanged();
}

void TkCustomComboBox::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    SkinData()->Invalidate();
}

// True only for an owner-draw style that has a handler assigned.
bool TkCustomComboBox::OwnerDrawWithEvent() const
{
    return (Style() == csOwnerDrawFixed || Style() == csOwnerDrawVariable) && OnDrawItem;
}

bool TkCustomComboBox::HandleOwnSkinCommand(TMessage& Message)
{
    // The end of a parent update ends the message with a repaint.
    if (FSkin.EndsParentUpdate(Message)) {
        Repaint();
        return true;
    }
    return FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_REMOVESKIN) {
            // Colours set by the user are kept; only the skin's colours go back to the window
            // defaults.
            if (!SkinData()->CustomColor())
                SetColor(clWindow);
            if (!SkinData()->CustomFont())
                Font()->SetColor(clWindowText);
            RecreateWnd();
        } else if (Command == SMC_REFRESH) {
            Repaint();
        }
    });
}

void TkCustomComboBox::ReadOnlyWheel(TMessage& Message)
{
    // Form and parents still hear the wheel; only the platform's own stepping through the
    // items is left out.
    TWMMouseWheel Wheel{Message};
    // The wheel is rebuilt from its keys and delta and passed to MouseWheelHandler instead of the
    // platform's procedure.
    Message.WParam = MouseWheelWParam(KeysToShiftState(Wheel.Keys()), Wheel.WheelDelta());
    MouseWheelHandler(Message);
}

bool TkCustomComboBox::DroppedWhileReadOnly(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CHAR: return true;
    // F4 would open the list.
    case WM_KEYDOWN: return IsSelectionKey(Message.WParam) || Message.WParam == VK_F4;
    case CN_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR: return IsSelectionKey(Message.WParam);
    case WM_MOUSEWHEEL: ReadOnlyWheel(Message); return true;
    default: return false;
    }
}

void TkCustomComboBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        if (!HandleOwnSkinCommand(Message))
            inherited::WndProc(Message);
        return;
    }
    if (FReadOnly && DroppedWhileReadOnly(Message))
        return;
    inherited::WndProc(Message);
    // Runs after the platform has handled every message that was not dropped.
    FSkin.MessageHandled(Message);
}

void TkCustomComboBox::FocusOnly()
{
    if (CanFocus())
        SetFocus();
}

void TkCustomComboBox::Dispatch(TMessage& Message)
{
    // A press only focuses the box, so the list is not opened; a double click still fires
    // DblClick.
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
    if (FReadOnly) {
        // Messages of the edit and list windows: keys, characters and clipboard edits are dropped,
        // while any other message falls through to the platform.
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
            if (IsListKey(Message.WParam))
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
            break;
        default: break;
        }
    }
    inherited::ComboWndProc(Message, ComboWnd, ComboProc);
}

void TkCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State)
{
    TCanvas* C = Canvas();
    C->SetFont(Font());
    C->Brush()->SetStyle(bsSolid);
    // With a handler, a selected item's background is not filled here, so the handler paints it.
    if (State.Contains(odSelected) || State.Contains(odFocused)) {
        C->Font()->SetColor(clHighlightText);
        C->Brush()->SetColor(clHighlight);
        if (!OwnerDrawWithEvent())
            C->FillRect(Rect);
    } else {
        C->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
        C->Brush()->SetColor(Color());
        C->FillRect(Rect);
    }
    // When OnDrawItem handles the item, no text is drawn here.
    if (TryFire(OnDrawItem, this, Index, Rect, State))
        return;
    // Every item shows its text, whether or not anything is selected.
    if (Index < 0 || Index >= Items()->Count())
        return;
    // The text is indented one pixel except in csDropDown style.
    const int D = Style() == csDropDown ? 0 : 1;
    C->TextRect(Rect, Rect.Left + D, Rect.Top + D, Items()->Strings(Index));
}
