// Every way a skinned control is printed, held to what the screen shows: WM_PRINT,
// WM_PRINTCLIENT, the system's PrintWindow and PaintTo. A control without a window of its
// own is printed through a borderless holder of its size that it fills.
#pragma once

#include <memory>
#include <string>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Controls.h"
#include "tests/support/PrintedPixels.h"

namespace skinprint {
// Sections for the test skin's scroll bars, which it lacks (a skinned bar without them is
// not drawn at all): arrows, thumbs and tracks each a colour of their own; the skin has the
// lower arrow already.
inline std::string ScrollBarSections()
{
    std::string Text;
    int Colour = 0x203040;
    for (const char* Part : {"SCROLLBTNTOP", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERV", "SCROLLSLIDERH",
                             "SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"}) {
        Text += std::string("[") + Part + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                "\nHOTCOLOR=" + std::to_string(Colour + 0x101010) + "\n";
        Colour += 0x0A1408;
    }
    return Text;
}

// The control's PaintTo, frame and children included, against the screen: empty when equal,
// else what differs, on a line.
inline std::string PaintToDiffersFromScreen(TWinControl* Control)
{
    const std::string Painted = DrawingDiffersFromScreen(Control->Handle(), TPrintArea::Window,
                                                         [Control](HDC DC) { Control->PaintTo(DC, 0, 0); });
    return Painted.empty() ? Painted : "PaintTo: " + Painted + "\n";
}

// Empty when every print equals the screen; otherwise one line per print that differs.
inline std::string PrintsDifferFromScreen(TWinControl* Control)
{
    struct TRoute {
        const char* Name;
        TPrintRoute Route;
    };
    static constexpr TRoute Routes[] = {
        {"WM_PRINT", TPrintRoute::Print},
        {"WM_PRINTCLIENT", TPrintRoute::PrintClient},
        {"PrintWindow", TPrintRoute::PrintWindow},
    };
    std::string Result;
    for (const TRoute& R : Routes) {
        const std::string Differs = PrintDiffersFromScreen(Control->Handle(), R.Route);
        if (!Differs.empty())
            Result += std::string(R.Name) + ": " + Differs + "\n";
    }
    return Result + PaintToDiffersFromScreen(Control);
}

// The part of a picture at (X, Y) of the given size.
inline TPixels PartOf(const TPixels& Whole, int X, int Y, int Width, int Height)
{
    TPixels Part{Width, Height, {}};
    for (int Row = 0; Row < Height; ++Row)
        for (int Column = 0; Column < Width; ++Column)
            Part.Bits.push_back(Whole.At(X + Column, Y + Row));
    return Part;
}

namespace detail {
// Screen against the part of Whole that lies at the control's place, Whole's corner being
// Origin on the screen: "" when equal, else Route and what differs, on a line.
inline std::string PartDiffers(const char* Route, const TPixels& Screen, const RECT& Place, const TPixels& Whole,
                               POINT Origin)
{
    const std::string Differs =
        PixelsDiffer(Screen, PartOf(Whole, Place.left - Origin.x, Place.top - Origin.y, Screen.Width, Screen.Height));
    return Differs.empty() ? Differs : std::string(Route) + ": " + Differs + "\n";
}
}  // namespace detail

// The control as its parent's prints give it: the parent's WM_PRINT and PaintTo, which print
// each child at its place. Empty when each equals the screen, else one line per print that
// differs.
inline std::string ParentPrintsDiffer(TWinControl* Control)
{
    TWinControl* Parent = Control->Parent();
    const HWND Holder = Parent->Handle();
    const TPixels Screen = ScreenPixels(Control->Handle(), TPrintArea::Window);
    RECT Own{};
    RECT Outer{};
    GetWindowRect(Control->Handle(), &Own);
    GetWindowRect(Holder, &Outer);
    // PaintTo places the window's corner, frame included, where it is asked to.
    return detail::PartDiffers("the parent's WM_PRINT", Screen, Own, PrintedPixels(Holder, TPrintRoute::Print),
                               {Outer.left, Outer.top}) +
           detail::PartDiffers("the parent's PaintTo", Screen, Own,
                               DrawnPixels(Holder, TPrintArea::Window, [Parent](HDC DC) { Parent->PaintTo(DC, 0, 0); }),
                               {Outer.left, Outer.top});
}

// The control as a form's fade prints it: its picture taken while the animation runs, the
// control's tree printed into it.
inline TPixels PrintedAsAFade(TWinControl* Control)
{
    return DrawnPixels(Control->Handle(), TPrintArea::Window, [Control](HDC DC) {
        std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(Control->Width(), Control->Height()));
        FormAnimationRunning = true;
        FormAnimationDC = Picture->Canvas()->Handle();
        PrintControlTree(Picture.get(), Control);
        FormAnimationRunning = false;
        FormAnimationDC = nullptr;
        BitBlt(DC, 0, 0, Control->Width(), Control->Height(), Picture->Canvas()->Handle(), 0, 0, SRCCOPY);
    });
}

