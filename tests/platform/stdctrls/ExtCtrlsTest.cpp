#include "platform/stdctrls/ExtCtrls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/ListView.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/TreeView.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/PressCut.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
TColor Rgb(TColor Color)
{
    return ColorToRGB(Color);
}

// A drag of a windowless control as its parent's window hears it.
void DragWithMouse(TControl* Control, TPoint From, TPoint To)
{
    HWND Wnd = Control->Parent()->Handle();
    const TPoint Start{Control->Left() + From.X, Control->Top() + From.Y};
    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Start));
    const TPoint End{Control->Left() + To.X, Control->Top() + To.Y};
    SendMessageA(Wnd, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(End));
    SendMessageA(Wnd, WM_LBUTTONUP, 0, PointToLParam(End));
}

// A tree view with a line border around its client edge.
class TLinedTreeView : public TTreeView {
    TARN_CLASS(TLinedTreeView, TTreeView)
public:
    using TTreeView::TTreeView;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.Style |= WS_BORDER;
    }
};

void AddTreeItems(TTreeView* Tree, int Count)
{
    for (int Item = 1; Item <= Count; ++Item) {
        std::string Text = "Port " + std::to_string(Item);
        TVINSERTSTRUCTA Insert{};
        Insert.hParent = TVI_ROOT;
        Insert.hInsertAfter = TVI_LAST;
        Insert.item.mask = TVIF_TEXT;
        Insert.item.pszText = Text.data();
        SendMessageA(Tree->Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Insert));
    }
}
}

TEST(ExtCtrls, PanelPaintsItsBevelsBorderAndFill)
{
    TForm* Form = MakeForm(100, 80);
    auto* Panel = Place<TPanel>(Form, 10, 10, 40, 30);
    Panel->SetColor(clYellow);
    Panel->SetBevelOuter(bvRaised);
    Panel->SetBevelInner(bvLowered);
    Panel->SetBevelWidth(2);
    Panel->SetBorderWidth(3);
    EXPECT_EQ(Panel->FrameWidth(), 7);
    Form->Show();
    TBitmapPtr Shot = Snapshot(Panel);
    struct TPixel {
        int X;
        int Y;
        TColor Color;
    };
    // Outer raised bevel (2 pixels), the yellow border band (3), inner lowered bevel (2), fill.
    const TPixel Pixels[] = {
        {0, 0, Rgb(clBtnHighlight)}, {1, 10, Rgb(clBtnHighlight)}, {39, 29, Rgb(clBtnShadow)},
        {38, 10, Rgb(clBtnShadow)},  {10, 28, Rgb(clBtnShadow)},   {2, 10, clYellow},
        {4, 4, clYellow},            {5, 10, Rgb(clBtnShadow)},    {6, 6, Rgb(clBtnShadow)},
        {33, 10, Rgb(clBtnHighlight)}, {20, 15, clYellow},
    };
    for (const TPixel& P : Pixels)
        EXPECT_EQ(Shot->Canvas()->Pixels(P.X, P.Y), P.Color) << P.X << "," << P.Y;
    Form->Free();
}

TEST(ExtCtrls, PanelChildrenSitInsideItsFrame)
{
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 0, 0, 120, 80);
    Panel->SetAlign(alTop);
    Panel->SetBevelInner(bvRaised);
    Panel->SetBorderWidth(2);
    auto* Inner = Place<TPanel>(Panel, 0, 0, 10, 10);
    Inner->SetAlign(alClient);
    Form->Show();
    EXPECT_EQ(Panel->BoundsRect(), Bounds(0, 0, 200, 80));
    EXPECT_EQ(Inner->BoundsRect(), Bounds(4, 4, 192, 72));
    Panel->SetBevelOuter(bvNone);
    EXPECT_EQ(Inner->BoundsRect(), Bounds(3, 3, 194, 74));
    Form->Free();
}

TEST(ExtCtrls, PanelCaptionFollowsItsAlignment)
{
    struct TCase {
        TAlignment Alignment;
        bool LeftHalf;
    };
    const TCase Cases[] = {{taLeftJustify, true}, {taRightJustify, false}};
    TForm* Form = MakeForm(220, 100);
    std::vector<TPanel*> Panels;
    for (size_t I = 0; I < std::size(Cases); ++I) {
        auto* Panel = Place<TPanel>(Form, 0, static_cast<int>(I) * 50, 200, 40);
        Panel->SetColor(clWhite);
        Panel->SetBevelOuter(bvNone);
        Panel->Font()->SetColor(clBlack);
        Panel->SetCaption("Port 1");
        Panel->SetAlignment(Cases[I].Alignment);
        Panels.push_back(Panel);
    }
    Form->Show();
    for (size_t I = 0; I < std::size(Cases); ++I) {
        TBitmapPtr Shot = Snapshot(Panels[I]);
        int Left = 0;
        int Right = 0;
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 200; ++X)
                if (Shot->Canvas()->Pixels(X, Y) != clWhite)
                    (X < 100 ? Left : Right)++;
        EXPECT_EQ(Left > 0, Cases[I].LeftHalf);
        EXPECT_EQ(Right > 0, !Cases[I].LeftHalf);
    }
    Form->Free();
}

