#include "tests/support/ChangedWhileShown.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

namespace {

TForm* ShownForm(int Width, int Height)
{
    TForm* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsSingle);
    Form->SetLeft(60);
    Form->SetTop(60);
    Form->SetClientSize(Width, Height);
    return Form;
}

// Shows the form in front, its focus on itself, the pointer away, and lets every paint run.
void ShowSettled(TForm* Form)
{
    Form->Show();
    BringToFront(Form->Handle());
    SetFocus(Form->Handle());
    RestAway();
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PumpWhatWaits();
    PumpWhatWaits();
}

// As the pictures of the print comparisons hold their pixels: 0x00RRGGBB.
TPixels ShownPixels(TControl* Control)
{
    TPixels Shown;
    Shown.Width = Control->Width();
    Shown.Height = Control->Height();
    for (const uint32_t Colour : ShownImage(Control))
        Shown.Bits.push_back(PixelOf(Colour));
    return Shown;
}

// What the screen shows of a control, and where its thread's caret stands.
struct TShown {
    TPixels Pixels;
    // From the top left corner of the control; none when no caret is shown.
    std::optional<POINT> Caret;
};

// The screen is read with the caret hidden: it blinks on its own clock, and HideCaret takes
// it off the screen at once in whichever phase it stood; its place is compared apart.
TShown ShownWithCaret(TControl* Control)
{
    TShown Shown;
    GUITHREADINFO Thread{};
    Thread.cbSize = sizeof(Thread);
    const bool HasCaret = GetGUIThreadInfo(GetCurrentThreadId(), &Thread) && Thread.hwndCaret;
    if (HasCaret) {
        POINT At{Thread.rcCaret.left, Thread.rcCaret.top};
        ClientToScreen(Thread.hwndCaret, &At);
        const TPoint Origin = Control->ClientToScreen({0, 0});
        POINT Frame{Origin.X, Origin.Y};
        if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
            RECT R{};
            GetWindowRect(Windowed->Handle(), &R);
            Frame = {R.left, R.top};
        }
        Shown.Caret = POINT{At.x - Frame.x, At.y - Frame.y};
        HideCaret(Thread.hwndCaret);
    }
    Shown.Pixels = ShownPixels(Control);
    if (HasCaret)
        ShowCaret(Thread.hwndCaret);
    return Shown;
}

std::string CaretText(const std::optional<POINT>& Caret)
{
    return Caret ? "at " + std::to_string(Caret->x) + ", " + std::to_string(Caret->y) : std::string("none");
}

// Focus goes to Control, or to what FocusOf finds in it, where it can take it.
void FocusOn(TControl* Control, const TFocusOf& FocusOf)
{
    TWinControl* Target = FocusOf ? FocusOf(Control) : dynamic_cast<TWinControl*>(Control);
    if (Target && Target->CanFocus())
        Target->SetFocus();
    PumpWhatWaits();
    PumpWhatWaits();
}

// How the control stands while it changes.
struct TStanding {
    // The pointer rests on this point of the control from before the change.
    std::optional<TPoint> Pointer;
    // The control holds the focus from before the change.
    bool Focused = false;
    TFocusOf FocusOf;
};

// The control changed while shown, standing as asked, against its twin: "" or what differs.
std::string Differs(const TMakeShown& Make, const TShownChange& Change, const TMakeShown& MadeSo,
                    const TStanding& Standing, int FormWidth, int FormHeight)
{
    TForm* Changed = ShownForm(FormWidth, FormHeight);
    TControl* Control = Make(Changed);
    ShowSettled(Changed);
    if (Standing.Focused)
        FocusOn(Control, Standing.FocusOf);
    if (Standing.Pointer)
        RestOn(Control, *Standing.Pointer);
    Change(Control);
    // The paints the change asked for, and what they posted; nothing is painted anew.
    PumpWhatWaits();
    PumpWhatWaits();
    const TShown WhileShown = ShownWithCaret(Control);
    Changed->Free();
    PumpWhatWaits();

    TForm* TwinForm = ShownForm(FormWidth, FormHeight);
    TControl* Twin = MadeSo ? MadeSo(TwinForm) : Make(TwinForm);
    if (!MadeSo)
        Change(Twin);
    ShowSettled(TwinForm);
    if (Standing.Focused)
        FocusOn(Twin, Standing.FocusOf);
    if (Standing.Pointer)
        RestOn(Twin, *Standing.Pointer);
    const TShown Direct = ShownWithCaret(Twin);
    TwinForm->Free();
    RestAway();
    PumpWhatWaits();
    std::string Found = PixelsDiffer(Direct.Pixels, WhileShown.Pixels);
    const auto SamePlace = [](const std::optional<POINT>& A, const std::optional<POINT>& B) {
        return A.has_value() == B.has_value() && (!A || (A->x == B->x && A->y == B->y));
    };
    if (!SamePlace(Direct.Caret, WhileShown.Caret))
        Found += (Found.empty() ? "" : "; ") + std::string("the caret ") + CaretText(Direct.Caret) + " made so, " +
                 CaretText(WhileShown.Caret) + " changed while shown";
    return Found.empty() ? Found : "made so against changed while shown: " + Found;
}

}  // namespace

std::string ChangedWhileShownDiffers(const TMakeShown& Make, const TShownChange& Change, const TMakeShown& MadeSo,
                                     int FormWidth, int FormHeight)
{
    return Differs(Make, Change, MadeSo, {}, FormWidth, FormHeight);
}

std::string ChangedWhileHotDiffers(const TMakeShown& Make, TPoint Pointer, const TShownChange& Change,
                                   const TMakeShown& MadeSo, int FormWidth, int FormHeight)
{
    return Differs(Make, Change, MadeSo, {Pointer, false, nullptr}, FormWidth, FormHeight);
}

std::string ChangedWhileFocusedDiffers(const TMakeShown& Make, const TShownChange& Change, const TMakeShown& MadeSo,
                                       const TFocusOf& FocusOf, int FormWidth, int FormHeight)
{
    return Differs(Make, Change, MadeSo, {std::nullopt, true, FocusOf}, FormWidth, FormHeight);
}

namespace {
// The system's colour of an element, given back when it goes.
class TSysColourKept {
public:
    explicit TSysColourKept(int Element) : FElement(Element), FOld(GetSysColor(Element)) {}
    ~TSysColourKept() { Set(FOld); }
    TSysColourKept(const TSysColourKept&) = delete;
    TSysColourKept& operator=(const TSysColourKept&) = delete;

    // A colour far from the old one, so that whatever takes it shows.
    COLORREF Other() const { return (FOld & 0xFF) < 0x80 ? RGB(0xE0, 0x40, 0x90) : RGB(0x20, 0x90, 0x40); }
    void Set(COLORREF Colour) const { SetSysColors(1, &FElement, &Colour); }

private:
    const int FElement;
    const COLORREF FOld;
};
}  // namespace

std::string SysColourChangedDiffers(const TMakeShown& Make, int Element, bool Focused)
{
    const TSysColourKept Kept(Element);
    const COLORREF New = Kept.Other();
    const TShownChange Change = [&](TControl*) { Kept.Set(New); };
    const TMakeShown MadeSo = [&](TWinControl* Form) {
        Kept.Set(New);
        return Make(Form);
    };
    return Differs(Make, Change, MadeSo, {std::nullopt, Focused, nullptr}, 260, 180);
}
