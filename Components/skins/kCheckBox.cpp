/*
 * Implements a check box that draws through its skin state and can be read-only. WndProc passes
 * each message through its own skin commands first, then the common skin handling once the control
 * is ready, then the read-only filter, then the platform box, and finally refits the size to a
 * changed caption. FPressed follows a mouse or space-bar press, so that the platform's check and
 * state messages can be dropped during the press of a read-only box. The auto size comes from the
 * caption's extent in the control's font.
 */
#include "Components/skins/kCheckBox.h"

#include <algorithm>

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"

namespace {
// The extent of Text in the font on the screen; 0 x 0 when it cannot be measured.
TSize TextExtentForFont(HFONT Font, const std::string& Text)
{
    TSize Size{0, 0};
    // Measured on a screen DC, and the old font is put back before the DC is released.
    HDC DC = GetDC(nullptr);
    if (!DC)
        return Size;
    HGDIOBJ Old = SelectObject(DC, Font);
    SIZE Measured{};
    if (GetTextExtentPoint32A(DC, Text.data(), static_cast<int>(Text.size()), &Measured))
        Size = {Measured.cx, Measured.cy};
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return Size;
}
}

TkCheckBox::TkCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner), FSkin(this, {.Kind = ckCheckBox})
{
    SetWordWrap(false);
    SetAutoSize(true);
}

TkCheckBox::~TkCheckBox() = default;

void TkCheckBox::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
}

void TkCheckBox::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    AdjustSize();
}

// Ignored while loading. The box repaints whenever BGChanged is set afterwards, including by an
// actual change of the value here.
void TkCheckBox::SetChecked(bool Value)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (Value != Checked())
        SkinData()->BGChanged = true;
    inherited::SetChecked(Value);
    if (SkinData()->BGChanged)
        Invalidate();
}

void TkCheckBox::ActionChange(TObject* Sender, bool CheckDefaults)
{
    SkinData()->BGChanged = true;
    inherited::ActionChange(Sender, CheckDefaults);
    Invalidate();
}

void TkCheckBox::Toggle()
{
    if (FReadOnly)
        return;
    inherited::Toggle();
}

void TkCheckBox::LookChanged()
{
    AdjustSize();
    Invalidate();
}

void TkCheckBox::SetTextIndent(int Value)
{
    if (FTextIndent == Value)
        return;
    FTextIndent = Value;
    LookChanged();
}

void TkCheckBox::SetShowFocus(bool Value)
{
    if (FShowFocus == Value)
        return;
    FShowFocus = Value;
    Invalidate();
}

void TkCheckBox::SetMargin(int Value)
{
    if (FMargin == Value)
        return;
    FMargin = Value;
    LookChanged();
}

bool TkCheckBox::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (!AutoSize())
        return inherited::CanAutoSize(NewWidth, NewHeight);
    // A caption of 50 x 13 pixels gives 70 x 20, because the height never drops below 20.
    const TSize Text = TextExtentForFont(Font()->Handle(), Caption());
    NewWidth = Text.cx + 20;
    NewHeight = std::max(Text.cy + 4, 20);
    return true;
}

bool TkCheckBox::HandleOwnSkinCommand(TMessage& Message)
{
    // After the skin is removed, BM_SETCHECK brings the platform box back in step with State and
    // the window theme is reset. SMC_SETNEWSKIN alone is not followed by a repaint.
    return FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_REMOVESKIN && HandleAllocated()) {
            // The platform's button paints the box again, in the application's visual style.
            SendMessageA(Handle(), BM_SETCHECK, State(), 0);
            if (TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc())
                SetWindowTheme(Handle(), nullptr, nullptr);
        }
        if (Command == SMC_REFRESH)
            AdjustSize();
        if (Command != SMC_SETNEWSKIN)
            Repaint();
    });
}

bool TkCheckBox::DroppedWhilePlain(TMessage& Message)
{
    // Returns true for messages to be dropped. The press messages only track FPressed and always
    // pass, so BM_SETCHECK and BM_SETSTATE from code outside a press still reach the box.
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (Message.WParam == VK_SPACE)
            FPressed = true;
        return false;
    case WM_LBUTTONDOWN: FPressed = true; return false;
    case WM_KEYUP:
    case WM_LBUTTONUP: FPressed = false; return false;
    // A read-only box shows no pressed look.
    case BM_SETCHECK:
    case BM_SETSTATE: return FReadOnly && FPressed && !ControlState().Contains(csCreating);
    case WM_LBUTTONDBLCLK: return FReadOnly;
    default: return false;
    }
}

void TkCheckBox::WndProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && HandleOwnSkinCommand(Message))
        return;
    if (ControlIsReady(this) && CommonWndProc(Message, SkinData()))
        return;
    if (DroppedWhilePlain(Message))
        return;
    // The read-only filter runs before the platform box sees a message, and only messages it lets
    // through reach the box.
    inherited::WndProc(Message);
    // The box keeps fitting its caption.
    if (Message.Msg == CM_TEXTCHANGED)
        AdjustSize();
}
