// The skinned form beyond its frame: the geometry over border style and window state, the
// client area and size grip painted from the window image, the background it answers,
// the cover over the caption and the window messages of creation, text and showing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/skins/controls/kCheckBox.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/engine/kCtrlAdapter.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skDataTreeWnd.h"
#include "Components/skins/engine/skListWnds.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kScrollBox.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/ControlMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/ListView.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StatusBar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "platform/stdctrls/TreeView.h"
#include "tests/Components/skins/engine/SkinnedFrameFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

namespace {
using skinframe::TFrameFixture;

// Frame metrics that differ in every direction, so that a mixed-up metric shows.
const std::map<int, int> InjectedMetrics = {
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 5},  {SM_CXFRAME, 7},    {SM_CYFRAME, 11},
    {SM_CYCAPTION, 19}, {SM_CYSMCAPTION, 13}, {SM_CYMENU, 21},
};

struct TInjectedMetrics {
    TInjectedMetrics()
    {
        SetSystemMetricProc([](int Index) {
            auto Found = InjectedMetrics.find(Index);
            return Found == InjectedMetrics.end() ? GetSystemMetrics(Index) : Found->second;
        });
    }
    ~TInjectedMetrics() { SetSystemMetricProc(nullptr); }
};

void AddMainMenu(TForm* Form)
{
    auto* Menu = New<TMainMenu>(Form);
    auto* File = New<TMenuItem>(Form);
    File->SetCaption("File");
    Menu->Items()->Add(File);
    Form->SetMenu(Menu);
}

TColor ScreenPixel(HWND Wnd, int X, int Y)
{
    // What was drawn on the window reaches the screen once messages are served.
    Application->ProcessMessages();
    RECT Window;
    GetWindowRect(Wnd, &Window);
    HDC Screen = GetDC(nullptr);
    const auto Color = static_cast<TColor>(GetPixel(Screen, Window.left + X, Window.top + Y));
    ReleaseDC(nullptr, Screen);
    return Color;
}

constexpr TColor CornerColor = RGB(220, 30, 40);

// A graphic control that paints its 4 x 4 top-left corner and leaves the rest as it was.
class TCornerPainter : public TGraphicControl {
    TARN_CLASS(TCornerPainter, TGraphicControl)
public:
    TCornerPainter(TComponent* AOwner, bool Opaque) : TGraphicControl(AOwner)
    {
        if (Opaque)
            IncludeControlStyle(csOpaque);
    }
    bool PaintCopySeen = false;

protected:
    void Paint() override
    {
        PaintCopySeen = ControlState().Contains(csPaintCopy);
        FillDC(Canvas()->Handle(), TRect{0, 0, 4, 4}, CornerColor);
    }
};

void Repaint(TForm* Form)
{
    RedrawWindow(Form->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Application->ProcessMessages();
}
// What a form's OnPaint frees in the tests of a child that asks for its background.
enum class TFrees { Form, Child, Provider };
constexpr std::pair<TFrees, const char*> FreedByThePaint[] = {{TFrees::Form, "frees the form"},
                                                              {TFrees::Child, "frees the child"},
                                                              {TFrees::Provider, "frees the provider"}};

// A handler for any event that frees What at its first run while the child and the provider
// stand, and counts it in Handled. It touches nothing of its own once it has freed: the form
// or the child holds it. The form left without its skin paints as a plain form.
template <class TChild>
auto FreesOnce(TFrameFixture& Fixture, TChild*& Child, TFrees What, int& Handled)
{
    return [&Handled, &Fixture, &Child, What](auto&&...) {
        if (!Child || !Fixture.Form->Provider)
            return;
        ++Handled;
        if (What == TFrees::Form)
            FreeAndNil(Fixture.Form);
        else if (What == TFrees::Child)
            FreeAndNil(Child);
        else
            FreeAndNil(Fixture.Form->Provider);
    };
}

// The form's OnPaint frees What at its first run.
template <class TChild>
void FreeAtTheFormsPaint(TFrameFixture& Fixture, TChild*& Child, TFrees What, int& Handled)
{
    Fixture.Form->OnPaint = FreesOnce(Fixture, Child, What, Handled);
}

// The paint ran once and freed What alone.
template <class TChild>
void ExpectFreedByThePaint(const TFrameFixture& Fixture, const TChild* Child, TFrees What, int Handled)
{
    EXPECT_EQ(Handled, 1);
    EXPECT_EQ(Fixture.Form == nullptr, What == TFrees::Form);
    if (What == TFrees::Child) {
        EXPECT_EQ(Child, nullptr);
    }
    if (What == TFrees::Provider) {
        EXPECT_EQ(Fixture.Form->Provider, nullptr);
        EXPECT_NE(Child, nullptr);
    }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Geometry

TEST(SkinProviderClient, MetricsFollowBorderStyleWindowStateAndMenu)
{
    InstallMenuSupport();
    TInjectedMetrics Metrics;
    enum TState { stNormal, stMaximised, stIconic };
    struct TBorder {
        TFormBorderStyle Style;
        int FrameX, FrameY, Caption;
    };
    const TBorder Borders[] = {
        {bsSingle, 3, 5, 19}, {bsSizeable, 7, 11, 19}, {bsToolWindow, 3, 5, 13}, {bsNone, 0, 0, 0}};
    for (const TBorder& Border : Borders)
        for (TState State : {stNormal, stMaximised, stIconic})
            for (bool Menu : {false, true}) {
                SCOPED_TRACE(testing::Message() << "border " << int(Border.Style) << ", state " << int(State)
                                                << ", menu " << Menu);
                TFrameFixture Fixture;
                TForm* Form = Fixture.Form;
                TkSkinProvider* Provider = Fixture.Form->Provider;
                Form->SetBorderStyle(Border.Style);
                Form->SetBorderWidth(2);
                Provider->SetGripMode(gmRightBottom);
                if (Menu)
                    AddMainMenu(Form);
                Fixture.Show();
                if (State == stMaximised)
                    Form->SetWindowState(wsMaximized);
                if (State == stIconic)
                    ShowWindow(Form->Handle(), SW_MINIMIZE);
                Application->ProcessMessages();
                const bool Iconic = State == stIconic;
                ASSERT_EQ(IsIconic(Form->Handle()) != 0, Iconic);

                // An iconic window shows a caption whatever its border.
                const int Caption = Iconic && Border.Style == bsNone ? 19 : Border.Caption;
                EXPECT_EQ(Provider->FrameThicknessX(), Border.FrameX);
                EXPECT_EQ(Provider->FrameThicknessY(), Border.FrameY);
                EXPECT_EQ(Provider->FullFrameX(), Border.FrameX + 2);
                EXPECT_EQ(Provider->FullFrameY(), Border.FrameY + 2);
                EXPECT_EQ(Provider->TitleBarHeight(), Caption);
                EXPECT_EQ(Provider->HasMenuBar(), Menu);
                EXPECT_EQ(Provider->MenuBarHeight(), Menu ? 20 : 0);
                EXPECT_EQ(Provider->MenuBarLines(), 1);
                EXPECT_EQ(Provider->GripShown(), State != stMaximised);

                RECT Window;
                GetWindowRect(Form->Handle(), &Window);
                EXPECT_EQ(Provider->FormWidth(), Iconic ? Window.right - Window.left : Form->Width());
                Provider->SkinData()->BGChanged = true;
                Provider->RenderNonClient();
                const TBitmap* Image = Provider->SkinData()->CacheBmp.get();
                ASSERT_NE(Image, nullptr);
                EXPECT_EQ(Image->Width(), Provider->FormWidth());
                // An iconic window's image holds its caption only, or the whole window where
                // the system makes that taller.
                const int IconicHeight = std::max<int>(Border.FrameY + Caption + 1, Window.bottom - Window.top);
                EXPECT_EQ(Image->Height(), Iconic ? IconicHeight : Form->Height());
                if (!Iconic) {
                    EXPECT_EQ(Provider->GripImagePos(),
                              (TPoint{Form->Width() - 8 - Border.FrameX, Form->Height() - 8 - Border.FrameY}));
                }
            }
}

// ---------------------------------------------------------------------------------------
// Client painting

TEST(SkinProviderClient, TheClientAreaAndTheSizeGripArePaintedFromTheSkin)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    Provider->SetGripMode(gmRightBottom);
    Fixture.Show();
    Repaint(Fixture.Form);
    HWND Wnd = Fixture.Form->Handle();
    const TPoint Grip = Provider->GripImagePos();
    EXPECT_EQ(ScreenPixel(Wnd, Fixture.Form->Width() / 2, Fixture.Form->Height() / 2), skinframe::FormColor);
    // The grip's first cell, its key-coloured corner showing the form's colour.
    EXPECT_EQ(ScreenPixel(Wnd, Grip.X + 3, Grip.Y + 5), skinfixture::GlyphPixel(0, 3, 5));
    EXPECT_EQ(ScreenPixel(Wnd, Grip.X, Grip.Y), skinframe::FormColor);
    EXPECT_EQ(ScreenPixel(Wnd, Grip.X - 1, Grip.Y + 3), skinframe::FormColor);

    // The grip sizes the window from its corner.
    const auto HitTest = [&](int X, int Y) {
        RECT Window;
        GetWindowRect(Wnd, &Window);
        return SendMessageA(Wnd, WM_NCHITTEST, 0, MAKELPARAM(Window.left + X, Window.top + Y));
    };
    EXPECT_EQ(HitTest(Grip.X + 4, Grip.Y + 4), HTBOTTOMRIGHT);
    EXPECT_EQ(HitTest(Grip.X - 2, Grip.Y + 4), HTCLIENT);

    // Without grip mode the corner is the form's colour.
    Provider->SetGripMode(gmNone);
    Repaint(Fixture.Form);
    EXPECT_EQ(ScreenPixel(Wnd, Grip.X + 3, Grip.Y + 5), skinframe::FormColor);
}

// A maximised form shows no size grip: the pointer there is over the form's client, and a
// real click there reaches the form rather than starting to size it. Shown normal again, the
// grip shows and sizes the form from its corner.
TEST(SkinProviderClient, TheCornerSizesTheFormOnlyWhileTheGripShows)
{
    const struct {
        const char* Name;
        std::vector<TWindowState> States;
        bool Shown;
    } Cases[] = {{"normal", {}, true},
                 {"maximised", {wsMaximized}, false},
                 {"normal again", {wsMaximized, wsNormal}, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Provider->SetGripMode(gmRightBottom);
        Fixture.Show();
        for (const TWindowState State : Case.States)
            Fixture.Form->SetWindowState(State);
        Application->ProcessMessages();
        Repaint(Fixture.Form);
        HWND Wnd = Fixture.Form->Handle();
        const TPoint Grip = Provider->GripImagePos();
        EXPECT_EQ(ScreenPixel(Wnd, Grip.X + 3, Grip.Y + 5) == skinfixture::GlyphPixel(0, 3, 5), Case.Shown);
        EXPECT_EQ(Fixture.HitTest(Grip.X + 4, Grip.Y + 4), Case.Shown ? HTBOTTOMRIGHT : HTCLIENT);

        ASSERT_TRUE(BringToFront(Wnd));
        int Presses = 0;
        Fixture.Form->OnOwnMessage = [&Presses](const TMessage& M) { Presses += M.Msg == WM_LBUTTONDOWN ? 1 : 0; };
        Fixture.Form->SysCommands.clear();
        ClickAt(Wnd, FramePointToClient(Wnd, {Grip.X + 4, Grip.Y + 4}));
        Application->ProcessMessages();
        Fixture.Form->OnOwnMessage = nullptr;
        RestAway();
        EXPECT_EQ(Presses, Case.Shown ? 0 : 1);
        const std::vector<uintptr_t> Sizing{SC_SIZE | WMSZ_BOTTOMRIGHT};
        EXPECT_EQ(Fixture.Form->SysCommands, Case.Shown ? Sizing : std::vector<uintptr_t>{});
    }
}

// A grip switched on or off while the form shows is on the screen, or gone, at once: the
// corner sizes the form as the grip shows it. A see-through form holds the grip in its window
// image as well.
TEST(SkinProviderClient, AGripSwitchedWhileTheFormShowsIsShownOrGoneAtOnce)
{
    const struct {
        const char* Name;
        const char* FormExtra;
        TkGripMode From;
        TkGripMode To;
    } Cases[] = {{"switched on", "", gmNone, gmRightBottom},
                 {"switched off", "", gmRightBottom, gmNone},
                 {"switched on, see-through form", "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n", gmNone, gmRightBottom},
                 {"switched off, see-through form", "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n", gmRightBottom, gmNone}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, Case.FormExtra);
        TkSkinProvider* Provider = Fixture.Form->Provider;
        Provider->SetGripMode(Case.From);
        Fixture.Show();
        Repaint(Fixture.Form);
        HWND Wnd = Fixture.Form->Handle();
        const TPoint Grip = Provider->GripImagePos();
        const TColor GripInk = skinfixture::GlyphPixel(0, 3, 5);
        ASSERT_EQ(ScreenPixel(Wnd, Grip.X + 3, Grip.Y + 5) == GripInk, Case.From == gmRightBottom);
        Provider->SetGripMode(Case.To);
        Application->ProcessMessages();
        EXPECT_EQ(ScreenPixel(Wnd, Grip.X + 3, Grip.Y + 5) == GripInk, Case.To == gmRightBottom);
    }
}

// A form resized while it has the focus (as a user's drag of its border leaves it) shows its
// grip in the new corner only: the old corner shows the client again.
TEST(SkinProviderClient, AResizedFormShowsItsGripInTheNewCornerOnly)
{
    const struct {
        const char* Name;
        int DW;
        int DH;
        bool Mirrored;
    } Cases[] = {{"wider", 40, 0, false},
                 {"taller", 0, 30, false},
                 {"wider and taller", 40, 30, false},
                 {"smaller", -40, -30, false},
                 {"wider, right to left", 40, 0, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Form->Provider->SetGripMode(gmRightBottom);
        Fixture.Show();
        HWND Wnd = Fixture.Form->Handle();
        if (Case.Mirrored)
            LayOutWindowRightToLeft(Wnd);
        ASSERT_TRUE(BringToFront(Wnd));
        Repaint(Fixture.Form);
        ASSERT_TRUE(Fixture.Form->Focused());
        const uint32_t GripInk = PixelOf(skinfixture::GlyphPixel(0, 3, 5));
        const auto InkShown = [Wnd, GripInk] {
            const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
            return std::count(Shown.Bits.begin(), Shown.Bits.end(), GripInk);
        };
        ASSERT_EQ(InkShown(), 1);
        RECT Window;
        GetWindowRect(Wnd, &Window);
        SetWindowPos(Wnd, nullptr, 0, 0, Window.right - Window.left + Case.DW, Window.bottom - Window.top + Case.DH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Application->ProcessMessages();
        EXPECT_EQ(InkShown(), 1);
        EXPECT_EQ(PrintDiffersFromScreen(Wnd, TPrintRoute::Print), "");
    }
}

TEST(SkinProviderClient, ThePaintOfTheFormRunsAfterTheSkinnedClient)
{
    TFrameFixture Fixture;
    int Paints = 0;
    Fixture.Form->OnPaint = [&](TObject*) { ++Paints; };
    Fixture.Show();
    Paints = 0;
    Repaint(Fixture.Form);
    EXPECT_EQ(Paints, 1);
}

// The form's OnPaint is the caller's code, which may close the form (or drop its skin) when
// it finds its data gone: whichever way the provider reached it, the provider touches
// neither itself nor the form afterwards. The skin lets children take their background from
// the window image, so that building the image runs the handler too.
TEST(SkinProviderClient, AFormFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    struct TWay {
        const char* Name;
        bool ImageStale;
        std::function<void(HWND)> Step;
    };
    const auto PrintWith = [](UINT Msg, LPARAM Flags) {
        return [Msg, Flags](HWND Wnd) {
            std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(400, 300));
            SendMessageA(Wnd, Msg, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), Flags);
        };
    };
    const TWay Ways[] = {
        {"its frame painted from a new image", true, [](HWND Wnd) { SendMessageA(Wnd, WM_NCPAINT, 1, 0); }},
        {"its client painted from a new image", true,
         [](HWND Wnd) { RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }},
        {"printed", false, PrintWith(WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN)},
        {"printed with a new image", true, PrintWith(WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN)},
        {"its client printed", false, PrintWith(WM_PRINTCLIENT, PRF_CLIENT | PRF_CHILDREN)},
        {"made larger, its frame painted from an image of the new size", false,
         [](HWND Wnd) { SetWindowPos(Wnd, nullptr, 0, 0, 460, 360, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }},
    };
    for (const TWay& Way : Ways) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (FreesTheForm ? ", frees the form" : ", frees the provider"));
            TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n");
            Place<TPlainBox>(Fixture.Form, 10, 10, 40, 20);
            Fixture.Show();
            ASSERT_TRUE(Fixture.Form->Provider->SkinData()->ParentDependent());
            const HWND Wnd = Fixture.Form->Handle();
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Fixture.Form->OnPaint = [&Fixture, &Handled, FreesTheForm](TObject*) {
                    // The form left without its skin paints as a plain form.
                    if (Fixture.Form && !Fixture.Form->Provider)
                        return;
                    ++Handled;
                    if (FreesTheForm)
                        FreeAndNil(Fixture.Form);
                    else
                        FreeAndNil(Fixture.Form->Provider);
                };
                Fixture.Form->Provider->SkinData()->BGChanged = Way.ImageStale;
                Way.Step(Wnd);
                Application->ProcessMessages();
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Fixture.Form == nullptr, FreesTheForm);
            if (Fixture.Form) {
                EXPECT_EQ(Fixture.Form->Provider, nullptr);
            }
        }
    }
}