// A panel on a form laid out right to left, its caption to one side, with a frame or with
// a windowed and a windowless child off its centre: its PaintTo gives the client area the
// screen shows, and each print the picture (the client print without the child windows).
TEST(ExtCtrls, APanelOnAMirroredFormPrintsWhatTheScreenShows)
{
    struct TCase {
        const char* Name;
        std::function<void(TPanel*)> Enter;
        std::vector<TPrintRoute> Routes;
    };
    const TCase Cases[] = {
        {"with its caption alone",
         [](TPanel*) {},
         {TPrintRoute::Print, TPrintRoute::PrintClient, TPrintRoute::PrintWindow}},
        {"with a border",
         [](TPanel* Panel) { Panel->SetBorderStyle(bsSingle); },
         {TPrintRoute::Print, TPrintRoute::PrintClient, TPrintRoute::PrintWindow}},
        {"with children",
         [](TPanel* Panel) {
             Place<TPanel>(Panel, 8, 6, 30, 20)->SetColor(clYellow);
             Place<TTestShape>(Panel, 70, 30, 12, 10)->SetColor(clBlue);
         },
         {TPrintRoute::Print, TPrintRoute::PrintWindow}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Panel = Place<TPanel>(Form, 10, 10, 150, 80);
        Panel->SetColor(clWhite);
        Panel->SetCaption("Port 1");
        Panel->SetAlignment(taLeftJustify);
        C.Enter(Panel);
        Form->Show();
        BringToFront(Form->Handle());
        LayOutWindowRightToLeft(Panel->Handle());
        for (TPrintRoute Route : C.Routes)
            EXPECT_EQ(PrintDiffersFromScreen(Panel->Handle(), Route), "") << "route " << static_cast<int>(Route);
        // The frame is as wide on either side.
        RECT Window;
        GetWindowRect(Panel->Handle(), &Window);
        const int X = -(Window.right - Window.left - Panel->ClientWidth()) / 2;
        const int Y = -(Window.bottom - Window.top - Panel->ClientHeight()) / 2;
        EXPECT_EQ(DrawingDiffersFromScreen(Panel->Handle(), TPrintArea::Client,
                                           [&](HDC DC) { Panel->PaintTo(DC, X, Y); }),
                  "");
        Form->Free();
    }
}

TEST(ExtCtrls, BevelShapesDrawTheirLines)
{
    struct TCase {
        TBevelShape Shape;
        TBevelStyle Style;
        TPoint Dark;
        TPoint Light;
    };
    const TCase Cases[] = {
        {bsBox, bsLowered, {0, 5}, {19, 5}},
        {bsBox, bsRaised, {19, 5}, {0, 5}},
        {bsTopLine, bsLowered, {5, 0}, {5, 1}},
        {bsBottomLine, bsLowered, {5, 18}, {5, 19}},
        {bsLeftLine, bsRaised, {1, 5}, {0, 5}},
        {bsRightLine, bsLowered, {18, 5}, {19, 5}},
    };
    // One form holds a bevel of each case, side by side.
    TForm* Form = MakeForm(30 * static_cast<int>(std::size(Cases)), 40);
    Form->SetColor(clWhite);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        auto* Bevel = Place<TBevel>(Form, static_cast<int>(I) * 30, 0, 20, 20);
        Bevel->SetShape(Cases[I].Shape);
        Bevel->SetStyle(Cases[I].Style);
    }
    Form->Show();
    TBitmapPtr Shot = Snapshot(Form);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TCase& C = Cases[I];
        const int X = static_cast<int>(I) * 30;
        EXPECT_EQ(Shot->Canvas()->Pixels(X + C.Dark.X, C.Dark.Y), Rgb(clBtnShadow)) << int(C.Shape) << "/" << int(C.Style);
        EXPECT_EQ(Shot->Canvas()->Pixels(X + C.Light.X, C.Light.Y), Rgb(clBtnHighlight)) << int(C.Shape);
        EXPECT_EQ(Shot->Canvas()->Pixels(X + 10, 10), clWhite) << int(C.Shape);
    }
    Form->Free();
}

TEST(ExtCtrls, PaintBoxPaintsThroughOnPaint)
{
    TForm* Form = MakeForm(60, 60);
    auto* Box = Place<TPaintBox>(Form, 10, 10, 20, 20);
    int Paints = 0;
    Box->OnPaint = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Box);
        ++Paints;
        Box->Canvas()->Brush()->SetColor(clBlue);
        Box->Canvas()->FillRect(Box->ClientRect());
    };
    Form->Show();
    TBitmapPtr Shot = Snapshot(Form);
    EXPECT_GT(Paints, 0);
    EXPECT_EQ(Shot->Canvas()->Pixels(15, 15), clBlue);
    EXPECT_NE(Shot->Canvas()->Pixels(35, 35), clBlue);
    Form->Free();
}

// A paint box that writes through a picture it keeps, whose font it gave once in the window's
// text colour, shows after that colour of the system changes what one made after it shows.
TEST(ExtCtrls, APaintBoxWritingThroughAKeptPictureTakesTheSystemsNewTextColour)
{
    const TMakeShown Make = [](TWinControl* Form) {
        auto* Box = Place<TPaintBox>(Form, 10, 10, 80, 24);
        // Goes with the box's handler, when the box is freed.
        std::shared_ptr<TBitmap> Kept(New<TBitmap>(), TObjectDeleter());
        Kept->SetSize(80, 24);
        Kept->Canvas()->Font()->SetStyle({fsBold});
        Box->OnPaint = [Box, Kept](TObject*) {
            TCanvas* C = Kept->Canvas();
            C->Brush()->SetColor(clWhite);
            C->FillRect({0, 0, 80, 24});
            C->TextOut(4, 4, "Words");
            Box->Canvas()->Draw(0, 0, Kept.get());
        };
        return Box;
    };
    EXPECT_EQ(SysColourChangedDiffers(Make, COLOR_WINDOWTEXT), "");
}

