/*
 * Tests a tree view control. Its drawing event must run before each paint with the client
 * rectangle and may skip the default drawing. An empty tree must show the system window colour.
 * Its background, whether set by the tree's own message or by the toolkit's Color, must look the
 * same on the screen, in prints and through PaintTo. Each test builds a form, places the tree,
 * shows it and frees the form at the end.
 */
#include "platform/stdctrls/TreeView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/ControlsFixture.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

TEST(TreeView, TheDrawingEventIsAskedBeforeThePaintAndMaySkipIt)
{
    TForm* Form = MakeForm(200, 160);
    auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 120);
    Form->Show();
    int Asked = 0;
    TRect Told;
    // The handler records the rectangle and counts its calls, so the checks below need at least
    // one call and a rectangle equal to the client area.
    Tree->OnCustomDraw = [&](TObject* Sender, const TRect& R, bool& DefaultDraw) {
        EXPECT_EQ(Sender, Tree);
        Told = R;
        DefaultDraw = false;
        ++Asked;
    };
    // UpdateWindow paints at once after the invalidation, so the handler has run before the
    // expectations are read.
    InvalidateRect(Tree->Handle(), nullptr, TRUE);
    UpdateWindow(Tree->Handle());
    EXPECT_GE(Asked, 1);
    EXPECT_EQ(Told, Tree->ClientRect());
    Form->Free();
}

// An empty tree shows the window's colour, as the system's tree does, where it holds no item.
TEST(TreeView, AnEmptyTreeShowsTheWindowColour)
{
    TForm* Form = MakeForm(200, 160);
    auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 120);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const TPixels Shown = ScreenPixels(Tree->Handle(), TPrintArea::Client);
    const uint32_t Expected = PixelOf(GetSysColor(COLOR_WINDOW));
    // Samples the top-left corner, the centre and the bottom-right corner of the client area.
    for (TPoint P :
         {TPoint{0, 0}, TPoint{Shown.Width / 2, Shown.Height / 2}, TPoint{Shown.Width - 1, Shown.Height - 1}})
        EXPECT_EQ(Shown.At(P.X, P.Y), Expected) << P.X << "," << P.Y;
    EXPECT_EQ(Tree->Color(), clWindow);
    Form->Free();
}

namespace {
// Appends Count root items labelled "Item 0", "Item 1" and so on; Text is still alive during the
// send that reads its buffer.
void AddItems(TTreeView* Tree, int Count)
{
    for (int I = 0; I < Count; ++I) {
        std::string Text = "Item " + std::to_string(I);
        TVINSERTSTRUCTA Insert{};
        Insert.hParent = TVI_ROOT;
        Insert.hInsertAfter = TVI_LAST;
        Insert.item.mask = TVIF_TEXT;
        Insert.item.pszText = Text.data();
        SendMessageA(Tree->Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Insert));
    }
}
}  // namespace

// The tree shows one background, below its rows and beside its labels: the colour given to its
// window, else the toolkit's Color. Every print shows it as the screen does.
TEST(TreeView, TheTreeShowsOneBackgroundOnTheScreenAndInEveryPrint)
{
    constexpr COLORREF Red = RGB(200, 60, 40);
    constexpr COLORREF Green = RGB(40, 160, 90);
    struct TCase {
        const char* Name;
        TColor Color;
        COLORREF TreeColour;  // CLR_NONE: none given to the window
        bool OwnerDraws;
        COLORREF Shown;
    };
    // The colour given to the window wins over the toolkit's Color, even when it is set after it;
    // the last case repeats this through the custom-draw path.
    const TCase Cases[] = {
        {"colour given to the window", clWindow, Red, false, Red},
        {"toolkit colour", TColor(Green), CLR_NONE, false, Green},
        {"toolkit colour, then one given to the window", TColor(Green), Red, false, Red},
        {"colour given to a window its owner draws", clWindow, Red, true, Red},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 160);
        auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 120);
        if (Case.OwnerDraws)
            Tree->OnCustomDraw = [](TObject*, const TRect&, bool&) {};
        Tree->SetColor(Case.Color);
        Form->Show();
        AddItems(Tree, 3);
        if (Case.TreeColour != CLR_NONE)
            SendMessageA(Tree->Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(Case.TreeColour));
        Tree->Repaint();
        ASSERT_TRUE(BringToFront(Form->Handle()));

        const TPixels Shown = ScreenPixels(Tree->Handle(), TPrintArea::Client);
        // The column Width-2 lies right of the short labels, and the row Height-2 lies below the
        // three rows in a 120-pixel tree.
        EXPECT_EQ(Shown.At(Shown.Width - 2, 1), PixelOf(Case.Shown)) << "beside the first label";
        EXPECT_EQ(Shown.At(Shown.Width - 2, Shown.Height - 2), PixelOf(Case.Shown)) << "below the rows";
        EXPECT_EQ(PrintsDifferFromScreen(Tree->Handle()), "");
        // PaintTo paints the client at its place in the window: moved back onto the client.
        RECT Window;
        GetWindowRect(Tree->Handle(), &Window);
        POINT Client{0, 0};
        ClientToScreen(Tree->Handle(), &Client);
        // The offset is the window's origin minus the client's origin. With a 2-pixel border it is
        // -2,-2, which moves the client's drawing back to 0,0.
        EXPECT_EQ(DrawingDiffersFromScreen(Tree->Handle(), TPrintArea::Client,
                                           [&](HDC DC) {
                                               Tree->PaintTo(DC, Window.left - Client.x, Window.top - Client.y);
                                           }),
                  "");
        Form->Free();
    }
}