// A graphic child's OnPaint is the caller's code as well, run while its skinned form paints
// or prints it: a child that frees itself leaves the siblings after it painted, and one that
// frees the form ends the form's paint there.
TEST(SkinProviderClient, AGraphicChildFreedByItsPaintHandlerIsNotUsedAfterwards)
{
    const char* const OverTheImage = "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n";
    const auto PrintWith = [](UINT Msg, LPARAM Flags) {
        return [Msg, Flags](HWND Wnd) {
            std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(400, 300));
            SendMessageA(Wnd, Msg, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), Flags);
        };
    };
    const auto Repainted = [](HWND Wnd) {
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    };
    const struct {
        const char* Name;
        const char* FormExtra;
        std::function<void(HWND)> Step;
    } Ways[] = {
        {"painted over the window image", OverTheImage, Repainted},
        {"painted on a plain background", "", Repainted},
        {"printed", "", PrintWith(WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN)},
        {"printed over the window image", OverTheImage,
         PrintWith(WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN)},
        {"its client printed", "", PrintWith(WM_PRINTCLIENT, PRF_CLIENT | PRF_CHILDREN)},
    };
    for (const auto& Way : Ways) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Way.Name) + (FreesTheForm ? ", frees the form" : ", frees the child"));
            TFrameFixture Fixture(3, Way.FormExtra);
            auto* Doomed = Place<TPaintBox>(Fixture.Form, 10, 10, 30, 20);
            auto* Sibling = Place<TPaintBox>(Fixture.Form, 50, 10, 30, 20);
            int SiblingPaints = 0;
            Sibling->OnPaint = [&SiblingPaints](TObject*) { ++SiblingPaints; };
            Fixture.Show();
            const HWND Wnd = Fixture.Form->Handle();
            SiblingPaints = 0;
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Doomed->OnPaint = CountedFreeingHandler(Handled, Doomed, Fixture.Form, FreesTheForm);
                Way.Step(Wnd);
                Application->ProcessMessages();
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Doomed, nullptr);
            EXPECT_EQ(Fixture.Form == nullptr, FreesTheForm);
            if (!FreesTheForm) {
                EXPECT_GE(SiblingPaints, 1) << "the sibling after it";
            }
        }
    }
}