TEST(ExtCtrls, ImageTakesThePicturesSizeOrFitsIt)
{
    TForm* Form = MakeForm(200, 200);
    auto* Image = Place<TImage>(Form, 0, 0, 100, 50);
    TBitmap* Picture = Image->Picture()->Bitmap();
    Picture->SetSize(40, 20);
    Picture->Canvas()->Brush()->SetColor(clRed);
    Picture->Canvas()->FillRect({0, 0, 40, 20});
    struct TCase {
        bool Stretch;
        bool Proportional;
        bool Center;
        TRect Dest;
    };
    const TCase Cases[] = {
        {false, false, false, Bounds(0, 0, 40, 20)},
        {false, false, true, Bounds(30, 15, 40, 20)},
        {true, false, false, Bounds(0, 0, 100, 50)},
        {true, true, false, Bounds(0, 0, 100, 50)},
    };
    for (const TCase& C : Cases) {
        Image->SetStretch(C.Stretch);
        Image->SetProportional(C.Proportional);
        Image->SetCenter(C.Center);
        EXPECT_EQ(Image->DestRect(), C.Dest) << C.Stretch << C.Proportional << C.Center;
    }
    Image->SetHeight(80);
    Image->SetCenter(true);
    EXPECT_EQ(Image->DestRect(), Bounds(0, 15, 100, 50));

    // With AutoSize the image takes the picture's size, now and when it changes.
    Image->SetAutoSize(true);
    EXPECT_EQ(Image->Width(), 40);
    EXPECT_EQ(Image->Height(), 20);
    auto Other = std::unique_ptr<TBitmap, TObjectDeleter>(New<TBitmap>());
    Other->SetSize(198, 142);
    Image->Picture()->SetGraphic(Other.get());
    EXPECT_EQ(Image->Width(), 198);
    EXPECT_EQ(Image->Height(), 142);
    Form->Free();
}

TEST(ExtCtrls, SplitterResizesTheControlBeforeIt)
{
    TForm* Form = MakeForm(300, 100);
    auto* Left = Place<TPanel>(Form, 0, 0, 100, 100, "Left");
    Left->SetAlign(alLeft);
    auto* Splitter = Place<TSplitter>(Form, 100, 0, 3, 100);
    Splitter->SetAlign(alLeft);
    Splitter->SetResizeStyle(rsUpdate);
    auto* Client = Place<TPanel>(Form, 103, 0, 50, 100, "Client");
    Client->SetAlign(alClient);
    int Moves = 0;
    Splitter->OnMoved = [&](TObject*) { ++Moves; };
    Form->Show();
    EXPECT_EQ(Splitter->Left(), 100);

    DragWithMouse(Splitter, {1, 50}, {41, 50});
    EXPECT_EQ(Left->Width(), 140);
    EXPECT_EQ(Splitter->Left(), 140);
    EXPECT_EQ(Client->Left(), 143);
    EXPECT_EQ(Moves, 1);

    // Below MinSize the control snaps to nothing; without AutoSnap it stops at MinSize.
    DragWithMouse(Splitter, {1, 50}, {-125, 50});
    EXPECT_EQ(Left->Width(), 0);
    DragWithMouse(Splitter, {1, 50}, {101, 50});
    EXPECT_EQ(Left->Width(), 100);
    EXPECT_EQ(Splitter->Left(), 100);
    Splitter->SetAutoSnap(false);
    DragWithMouse(Splitter, {1, 50}, {-95, 50});
    EXPECT_EQ(Left->Width(), 30);
    // Nor beyond what leaves MinSize to the rest.
    DragWithMouse(Splitter, {1, 50}, {400, 50});
    EXPECT_EQ(Left->Width(), 300 - 3 - 30);

    // OnCanResize may refuse a size.
    Splitter->OnCanResize = [](TObject*, int& NewSize, bool& Accept) { Accept = NewSize < 200; };
    DragWithMouse(Splitter, {1, 50}, {-20, 50});
    EXPECT_EQ(Left->Width(), 300 - 3 - 30);
    Form->Free();
}

// A drag whose mouse another window takes, or that the focus leaves, ends where it stands:
// no size follows from a later release and OnMoved stays silent. One slid off and let go
// is a drag that ends with its release.
TEST(ExtCtrls, ASplitterPressEndedWithoutItsReleaseResizesNothing)
{
    TForm* Form = MakeForm(300, 100);
    auto* Left = Place<TPanel>(Form, 0, 0, 100, 100, "Left");
    Left->SetAlign(alLeft);
    auto* Splitter = Place<TSplitter>(Form, 100, 0, 3, 100);
    Splitter->SetAlign(alLeft);
    int Moves = 0;
    Splitter->OnMoved = [&Moves](TObject*) { ++Moves; };
    Form->Show();
    TSecondWindow Second;
    for (const TResizeStyle Style : {rsPattern, rsUpdate}) {
        SCOPED_TRACE(Style == rsPattern ? "pattern" : "update");
        Splitter->SetResizeStyle(Style);
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Left->SetWidth(100);
            Moves = 0;
            Second.PressAndEnd(How, Form->Handle(), {101, 50}, {141, 50});
            const bool Dragged = How == TPressEnd::SlidOff;
            EXPECT_EQ(Left->Width(), Dragged ? 140 : 100);
            EXPECT_EQ(Moves, Dragged ? 1 : 0);
            EXPECT_EQ(Splitter->ResizedControl(), nullptr);
        }
    }
    Form->Free();
}