// The fade's picture of the control (PrintedAsAFade): empty when it equals the screen, else
// what differs.
inline std::string FadePrintDiffers(TWinControl* Control)
{
    const TPixels Faded = PrintedAsAFade(Control);
    const std::string Differs = PixelsDiffer(ScreenPixels(Control->Handle(), TPrintArea::Window), Faded);
    return Differs.empty() ? Differs : "a fade's print: " + Differs + "\n";
}

// A plain panel at Bounds in Parent, filled in Colour by a windowless child whose paint
// handler counts its runs: how often the screen or a print painted the panel. The count
// outlives the panel.
struct TCountedPanel {
    TCountedPanel(TWinControl* Parent, const TRect& Bounds, TColor Colour)
    {
        Panel = New<TPanel>(Parent);
        Panel->SetBevelOuter(bvNone);
        Panel->SetCaption("");
        Panel->SetBoundsRect(Bounds);
        Panel->SetParent(Parent);
        auto* Face = New<TPaintBox>(Panel);
        Face->SetAlign(alClient);
        Face->SetParent(Panel);
        Face->OnPaint = [Count = Paints, Face, Colour](TObject*) {
            ++*Count;
            Face->Canvas()->Brush()->SetColor(Colour);
            Face->Canvas()->FillRect(TRect{0, 0, Face->Width(), Face->Height()});
        };
    }
    TPanel* Panel;
    std::shared_ptr<int> Paints = std::make_shared<int>(0);
};

// Both of the above.
inline std::string PrintsThroughOthersDiffer(TWinControl* Control)
{
    return ParentPrintsDiffer(Control) + FadePrintDiffers(Control);
}

// Lays the form holding Control out right to left, as one made so from the start (see
// LayOutWindowRightToLeft).
inline void LayOutRightToLeft(TWinControl* Control)
{
    LayOutWindowRightToLeft(Control->Handle());
}

// The borderless holder through which a control without a window of its own is printed:
// a plain panel of the control's size at its place, with the control moved into it at (0, 0).
inline TWinControl* PutInHolder(TControl* Control)
{
    auto* Holder = New<TPanel>(Control->Owner());
    Holder->SetBevelOuter(bvNone);
    Holder->SetCaption("");
    Holder->SetBounds(Control->Left(), Control->Top(), Control->Width(), Control->Height());
    Holder->SetParent(Control->Parent());
    Control->SetParent(Holder);
    Control->SetBounds(0, 0, Holder->Width(), Holder->Height());
    return Holder;
}

// Every print of the holder a control without a window stands in (PutInHolder), and the
// control's own PaintTo, held to the screen; empty when all are equal.
inline std::string WindowlessPrintsDifferFromScreen(TControl* Control)
{
    TWinControl* Holder = Control->Parent();
    std::string Result = PrintsDifferFromScreen(Holder);
    // A see-through control paints over what stands behind it: the holder's colour goes first.
    const std::string Painted =
        DrawingDiffersFromScreen(Holder->Handle(), TPrintArea::Window, [Control, Holder](HDC DC) {
            const HBRUSH Brush = CreateSolidBrush(ColorToRGB(Holder->Color()));
            const RECT All{0, 0, Holder->Width(), Holder->Height()};
            FillRect(DC, &All, Brush);
            DeleteObject(Brush);
            Control->PaintTo(DC, 0, 0);
        });
    if (!Painted.empty())
        Result += "its own PaintTo: " + Painted + "\n";
    return Result;
}
}  // namespace skinprint