// A skinned child takes its background from the form's window image; while that is stale,
// the form builds it for the child's question and so runs its OnPaint, which may free the
// form, the asking child with it, or the child alone. The child paints no further then. A
// handler that frees only the form's skin leaves the child, and the form, without the image
// the child asked for and without the subclass that asked in a standard control's name.
TEST(SkinProviderClient, AChildFreedWhileItAsksForItsBackgroundPaintsNoFurther)
{
    std::string Sections;
    for (const auto& [Name, Color] : {std::pair{"SPEEDBUTTON", RGB(40, 120, 200)},
                                      std::pair{"CHECKBOX", RGB(60, 160, 90)}, std::pair{"BUTTON", RGB(180, 80, 60)},
                                      std::pair{"GROUPBOX", RGB(120, 70, 140)}, std::pair{"EDIT", RGB(230, 230, 210)},
                                      std::pair{"STATUSBAR", RGB(150, 150, 150)}, std::pair{"PANEL", RGB(90, 90, 160)}})
        Sections += std::string("[") + Name + "]\nCOLOR=" + std::to_string(Color) + "\n";
    // A panel half see-through makes its image over the form's; a wholly see-through one
    // answers with the form's.
    Sections += "TRANSPARENCY=50\n[CLEARPANEL]\nTRANSPARENCY=100\n";
    const auto RepaintedAlone = [](TControl* Child) {
        auto* Windowed = static_cast<TWinControl*>(Child);
        RedrawWindow(Windowed->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    };
    const auto OnPanel = [](const char* Section) {
        return [Section](TForm* Form) -> TControl* {
            auto* Panel = Place<TkPanel>(Form, 10, 50, 200, 80);
            Panel->SkinData()->SetSkinSection(Section);
            return Place<TkCheckBox>(Panel, 10, 10, 100, 24);
        };
    };
    // The panel's own image stale or fresh: the panel makes it, or answers at once.
    const auto PanelImageThenRepainted = [RepaintedAlone](bool Stale) {
        return [RepaintedAlone, Stale](TControl* Child) {
            static_cast<TkPanel*>(Child->Parent())->SkinData()->BGChanged = Stale;
            RepaintedAlone(Child);
        };
    };
    const struct {
        const char* Name;
        std::function<TControl*(TForm*)> Make;
        std::function<void(TControl*)> Step;
    } Askers[] = {
        {"a skinned speed button the pointer comes to",
         [](TForm* Form) -> TControl* {
             auto* Button = Place<TkSpeedButton>(Form, 20, 20, 60, 24);
             Button->SetAnimatEvents({});
             return Button;
         },
         [](TControl* Child) { Child->Perform(CM_MOUSEENTER, 0, 0); }},
        {"a skinned check box repainted alone",
         [](TForm* Form) -> TControl* { return Place<TkCheckBox>(Form, 20, 60, 100, 24); }, RepaintedAlone},
        {"a skinned check box pressed",
         [](TForm* Form) -> TControl* { return Place<TkCheckBox>(Form, 20, 60, 100, 24); },
         [](TControl* Child) { Child->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6)); }},
        {"a skinned check box the pointer comes to",
         [](TForm* Form) -> TControl* { return Place<TkCheckBox>(Form, 20, 60, 100, 24); },
         [](TControl* Child) { Child->Perform(CM_MOUSEENTER, 0, 0); }},
        {"a skinned check box on a skinned panel, repainted alone", OnPanel("PANEL"), PanelImageThenRepainted(true)},
        {"a skinned check box on a see-through panel, repainted alone", OnPanel("CLEARPANEL"),
         PanelImageThenRepainted(false)},
        {"a standard button's subclass repainted alone",
         [](TForm* Form) -> TControl* { return Place<TButton>(Form, 20, 100, 80, 24); }, RepaintedAlone},
        {"a standard panel's subclass repainted alone",
         [](TForm* Form) -> TControl* {
             auto* Panel = Place<TPanel>(Form, 20, 100, 120, 40);
             Panel->SetBevelOuter(bvRaised);
             return Panel;
         },
         RepaintedAlone},
        {"a standard group box's subclass repainted alone",
         [](TForm* Form) -> TControl* { return Place<TGroupBox>(Form, 20, 100, 120, 60); }, RepaintedAlone},
        {"a standard edit's subclass repainted alone",
         [](TForm* Form) -> TControl* { return Place<TEdit>(Form, 20, 100, 100, 24); }, RepaintedAlone},
        {"a standard combo box's subclass repainted alone",
         [](TForm* Form) -> TControl* { return Place<TComboBox>(Form, 20, 100, 100, 24); }, RepaintedAlone},
        {"a standard simple combo box's subclass repainted alone",
         [](TForm* Form) -> TControl* {
             auto* Box = Place<TComboBox>(Form, 20, 100, 100, 80);
             Box->SetStyle(csSimple);
             return Box;
         },
         RepaintedAlone},
        {"a standard status bar's subclass repainted alone",
         [](TForm* Form) -> TControl* { return Place<TStatusBar>(Form, 0, 200, 200, 20); }, RepaintedAlone},
        {"a skinned mask edit repainted alone",
         [](TForm* Form) -> TControl* { return Place<TkMaskEdit>(Form, 20, 100, 100, 24); }, RepaintedAlone},
        {"a skinned panel repainted alone",
         [](TForm* Form) -> TControl* {
             auto* Panel = Place<TkPanel>(Form, 10, 50, 200, 80);
             Panel->SkinData()->SetSkinSection("PANEL");
             return Panel;
         },
         RepaintedAlone},
        {"a skinned scroll box repainted alone",
         [](TForm* Form) -> TControl* {
             auto* Box = Place<TkScrollBox>(Form, 10, 50, 200, 80);
             Box->SkinData()->SetSkinSection("PANEL");
             return Box;
         },
         RepaintedAlone},
    };
    for (const auto& Asker : Askers) {
        for (const auto& [What, WhatName] : FreedByThePaint) {
            SCOPED_TRACE(std::string(Asker.Name) + ", " + WhatName);
            TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n", Sections);
            Fixture.Manager->ThirdPartyNames(0)->Add("TEdit");
            Fixture.Manager->ThirdPartyNames(1)->Add("TButton");
            Fixture.Manager->ThirdPartyNames(4)->Add("TComboBox");
            Fixture.Manager->ThirdPartyNames(6)->Add("TGroupBox");
            Fixture.Manager->ThirdPartyNames(8)->Add("TPanel");
            Fixture.Manager->ThirdPartyNames(16)->Add("TStatusBar");
            Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            TControl* Child = Asker.Make(Fixture.Form);
            Fixture.Show();
            Fixture.Form->Provider->ControlAdapter()->AdaptAll(nullptr);
            TkSkinProvider* Provider = Fixture.Form->Provider;
            ASSERT_TRUE(Provider->SkinData()->ParentDependent());
            TkCommonData* Data = nullptr;
            if (auto* Button = dynamic_cast<TkSpeedButton*>(Child))
                Data = Button->SkinData();
            else if (auto* Box = dynamic_cast<TkCheckBox*>(Child))
                Data = Box->SkinData();
            else if (auto* Edit = dynamic_cast<TkMaskEdit*>(Child))
                Data = Edit->SkinData();
            else if (auto* Panel = dynamic_cast<TkPanel*>(Child))
                Data = Panel->SkinData();
            else if (auto* Scrolled = dynamic_cast<TkScrollBox*>(Child))
                Data = Scrolled->SkinData();
            else if (TskMainWnd* Subclass = GetWndSubclass(static_cast<TWinControl*>(Child)->Handle()))
                Data = Subclass->SkinData;
            ASSERT_NE(Data, nullptr);
            ASSERT_TRUE(Data->Skinned());
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                FreeAtTheFormsPaint(Fixture, Child, What, Handled);
                Provider->SkinData()->BGChanged = true;
                Data->BGChanged = true;
                Asker.Step(Child);
            }
            ExpectFreedByThePaint(Fixture, Child, What, Handled);
        }
    }
}