// A handler run at a splitter's press (OnMouseDown) or at its drag's first question
// (OnCanResize) may disable or hide it: the drag ends there. The pointer moved on with the
// button held resizes nothing, OnMoved stays silent, the mouse is let go, and the form's next
// click reaches another button; enabled and shown again, the splitter drags as before.
TEST(ExtCtrls, ASplitterItsPressDisablesOrHidesResizesNothing)
{
    for (const TResizeStyle Style : {rsPattern, rsUpdate})
        for (const bool AtQuestion : {false, true})
            for (const TPressCut Cut : AllPressCuts) {
                SCOPED_TRACE(testing::Message() << (Style == rsPattern ? "pattern, " : "update, ") << PressCutName(Cut)
                                                << (AtQuestion ? " by OnCanResize" : " by OnMouseDown"));
                TForm* Form = MakeForm(300, 100);
                auto* Left = Place<TPanel>(Form, 0, 0, 100, 100, "Left");
                Left->SetAlign(alLeft);
                auto* Splitter = Place<TSplitter>(Form, 100, 0, 3, 100);
                Splitter->SetAlign(alLeft);
                Splitter->SetResizeStyle(Style);
                auto* Other = Place<TButton>(Form, 200, 8, 40, 25);
                int Moves = 0;
                int OtherClicks = 0;
                Splitter->OnMoved = [&Moves](TObject*) { ++Moves; };
                Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
                int Cuts = 0;
                if (AtQuestion)
                    Splitter->OnCanResize = [&, Cut](TObject*, int&, bool&) {
                        ++Cuts;
                        CutPress(Splitter, Cut);
                    };
                else
                    CutAtPress(Splitter, Cut, TCutBy::MouseDown, Cuts);
                Form->Show();
                ASSERT_TRUE(BringToFront(Form->Handle()));
                DragAt(Form->Handle(), {101, 50}, {141, 50}, [&] { EXPECT_FALSE(HoldsTheMouse(Splitter)); });
                Pump();
                EXPECT_EQ(Cuts, 1);
                EXPECT_EQ(Left->Width(), 100);
                EXPECT_EQ(Moves, 0);
                EXPECT_EQ(Splitter->ResizedControl(), nullptr);
                EXPECT_EQ(GetCapture(), nullptr);
                Splitter->OnCanResize = nullptr;
                UndoCut(Splitter);
                ClickAt(Other->Handle(), {5, 5});
                EXPECT_EQ(OtherClicks, 1);
                DragAt(Form->Handle(), {101, 50}, {141, 50}, [] {});
                EXPECT_EQ(Left->Width(), 140);
                EXPECT_EQ(Moves, 1);
                Form->Free();
            }
    RestAway();
}

