#include "Components/skins/bars/kUpDown.h"

#include <memory>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"

namespace {
using TBitmapPtr = std::unique_ptr<TBitmap, TObjectDeleter>;

// The button's place among the manager's scroll parts: top, bottom, left, right.
int ScrollPartOf(TkUpDownButton Button)
{
    switch (Button) {
    case ubTop: return 0;
    case ubBottom: return 1;
    case ubLeft: return 2;
    default: return 3;
    }
}

const char* ScrollButtonSection(TkUpDownButton Button)
{
    const char* const Names[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
    return Names[ScrollPartOf(Button)];
}
}

TkUpDown::TkUpDown(TComponent* AOwner) : TCustomUpDown(AOwner)
{
    ExcludeControlStyle(csDoubleClicks);
}

void TkUpDown::SetShowInaccessibility(bool Value)
{
    if (FShowInaccessibility == Value)
        return;
    FShowInaccessibility = Value;
    Repaint();
}

void TkUpDown::SetDisabledKind(TkDisabledKind Value)
{
    if (FDisabledKind == Value)
        return;
    FDisabledKind = Value;
    Repaint();
}

void TkUpDown::SetHotButton(uint8_t Value)
{
    if (FHotButton == Value)
        return;
    FHotButton = Value;
    Repaint();
}

void TkUpDown::SetButtonSkin(const std::string& Value)
{
    if (FButtonSkin == Value)
        return;
    FButtonSkin = Value;
    Invalidate();
}

TRect TkUpDown::FirstButtonRect() const
{
    if (Orientation() == udVertical)
        return Rect(0, 0, Width(), Height() / 2);
    return Rect(0, 0, Width() / 2, Height());
}

bool TkUpDown::Inaccessible(bool First)
{
    // A wrapping control steps on from a limit to the other one, so none of its buttons is
    // ever stuck.
    if (Wrap())
        return false;
    // Top and right step toward Max, bottom and left toward Min.
    const bool TowardMax = (Orientation() == udVertical) == First;
    return Position() == (TowardMax ? Max() : Min());
}

bool TkUpDown::SkinActive() const
{
    return DefaultSkinManager && DefaultSkinManager->SkinData()->Active;
}

bool TkUpDown::HasButtonSections() const
{
    const bool Vertical = Orientation() == udVertical;
    const char* First = Vertical ? "SCROLLBTNTOP" : "SCROLLBTNLEFT";
    const char* Second = Vertical ? "SCROLLBTNBOTTOM" : "SCROLLBTNRIGHT";
    return DefaultSkinManager->GetSkinIndex(First) >= 0 && DefaultSkinManager->GetSkinIndex(Second) >= 0;
}

bool TkUpDown::PaintUpDownButton(TBitmap* Bmp, TkUpDownButton Button)
{
    TWinControl* Container = Parent();
    auto* PageManager = Container && Container->HandleAllocated()
                            ? reinterpret_cast<TkSkinManager*>(SendSkinCommandToWnd(Container->Handle(),
                                                                                   SMC_PAGECONTROLMANAGER))
                            : nullptr;
    TkSkinManager* Manager = PageManager ? PageManager : DefaultSkinManager;
    if (!Manager)
        return true;
    TskCacheInfo CI = EmptyCacheInfo;
    if (!PageManager && HandleAllocated()) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        if (!GetParentCacheInfoOfWnd(Handle(), CI) || !Alive())
            return false;
    }

    const bool First = Button == ubTop || Button == ubLeft;
    const TRect FirstR = FirstButtonRect();
    TRect R = FirstR;
    if (Button == ubBottom)
        R = Rect(0, FirstR.Height(), Width(), Height());
    else if (Button == ubRight)
        R = Rect(FirstR.Width(), 0, Width(), Height());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(R.Width(), R.Height());

    std::string Section = FButtonSkin;
    int SectionIndex = Section.empty() ? -1 : Manager->GetSkinIndex(Section);
    if (SectionIndex < 0) {
        Section = ScrollButtonSection(Button);
        SectionIndex = Manager->GetSkinIndex(Section);
    }
    const int Glyph = Manager->CommonIndexes().ScrollParts[size_t(ScrollPartOf(Button))].Glyph;
    const int State = FHotButton == (First ? uhFirst : uhSecond)                 ? 1
                      : FHotButton == (First ? uhFirstPressed : uhSecondPressed) ? 2
                                                                                 : 0;
    PaintSkinItem(SectionIndex, Section, CI, true, State, Rect(0, 0, R.Width(), R.Height()),
                  TPoint{Left() + R.Left, Top() + R.Top}, Bmp, Manager,
                  Manager->GetTextureIndex(SectionIndex, Section, "PATTERN"),
                  Manager->GetTextureIndex(SectionIndex, Section, "HOTPATTERN"));
    if (Manager->IsValidImgIndex(Glyph)) {
        const TkMaskData& Image = Manager->Images()[size_t(Glyph)];
        const TPoint Cell = Manager->GetMaskCellSize(Glyph);
        const TPoint At{(R.Width() - Cell.X) / 2, (R.Height() - Cell.Y) / 2};
        // A glyph that does not fit is left out, but the button goes on to its disabled look:
        // ending here would show a button that cannot step as an enabled one.
        const bool Fits = At.X >= 0 && At.Y >= 0 && !(Image.Bmp && Cell.Y >= R.Height());
        if (Fits)
            PaintGlyphMask(Bmp, At, State, 1, Image, MakeCacheInfo(Bmp, 0, 0));
    }
    if (Enabled() && !(FShowInaccessibility && Inaccessible(First)))
        return true;
    if (CI.Ready)
        PaintDisabledLook(Bmp, FDisabledKind, Parent(), CI, TPoint{Left() + R.Left, Top() + R.Top});
    else
        PaintBlendedRoundRect(Bmp, Rect(0, 0, R.Width(), R.Height()), 60,
                              Parent() ? GetControlColor(Parent()) : clBtnFace, 0, 0);
    return true;
}