// A scrolled control whose section lets its parent show through answers its bars' question
// for the background with the form's window image. While that image is stale the form builds
// it for the question and so runs its OnPaint, which may free the control, the form, or the
// form's skin (the control's subclass and its bars with either). The bars paint no further
// then, whichever paint of them asked, and a refresh of the skin gives the freed control no
// colours.
TEST(SkinProviderClient, AScrolledChildFreedWhileItsBarsAskForTheBackgroundPaintsNoFurther)
{
    std::string Sections = "[EDIT]\nCOLOR=" + std::to_string(RGB(230, 230, 210)) + "\nTRANSPARENCY=100\n";
    for (const char* Part : {"SCROLLBAR1H", "SCROLLBAR2H", "SCROLLBAR1V", "SCROLLBAR2V", "SCROLLBTNLEFT",
                             "SCROLLBTNRIGHT", "SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLSLIDERH", "SCROLLSLIDERV"})
        Sections += std::string("[") + Part + "]\nCOLOR=" + std::to_string(RGB(90, 90, 20)) +
                    "\nHOTCOLOR=" + std::to_string(RGB(130, 130, 20)) + "\n";
    // The window with the bars: the control's own, unless Scrolled gives another once shown.
    const struct {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        std::function<HWND(TWinControl*)> Scrolled;
    } Controls[] = {
        {"a memo",
         [](TForm* Form) -> TWinControl* {
             auto* Memo = Place<TMemo>(Form, 10, 10, 150, 100);
             Memo->SetScrollBars(ssBoth);
             Memo->SetWordWrap(false);
             for (int Line = 0; Line < 40; ++Line)
                 Memo->Lines()->Add(std::string(60, 'w') + std::to_string(Line));
             return Memo;
         },
         {}},
        {"a list box",
         [](TForm* Form) -> TWinControl* {
             auto* List = Place<TListBox>(Form, 10, 10, 150, 100);
             for (int Item = 0; Item < 40; ++Item)
                 List->Items()->Add("Item " + std::to_string(Item));
             return List;
         },
         {}},
        {"a tree view",
         [](TForm* Form) -> TWinControl* {
             auto* Tree = Place<TTreeView>(Form, 10, 10, 150, 100);
             for (int Item = 0; Item < 40; ++Item) {
                 std::string Text = std::string(40, 'w') + std::to_string(Item);
                 TVINSERTSTRUCTA Insert{};
                 Insert.hInsertAfter = TVI_LAST;
                 Insert.item.mask = TVIF_TEXT;
                 Insert.item.pszText = Text.data();
                 SendMessageA(Tree->Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Insert));
             }
             return Tree;
         },
         {}},
        {"a string grid",
         [](TForm* Form) -> TWinControl* {
             auto* Grid = Place<TStringGrid>(Form, 10, 10, 150, 100);
             Grid->SetColCount(10);
             Grid->SetRowCount(40);
             return Grid;
         },
         {}},
        {"a list view",
         [](TForm* Form) -> TWinControl* {
             auto* List = Place<TListView>(Form, 10, 10, 150, 100);
             List->SetViewStyle(vsReport);
             List->AddColumn("Name", 300);
             for (int Item = 0; Item < 40; ++Item)
                 List->AddItem("Item " + std::to_string(Item));
             return List;
         },
         {}},
        {"a skinned scroll box",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TkScrollBox>(Form, 10, 10, 150, 100);
             Box->SkinData()->SetSkinSection("EDIT");
             Place<TPanel>(Box, 0, 0, 400, 400);
             return Box;
         },
         {}},
        {"a simple combo box's list",
         [](TForm* Form) -> TWinControl* {
             auto* Box = Place<TComboBox>(Form, 10, 10, 150, 130);
             Box->SetStyle(csSimple);
             for (int Item = 0; Item < 40; ++Item)
                 Box->Items()->Add("Item " + std::to_string(Item));
             return Box;
         },
         [](TWinControl* Box) {
             // The list takes the height the box is given once shown.
             Box->SetBounds(10, 10, 150, 130);
             Application->ProcessMessages();
             COMBOBOXINFO Info{};
             Info.cbSize = sizeof(Info);
             GetComboBoxInfo(Box->Handle(), &Info);
             return Info.hwndList;
         }},
    };
    // The scrolled window and its vertical bar on the screen, read before the step.
    struct TBar {
        HWND Wnd;
        TRect R;
    };
    const struct {
        const char* Name;
        std::function<void(const TBar&)> Step;
    } Steps[] = {
        {"its frame painted", [](const TBar& Bar) { SendMessageA(Bar.Wnd, WM_NCPAINT, 1, 0); }},
        {"scrolled by a request", [](const TBar& Bar) { SendMessageA(Bar.Wnd, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"the pointer over its bar",
         [](const TBar& Bar) {
             SendMessageA(Bar.Wnd, WM_NCMOUSEMOVE, HTVSCROLL, MAKELPARAM(Bar.R.Left + 3, Bar.R.Bottom - 30));
         }},
        {"its arrow pressed",
         [](const TBar& Bar) {
             SendMessageA(Bar.Wnd, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(Bar.R.Left + 3, Bar.R.Bottom - 3));
             if (IsWindow(Bar.Wnd))
                 SendMessageA(Bar.Wnd, WM_LBUTTONUP, 0, 0);
         }},
        {"resized",
         [](const TBar& Bar) {
             RECT W{};
             GetWindowRect(Bar.Wnd, &W);
             SetWindowPos(Bar.Wnd, nullptr, 0, 0, W.right - W.left + 20, W.bottom - W.top + 10,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         }},
        // As a new section of the control's skin state tells it through the control.
        {"its skin refreshed",
         [](const TBar& Bar) {
             SendMessageA(Bar.Wnd, SM_SKINCMD, SkinCommandWParam(SMC_REFRESH),
                          reinterpret_cast<LPARAM>(GetWndSubclass(Bar.Wnd)->SkinData->GetSkinManager()));
         }},
        {"printed",
         [](const TBar& Bar) {
             std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(200, 150));
             SendMessageA(Bar.Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                          PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
         }},
    };
    for (const auto& Control : Controls) {
        for (const auto& Step : Steps) {
            for (const auto& [What, WhatName] : FreedByThePaint) {
                SCOPED_TRACE(std::string(Control.Name) + ", " + Step.Name + ", " + WhatName);
                TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n", Sections);
                Fixture.Manager->ThirdPartyNames(0)->Add("TMemo");
                Fixture.Manager->ThirdPartyNames(0)->Add("TListBox");
                Fixture.Manager->ThirdPartyNames(9)->Add("TTreeView");
                Fixture.Manager->ThirdPartyNames(5)->Add("TStringGrid");
                Fixture.Manager->ThirdPartyNames(4)->Add("TComboBox");
                Fixture.Manager->ThirdPartyNames(7)->Add("TListView");
                Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
                TWinControl* Child = Control.Make(Fixture.Form);
                Fixture.Show();
                TkSkinProvider* Provider = Fixture.Form->Provider;
                Provider->ControlAdapter()->AdaptAll(nullptr);
                ASSERT_TRUE(Provider->SkinData()->ParentDependent());
                RedrawWindow(Fixture.Form->Handle(), nullptr, nullptr,
                             RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                Application->ProcessMessages();
                const HWND Wnd = Control.Scrolled ? Control.Scrolled(Child) : Child->Handle();
                auto* Scroll = dynamic_cast<TskScrollWnd*>(GetWndSubclass(Wnd));
                ASSERT_NE(Scroll, nullptr);
                ASSERT_TRUE(Scroll->SkinData->Skinned());
                ASSERT_TRUE(Scroll->VertBar && Scroll->VertBar->Visible);
                const TBar Bar{Wnd, [&] {
                                   TRect R;
                                   Scroll->GetVertBarRect(Wnd, R);
                                   return R;
                               }()};
                int Handled = 0;
                {
                    TFreedMemoryWatch Watch;
                    FreeAtTheFormsPaint(Fixture, Child, What, Handled);
                    // The control's own image is fresh: its bars ask for the form's.
                    Provider->SkinData()->BGChanged = true;
                    Scroll->SkinData->BGChanged = false;
                    Step.Step(Bar);
                    Application->ProcessMessages();
                }
                ReleaseCapture();
                ScrollTracking = TskScrollTracking();
                ExpectFreedByThePaint(Fixture, Child, What, Handled);
            }
        }
    }
}

// A standard combo box's own handler, run by its window's answer to the focus or a click, or
// by the paint of its owner-drawn field, may free the box, its form or the form's skin, the
// box's subclass with either of the last two. The subclass paints no button or corner of the
// freed box then.
TEST(SkinProviderClient, AStandardComboBoxFreedByItsOwnHandlerIsNotPaintedAfterwards)
{
    using THandler = std::function<void(TObject*)>;
    const auto Focused = [](TComboBox* Box) { ::SetFocus(Box->Handle()); };
    const struct {
        const char* Name;
        TComboBoxStyle Style;
        std::function<void(TComboBox*, const THandler&)> Arm;
        std::function<void(TComboBox*)> Step;
    } Ways[] = {
        {"a drop-down list given the focus, its OnEnter", csDropDownList,
         [](TComboBox* Box, const THandler& Frees) { Box->OnEnter = Frees; }, Focused},
        {"a drop-down combo box given the focus, its OnEnter", csDropDown,
         [](TComboBox* Box, const THandler& Frees) { Box->OnEnter = Frees; }, Focused},
        {"a drop-down list clicked, its OnMouseUp", csDropDownList,
         [](TComboBox* Box, const THandler& Frees) {
             Box->OnMouseUp = [Frees](TObject* Sender, TMouseButton, TShiftState, int, int) { Frees(Sender); };
         },
         [](TComboBox* Box) {
             ClickAt(Box->Handle(), {8, 8});
         }},
        {"an owner-drawn list repainted, its OnDrawItem", csOwnerDrawFixed,
         [](TComboBox* Box, const THandler& Frees) {
             Box->OnDrawItem = [Frees](TWinControl* Control, int, TRect, TOwnerDrawState) { Frees(Control); };
         },
         [](TComboBox* Box) {
             RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
         }},
    };
    for (const auto& Way : Ways) {
        for (const auto& [What, WhatName] : FreedByThePaint) {
            SCOPED_TRACE(std::string(Way.Name) + ", " + WhatName);
            TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n",
                                  "[EDIT]\nCOLOR=" + std::to_string(RGB(230, 230, 210)) + "\n");
            Fixture.Manager->ThirdPartyNames(4)->Add("TComboBox");
            Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            // It holds the focus before the step.
            auto* Other = Place<TButton>(Fixture.Form, 200, 20, 80, 24);
            auto* Box = Place<TComboBox>(Fixture.Form, 20, 20, 120, 24);
            Box->SetStyle(Way.Style);
            for (int Item = 0; Item < 5; ++Item)
                Box->Items()->Add("Item " + std::to_string(Item));
            Box->SetItemIndex(0);
            Fixture.Show();
            Fixture.Form->Provider->ControlAdapter()->AdaptAll(nullptr);
            BringToFront(Fixture.Form->Handle());
            ::SetFocus(Other->Handle());
            Application->ProcessMessages();
            TskMainWnd* Subclass = GetWndSubclass(Box->Handle());
            ASSERT_NE(dynamic_cast<TskComboBoxWnd*>(Subclass), nullptr);
            ASSERT_TRUE(Subclass->SkinData->Skinned());
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Way.Arm(Box, FreesOnce(Fixture, Box, What, Handled));
                Way.Step(Box);
                Application->ProcessMessages();
            }
            ReleaseCapture();
            ExpectFreedByThePaint(Fixture, Box, What, Handled);
        }
    }
}

// A standard container's or bar's own handler, run by its window's answer to the focus, a
// click, the pointer or a new size, may free the control, its form or the form's skin, the
// control's subclass with either of the last two. The subclass goes no further with itself.
TEST(SkinProviderClient, AStandardContainerOrBarFreedByItsOwnHandlerIsNotUsedAfterwards)
{
    using THandler = std::function<void(TObject*)>;
    const auto ToolBarWithAButton = [](TForm* Form) -> TWinControl* {
        auto* Bar = Place<TToolBar>(Form, 0, 40, 200, 29);
        auto* Button = New<TToolButton>(Form);
        Button->SetParent(Bar);
        return Bar;
    };
    const auto MiddleOfTheButton = [](TWinControl* Bar) {
        const TRect R = static_cast<TToolBar*>(Bar)->Buttons(0)->BoundsRect();
        return POINT{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    };
    const auto Resized = [](TWinControl* Control) { Control->SetWidth(Control->Width() - 20); };
    std::string Sections;
    for (const auto& [Name, Color] :
         {std::pair{"GROUPBOX", RGB(120, 70, 140)}, std::pair{"PANEL", RGB(90, 90, 160)},
          std::pair{"TOOLBAR", RGB(150, 120, 90)}, std::pair{"STATUSBAR", RGB(150, 150, 150)}})
        Sections += std::string("[") + Name + "]\nCOLOR=" + std::to_string(Color) + "\n";
    const struct {
        const char* Name;
        std::function<TWinControl*(TForm*)> Make;
        std::function<void(TWinControl*, const THandler&)> Arm;
        std::function<void(TWinControl*)> Step;
    } Ways[] = {
        {"a group box given the focus, its OnEnter",
         [](TForm* Form) -> TWinControl* { return Place<TGroupBox>(Form, 20, 80, 120, 60); },
         [](TWinControl* Box, const THandler& Frees) { Box->OnEnter = Frees; },
         [](TWinControl* Box) { ::SetFocus(Box->Handle()); }},
        {"a tool bar's button clicked, its OnClick", ToolBarWithAButton,
         [](TWinControl* Bar, const THandler& Frees) { static_cast<TToolBar*>(Bar)->Buttons(0)->OnClick = Frees; },
         [MiddleOfTheButton](TWinControl* Bar) { ClickAt(Bar->Handle(), MiddleOfTheButton(Bar)); }},
        {"the pointer over a tool bar's button, the bar's OnMouseMove", ToolBarWithAButton,
         [](TWinControl* Bar, const THandler& Frees) {
             Bar->OnMouseMove = [Frees](TObject* Sender, TShiftState, int, int) { Frees(Sender); };
         },
         [MiddleOfTheButton](TWinControl* Bar) {
             SlideFromTo(Bar->Handle(), {150, 10}, MiddleOfTheButton(Bar));
         }},
        {"a status bar resized, its OnResize",
         [](TForm* Form) -> TWinControl* { return Place<TStatusBar>(Form, 0, 200, 200, 20); },
         [](TWinControl* Bar, const THandler& Frees) { Bar->OnResize = Frees; }, Resized},
        {"a panel resized, its OnResize",
         [](TForm* Form) -> TWinControl* {
             auto* Panel = Place<TPanel>(Form, 20, 100, 120, 40);
             Panel->SetBevelOuter(bvRaised);
             return Panel;
         },
         [](TWinControl* Panel, const THandler& Frees) { Panel->OnResize = Frees; }, Resized},
    };
    for (const auto& Way : Ways) {
        for (const auto& [What, WhatName] : FreedByThePaint) {
            SCOPED_TRACE(std::string(Way.Name) + ", " + WhatName);
            TFrameFixture Fixture(3, {}, Sections);
            Fixture.Manager->ThirdPartyNames(6)->Add("TGroupBox");
            Fixture.Manager->ThirdPartyNames(8)->Add("TPanel");
            Fixture.Manager->ThirdPartyNames(15)->Add("TToolBar");
            Fixture.Manager->ThirdPartyNames(16)->Add("TStatusBar");
            Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            // It holds the focus before the step.
            auto* Other = Place<TButton>(Fixture.Form, 200, 20, 80, 24);
            TWinControl* Child = Way.Make(Fixture.Form);
            Fixture.Show();
            Fixture.Form->Provider->ControlAdapter()->AdaptAll(nullptr);
            BringToFront(Fixture.Form->Handle());
            ::SetFocus(Other->Handle());
            Application->ProcessMessages();
            TskMainWnd* Subclass = GetWndSubclass(Child->Handle());
            ASSERT_NE(Subclass, nullptr);
            ASSERT_TRUE(Subclass->SkinData->Skinned());
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Way.Arm(Child, FreesOnce(Fixture, Child, What, Handled));
                Way.Step(Child);
                Application->ProcessMessages();
            }
            ReleaseCapture();
            ExpectFreedByThePaint(Fixture, Child, What, Handled);
        }
    }
}

// A data tree asks its owner for each cell's text as it paints its rows; a print of the
// skinned tree runs that paint for its client, and the handler may free the form's skin, the
// tree's subclass with it. The print goes no further with the freed subclass. (The tree's own
// paint goes on with the tree after the handler: one that frees the tree is not the
// subclass's to survive.)
TEST(SkinProviderClient, ADataTreeWhoseTextHandlerFreesTheSkinAsItIsPrintedIsPrintedNoFurther)
{
    TFrameFixture Fixture(3, {}, "[EDIT]\nCOLOR=" + std::to_string(RGB(230, 230, 210)) + "\n");
    Fixture.Manager->ThirdPartyNames(12)->Add("TDataStringTree");
    Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
    auto* Tree = Place<TDataStringTree>(Fixture.Form, 10, 10, 200, 120);
    Tree->SetRootNodeCount(3);
    Fixture.Show();
    Fixture.Form->Provider->ControlAdapter()->AdaptAll(nullptr);
    const HWND Wnd = Tree->Handle();
    ASSERT_NE(dynamic_cast<TskDataTreeViewWnd*>(GetWndSubclass(Wnd)), nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(200, 120));
    int Handled = 0;
    {
        TFreedMemoryWatch Watch;
        Tree->OnGetText = FreesOnce(Fixture, Tree, TFrees::Provider, Handled);
        SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()), PRF_CLIENT | PRF_NONCLIENT);
        Application->ProcessMessages();
    }
    ExpectFreedByThePaint(Fixture, Tree, TFrees::Provider, Handled);
}