TEST(ExtCtrls, ScrollBoxScrollsToChildrenBeyondIt)
{
    TForm* Form = MakeForm(200, 200);
    auto* Box = Place<TScrollBox>(Form, 0, 0, 150, 100);
    auto* Far = Place<TPanel>(Box, 0, 300, 100, 40);
    Form->Show();
    EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Box->VertScrollBar()->Range(), 340);
    EXPECT_NE(GetWindowLongA(Box->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    Box->ScrollInView(Far);
    EXPECT_GT(Box->VertScrollBar()->Position(), 0);
    EXPECT_LE(Far->Top() + Far->Height(), Box->ClientHeight());
    Form->Free();
}

// A panel's print and its PaintTo show its system children as the screen does, wherever they
// stand in it: each child whole, at its place.
TEST(ExtCtrls, APanelPrintsItsSystemChildrenAsTheScreenShowsThem)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TPanel*)> Make;
    };
    const TCase Cases[] = {
        {"push button", [](TPanel* Panel) { return Place<TButton>(Panel, 30, 10, 75, 25); }},
        {"default push button",
         [](TPanel* Panel) {
             auto* Button = Place<TButton>(Panel, 5, 30, 60, 25);
             Button->SetDefault(true);
             return Button;
         }},
        {"check box", [](TPanel* Panel) { return Place<TCheckBox>(Panel, 40, 35, 70, 17); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(240, 120);
        auto* Panel = Place<TPanel>(Form, 10, 10, 120, 60);
        Panel->SetColor(clYellow);
        TWinControl* Child = C.Make(Panel);
        Child->SetText("Push");
        Form->Show();
        BringToFront(Form->Handle());
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Panel->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        EXPECT_EQ(DrawingDiffersFromScreen(Panel->Handle(), TPrintArea::Window,
                                           [Panel](HDC DC) { Panel->PaintTo(DC, 0, 0); }),
                  "")
            << "PaintTo";
        Form->Free();
    }
}

// A memo, a list box, a scroll box with a child, and an edit, a panel and a static text with a
// frame, left to right and on a form laid out right to left: the window's print, and the
// system's print of the window, show the frame and the client where the screen shows them.
TEST(ExtCtrls, AFramedControlPrintsItsFrameWhereTheScreenShowsIt)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        bool Mirrored;
    };
    const auto Edit = [](bool Ctl3D) {
        return [Ctl3D](TForm* Form) -> TWinControl* {
            auto* Box = Place<TEdit>(Form, 10, 10, 120, 24);
            Box->SetCtl3D(Ctl3D);
            Box->SetText("Port 1");
            return Box;
        };
    };
    const auto Panel = [](bool Ctl3D) {
        return [Ctl3D](TForm* Form) -> TWinControl* {
            auto* Box = Place<TPanel>(Form, 10, 10, 150, 80);
            Box->SetCtl3D(Ctl3D);
            Box->SetColor(clWhite);
            Box->SetCaption("Port 1");
            Box->SetAlignment(taLeftJustify);
            Box->SetBorderStyle(bsSingle);
            return Box;
        };
    };
    const auto Text = [](TStaticBorderStyle Border) {
        return [Border](TForm* Form) -> TWinControl* {
            auto* Box = Place<TStaticText>(Form, 10, 10, 120, 24);
            Box->SetBorderStyle(Border);
            Box->SetCaption("Port 1");
            return Box;
        };
    };
    const auto Memo = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TMemo>(Form, 10, 10, 120, 60);
        Box->Lines()->Add("Port 1");
        return Box;
    };
    const auto List = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TListBox>(Form, 10, 10, 120, 60);
        Box->SetCtl3D(false);
        Box->Items()->Add("Port 1");
        return Box;
    };
    const auto Scroll = [](bool Ctl3D) {
        return [Ctl3D](TForm* Form) -> TWinControl* {
            auto* Box = Place<TScrollBox>(Form, 10, 10, 120, 60);
            Box->SetCtl3D(Ctl3D);
            Box->SetBorderStyle(bsSingle);
            Place<TPanel>(Box, 8, 6, 30, 20)->SetColor(clYellow);
            return Box;
        };
    };
    const TCase Cases[] = {
        {"memo, sunken edge", Memo, false},
        {"list box, line border", List, false},
        {"scroll box, sunken edge", Scroll(true), false},
        {"scroll box, line border", Scroll(false), false},
        {"edit, sunken edge", Edit(true), false},
        {"edit, sunken edge, mirrored", Edit(true), true},
        {"edit, line border", Edit(false), false},
        {"edit, line border, mirrored", Edit(false), true},
        {"panel, sunken edge", Panel(true), false},
        {"panel, sunken edge, mirrored", Panel(true), true},
        {"panel, line border", Panel(false), false},
        {"panel, line border, mirrored", Panel(false), true},
        {"static text, static edge", Text(sbsSunken), false},
        {"static text, static edge, mirrored", Text(sbsSunken), true},
        {"static text, line border", Text(sbsSingle), false},
        {"static text, line border, mirrored", Text(sbsSingle), true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 120);
        TWinControl* Control = C.Make(Form);
        Form->Show();
        BringToFront(Form->Handle());
        if (C.Mirrored)
            LayOutWindowRightToLeft(Control->Handle());
        SetFocus(Form->Handle());
        EXPECT_EQ(PrintsDifferFromScreen(Control->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        Form->Free();
    }
}

// A memo, a list box and a string grid scrolled, with one bar or both, the bar on the right or
// on the left, on a form left to right and laid out right to left: the window's print, and the
// system's print of the window, show the frame, the system's scroll bars (and the box where two
// meet) and the client where the screen shows them. A memo whose edit redrew part of itself
// (scrolled back across its long lines, its selection hidden as the focus left) is held to its
// screen painted whole: a mirrored edit leaves stale columns on the screen then (see
// TWinControl::WMPrintClient).
TEST(ExtCtrls, AControlWithSystemScrollBarsPrintsThemWhereTheScreenShowsThem)
{
    struct TControlCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        std::function<void(TWinControl*)> Scroll;
    };
    const auto Memo = [](TScrollStyle Bars, const std::string& Tail) {
        return [Bars, Tail](TForm* Form) -> TWinControl* {
            auto* Box = Place<TMemo>(Form, 10, 10, 150, 90);
            Box->SetWordWrap(false);
            Box->SetScrollBars(Bars);
            for (int Line = 1; Line <= 20; ++Line)
                Box->Lines()->Add("Port " + std::to_string(Line) + Tail);
            return Box;
        };
    };
    const auto ScrollMemo = [](TWinControl* Box) {
        SendMessageA(Box->Handle(), EM_SETSEL, 0, 0);
        SendMessageA(Box->Handle(), EM_LINESCROLL, 0, 6);
    };
    const auto PaintWhole = [](TWinControl* Box) {
        RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    };
    const auto ScrollBack = [PaintWhole](TWinControl* Box) {
        const std::string First = static_cast<TMemo*>(Box)->Lines()->Strings(0);
        SendMessageA(Box->Handle(), EM_SETSEL, First.size(), First.size());
        SendMessageA(Box->Handle(), EM_SCROLLCARET, 0, 0);
        Pump();
        SendMessageA(Box->Handle(), EM_SETSEL, 0, 0);
        SendMessageA(Box->Handle(), EM_SCROLLCARET, 0, 0);
        Pump();
        PaintWhole(Box);
    };
    const auto SelectAllAndLeave = [PaintWhole](TWinControl* Box) {
        Box->SetFocus();
        SendMessageA(Box->Handle(), EM_SETSEL, 0, -1);
        Pump();
        SetFocus(GetParent(Box->Handle()));
        Pump();
        PaintWhole(Box);
    };
    const std::string Long = " of a text wider than the window";
    const auto List = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TListBox>(Form, 10, 10, 150, 90);
        for (int Item = 1; Item <= 20; ++Item)
            Box->Items()->Add("Port " + std::to_string(Item));
        return Box;
    };
    const auto Grid = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TStringGrid>(Form, 10, 10, 170, 100);
        Box->SetColCount(8);
        Box->SetRowCount(12);
        Box->SetDefaultRowHeight(18);
        Box->SetCells(2, 3, "Port 1");
        return Box;
    };
    const TControlCase Controls[] = {
        {"memo, both bars", Memo(ssBoth, ""), ScrollMemo},
        {"memo, vertical bar", Memo(ssVertical, ""), ScrollMemo},
        {"memo, both bars, long lines scrolled back", Memo(ssBoth, Long), ScrollBack},
        {"memo, vertical bar, all selected as the focus left", Memo(ssVertical, ""), SelectAllAndLeave},
        {"list box", List, [](TWinControl* Box) { static_cast<TListBox*>(Box)->SetTopIndex(5); }},
        {"string grid", Grid,
         [](TWinControl* Box) {
             static_cast<TStringGrid*>(Box)->SetTopRow(3);
             static_cast<TStringGrid*>(Box)->SetLeftCol(2);
         }},
    };
    enum class TLook { Plain, LeftBar, Mirrored };
    const struct {
        const char* Name;
        TLook Look;
    } Looks[] = {{"bar on the right", TLook::Plain},
                 {"bar on the left", TLook::LeftBar},
                 {"mirrored", TLook::Mirrored}};
    for (const TControlCase& Control : Controls)
        for (const auto& Look : Looks) {
            SCOPED_TRACE(std::string(Control.Name) + ", " + Look.Name);
            TForm* Form = MakeForm(220, 140);
            // The control's window is made in the mirrored form, as in one made so from the start.
            if (Look.Look == TLook::Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            TWinControl* Box = Control.Make(Form);
            if (Look.Look == TLook::LeftBar)
                Box->SetBiDiMode(bdRightToLeftNoAlign);
            Form->Show();
            BringToFront(Form->Handle());
            SetFocus(Form->Handle());
            Control.Scroll(Box);
            ASSERT_NE(GetWindowLongPtrA(Box->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
            EXPECT_EQ(PrintsDifferFromScreen(Box->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
            Form->Free();
        }
}

// PaintTo and the window's print give a control as the screen shows it, frame and system scroll
// bars included, and the child windows inside the client area alone: a scroll box with a
// border, scrolled (its children partly out of its client), with one bar or both, a memo with
// its bars, a list box scrolled, a panel with bevels and a line border, a group box and an edit
// with a line border, left to right and on a form laid out right to left.
TEST(ExtCtrls, PaintToAndThePrintGiveAFramedOrScrolledControlAsTheScreenShowsIt)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
    };
    // Panels far enough to the right and below to need the bars asked for.
    const auto Scroll = [](bool Ctl3D, int Right, int Bottom) {
        return [=](TForm* Form) -> TWinControl* {
            auto* Box = Place<TScrollBox>(Form, 10, 10, 150, 90);
            Box->SetCtl3D(Ctl3D);
            Place<TPanel>(Box, 8, 6, 30, 20)->SetColor(clYellow);
            Place<TPanel>(Box, Right, Bottom, 30, 20)->SetColor(clRed);
            Box->HandleNeeded();
            Box->HorzScrollBar()->SetPosition(12);
            Box->VertScrollBar()->SetPosition(12);
            return Box;
        };
    };
    const auto Memo = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TMemo>(Form, 10, 10, 150, 90);
        Box->SetWordWrap(false);
        Box->SetScrollBars(ssBoth);
        for (int Line = 1; Line <= 20; ++Line)
            Box->Lines()->Add("Port " + std::to_string(Line) + " of a text wider than the window");
        SendMessageA(Box->Handle(), EM_LINESCROLL, 0, 6);
        return Box;
    };
    const auto List = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TListBox>(Form, 10, 10, 150, 90);
        for (int Item = 1; Item <= 20; ++Item)
            Box->Items()->Add("Port " + std::to_string(Item));
        Box->SetTopIndex(5);
        return Box;
    };
    const auto Panel = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TPanel>(Form, 10, 10, 150, 90);
        Box->SetCtl3D(false);
        Box->SetBorderStyle(bsSingle);
        Box->SetBevelInner(bvLowered);
        Box->SetBevelWidth(2);
        Box->SetBorderWidth(3);
        Box->SetColor(clWhite);
        Box->SetCaption("Port 1");
        return Box;
    };
    const auto Group = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TGroupBox>(Form, 10, 10, 150, 90);
        Box->SetCaption("Ports");
        Place<TPanel>(Box, 10, 20, 40, 30)->SetColor(clYellow);
        return Box;
    };
    const auto Edit = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TEdit>(Form, 10, 10, 120, 24);
        Box->SetCtl3D(false);
        Box->SetText("Port 1");
        return Box;
    };
    const TCase Cases[] = {
        {"scroll box, sunken edge, vertical bar", Scroll(true, 8, 200)},
        {"scroll box, line border, horizontal bar", Scroll(false, 300, 6)},
        {"scroll box, line border, both bars", Scroll(false, 300, 200)},
        {"memo, both bars", Memo},
        {"list box", List},
        {"panel, bevels and a line border", Panel},
        {"group box", Group},
        {"edit, line border", Edit},
    };
    for (const TCase& C : Cases)
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Mirrored ? ", mirrored" : ""));
            TForm* Form = MakeForm(220, 140);
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            TWinControl* Control = C.Make(Form);
            Form->Show();
            BringToFront(Form->Handle());
            SetFocus(Form->Handle());
            Pump();
            EXPECT_EQ(DrawingDiffersFromScreen(Control->Handle(), TPrintArea::Window,
                                               [Control](HDC DC) { Control->PaintTo(DC, 0, 0); }),
                      "")
                << "PaintTo";
            EXPECT_EQ(PrintDiffersFromScreen(Control->Handle(), TPrintRoute::Print), "") << "print";
            Form->Free();
        }
}
// A system control whose theme draws its client edge on the screen (the tree and list views; the
// edit and list box of the version-6 controls the program's manifest asks for), with items,
// scrolled, focused, disabled, on a form laid out right to left, and inside a line border: the
// window's print, and the system's print of the window, show the theme's ring where the screen
// shows it. A panel of the toolkit's own class keeps the system's sunken edge on the screen
// though a theme was opened for its window, and so does its print.
TEST(ExtCtrls, AThemedSystemControlPrintsTheRingItsThemeDrawsOnTheScreen)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        bool Mirrored;
        bool Focused;
        bool Disabled;
        bool VersionSix;
    };
    const auto Tree = [](int Items) {
        return [Items](TForm* Form) -> TWinControl* {
            auto* Box = Place<TTreeView>(Form, 10, 10, 150, 120);
            AddTreeItems(Box, Items);
            return Box;
        };
    };
    const auto LinedTree = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TLinedTreeView>(Form, 10, 10, 150, 120);
        AddTreeItems(Box, 3);
        return Box;
    };
    const auto List = [](TViewStyle Style, int Items) {
        return [Style, Items](TForm* Form) -> TWinControl* {
            auto* Box = Place<TListView>(Form, 10, 10, 150, 120);
            Box->SetViewStyle(Style);
            Box->AddColumn("Name", 90);
            Box->AddColumn("Value", 90);
            for (int Item = 1; Item <= Items; ++Item)
                Box->AddItem("Port " + std::to_string(Item));
            return Box;
        };
    };
    const auto Memo = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TMemo>(Form, 10, 10, 150, 100);
        Box->Lines()->Add("Port 1");
        return Box;
    };
    const auto ListBox = [](TForm* Form) -> TWinControl* {
        auto* Box = Place<TListBox>(Form, 10, 10, 150, 100);
        for (int Item = 1; Item <= 20; ++Item)
            Box->Items()->Add("Port " + std::to_string(Item));
        return Box;
    };
    HTHEME Opened = nullptr;
    const auto ThemedPanel = [&Opened](TForm* Form) -> TWinControl* {
        auto* Box = Place<TPanel>(Form, 10, 10, 150, 80);
        Box->SetBorderStyle(bsSingle);
        Box->SetColor(clWhite);
        Opened = ThemeService().OpenThemeData(Box->Handle(), "TREEVIEW");
        return Box;
    };
    const TCase Cases[] = {
        {"empty tree view", Tree(0), false, false, false, false},
        {"tree view, focused", Tree(3), false, true, false, false},
        {"tree view, disabled", Tree(3), false, false, true, false},
        {"tree view with a scroll bar", Tree(30), false, false, false, false},
        {"tree view with a scroll bar, mirrored", Tree(30), true, false, false, false},
        {"tree view inside a line border", LinedTree, false, false, false, false},
        {"list view, icons, focused", List(vsIcon, 3), false, true, false, false},
        {"list view, disabled", List(vsList, 3), false, false, true, false},
        {"list view, report with scroll bars", List(vsReport, 30), false, false, false, false},
        {"list view, report with scroll bars, mirrored", List(vsReport, 30), true, false, false, false},
        {"memo of the version-6 controls", Memo, false, false, false, true},
        {"memo of the version-6 controls, mirrored", Memo, true, false, false, true},
        {"list box of the version-6 controls with a scroll bar", ListBox, false, false, false, true},
        {"panel with a theme opened for it", ThemedPanel, false, false, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<TVersionSixControls> VersionSix;
        if (C.VersionSix) {
            ASSERT_TRUE(VersionSix.emplace().InUse());
        }
        TForm* Form = MakeForm(200, 160);
        if (C.Mirrored)
            LayOutWindowRightToLeft(Form->Handle());
        TWinControl* Control = C.Make(Form);
        Form->Show();
        BringToFront(Form->Handle());
        SetFocus(C.Focused ? Control->Handle() : Form->Handle());
        EnableWindow(Control->Handle(), !C.Disabled);
        EXPECT_EQ(PrintsDifferFromScreen(Control->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        Form->Free();
    }
    ASSERT_NE(Opened, nullptr);
    ThemeService().CloseThemeData(Opened);
}

// A control with a line border and edges together, as a program's window styles give them: a
// panel of the toolkit's own class, a memo and a list box of the system's, and a system list
// box that is no control of the toolkit, printed with the panel that holds it. Each print shows
// the rings the screen shows: a static edge outside the line border, the line border in the
// face colour around a client edge.
TEST(ExtCtrls, AControlPrintsItsLineBorderAndEdgesAsTheScreenShowsThem)
{
    struct TControlCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        bool HeldSystemWindow;
    };
    const TControlCase Controls[] = {
        {"panel",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TPanel>(Form, 10, 10, 150, 90);
             Box->SetBevelOuter(bvNone);
             Box->SetColor(clWhite);
             return Box;
         },
         false},
        {"memo",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TMemo>(Form, 10, 10, 150, 90);
             Box->Lines()->Add("Port 1");
             return Box;
         },
         false},
        {"list box",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TListBox>(Form, 10, 10, 150, 90);
             for (int Item = 1; Item <= 3; ++Item)
                 Box->Items()->Add("Port " + std::to_string(Item));
             return Box;
         },
         false},
        {"system list box held by a panel",
         [](TForm* Form) -> TWinControl* {
             auto* Holder = Place<TPanel>(Form, 10, 10, 170, 110);
             Holder->SetBevelOuter(bvNone);
             return Holder;
         },
         true},
    };
    const struct {
        const char* Name;
        DWORD Style;
        DWORD ExStyle;
    } Frames[] = {{"border and client edge", WS_BORDER, WS_EX_CLIENTEDGE},
                  {"border and static edge", WS_BORDER, WS_EX_STATICEDGE},
                  {"static and client edge", 0, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE},
                  {"border, static and client edge", WS_BORDER, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE}};
    for (const TControlCase& Control : Controls)
        for (const auto& Frame : Frames) {
            SCOPED_TRACE(std::string(Control.Name) + ", " + Frame.Name);
            TForm* Form = MakeForm(200, 140);
            TWinControl* Printed = Control.Make(Form);
            HWND Framed = Printed->Handle();
            if (Control.HeldSystemWindow) {
                Framed = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 5, 5, 150, 90,
                                         Printed->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
                SendMessageA(Framed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Port 1"));
            }
            SetWindowLongPtrA(Framed, GWL_STYLE, (GetWindowLongPtrA(Framed, GWL_STYLE) & ~WS_BORDER) | Frame.Style);
            SetWindowLongPtrA(Framed, GWL_EXSTYLE,
                              (GetWindowLongPtrA(Framed, GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) |
                                  Frame.ExStyle);
            SetWindowPos(Framed, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            Form->Show();
            BringToFront(Form->Handle());
            SetFocus(Form->Handle());
            EXPECT_EQ(PrintsDifferFromScreen(Printed->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
            Form->Free();
        }
}

// A control asked to print only when it is shown, while it is hidden, leaves the picture as it
// was: neither its frame nor its client, nor the children it holds, which are shown themselves.
TEST(ExtCtrls, AHiddenControlPrintsNothingWhenAskedOnlyIfShown)
{
    struct TCase {
        const char* Name;
        bool WithChild;
    };
    for (const TCase C : {TCase{"framed edit", false}, TCase{"panel holding an edit", true}}) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 120);
        TWinControl* Box = nullptr;
        if (C.WithChild) {
            auto* Panel = Place<TPanel>(Form, 10, 10, 120, 60);
            auto* Edit = Place<TEdit>(Panel, 0, 0, 120, 60);
            Edit->SetText("Port 1");
            Edit->HandleNeeded();
            Box = Panel;
        } else {
            auto* Edit = Place<TEdit>(Form, 10, 10, 120, 24);
            Edit->SetText("Port 1");
            Edit->HandleNeeded();
            Box = Edit;
        }
        ASSERT_FALSE(IsWindowVisible(Box->Handle()));
        TBitmap Picture;
        Picture.SetPixelFormat(pf24bit);
        Picture.SetSize(Box->Width(), Box->Height());
        Picture.Canvas()->Brush()->SetColor(clFuchsia);
        Picture.Canvas()->FillRect(TRect{0, 0, Box->Width(), Box->Height()});
        Box->Perform(WM_PRINT, reinterpret_cast<uintptr_t>(Picture.Canvas()->Handle()),
                     PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        for (TPoint P : {TPoint{0, 0}, TPoint{1, 1}, TPoint{Box->Width() - 1, Box->Height() - 1}, TPoint{20, 12}})
            EXPECT_EQ(Picture.Canvas()->Pixels(P.X, P.Y), clFuchsia) << P.X << "," << P.Y;
        Form->Free();
    }
}

// A windowless control shows at its bounds in either layout of its form, where the pointer
// reaches it, and the form's print shows it there too.
TEST(ExtCtrls, AWindowlessControlShowsAtItsBoundsInEitherLayout)
{
    struct TCase {
        const char* Name;
        TColor Colour;
        std::function<TControl*(TForm*, const TRect&)> Make;
    };
    const TCase Cases[] = {
        {"paint box", clBlue,
         [](TForm* Form, const TRect& R) {
             auto* Box = Place<TPaintBox>(Form, R.Left, R.Top, R.Width(), R.Height());
             Box->OnPaint = [Box](TObject*) {
                 Box->Canvas()->Brush()->SetColor(clBlue);
                 Box->Canvas()->FillRect(Box->ClientRect());
             };
             return Box;
         }},
        {"label", clYellow,
         [](TForm* Form, const TRect& R) {
             auto* Label = Place<TLabel>(Form, R.Left, R.Top, R.Width(), R.Height());
             Label->SetAutoSize(false);
             Label->SetBounds(R.Left, R.Top, R.Width(), R.Height());
             Label->SetTransparent(false);
             Label->SetColor(clYellow);
             Label->SetCaption("Ab");
             return Label;
         }},
    };
    const TRect Bounds{20, 10, 70, 34};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
            TForm* Form = MakeForm(200, 80);
            Form->SetColor(clWhite);
            Form->HandleNeeded();
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            TControl* Control = C.Make(Form, Bounds);
            int Clicks = 0;
            Control->OnClick = [&](TObject*) { ++Clicks; };
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Pump();

            const TRect Client = Form->ClientToScreenRect(Form->ClientRect());
            const TRect Place = Form->ClientToScreenRect(Bounds);
            const uint32_t Colour = PixelOf(ColorToRGB(C.Colour));
            const auto ExpectShownAtBounds = [&] {
                const TPixels Shown = ScreenPixels(Form->Handle(), TPrintArea::Client);
                int Inside = 0;
                int Outside = 0;
                for (int Y = 0; Y < Shown.Height; ++Y)
                    for (int X = 0; X < Shown.Width; ++X) {
                        if (Shown.At(X, Y) != Colour)
                            continue;
                        const bool In = X >= Place.Left - Client.Left && X < Place.Right - Client.Left &&
                                        Y >= Place.Top - Client.Top && Y < Place.Bottom - Client.Top;
                        ++(In ? Inside : Outside);
                    }
                EXPECT_GT(Inside, Bounds.Width() * Bounds.Height() / 2) << "pixels of the control at its bounds";
                EXPECT_EQ(Outside, 0) << "pixels of the control beyond its bounds";
                return Shown;
            };
            const TPixels Shown = ExpectShownAtBounds();
            {
                SCOPED_TRACE("painted again at once");
                // The screen wiped behind the form's back: only the new paint shows the control.
                HDC Screen = GetDC(Form->Handle());
                const RECT All{0, 0, Form->ClientWidth(), Form->ClientHeight()};
                FillRect(Screen, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                ReleaseDC(Form->Handle(), Screen);
                Control->Repaint();
                ExpectShownAtBounds();
            }

            // The pointer that reaches the control rests on its pixels.
            const POINT Middle{(Bounds.Left + Bounds.Right) / 2, Bounds.Bottom - 2};
            ClickAt(Form->Handle(), Middle);
            Pump();
            EXPECT_EQ(Clicks, 1);
            POINT Pointer;
            GetCursorPos(&Pointer);
            EXPECT_EQ(Shown.At(Pointer.x - Client.Left, Pointer.y - Client.Top), Colour) << "pixel under the pointer";

            // The form's client area: its frame on the screen is the system's, which no print
            // of a top-level window shows here.
            EXPECT_EQ(PrintDiffersFromScreen(Form->Handle(), TPrintRoute::PrintClient), "");
            Form->Free();
        }
    }
}
