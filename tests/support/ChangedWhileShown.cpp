#include "tests/support/ChangedWhileShown.h"

#include <windows.h>

#include <optional>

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

// The control changed while shown (the pointer resting on it first when given) against its
// twin: "" or what differs.
std::string Differs(const TMakeShown& Make, const TShownChange& Change, const TMakeShown& MadeSo,
                    const std::optional<TPoint>& Pointer, int FormWidth, int FormHeight)
{
    TForm* Changed = ShownForm(FormWidth, FormHeight);
    TControl* Control = Make(Changed);
    ShowSettled(Changed);
    if (Pointer)
        RestOn(Control, *Pointer);
    Change(Control);
    // The paints the change asked for, and what they posted; nothing is painted anew.
    PumpWhatWaits();
    PumpWhatWaits();
    const TPixels WhileShown = ShownPixels(Control);
    Changed->Free();
    PumpWhatWaits();

    TForm* TwinForm = ShownForm(FormWidth, FormHeight);
    TControl* Twin = MadeSo ? MadeSo(TwinForm) : Make(TwinForm);
    if (!MadeSo)
        Change(Twin);
    ShowSettled(TwinForm);
    if (Pointer)
        RestOn(Twin, *Pointer);
    const TPixels Direct = ShownPixels(Twin);
    TwinForm->Free();
    RestAway();
    PumpWhatWaits();
    const std::string Found = PixelsDiffer(Direct, WhileShown);
    return Found.empty() ? Found : "made so against changed while shown: " + Found;
}

}  // namespace

std::string ChangedWhileShownDiffers(const TMakeShown& Make, const TShownChange& Change, const TMakeShown& MadeSo,
                                     int FormWidth, int FormHeight)
{
    return Differs(Make, Change, MadeSo, std::nullopt, FormWidth, FormHeight);
}

std::string ChangedWhileHotDiffers(const TMakeShown& Make, TPoint Pointer, const TShownChange& Change,
                                   const TMakeShown& MadeSo, int FormWidth, int FormHeight)
{
    return Differs(Make, Change, MadeSo, Pointer, FormWidth, FormHeight);
}