// A skinned tree's frame is painted over the header strip the tree prints first, and a print
// goes on with the frame after the tree's own. The header's drawing asks the owner's handlers,
// a printed client asks them for each cell's text, as do the rows painted on the screen
// through the subclass, and a handler may free the tree (its subclass leaves the window), its
// form, or the form's skin (the subclass with either). The frame and the rows are painted no
// further then.
TEST(SkinProviderClient, ADataTreeWhoseHandlerFreesItAsItsFrameIsPaintedIsPaintedNoFurther)
{
    const auto PaintFrame = [](HWND Wnd) {
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    };
    const auto PaintClient = [](HWND Wnd) { RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    const auto Print = [](HWND Wnd) {
        std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(200, 120));
        SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()), PRF_CLIENT | PRF_NONCLIENT);
    };
    // Arm gives the tree a handler made by FreesOnce.
    using TArm = std::function<void(TFrameFixture&, TDataStringTree*&, TFrees, int&)>;
    const TArm HeaderFrees = [](TFrameFixture& Fixture, TDataStringTree*& Tree, TFrees What, int& Handled) {
        Tree->OnHeaderDrawQueryElements = FreesOnce(Fixture, Tree, What, Handled);
    };
    const TArm TextFrees = [](TFrameFixture& Fixture, TDataStringTree*& Tree, TFrees What, int& Handled) {
        Tree->OnGetText = FreesOnce(Fixture, Tree, What, Handled);
    };
    struct TCase {
        const char* Name;
        TArm Arm;
        std::function<void(HWND)> Step;
    };
    const TCase Cases[] = {
        {"the header's handler, the frame painted", HeaderFrees, PaintFrame},
        {"the header's handler, printed", HeaderFrees, Print},
        {"the text handler, printed", TextFrees, Print},
        {"the text handler, the rows painted", TextFrees, PaintClient},
    };
    for (const TCase& Case : Cases) {
        for (const auto& [What, Name] : FreedByThePaint) {
            SCOPED_TRACE(std::string(Case.Name) + ", " + Name);
            TFrameFixture Fixture(3, {}, "[EDIT]\nCOLOR=" + std::to_string(RGB(230, 230, 210)) + "\n");
            Fixture.Manager->ThirdPartyNames(12)->Add("TDataStringTree");
            Fixture.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            auto* Tree = Place<TDataStringTree>(Fixture.Form, 10, 10, 200, 120);
            TDTHeader* Header = Tree->Header();
            Header->Columns()->Add()->SetWidth(80);
            Header->SetOptions(Header->Options() + TDTHeaderOptions{hoVisible});
            Tree->SetRootNodeCount(3);
            Fixture.Show();
            Fixture.Form->Provider->ControlAdapter()->AdaptAll(nullptr);
            const HWND Wnd = Tree->Handle();
            ASSERT_NE(dynamic_cast<TskDataTreeViewWnd*>(GetWndSubclass(Wnd)), nullptr);
            int Handled = 0;
            {
                TFreedMemoryWatch Watch;
                Case.Arm(Fixture, Tree, What, Handled);
                Case.Step(Wnd);
                Application->ProcessMessages();
            }
            ExpectFreedByThePaint(Fixture, Tree, What, Handled);
        }
    }
}

TEST(SkinProviderClient, ANamedGraphicChildIsPaintedAloneOverTheWindowImage)
{
    for (const bool Opaque : {false, true}) {
        SCOPED_TRACE(Opaque ? "opaque" : "not opaque");
        TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n");
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        auto* Child = New<TCornerPainter>(Fixture.Form, Opaque);
        Child->SetBounds(20, 30, 16, 16);
        Child->SetParent(Fixture.Form);
        std::unique_ptr<TBitmap, TObjectDeleter> Target(
            CreateBmp24(Fixture.Form->ClientWidth(), Fixture.Form->ClientHeight()));
        FillDC(Target->Canvas()->Handle(), TRect{0, 0, Target->Width(), Target->Height()}, clBlack);
        const TControlState FormState = Fixture.Form->ControlState();
        Fixture.Form->SetControlState(FormState + TControlState{csPaintCopy});
        Provider->SkinData()->RepaintedChild = Child;
        Provider->PaintClientTo(Target->Canvas()->Handle(), false);
        Provider->SkinData()->RepaintedChild = nullptr;
        Fixture.Form->SetControlState(FormState);

        TCanvas* Painted = Target->Canvas();
        EXPECT_EQ(Painted->Pixels(21, 31), CornerColor);
        const TColor Image = Provider->SkinData()->CacheBmp->Canvas()->Pixels(Provider->ClientOffsetX() + 26,
                                                                              Provider->ClientOffsetY() + 36);
        ASSERT_NE(Image, clBlack);
        // An opaque child paints all it shows itself; another one paints over the image.
        EXPECT_EQ(Painted->Pixels(26, 36), Opaque ? clBlack : Image);
        EXPECT_EQ(Painted->Pixels(10, 10), clBlack) << "nothing beside the child";
        EXPECT_EQ(Painted->Pixels(40, 30), clBlack);
        EXPECT_TRUE(Child->PaintCopySeen);
        EXPECT_FALSE(Child->ControlState().Contains(csPaintCopy));
    }
}

TEST(SkinProviderClient, WhatTheFormsPaintDrawsIsPartOfAnImageChildrenTakeTheirBackgroundFrom)
{
    TFrameFixture Fixture(3, "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n");
    Fixture.Form->OnPaint = [&](TObject*) { FillDC(Fixture.Form->Canvas()->Handle(), TRect{2, 2, 6, 6}, CornerColor); };
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    ASSERT_TRUE(Provider->SkinData()->ParentDependent());
    Provider->SkinData()->BGChanged = true;
    Provider->RenderNonClient();
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    const int X = Provider->ClientOffsetX();
    const int Y = Provider->ClientOffsetY();
    // At the client origin inside the image, nowhere else.
    EXPECT_EQ(Image->Pixels(X + 2, Y + 2), CornerColor);
    EXPECT_EQ(Image->Pixels(X + 5, Y + 5), CornerColor);
    EXPECT_NE(Image->Pixels(X + 6, Y + 6), CornerColor);
    EXPECT_NE(Image->Pixels(3, 3), CornerColor);

    // The client shows it from the image too.
    Repaint(Fixture.Form);
    EXPECT_EQ(ScreenPixel(Fixture.Form->Handle(), X + 3, Y + 3), CornerColor);
}

TEST(SkinProviderClient, APrintedFormShowsWhatItsPaintDrawsUnlessItsProviderIsStillBuilt)
{
    TFrameFixture Fixture;
    Fixture.Form->OnPaint = [&](TObject*) { FillDC(Fixture.Form->Canvas()->Handle(), TRect{2, 2, 6, 6}, CornerColor); };
    Fixture.Show();
    // A disabled form's image does not follow a hot look, so its paint is not part of it.
    Fixture.Form->SetEnabled(false);
    TkSkinProvider* Provider = Fixture.Form->Provider;
    ASSERT_FALSE(Provider->SkinData()->ParentDependent());
    const int X = Provider->ClientOffsetX();
    const int Y = Provider->ClientOffsetY();
    std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(Fixture.Form->Width(), Fixture.Form->Height()));
    const auto Print = [&] {
        FillDC(Target->Canvas()->Handle(), TRect{0, 0, Target->Width(), Target->Height()}, clBlack);
        SendMessageA(Fixture.Form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    };

    Print();
    EXPECT_EQ(Target->Canvas()->Pixels(X + 3, Y + 3), CornerColor) << "at the client origin";
    EXPECT_EQ(Target->Canvas()->Pixels(X + 7, Y + 7), skinframe::FormColor);
    EXPECT_NE(Target->Canvas()->Pixels(3, 3), CornerColor);

    Provider->BeginLoading();
    Print();
    Provider->TComponent::Loaded();
    EXPECT_EQ(Target->Canvas()->Pixels(X + 3, Y + 3), clBlack) << "nothing printed";
    EXPECT_EQ(Target->Canvas()->Pixels(X + 7, Y + 7), clBlack);
}

