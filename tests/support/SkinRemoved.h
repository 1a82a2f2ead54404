// A control whose skin went, held beside a twin that never had one: the colours and font
// colour the program reads back, the control's own style, the window's styles, region and
// the pixels the screen shows must all be the twin's. Given the skin again, it shows what a
// control made under the skin shows.
//
//   ExpectSkinRemovedThenGivenAgain([](TForm* Form, int Left) { return Place<TkPanel>(Form, Left, 10, 120, 40); },
//                                   [&](bool On) { Skin.Manager->SetActive(On); });
//
// The windows must be unobscured, of one size, and hold no caret or focus.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/Graphics.h"
#include "platform/ui/Controls.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"

// "" when the control shows and answers as its twin does; else every difference.
inline std::string DiffersFromTwin(TWinControl* Control, TWinControl* Twin)
{
    std::ostringstream Out;
    if (Control->Color() != Twin->Color())
        Out << "Color " << std::hex << Control->Color() << " vs " << Twin->Color() << std::dec << "; ";
    if (Control->Font()->Color() != Twin->Font()->Color())
        Out << "Font.Color " << std::hex << Control->Font()->Color() << " vs " << Twin->Font()->Color() << std::dec
            << "; ";
    // A windowed control's opaque mark only tells whether its window is erased before it
    // paints, which shows no pixel: the skin leaves it off on its containers and on on the
    // subclassed controls (kPanel.cpp, skPanelWnds.cpp, skSBUtils.cpp).
    TControlStyle OwnStyle = Control->ControlStyle();
    TControlStyle PlainStyle = Twin->ControlStyle();
    OwnStyle.Exclude(csOpaque);
    PlainStyle.Exclude(csOpaque);
    if (!(OwnStyle == PlainStyle))
        Out << "ControlStyle differs; ";
    for (int Index : {GWL_STYLE, GWL_EXSTYLE}) {
        const LONG_PTR Own = GetWindowLongPtrA(Control->Handle(), Index);
        const LONG_PTR Plain = GetWindowLongPtrA(Twin->Handle(), Index);
        if (Own != Plain)
            Out << (Index == GWL_STYLE ? "style " : "ex-style ") << std::hex << Own << " vs " << Plain << std::dec
                << "; ";
    }
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    const int OwnRegion = GetWindowRgn(Control->Handle(), Region);
    const int PlainRegion = GetWindowRgn(Twin->Handle(), Region);
    DeleteObject(Region);
    if (OwnRegion != PlainRegion)
        Out << "region " << OwnRegion << " vs " << PlainRegion << "; ";
    const std::string Pixels =
        PixelsDiffer(ScreenPixels(Control->Handle(), TPrintArea::Window), ScreenPixels(Twin->Handle(), TPrintArea::Window));
    if (!Pixels.empty())
        Out << "pixels: " << Pixels;
    return Out.str();
}

// A skinned control of the toolkit placed at Left, its own colours kept through the skin
// when Own (a control without a skin state of its own has nothing to keep); bars are placed unaligned, so that two stand side by side.
template <class T>
TWinControl* PlaceOwnColoured(TForm* Form, int Left, bool Own, int Width, int Height)
{
    auto* Control = Place<T>(Form, Left, 10, Width, Height);
    Control->SetAlign(alNone);
    Control->SetBounds(Left, 10, Width, Height);
    if (Own) {
        if constexpr (requires { Control->SkinData(); }) {
            Control->SkinData()->SetCustomColor(true);
            Control->SkinData()->SetCustomFont(true);
        }
        Control->SetColor(clYellow);
        Control->Font()->SetColor(clRed);
    }
    return Control;
}

// Make places a control at Left on the form (the same control each time); Skin switches the
// skin on or off. Made and shown under the skin, the skin removed while shown: as a twin made
// without a skin, also once its window is made again; the skin given again: as one made under
// it. Also right to left.
inline void ExpectSkinRemovedThenGivenAgain(const std::function<TWinControl*(TForm*, int)>& Make,
                                            const std::function<void(bool)>& Skin)
{
    for (bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        const auto MakeShown = [&](TForm* Form, int Left) {
            TWinControl* Control = Make(Form, Left);
            if (Mirrored)
                Control->SetBiDiMode(bdRightToLeft);
            Control->HandleNeeded();
            Pump();
            return Control;
        };
        Skin(true);
        TForm* Form = MakeForm(300, 120);
        Form->Show();
        TWinControl* Control = MakeShown(Form, 10);
        SetFocus(Form->Handle());
        ScreenPixels(Control->Handle(), TPrintArea::Window);
        Skin(false);
        TWinControl* Twin = MakeShown(Form, 150);
        EXPECT_EQ(DiffersFromTwin(Control, Twin), "") << "the skin removed";
        // Printed as the twin prints: the system draws a mirrored window's bars a column short
        // on the screen but not in print, skin or not.
        EXPECT_EQ(PixelsDiffer(PrintedPixels(Control->Handle(), TPrintRoute::Print),
                               PrintedPixels(Twin->Handle(), TPrintRoute::Print)),
                  "")
            << "the skin removed";
        Control->RecreateWnd();
        Control->HandleNeeded();
        Pump();
        EXPECT_EQ(DiffersFromTwin(Control, Twin), "") << "its window made again without the skin";
        Twin->Free();
        Skin(true);
        TWinControl* Skinned = MakeShown(Form, 150);
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Control->Handle(), TPrintArea::Window),
                               ScreenPixels(Skinned->Handle(), TPrintArea::Window)),
                  "")
            << "the skin given again";
        Form->Free();
    }
}

// A kind of skinned control, placed by Place (as PlaceOwnColoured) at the size given.
struct TSkinRemovedKind {
    const char* Name;
    TWinControl* (*Place)(TForm*, int, bool, int, int);
    int Width;
    int Height;
};

// Each kind with its defaults and with its own colours, as ExpectSkinRemovedThenGivenAgain.
inline void ExpectEachSkinRemovedThenGivenAgain(std::initializer_list<TSkinRemovedKind> Kinds,
                                                const std::function<void(bool)>& Skin)
{
    for (const TSkinRemovedKind& Kind : Kinds)
        for (bool Own : {false, true}) {
            SCOPED_TRACE(std::string(Kind.Name) + (Own ? ", own colours" : ", defaults"));
            ExpectSkinRemovedThenGivenAgain(
                [&](TForm* Form, int Left) { return Kind.Place(Form, Left, Own, Kind.Width, Kind.Height); }, Skin);
        }
}