void TkUpDown::PaintSkinned(HDC DC)
{
    // Ended on the saved window also when the control went while its background was asked.
    const HWND Wnd = Handle();
    PAINTSTRUCT PS{};
    HDC Target = DC ? DC : BeginPaint(Wnd, &PS);
    const int Saved = SaveDC(Target);
    const bool Vertical = Orientation() == udVertical;
    try {
        // The screen shows the buttons through the window's own DC, mirrored when it is laid
        // out right to left.
        DrawLaidOutAsWindow(Wnd, Target, Width(), Height(), [this, Vertical](HDC Laid) {
            TBitmapPtr Bmp(New<TBitmap>());
            if (!PaintUpDownButton(Bmp.get(), Vertical ? ubTop : ubLeft))
                return;
            BitBlt(Laid, 0, 0, Bmp->Width(), Bmp->Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
            const TRect First = FirstButtonRect();
            if (!PaintUpDownButton(Bmp.get(), Vertical ? ubBottom : ubRight))
                return;
            BitBlt(Laid, Vertical ? 0 : First.Width(), Vertical ? First.Height() : 0, Bmp->Width(), Bmp->Height(),
                   Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
        });
    } catch (...) {
        RestoreDC(Target, Saved);
        if (!DC)
            EndPaint(Wnd, &PS);
        throw;
    }
    RestoreDC(Target, Saved);
    if (!DC)
        EndPaint(Wnd, &PS);
}

void TkUpDown::HitTest(TPoint ScreenPoint)
{
    const TPoint P = ScreenToClient(ScreenPoint);
    const TRect First = FirstButtonRect();
    const TRect Whole = Rect(0, 0, Width(), Height());
    if (FUpDownPressed || !PtInRect(Whole, P))
        return;
    const bool OnFirst = PtInRect(First, P);
    uint8_t Hot = OnFirst ? uhFirst : uhSecond;
    if (FShowInaccessibility && Inaccessible(OnFirst))
        Hot = uhNone;
    SetHotButton(Hot);
}

void TkUpDown::Pressed()
{
    FUpDownPressed = true;
    if (FHotButton != uhFirst && FHotButton != uhSecond)
        return;
    const bool First = FHotButton == uhFirst;
    if (!Inaccessible(First))
        SetHotButton(First ? uhFirstPressed : uhSecondPressed);
    else if (FShowInaccessibility)
        // The press stepped to the limit: the button is lit no more, as the hit test would
        // have it, though the pointer rests there and no hit test comes.
        SetHotButton(uhNone);
}

bool TkUpDown::PointerOn(bool First)
{
    POINT Screen{};
    if (!GetCursorPos(&Screen))
        return false;
    const TPoint P = ScreenToClient(TPoint{Screen.x, Screen.y});
    const TRect FirstR = FirstButtonRect();
    TRect R = FirstR;
    if (!First)
        R = Orientation() == udVertical ? Rect(0, FirstR.Height(), Width(), Height())
                                        : Rect(FirstR.Width(), 0, Width(), Height());
    return PtInRect(R, P);
}

void TkUpDown::Released()
{
    FUpDownPressed = false;
    // Only a pressed button changes: a press refused at a limit leaves the first button hot
    // (or none), and lighting the second one then would light a button the mouse is not on.
    const bool First = FHotButton == uhFirstPressed;
    if (!First && FHotButton != uhSecondPressed)
        return;
    // A press that slid off its button ends with nothing hot: the pointer's leaving was
    // heard while the press held the mouse, and no later hit test would put the light out.
    if (!PointerOn(First) || (FShowInaccessibility && Inaccessible(First)))
        SetHotButton(uhNone);
    else
        SetHotButton(First ? uhFirst : uhSecond);
}

// A press slid off and brought back onto its button while the mouse is still held is
// pressed again.
void TkUpDown::PointerBack()
{
    if (FSlidOffButton == uhNone)
        return;
    const bool First = FSlidOffButton == uhFirstPressed;
    if (GetCapture() != Handle()) {
        FSlidOffButton = uhNone;
        return;
    }
    if (!PointerOn(First))
        return;
    FUpDownPressed = true;
    SetHotButton(FSlidOffButton);
    FSlidOffButton = uhNone;
}

// The platform's control takes the mouse after its press's first step, whose handler (OnClick,
// OnChanging) may disable or hide it or a parent: disabled, it hears no release and would hold
// the mouse, and the form's next click would go to it; hidden, it holds the mouse and steps on
// while the button is held. Let go, the press ends as a cancelled one (WM_CAPTURECHANGED).
void TkUpDown::LetGoIfDisabledOrHidden()
{
    if (!ShownAndEnabled() && HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
}

void TkUpDown::WndProc(TMessage& Message)
{
    const bool Designing = HasState(this, csDesigning);
    switch (Message.Msg) {
    // A paint is not held back while a form's animation runs: the forms an animation holds
    // back get no paint meanwhile, so one that arrives is for a form it does not hold, which
    // nothing paints again afterwards; and a print reaches this control as a paint (into the
    // print's DC, or a picture laid out as the window), which it cannot tell from the screen's.
    case WM_PAINT:
        if (SkinActive() && HasButtonSections()) {
            PaintSkinned(TWMPaint{Message}.DC());
            return;
        }
        break;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        if (SkinActive())
            return;
        break;
    // Asked for its client alone, it gives the same picture: it has no frame. The print is laid
    // out as the window: the system's buttons (a skin without button sections of its own) show
    // mirrored on a mirrored window's screen, and a print's left-to-right DC would take them
    // unmirrored.
    case WM_PRINT:
    case WM_PRINTCLIENT:
        PrintLaidOutAsWindow(Handle(), Message, Width(), Height(),
                             [this](TMessage& Print) { Perform(WM_PAINT, Print.WParam, Print.LParam); });
        return;
    }
    if (Message.Msg == SM_SKINCMD) {
        const TSMSkinCmd Cmd{Message};
        switch (Cmd.Command()) {
        case SMC_REMOVESKIN:
        case SMC_REFRESH:
            if (Cmd.Names(DefaultSkinManager))
                Repaint();
            break;
        case SMC_ISSKINNED: Message.Result = 1; return;
        case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return;
        }
    }
    const bool WasPressed = FUpDownPressed;
    // The toolkit hands a control that takes no double clicks (this one) a double click on its
    // client as a press: the double click is told by the message as it came, for in a designer
    // a press is left alone and a double click is not.
    const bool DoubleClick = Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_NCLBUTTONDBLCLK;
    // A handler of the press (a step's) may free the control.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (!Alive())
        return;
    if (DoubleClick) {
        Pressed();
        Message.Result = 1;
        LetGoIfDisabledOrHidden();
        return;
    }
    switch (Message.Msg) {
    case WM_CAPTURECHANGED:
        // The platform's control lets the mouse go when the press ends, and also when it is
        // cancelled or the capture is taken from it: a press that gets no release ends here.
        FSlidOffButton = uhNone;
        if (FUpDownPressed)
            Released();
        break;
    case WM_NCHITTEST:
        if (!Designing)
            HitTest(TWMNCHitTest{Message}.Pos());
        break;
    case WM_LBUTTONDOWN:
        if (!Designing) {
            Pressed();
            Message.Result = 1;
        }
        LetGoIfDisabledOrHidden();
        break;
    case WM_LBUTTONUP:
        // The release may have ended the press already, as the platform let the mouse go.
        if (!Designing && WasPressed) {
            if (FUpDownPressed)
                Released();
            Message.Result = 1;
        }
        break;
    case WM_MOUSEMOVE:
        if (!Designing)
            PointerBack();
        break;
    case CM_MOUSELEAVE:
        if (!Designing) {
            // The leave takes the pressed look, not the press: the platform's control holds the
            // mouse still, and shows its button pressed again when the pointer comes back.
            const bool Held = FUpDownPressed && GetCapture() == Handle();
            FSlidOffButton =
                Held && (FHotButton == uhFirstPressed || FHotButton == uhSecondPressed) ? FHotButton : uint8_t{uhNone};
            FUpDownPressed = false;
            SetHotButton(uhNone);
        }
        break;
    // Disabled, the control hears no more of the pointer: a lit button goes out, as on a
    // control disabled before the pointer came to rest on it.
    case CM_ENABLEDCHANGED:
        if (!Enabled())
            SetHotButton(uhNone);
        break;
    // The platform's control does not repaint for a new position or range, but a skinned
    // button's look follows whether it can still step. A lit button that can step no more is
    // put out, as the hit test would: the pointer resting on it brings no hit test. A step the
    // control takes itself (an arrow key in its edit, the wheel, its repeat) is heard by the
    // scroll it reports to its parent.
    case CN_HSCROLL:
    case CN_VSCROLL:
    case UDM_SETPOS:
    case UDM_SETPOS32:
    case UDM_SETRANGE:
    case UDM_SETRANGE32:
        if (FShowInaccessibility && (FHotButton == uhFirst || FHotButton == uhSecond) &&
            Inaccessible(FHotButton == uhFirst))
            SetHotButton(uhNone);
        if (FShowInaccessibility && SkinActive())
            Invalidate();
        break;
    }
}