// A print of a form on a plain background shows its graphic children over the background,
// at the client origin.
TEST(SkinProviderClient, APrintedFormShowsItsGraphicChildrenOverItsBackground)
{
    for (const bool Opaque : {false, true}) {
        SCOPED_TRACE(Opaque ? "opaque" : "not opaque");
        TFrameFixture Fixture;
        auto* Child = New<TCornerPainter>(Fixture.Form, Opaque);
        Child->SetBounds(20, 30, 16, 16);
        Child->SetParent(Fixture.Form);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        ASSERT_TRUE(Provider->SkinData()->SkinStateFlags & ssSimpleBg);
        std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(Fixture.Form->Width(), Fixture.Form->Height()));
        FillDC(Target->Canvas()->Handle(), TRect{0, 0, Target->Width(), Target->Height()}, clBlack);
        SendMessageA(Fixture.Form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        const int X = Provider->ClientOffsetX();
        const int Y = Provider->ClientOffsetY();
        TCanvas* Printed = Target->Canvas();
        EXPECT_EQ(Printed->Pixels(X + 21, Y + 31), CornerColor);
        EXPECT_EQ(Printed->Pixels(X + 10, Y + 10), skinframe::FormColor);
        // An opaque child paints all it shows itself; under another one lies the background.
        if (!Opaque) {
            EXPECT_EQ(Printed->Pixels(X + 26, Y + 36), skinframe::FormColor);
        }
    }
}

TEST(SkinProviderClient, ASkinnedFormAnswersItsColourOrItsWindowImageWithTheClientOrigin)
{
    struct TCase {
        const char* Name;
        std::string FormKeys;
        TskBgType Type;
    } Cases[] = {
        {"plain colour", "", bgColor},
        {"half transparent", "TRANSPARENCY=50\nHOTTRANSPARENCY=50\n", bgCachedImage},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, Case.FormKeys);
        Fixture.Show();
        TkSkinProvider* Provider = Fixture.Form->Provider;
        // A stale image is built for the asker first.
        Provider->SkinData()->CacheBmp.reset();
        Provider->SkinData()->BGChanged = true;
        TskBackgroundInfo Info;
        EXPECT_TRUE(GetBgInfo(Info, Fixture.Form, false));
        EXPECT_EQ(Info.BgType, Case.Type);
        if (Case.Type == bgColor) {
            EXPECT_EQ(Info.Color, skinframe::FormColor);
            continue;
        }
        ASSERT_NE(Provider->SkinData()->CacheBmp, nullptr);
        EXPECT_EQ(Info.Bmp, Provider->SkinData()->CacheBmp.get());
        EXPECT_EQ(Info.OffsetX, Provider->ClientOffsetX());
        EXPECT_EQ(Info.OffsetY, Provider->ClientOffsetY());

        // A request to draw gets the image's pixels from the client origin on.
        std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(4, 4));
        TskBackgroundInfo Drawn;
        Drawn.DrawDC = Target->Canvas()->Handle();
        Drawn.R = TRect{0, 0, 4, 4};
        Drawn.Bmp = Target.get();
        Drawn.PleaseDraw = true;
        GetBgInfo(Drawn, Fixture.Form, true);
        EXPECT_EQ(Target->Canvas()->Pixels(1, 1), Provider->SkinData()->CacheBmp->Canvas()->Pixels(
                                                      Provider->ClientOffsetX() + 1, Provider->ClientOffsetY() + 1));
    }
}

TEST(SkinProviderClient, AnAutoScrollFormsBarsAreSkinnedWhileTheSkinIsOn)
{
    TFrameFixture Fixture;
    TForm* Form = Fixture.Form;
    Fixture.ScrollBothWays();
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    ASSERT_NE(Provider->ScrollSubclass(), nullptr);
    EXPECT_EQ(GetWndSubclass(Form->Handle()), Provider->ScrollSubclass());
    for (int Kind : {SB_HORZ, SB_VERT})
        EXPECT_TRUE(Provider->ScrollSubclass()->Bar(Kind)->Visible) << Kind;
    // The skinned bars lie beside the client area, not before it.
    RECT Window;
    GetWindowRect(Form->Handle(), &Window);
    POINT Origin{0, 0};
    ClientToScreen(Form->Handle(), &Origin);
    EXPECT_EQ(Provider->ClientOffsetX(), Origin.x - Window.left);
    EXPECT_EQ(Provider->ClientOffsetY(), Origin.y - Window.top);
    EXPECT_EQ(Provider->HeaderHeight(), Origin.y - Window.top);

    Fixture.Manager->SetActive(false);
    EXPECT_EQ(Provider->ScrollSubclass(), nullptr);
    EXPECT_EQ(GetWndSubclass(Form->Handle()), nullptr);
}

// ---------------------------------------------------------------------------------------
// Cover form and caption text

TEST(SkinProviderClient, ACoverShowsTheOldCaptionWhileTheSystemWritesTheNewText)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    struct TSeen {
        bool Covered = false;
        TRect Bounds;
        intptr_t Tag = 0;
        bool Borderless = false;
    } Seen;
    Fixture.Form->OnOwnMessage = [&](const TMessage& Message) {
        if (Message.Msg != WM_SETTEXT)
            return;
        TCustomForm* Cover = Provider->CoverForm();
        Seen.Covered = Cover && IsWindowVisible(Cover->Handle());
        if (!Cover)
            return;
        RECT R;
        GetWindowRect(Cover->Handle(), &R);
        Seen.Bounds = TRect{R.left, R.top, R.right, R.bottom};
        Seen.Tag = Cover->Tag();
        Seen.Borderless = Cover->BorderStyle() == bsNone;
    };
    Fixture.Form->SetCaption("A new caption");
    EXPECT_TRUE(Seen.Covered);
    EXPECT_EQ(Seen.Tag, -98);
    EXPECT_TRUE(Seen.Borderless);
    RECT Window;
    GetWindowRect(Fixture.Form->Handle(), &Window);
    EXPECT_EQ(Seen.Bounds, (TRect{Window.left, Window.top, Window.right, Window.top + Provider->HeaderHeight()}));
    EXPECT_EQ(Provider->CoverForm(), nullptr);
    EXPECT_EQ(Fixture.Form->Caption(), "A new caption");
}

TEST(SkinProviderClient, TheCoverPaintsTheWindowImageAndNeverErases)
{
    TFrameFixture Fixture;
    Fixture.Show();
    TkSkinProvider* Provider = Fixture.Form->Provider;
    Provider->ShowCoverForm(true);
    TCustomForm* Cover = Provider->CoverForm();
    ASSERT_NE(Cover, nullptr);
    EXPECT_EQ(Cover->Owner(), Application);
    EXPECT_EQ(SendMessageA(Cover->Handle(), WM_ERASEBKGND, 0, 0), 0);
    EXPECT_EQ(Cover->Height(), Fixture.Form->Height()) << "a full cover";
    InvalidateRect(Cover->Handle(), nullptr, FALSE);
    UpdateWindow(Cover->Handle());
    TBitmap* Image = Provider->SkinData()->CacheBmp.get();
    const int X = Fixture.Form->Width() / 2;
    const int Y = Provider->FrameThicknessY() + 2;
    EXPECT_EQ(ScreenPixel(Cover->Handle(), X, Y), Image->Canvas()->Pixels(X, Y));
    Provider->HideCoverForm();
    EXPECT_EQ(Provider->CoverForm(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Creation and showing

TEST(SkinProviderClient, AFormMadeWhileTheSkinIsActiveTakesTheSkinAtCreation)
{
    TFrameFixture Fixture;
    auto* Form = MakeForm<skinframe::TFrameForm>(200, 120);
    EXPECT_EQ(Form->Provider->SystemMenu(), nullptr);
    Form->HandleNeeded();
    EXPECT_NE(Form->Provider->SystemMenu(), nullptr) << "attached at WM_CREATE";
    EXPECT_EQ(GetWindowLongA(Form->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_EQ(Form->Color(), Fixture.Manager->GetGlobalColor());
    Form->Free();
}

namespace {
// A form that makes its window while it is still being built, as the program's own forms do
// at the end of their constructors, after giving itself a colour of its own.
class TEarlyWindowForm : public TForm {
    TARN_CLASS(TEarlyWindowForm, TForm)
public:
    TEarlyWindowForm(TComponent* AOwner, bool WindowFirst, bool UseGlobalColor) : TForm(AOwner)
    {
        SetColor(RGB(150, 150, 80));
        if (WindowFirst)
            HandleNeeded();
        Provider = New<TkSkinProvider>(this);
        Provider->SetUseGlobalColor(UseGlobalColor);
        HandleNeeded();
    }

    TkSkinProvider* Provider = nullptr;
};
}  // namespace

// The form takes the skin's colour once it is built, whenever its window was made, and keeps
// it when shown.
TEST(SkinProviderClient, AFormWhoseWindowIsMadeWhileItIsBuiltTakesTheSkinsColour)
{
    constexpr TColor Global = RGB(20, 140, 200);
    const struct {
        const char* Name;
        bool WindowFirst;
        bool UseGlobalColor;
        TColor Expected;
    } Cases[] = {
        {"window made after the provider", false, true, Global},
        {"window made before the provider", true, true, Global},
        {"without the global colour", false, false, clBtnFace},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, {}, "COLOR=" + std::to_string(Global) + "\n");
        ASSERT_EQ(Fixture.Manager->GetGlobalColor(), Global);
        std::unique_ptr<TEarlyWindowForm, TObjectDeleter> Form(
            New<TEarlyWindowForm>(Application, Case.WindowFirst, Case.UseGlobalColor));
        ASSERT_NE(Form->Provider->SystemMenu(), nullptr) << "the skin was attached";
        EXPECT_EQ(Form->Color(), Case.Expected);
        Form->Show();
        Application->ProcessMessages();
        EXPECT_EQ(Form->Color(), Case.Expected) << "shown";
    }
}

TEST(SkinProviderClient, TheShowAnimationFadesTheFormInWithItsChildrenHeldBack)
{
    struct TCase {
        const char* Name;
        bool Active;
    } Cases[] = {{"animated", true}, {"not animated", false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Manager->AnimEffects().FormShow = TskFormAnimation{Case.Active, 0};
        auto* Child = Place<TPlainBox>(Fixture.Form, 10, 10, 40, 20);
        Child->HandleNeeded();
        bool RunningWhileShown = false;
        bool ChildDrawsWhileShown = true;
        Fixture.Form->OnShow = [&](TObject*) {
            RunningWhileShown = FormAnimationRunning;
            // Switching a window's redrawing off takes its visible style away.
            ChildDrawsWhileShown = (GetWindowLongA(Child->Handle(), GWL_STYLE) & WS_VISIBLE) != 0;
        };
        Fixture.Show();
        EXPECT_EQ(RunningWhileShown, Case.Active);
        EXPECT_EQ(ChildDrawsWhileShown, !Case.Active);
        EXPECT_FALSE(FormAnimationRunning);
        EXPECT_TRUE(IsWindowVisible(Child->Handle()));
        EXPECT_TRUE(IsWindowVisible(Fixture.Form->Handle()));
    }
}

// A form with a frame of its own fades in by the form animation, any other by the dialog
// animation, each time it is shown; a form docked into another does not fade. The finished
// form stands on the screen as its print and a full repaint show it.
TEST(SkinProviderClient, TheShowAnimationFollowsTheBorderStyleAndLeavesTheFinishedForm)
{
    enum TShow { First, Again, Docked };
    const struct {
        const char* Name;
        TFormBorderStyle Style;
        bool FormAnimation;
        TShow Show;
        bool Fades;
    } Cases[] = {{"single, form animation", bsSingle, true, First, true},
                 {"sizeable, form animation", bsSizeable, true, First, true},
                 {"single, dialog animation", bsSingle, false, First, false},
                 {"dialog, dialog animation", bsDialog, false, First, true},
                 {"tool window, dialog animation", bsToolWindow, false, First, true},
                 {"sizeable tool window, dialog animation", bsSizeToolWin, false, First, true},
                 {"no border, dialog animation", bsNone, false, First, true},
                 {"dialog, form animation", bsDialog, true, First, false},
                 {"single, shown again", bsSingle, true, Again, true},
                 {"single, docked into another form", bsSingle, true, Docked, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=0;65280;100;0;0\n");
        Fixture.Manager->AnimEffects().FormShow = TskFormAnimation{Case.FormAnimation, 0};
        Fixture.Manager->AnimEffects().DialogShow = TskFormAnimation{!Case.FormAnimation, 0};
        skinframe::TFrameForm* Form = Fixture.Form;
        Form->SetBorderStyle(Case.Style);
        Place<TPlainBox>(Form, 10, 10, 40, 20)->SetColor(RGB(200, 40, 40));
        std::unique_ptr<TForm, TObjectDeleter> Host;
        if (Case.Show == Again) {
            Fixture.Show();
            Form->Hide();
            Pump();
        }
        if (Case.Show == Docked) {
            Host.reset(MakeForm(400, 300));
            Host->Show();
            Form->SetParent(Host.get());
        }
        bool Faded = false;
        Form->OnShow = [&](TObject*) { Faded = FormAnimationRunning; };
        Fixture.Show();
        EXPECT_EQ(Faded, Case.Fades);
        EXPECT_FALSE(FormAnimationRunning);
        HWND Wnd = Form->Handle();
        BringToFront(Wnd);
        Pump();
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        Form->Provider->SkinData()->BGChanged = true;
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        EXPECT_EQ(PixelsDiffer(Shown, ScreenPixels(Wnd, TPrintArea::Window)), "") << "against a full repaint";
        Form->SetParent(nullptr);
    }
}

// An OnShow that raises ends the show animation before it began: nothing of the program is
// left painting into an animation's image, and the form, shown again, shows its controls.
TEST(SkinProviderClient, AnOnShowThatRaisesLeavesNothingHeldBackByTheShowAnimation)
{
    TFrameFixture Fixture;
    Fixture.Manager->AnimEffects().FormShow = TskFormAnimation{true, 24};
    auto* Child = Place<TPlainBox>(Fixture.Form, 10, 10, 40, 20);
    Child->SetColor(RGB(200, 40, 40));
    Child->HandleNeeded();
    Fixture.Form->OnShow = [](TObject*) { throw Exception("The data to show is gone"); };
    EXPECT_THROW(Fixture.Form->Show(), Exception);
    Fixture.Form->OnShow = nullptr;
    EXPECT_FALSE(FormAnimationRunning);
    EXPECT_EQ(AnimationWindow, nullptr);
    EXPECT_FALSE(Fixture.Form->Provider->SkinData()->Updating);
    EXPECT_TRUE(GetWindowLongA(Child->Handle(), GWL_STYLE) & WS_VISIBLE) << "the child draws again";
    Fixture.Form->Hide();
    Fixture.Show();
    BringToFront(Fixture.Form->Handle());
    Pump();
    EXPECT_EQ(ScreenPixel(Child->Handle(), 5, 5), RGB(200, 40, 40));
    // Left set by a failure here, it would hold back the painting of every later test.
    FormAnimationRunning = false;
}

TEST(SkinProviderClient, TheMenuLoopCoverOfAnMDIParentShowsTheRightEndOfItsMenuLineFromTheImage)
{
    TFrameFixture Fixture;
    auto* Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
    Parent->SetFormStyle(fsMDIForm);
    AddMainMenu(Parent);
    Parent->Show();
    auto* Child = New<skinframe::TFrameForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    Child->Show();
    Child->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    ASSERT_EQ(Parent->ActiveMDIChild(), Child);

    SendMessageA(Parent->Handle(), WM_ENTERMENULOOP, 0, 0);
    ASSERT_NE(MenuCoverForm, nullptr);
    Repaint(static_cast<TForm*>(MenuCoverForm));
    TkSkinProvider* Provider = Parent->Provider;
    TCanvas* Image = Provider->SkinData()->CacheBmp->Canvas();
    const int Top = Provider->TitleBarHeight();
    for (const TPoint P : {TPoint{5, 2}, TPoint{30, 8}, TPoint{55, 14}}) {
        SCOPED_TRACE(P.X);
        EXPECT_EQ(ScreenPixel(MenuCoverForm->Handle(), P.X, P.Y), Image->Pixels(Parent->Width() - 60 + P.X, Top + P.Y));
    }
    SendMessageA(Parent->Handle(), WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(MenuCoverForm, nullptr);
    Child->Free();
    Parent->Free();
}

TEST(SkinProviderClient, AnMDIParentLeavesItsImageAloneWhileItsMaximisedChildIsBeingShown)
{
    TFrameFixture Fixture;
    auto* Parent = MakeForm<skinframe::TFrameForm>(400, 300, 60, 60);
    Parent->SetFormStyle(fsMDIForm);
    Parent->Show();
    auto* Child = New<skinframe::TFrameForm>(Application);
    Child->SetFormStyle(fsMDIChild);
    Child->Show();
    Child->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    Child->Hide();
    Application->ProcessMessages();
    TkSkinProvider* Provider = Parent->Provider;
    bool ActiveWhileShown = false;
    bool StaleWhileShown = false;
    Child->OnShow = [&](TObject*) {
        ActiveWhileShown = Parent->ActiveMDIChild() == Child;
        Provider->InvalidateNonClient();
        StaleWhileShown = Provider->SkinData()->BGChanged;
    };
    Child->Show();
    Child->OnShow = nullptr;
    ASSERT_TRUE(ActiveWhileShown);
    EXPECT_TRUE(StaleWhileShown) << "the caption of the child being shown is not known yet";
    Application->ProcessMessages();
    Provider->InvalidateNonClient();
    EXPECT_FALSE(Provider->SkinData()->BGChanged) << "shown: the image is built again";
    Child->Free();
    Parent->Free();
}

// The client window of a skinned MDI form shaded from left to right, with its sunken edge,
// shows the form's shade beneath it and prints as it shows, on a form laid out left to right
// and on a mirrored one.
TEST(SkinProviderClient, AnMDIFormsClientShowsTheShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        TFrameFixture Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                                 "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n");
        Fixture.Form->SetFormStyle(fsMDIForm);
        Fixture.Show();
        const HWND Wnd = Fixture.Form->Handle();
        const HWND Client = Fixture.Form->ClientHandle();
        ASSERT_TRUE(GetWindowLongPtrA(Client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        ASSERT_TRUE(BringToFront(Wnd));
        if (Mirrored)
            LayOutWindowRightToLeft(Wnd);
        Fixture.Form->Provider->SkinData()->BGChanged = true;
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Client), "");
        const TPixels With = ScreenPixels(Wnd, TPrintArea::Window);
        ShowWindow(Client, SW_HIDE);
        Pump();
        const TPixels Beneath = ScreenPixels(Wnd, TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Wnd, Client, With, Beneath), "");
    }
}

// A window subclass that lets its parent show through shows the skinned form's shaded
// client beneath it, on a left-to-right form and on a mirrored one, whose picture is kept
// left to right.
namespace {
// A skinned form shaded left to right with a subclassed push button on it whose section lets
// the form show through, the form laid out right to left when Mirrored.
struct TSeeThroughButtonOnShadedForm {
    explicit TSeeThroughButtonOnShadedForm(bool Mirrored)
        : Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                     "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n")
    {
        TkSkinManager* Manager = Fixture.Manager;
        TkGeneralData Section;
        Section.ClassName = "BUTTON";
        Section.Transparency = Section.HotTransparency = 100;
        Manager->Sections().push_back(Section);
        Manager->UpdateCommonIndexes();
        Fixture.Show();
        Wnd = Fixture.Form->Handle();
        InFront = BringToFront(Wnd);
        if (Mirrored)
            LayOutWindowRightToLeft(Wnd);
        Button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 30, 120, 50, Wnd, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        Sub = New<TskBtnWnd>(Button, false, "BUTTON", Manager, nullptr);
    }
    ~TSeeThroughButtonOnShadedForm()
    {
        Sub->Free();
        DestroyWindow(Button);
    }
    TSeeThroughButtonOnShadedForm(const TSeeThroughButtonOnShadedForm&) = delete;
    TSeeThroughButtonOnShadedForm& operator=(const TSeeThroughButtonOnShadedForm&) = delete;

    TFrameFixture Fixture;
    HWND Wnd = nullptr;
    bool InFront = false;
    HWND Button = nullptr;
    TskMainWnd* Sub = nullptr;
};
}  // namespace

TEST(SkinProviderClient, ATransparentButtonShowsTheFormsShadeBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        TSeeThroughButtonOnShadedForm Shown(Mirrored);
        const HWND Wnd = Shown.Wnd;
        const HWND Button = Shown.Button;
        ASSERT_TRUE(Shown.InFront);
        ASSERT_EQ(IsMirroredWindow(Button), Mirrored);
        Shown.Fixture.Form->Provider->SkinData()->BGChanged = true;
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Pump();
        const TPixels With = ScreenPixels(Wnd, TPrintArea::Window);
        EXPECT_EQ(PrintsDifferFromScreen(Button), "");
        ShowWindow(Button, SW_HIDE);
        Pump();
        const TPixels Beneath = ScreenPixels(Wnd, TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Wnd, Button, With, Beneath), "");
    }
}

// What the form's OnPaint draws off the centre stands where the form's canvas puts it, in
// either layout: on a mirrored form at the mirror place of the left-to-right one, as the
// canvas draws on the screen. On a shaded form it is part of the picture a see-through child
// shows; every print of the form shows it there too, also on a plain form.
TEST(SkinProviderClient, WhatTheFormsPaintDrawsStandsWhereItsCanvasPutsItInEitherLayout)
{
    constexpr TColor BandColor = RGB(20, 200, 60);
    const TRect Band{0, 40, 80, 60};
    struct TCase {
        const char* Name;
        const char* FormKeys;
        bool Shaded;
    };
    const TCase Cases[] = {
        {"shaded",
         "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
         "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n",
         true},
        {"plain", "", false},
    };
    for (const TCase& C : Cases) {
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Mirrored ? ", mirrored" : ", left to right"));
            TFrameFixture Fixture(3, C.FormKeys);
            TkSkinManager* Manager = Fixture.Manager;
            TkGeneralData Section;
            Section.ClassName = "BUTTON";
            Section.Transparency = Section.HotTransparency = 100;
            Manager->Sections().push_back(Section);
            Manager->UpdateCommonIndexes();
            Fixture.Form->OnPaint = [&](TObject*) { FillDC(Fixture.Form->Canvas()->Handle(), Band, BandColor); };
            Fixture.Show();
            HWND Wnd = Fixture.Form->Handle();
            ASSERT_TRUE(BringToFront(Wnd));
            if (Mirrored)
                LayOutWindowRightToLeft(Wnd);
            HWND Button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 30, 120, 50, Wnd,
                                          nullptr, GetModuleHandleA(nullptr), nullptr);
            TskMainWnd* Sub = New<TskBtnWnd>(Button, false, "BUTTON", Manager, nullptr);
            Fixture.Form->Provider->SkinData()->BGChanged = true;
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            Pump();
            const TPixels With = ScreenPixels(Wnd, TPrintArea::Window);
            ShowWindow(Button, SW_HIDE);
            Pump();
            const TPixels Beneath = ScreenPixels(Wnd, TPrintArea::Window);
            // Over one colour a child shows the same wherever its slice was taken.
            if (C.Shaded) {
                EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Wnd, Button, With, Beneath), "");
            }
            EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
            // The band stands once, where the form's canvas puts it.
            const TPixels Client = ScreenPixels(Wnd, TPrintArea::Client);
            int InPlace = 0;
            int Elsewhere = 0;
            for (int Y = 0; Y < Client.Height; ++Y)
                for (int X = 0; X < Client.Width; ++X)
                    if (Client.At(X, Y) == PixelOf(BandColor)) {
                        const int Column = Mirrored ? Client.Width - 1 - X : X;
                        ++(Column < Band.Right && Y >= Band.Top && Y < Band.Bottom ? InPlace : Elsewhere);
                    }
            EXPECT_EQ(InPlace, (Band.Right - Band.Left) * (Band.Bottom - Band.Top));
            EXPECT_EQ(Elsewhere, 0);
            Sub->Free();
            DestroyWindow(Button);
        }
    }
}

namespace {
// "" when Copy holds Picture mirrored, else the first pixel that differs.
std::string MirroredCopyDiffers(TBitmap* Picture, TBitmap* Copy)
{
    if (Copy->Width() != Picture->Width() || Copy->Height() != Picture->Height())
        return "sizes differ";
    const int W = Picture->Width();
    for (int Y = 0; Y < Picture->Height(); ++Y) {
        const auto* From = static_cast<const uint8_t*>(Picture->ScanLine(Y));
        const auto* To = static_cast<const uint8_t*>(Copy->ScanLine(Y));
        for (int X = 0; X < W; ++X)
            if (std::memcmp(To + 3 * X, From + 3 * (W - 1 - X), 3) != 0)
                return "at (" + std::to_string(X) + ", " + std::to_string(Y) + ")";
    }
    return "";
}
}  // namespace

// The mirrored copy of a mirrored form's picture, which the form lends its children, is made
// once for the picture: a child's question on the same picture gets it as it is, and a picture
// painted anew or of a new size gets a new copy.
TEST(SkinProviderClient, AMirroredFormKeepsTheMirroredCopyItLendsUntilItsPictureChanges)
{
    TFrameFixture Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                             "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n");
    Fixture.Show();
    skinframe::TFrameForm* Form = Fixture.Form;
    HWND Wnd = Form->Handle();
    ASSERT_TRUE(BringToFront(Wnd));
    LayOutWindowRightToLeft(Wnd);
    TkCommonData* Data = Form->Provider->SkinData();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Kept;
    };
    const auto PaintAnew = [&] {
        Data->BGChanged = true;
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        ASSERT_FALSE(Data->BGChanged);
    };
    const TCase Cases[] = {
        {"asked again", [] {}, true},
        {"picture painted anew", PaintAnew, false},
        {"form resized", [&] { Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 30, Form->Height() + 10); },
         false},
    };
    // A colour the shade does not hold, put where the copy is lent: it stays only while the
    // copy is not made anew.
    constexpr TColor Mark = RGB(1, 2, 3);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        PaintAnew();
        TskBackgroundInfo First;
        ASSERT_TRUE(GetBgInfoOfWnd(First, Wnd, false));
        ASSERT_EQ(First.BgType, bgCachedImage);
        ASSERT_EQ(First.Bmp, Data->MirroredCacheBmp.get());
        EXPECT_EQ(MirroredCopyDiffers(Data->CacheBmp.get(), First.Bmp), "");
        First.Bmp->Canvas()->SetPixels(5, 5, Mark);
        C.Change();
        TskBackgroundInfo Again;
        ASSERT_TRUE(GetBgInfoOfWnd(Again, Wnd, false));
        ASSERT_EQ(Again.Bmp, Data->MirroredCacheBmp.get());
        EXPECT_EQ(Again.Bmp->Canvas()->Pixels(5, 5) == Mark, C.Kept);
        if (!C.Kept) {
            EXPECT_EQ(MirroredCopyDiffers(Data->CacheBmp.get(), Again.Bmp), "");
        }
    }
}

// A transparent child of a mirrored skinned form shows what the form's picture holds beneath
// it after the picture changed, not the copy of the picture before.
TEST(SkinProviderClient, ATransparentButtonOnAMirroredFormShowsTheFormsPictureAfterItChanged)
{
    TSeeThroughButtonOnShadedForm Shown(true);
    TkSkinManager* Manager = Shown.Fixture.Manager;
    const HWND Wnd = Shown.Wnd;
    const HWND Button = Shown.Button;
    ASSERT_TRUE(Shown.InFront);
    TkCommonData* Data = Shown.Fixture.Form->Provider->SkinData();
    for (const bool Reversed : {false, true}) {
        SCOPED_TRACE(Reversed ? "shade reversed" : "shade as loaded");
        if (Reversed) {
            TkGeneralData& Form = Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
            for (TkGradArray* Shade : {&Form.GradientArray, &Form.HotGradientArray})
                for (TkGradBand& Band : *Shade)
                    std::swap(Band.Color1, Band.Color2);
        }
        Data->BGChanged = true;
        ShowWindow(Button, SW_SHOW);
        RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Pump();
        const TPixels With = ScreenPixels(Wnd, TPrintArea::Window);
        ShowWindow(Button, SW_HIDE);
        Pump();
        const TPixels Beneath = ScreenPixels(Wnd, TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Wnd, Button, With, Beneath), "");
    }
}

namespace {
// A child window's picture cut from its form's window picture.
TPixels ChildPicture(HWND Form, HWND Child, const TPixels& Whole)
{
    RECT FormRect{};
    RECT ChildRect{};
    GetWindowRect(Form, &FormRect);
    GetWindowRect(Child, &ChildRect);
    TPixels Result;
    Result.Width = ChildRect.right - ChildRect.left;
    Result.Height = ChildRect.bottom - ChildRect.top;
    for (int Y = ChildRect.top - FormRect.top; Y < ChildRect.bottom - FormRect.top; ++Y)
        for (int X = ChildRect.left - FormRect.left; X < ChildRect.right - FormRect.left; ++X)
            Result.Bits.push_back(Whole.At(X, Y));
    return Result;
}
}  // namespace

// A size grip and a spin (up-down) on a skinned form show the form's shade beneath them, the
// grip's glyph over it in the bottom corner: on a mirrored form at the mirror place, mirrored.
// What each shows over the form's picture (its pixels unlike the form's beneath it; none but
// the grip's glyph) is the left-to-right one mirrored.
TEST(SkinProviderClient, ASizeGripAndASpinShowTheFormsShadeBeneathThemInEitherLayout)
{
    INITCOMMONCONTROLSEX Init{sizeof(Init), ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&Init);
    using TMake = TskMainWnd* (*)(HWND, TkSkinManager*);
    struct TCase {
        const char* Name;
        const char* Class;
        DWORD Style;
        int Width;
        int Height;
        TMake Make;
    };
    const TCase Cases[] = {
        {"size grip", "SCROLLBAR", SBS_SIZEGRIP, 16, 16,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSizerWnd>(W, false, "CHECKBOX", M, nullptr); }},
        {"spin", "msctls_updown32", 0, 16, 30,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSpinWnd>(W, false, "BUTTON", M, nullptr); }},
        {"spin across", "msctls_updown32", UDS_HORZ, 30, 16,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSpinWnd>(W, false, "BUTTON", M, nullptr); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Over[2];
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
            TFrameFixture Fixture(3, "GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                                     "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n");
            TkSkinManager* Manager = Fixture.Manager;
            for (const char* Name : {"BUTTON", "CHECKBOX"}) {
                TkGeneralData Section;
                Section.ClassName = Name;
                Section.Transparency = Section.HotTransparency = 100;
                Manager->Sections().push_back(Section);
            }
            Manager->UpdateCommonIndexes();
            Fixture.Show();
            HWND Wnd = Fixture.Form->Handle();
            ASSERT_TRUE(BringToFront(Wnd));
            if (Mirrored)
                LayOutWindowRightToLeft(Wnd);
            RECT Client{};
            GetClientRect(Wnd, &Client);
            MoveTo(Wnd, {Client.right - 3, 3});
            HWND W = CreateWindowExA(0, C.Class, "", WS_CHILD | WS_VISIBLE | C.Style, 30, 40, C.Width, C.Height, Wnd,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
            ASSERT_NE(W, nullptr);
            ASSERT_EQ(IsMirroredWindow(W), Mirrored);
            TskMainWnd* Sub = C.Make(W, Manager);
            Fixture.Form->Provider->SkinData()->BGChanged = true;
            RedrawWindow(Wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            Pump();
            const TPixels With = ChildPicture(Wnd, W, ScreenPixels(Wnd, TPrintArea::Window));
            EXPECT_EQ(PrintsDifferFromScreen(W), "");
            ShowWindow(W, SW_HIDE);
            Pump();
            const TPixels Beneath = ChildPicture(Wnd, W, ScreenPixels(Wnd, TPrintArea::Window));
            Over[Mirrored] = With;
            for (size_t I = 0; I < With.Bits.size(); ++I)
                if (With.Bits[I] == Beneath.Bits[I])
                    Over[Mirrored].Bits[I] = 0;
            Sub->Free();
            DestroyWindow(W);
        }
        EXPECT_EQ(PixelsDiffer(MirrorImage(Over[0]), Over[1]), "");
    }
}
