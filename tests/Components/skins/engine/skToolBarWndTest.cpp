#include "Components/skins/engine/skToolBarWnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGradient.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
constexpr TColor BarColor = RGB(200, 180, 120);
constexpr TColor ButtonColor = RGB(30, 90, 160);
constexpr TColor ButtonHotColor = RGB(160, 40, 40);
constexpr TColor ImageColor = RGB(250, 220, 0);

struct TToolBarSkin : TActiveSkin {
    TToolBarSkin() : TActiveSkin("TOOLBAR")
    {
        Section().Color = BarColor;
        TkGeneralData Button;
        Button.ClassName = "TOOLBUTTON";
        Button.Color = ButtonColor;
        Button.HotColor = ButtonHotColor;
        Manager->Sections().push_back(Button);
        Manager->UpdateCommonIndexes();
    }
};

// A tool button whose memory is spoiled instead of given back when it is freed, so that
// any later use of it reads nonsense instead of its old fields.
class TSpoiledButton : public TToolButton {
    TARN_CLASS(TSpoiledButton, TToolButton)
public:
    using TToolButton::TToolButton;
    static void operator delete(void* Memory, size_t Size) { std::memset(Memory, 0xA5, Size); }
};

// A plain toolkit tool bar on a form: a button, a separator, a button and a drop-down
// button; the subclass borrows a skin state whose owner is the bar. On a mirrored form the
// bar is made mirrored, so that the system lays its buttons out from the right.
struct TKitBar {
    explicit TKitBar(TToolBarSkin& Skin, bool Mirrored = false)
    {
        Form = MakeForm(300, 120);
        if (Mirrored)
            skinprint::LayOutRightToLeft(Form);
        Bar = Place<TToolBar>(Form, 0, 0, 300, 30);
        for (const TToolButtonStyle Style : {tbsButton, tbsSeparator, tbsButton, tbsDropDown}) {
            auto* Button = New<TToolButton>(Form);
            Button->SetStyle(Style);
            Button->SetParent(Bar);
        }
        Form->Show();
        Pump();
        Data = subclasstest::ControlSkinData(Bar, Skin.Manager, "TOOLBAR");
    }
    ~TKitBar()
    {
        FreeAndNil(Subclass);
        Form->Free();
        Data->Free();
    }
    TskToolBarKitWnd* Attach()
    {
        Subclass = New<TskToolBarKitWnd>(Bar->Handle(), false, "TOOLBAR", nullptr, Data);
        return Subclass;
    }
    TRect ButtonRect(int Index) const
    {
        RECT R{};
        SendMessageA(Bar->Handle(), TB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
        return Rect(R.left, R.top, R.right, R.bottom);
    }
    void MoveTo(int Index) const
    {
        const TRect R = ButtonRect(Index);
        Bar->Perform(WM_MOUSEMOVE, 0, MAKELPARAM((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    }
    int Command(int Index) const
    {
        TBBUTTON Button{};
        SendMessageA(Bar->Handle(), TB_GETBUTTON, WPARAM(Index), reinterpret_cast<LPARAM>(&Button));
        return Button.idCommand;
    }
    // The bar printed into a bitmap of its window's size.
    TBitmapPtr Printed() const
    {
        TBitmapPtr Look(CreateBmp24(Bar->Width(), Bar->Height()));
        Bar->Perform(WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT | PRF_NONCLIENT);
        return Look;
    }
    // An image list of two 16 x 16 images for the bar: 0 in ImageColor, 1 black.
    void GiveImages() const
    {
        auto* Images = New<TImageList>(Form);
        Images->SetSize(16, 16);
        TBitmapPtr Strip(CreateBmp24(32, 16));
        FillDC(Strip->Canvas()->Handle(), Rect(0, 0, 16, 16), ImageColor);
        FillDC(Strip->Canvas()->Handle(), Rect(16, 0, 32, 16), clBlack);
        Images->Add(Strip.get(), nullptr);
        Bar->SetImages(Images);
    }
    TColor PrintedInButton(int Index, int DX, int DY) const
    {
        const TRect C = GetClientRectInWindow(Bar->Handle());
        const TRect R = ButtonRect(Index);
        return Printed()->Canvas()->Pixels(C.Left + R.Left + DX, C.Top + R.Top + DY);
    }

    TForm* Form;
    TToolBar* Bar;
    TkCommonData* Data;
    TskToolBarKitWnd* Subclass = nullptr;
};
}

TEST(ToolBarKitSubclass, ButtonStateIndexes)
{
    struct TCase {
        bool Marked;
        bool Indeterminate;
        TCustomDrawState State;
        int Index;
        int ImageState;
    };
    const TCase Cases[] = {
        {false, false, {}, 0, 0},
        {false, false, {cdsDisabled}, 0, 0},
        {false, false, {cdsHot}, 1, 1},
        {false, false, {cdsDisabled, cdsHot}, 1, 1},
        {false, false, {cdsFocused}, 1, 1},
        {false, false, {cdsSelected}, 2, 2},
        {false, false, {cdsChecked, cdsHot}, 2, 2},
        {true, false, {}, 2, 0},
        {false, true, {cdsHot}, 2, 1},
    };
    auto* Button = New<TToolButton>(nullptr);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Marked << C.Indeterminate << " index " << C.Index);
        Button->SetMarked(C.Marked);
        Button->SetIndeterminate(C.Indeterminate);
        EXPECT_EQ(ToolButtonStateIndex(Button, C.State), C.Index);
        EXPECT_EQ(ToolButtonImageState(C.State), C.ImageState);
    }
    Button->Free();
}

TEST(ToolBarKitSubclass, HoldsTheCustomDrawEventsWhileItSitsOnTheBar)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    int FormDraws = 0;
    int FormButtonDraws = 0;
    Kit.Bar->OnAdvancedCustomDraw = [&](TToolBar*, const TRect&, TCustomDrawStage, bool&) { ++FormDraws; };
    Kit.Bar->OnAdvancedCustomDrawButton = [&](TToolBar*, TToolButton*, TCustomDrawState, TCustomDrawStage,
                                              TTBCustomDrawFlags&, bool&) { ++FormButtonDraws; };
    auto FireBoth = [&] {
        bool Default = true;
        TTBCustomDrawFlags Flags;
        Kit.Bar->OnAdvancedCustomDraw(Kit.Bar, Rect(0, 0, 1, 1), cdPostPaint, Default);
        Kit.Bar->OnAdvancedCustomDrawButton(Kit.Bar, Kit.Bar->Buttons(0), {}, cdPostPaint, Flags, Default);
    };
    struct TStep {
        const char* Name;
        std::function<void()> Act;
        bool FormsOwn;
    };
    const TStep Steps[] = {
        {"attached", [&] { Kit.Attach(); }, false},
        {"skin removed", [&] { SendCommand(Kit.Bar, SMC_REMOVESKIN, Skin.Param()); }, true},
        {"new skin", [&] { SendCommand(Kit.Bar, SMC_SETNEWSKIN, Skin.Param()); }, false},
        {"freed", [&] { FreeAndNil(Kit.Subclass); }, true},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        FormDraws = FormButtonDraws = 0;
        Step.Act();
        FireBoth();
        EXPECT_EQ(FormDraws, Step.FormsOwn ? 1 : 0);
        EXPECT_EQ(FormButtonDraws, Step.FormsOwn ? 1 : 0);
    }
    // A subclass that leaves with the window gives the handlers back as well: the bar
    // lives on with a new window.
    Kit.Attach();
    Kit.Bar->DestroyHandle();
    EXPECT_TRUE(Kit.Subclass->Detached);
    Kit.Bar->HandleNeeded();
    FormDraws = FormButtonDraws = 0;
    FireBoth();
    EXPECT_EQ(FormDraws, 1);
    EXPECT_EQ(FormButtonDraws, 1);
}

TEST(ToolBarKitSubclass, PaintsTheBarAndEachButtonFromTheSkin)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    Kit.GiveImages();
    Kit.Bar->Buttons(0)->SetImageIndex(0);
    Kit.Bar->Buttons(2)->SetImageIndex(-1);
    Kit.Attach();
    Pump();
    const TRect C = GetClientRectInWindow(Kit.Bar->Handle());
    const TRect First = Kit.ButtonRect(0);
    // Image index 0 is an image: drawn in the middle of the first button.
    EXPECT_EQ(Kit.PrintedInButton(0, First.Width() / 2, First.Height() / 2), ImageColor);
    EXPECT_EQ(Kit.PrintedInButton(0, 1, 1), ButtonColor);
    EXPECT_EQ(Kit.PrintedInButton(2, Kit.ButtonRect(2).Width() / 2, 3), ButtonColor);
    // Beyond the last button the bar's own section.
    const TRect Last = Kit.ButtonRect(3);
    const int Beyond = C.Left + Last.Right + 20;
    EXPECT_EQ(Kit.Printed()->Canvas()->Pixels(Beyond, C.Top + Last.Top + 2), BarColor);
    // The edge above the client area is the cache's strip, printed and on the screen.
    ASSERT_GT(C.Top, 0);
    EXPECT_EQ(Kit.Printed()->Canvas()->Pixels(Beyond, 0), BarColor);
    EXPECT_EQ(ScreenImage(Kit.Bar->Handle())->Canvas()->Pixels(Beyond, 0), BarColor);
    // The hot button of a bar that is not flat takes the section's hot colour.
    Kit.MoveTo(2);
    EXPECT_EQ(Kit.Subclass->HotButtonIndex, 2);
    EXPECT_EQ(Kit.PrintedInButton(2, 3, 3), ButtonHotColor);

    Skin.Manager->SkinData()->Active = false;
    EXPECT_NE(Kit.PrintedInButton(0, 1, 1), ButtonColor);
}

TEST(ToolBarKitSubclass, TracksTheHotButtonOnABarThatIsNotFlat)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    Kit.Bar->Buttons(2)->SetEnabled(false);
    TskToolBarKitWnd* Sub = Kit.Attach();
    EXPECT_EQ(Sub->ToolBar, Kit.Bar);
    struct TStep {
        int Over;
        int Hot;
    };
    // A disabled button keeps the last one hot; a separator is no button.
    const TStep Steps[] = {{0, 0}, {2, 0}, {3, 3}, {1, -1}, {0, 0}};
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Over);
        Kit.MoveTo(Step.Over);
        EXPECT_EQ(Sub->HotButtonIndex, Step.Hot);
    }
    Kit.Bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Sub->HotButtonIndex, -1);
    Kit.Bar->SetFlat(true);
    Kit.MoveTo(0);
    EXPECT_EQ(Sub->HotButtonIndex, -1);
}

TEST(ToolBarKitSubclass, AButtonTheMouseLeftIsNotHotAtTheNextPaint)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    TskToolBarKitWnd* Sub = Kit.Attach();
    // The common control marks the button it saw the mouse over as hot, but the leave goes
    // to the bar and not to it: the bar's own hot button decides.
    SendMessageA(Kit.Bar->Handle(), TB_SETHOTITEM, 0, 0);
    Kit.MoveTo(0);
    ASSERT_EQ(Sub->HotButtonIndex, 0);
    EXPECT_EQ(Kit.PrintedInButton(0, 3, 3), ButtonHotColor);
    Kit.Bar->Perform(CM_MOUSELEAVE, 0, 0);
    ASSERT_EQ(Sub->HotButtonIndex, -1);
    EXPECT_EQ(Kit.PrintedInButton(0, 3, 3), ButtonColor);
}

// Wherever the real pointer goes from a hot button, off the program, onto the form, over the
// bar's edge, onto the bar's empty end or onto a window within the bar, the button goes plain
// on the screen.
TEST(ToolBarKitSubclass, ARealPointerThatLeavesAButtonLeavesNoButtonHot)
{
    struct TCase {
        const char* Way;
        std::function<void(TKitBar&, POINT, TControl*)> Leave;
    };
    const TCase Cases[] = {
        {"off the window", [](TKitBar&, POINT, TControl*) { RestAway(); }},
        {"onto the form",
         [](TKitBar& Kit, POINT, TControl*) {
             RestOn(Kit.Form, {20, 90});
         }},
        {"slid over the bar's lower edge",
         [](TKitBar& Kit, POINT From, TControl*) {
             SlideFromTo(Kit.Bar->Handle(), From, {From.x, Kit.Bar->Height() + 9});
         }},
        {"onto the bar's empty end",
         [](TKitBar& Kit, POINT, TControl*) {
             RestAt(Kit.Bar->Handle(), {Kit.Bar->Width() - 4, 5});
         }},
        {"onto a window within the bar",
         [](TKitBar&, POINT, TControl* Box) {
             RestOn(Box, {5, 5});
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        RestAway();
        TToolBarSkin Skin;
        TKitBar Kit(Skin);
        auto* Box = Place<TPlainBox>(Kit.Bar, 200, 2, 20, 20);
        Pump();
        ASSERT_TRUE(BringToFront(Kit.Form->Handle()));
        TskToolBarKitWnd* Sub = Kit.Attach();
        const TRect R = Kit.ButtonRect(0);
        const POINT Middle{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
        RestAt(Kit.Bar->Handle(), Middle);
        ASSERT_EQ(Sub->HotButtonIndex, 0);
        EXPECT_EQ(ShownPixel(Kit.Bar, {R.Left + 3, R.Top + 3}), ButtonHotColor);
        Case.Leave(Kit, Middle, Box);
        // The system tells a window that the pointer left it after a pause of its own.
        EXPECT_TRUE(IdleUntil([Sub] { return Sub->HotButtonIndex == -1; }, 3000));
        EXPECT_EQ(ShownPixel(Kit.Bar, {R.Left + 3, R.Top + 3}), ButtonColor);
    }
}

TEST(ToolBarKitSubclass, AButtonTheMouseLeftWhileTheSkinWasOffIsNotHotWhenItComesBack)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    TskToolBarKitWnd* Sub = Kit.Attach();
    Kit.MoveTo(0);
    ASSERT_EQ(Sub->HotButtonIndex, 0);
    // A tool button that turns the skin off: the mouse leaves the bar while it is plain.
    SendCommand(Kit.Bar, SMC_REMOVESKIN, Skin.Param());
    Skin.Manager->SkinData()->Active = false;
    Kit.Bar->Perform(CM_MOUSELEAVE, 0, 0);
    Skin.Manager->SkinData()->Active = true;
    SendCommand(Kit.Bar, SMC_SETNEWSKIN, Skin.Param());
    EXPECT_EQ(Sub->HotButtonIndex, -1);
    EXPECT_EQ(Kit.PrintedInButton(0, 3, 3), ButtonColor);
}

TEST(ToolBarKitSubclass, AButtonDisabledUnderTheMouseLooksLikeAnyDisabledButton)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    Kit.Bar->Buttons(2)->SetEnabled(false);
    TskToolBarKitWnd* Sub = Kit.Attach();
    Kit.MoveTo(0);
    ASSERT_EQ(Sub->HotButtonIndex, 0);
    // An action that went off while the mouse rests on its button.
    Kit.Bar->Buttons(0)->SetEnabled(false);
    EXPECT_EQ(Kit.PrintedInButton(0, 3, 3), Kit.PrintedInButton(2, 3, 3));
}

TEST(ToolBarKitSubclass, ADropDownsButtonIsFoundByItsIndex)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    TskToolBarKitWnd* Sub = Kit.Attach();
    Kit.MoveTo(3);
    ASSERT_EQ(Sub->HotButtonIndex, 3);
    NMTOOLBARA Info{};
    Info.hdr.hwndFrom = Kit.Bar->Handle();
    Info.hdr.code = UINT(TBN_DROPDOWN);
    Info.iItem = Kit.Command(3);
    // The data field names another button: it is never read.
    Info.tbButton.dwData = reinterpret_cast<DWORD_PTR>(Kit.Bar->Buttons(0));
    Kit.Bar->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Sub->DroppedButton, Kit.Bar->Buttons(3));
    // Closing the menu clears the hot button too.
    Kit.Bar->Perform(CN_DROPDOWNCLOSED, 0, 0);
    EXPECT_EQ(Sub->DroppedButton, nullptr);
    EXPECT_EQ(Sub->HotButtonIndex, -1);
}

TEST(ToolBarKitSubclass, ADropDownMenuThatFreesItsOwnButtonLeavesNoDroppedButtonBehind)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    auto* Doomed = New<TSpoiledButton>(Kit.Form);
    Doomed->SetStyle(tbsDropDown);
    Doomed->SetParent(Kit.Bar);
    auto* Menu = New<TPopupMenu>(Kit.Form);
    auto* Remove = New<TMenuItem>(Kit.Form);
    Menu->Items()->Add(Remove);
    Doomed->SetDropdownMenu(Menu);
    Remove->OnClick = [&](TObject*) { Doomed->Free(); };
    TskToolBarKitWnd* Sub = Kit.Attach();
    SetPopupMenuTracker([&](TPopupMenu*, TPoint) { return Remove; });
    NMTOOLBARA Info{};
    Info.hdr.hwndFrom = Kit.Bar->Handle();
    Info.hdr.code = UINT(TBN_DROPDOWN);
    Info.iItem = Kit.Command(Doomed->Index());
    Kit.Bar->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&Info));
    SetPopupMenuTracker({});
    EXPECT_EQ(Sub->DroppedButton, nullptr);
    EXPECT_EQ(Sub->HotButtonIndex, -1);
    EXPECT_EQ(Kit.Bar->ButtonCount(), 4);
}

TEST(ToolBarKitSubclass, AButtonsTextIsReadWholeWhateverItsLength)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    Kit.Bar->SetShowCaptions(true);
    std::string Long(301, 'y');
    Long.back() = '!';
    Kit.Bar->Buttons(2)->SetCaption(Long);
    Kit.Bar->Buttons(0)->SetCaption("Go");
    TskToolBarKitWnd* Sub = Kit.Attach();
    EXPECT_EQ(Sub->ButtonText(2), Long);
    EXPECT_EQ(Sub->ButtonText(0), "Go");
    EXPECT_EQ(Sub->ButtonText(9), "");
}

TEST(ToolBarKitSubclass, AnOwnerThatIsNoToolBarGetsNoToolBarHandling)
{
    TToolBarSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    TProbeWindow Probe(Form->Handle(), 0, 120, 30);
    auto* Sub = New<TskToolBarKitWnd>(Probe.Handle, false, "TOOLBAR", Skin.Manager, nullptr);
    EXPECT_EQ(Sub->ToolBar, nullptr);
    for (const UINT Msg : {UINT(WM_ERASEBKGND), UINT(WM_NCPAINT), UINT(WM_MOUSEMOVE), UINT(CN_DROPDOWNCLOSED)}) {
        SCOPED_TRACE(Msg);
        Probe.Log.clear();
        Probe.Send(Msg, 0, 0);
        EXPECT_EQ(Probe.Heard(Msg), 1) << "passed on to the window";
    }
    Sub->Free();
    Form->Free();
}

TEST(ToolBarKitSubclass, ADisabledButtonShowsTheBarUnderItsOwnPlace)
{
    TToolBarSkin Skin;
    // The bar's image runs from black to white, so every column has its own grey.
    Skin.Section().GradientPercent = 100;
    Skin.Section().GradientData = "0;16777215;100;1;0";
    PrepareGradArray(Skin.Section().GradientData, Skin.Section().GradientArray);
    TKitBar Kit(Skin);
    Kit.Bar->Buttons(2)->SetEnabled(false);
    Kit.Attach();
    Pump();
    const TBitmapPtr Look = Kit.Printed();
    TBitmap* Cache = Kit.Data->CacheBmp.get();
    ASSERT_NE(Cache, nullptr);
    const int Edges = (Kit.Bar->EdgeInner() != esNone ? 1 : 0) + (Kit.Bar->EdgeOuter() != esNone ? 1 : 0);
    const int X = (Kit.Bar->EdgeBorders().Contains(ebLeft) ? 1 : 0) * Edges + 2 * Kit.Bar->BorderWidth();
    const int Y = (Kit.Bar->EdgeBorders().Contains(ebTop) ? 1 : 0) * Edges + 2 * Kit.Bar->BorderWidth();
    const TRect C = GetClientRectInWindow(Kit.Bar->Handle());
    const TRect R = Kit.ButtonRect(2);
    ASSERT_GT(R.Left, 0);
    // 60 per cent of the bar at the button's own place, 40 of the button's face.
    for (const TPoint P : {TPoint{3, 4}, TPoint{R.Width() - 4, 4}}) {
        SCOPED_TRACE(P.X);
        const TColor Under = Cache->Canvas()->Pixels(X + R.Left + P.X, Y + R.Top + P.Y);
        auto Mixed = [](int S, int D) { return static_cast<int>(std::nearbyint(S - 0.4 * (S - D))); };
        const TColor Expected =
            RGB(Mixed(GetRValue(Under), GetRValue(ButtonColor)), Mixed(GetGValue(Under), GetGValue(ButtonColor)),
                Mixed(GetBValue(Under), GetBValue(ButtonColor)));
        EXPECT_EQ(Look->Canvas()->Pixels(C.Left + R.Left + P.X, C.Top + R.Top + P.Y), Expected);
    }
}

// A skin without a tool-button section leaves the bar's background under each button: the
// background of the button's own place, whatever edges and border width put the bar's client
// inside its window. The bar's image runs from black to white across (or down), so a button
// that took its background from elsewhere shows a seam against the bar beside it.
TEST(ToolBarKitSubclass, AButtonShowsTheBarsBackgroundOfItsOwnPlaceWhateverTheBarsEdges)
{
    struct TCase {
        const char* Name;
        TEdgeBorders Edges;
        int BorderWidth;
    };
    const TEdgeBorders All{ebLeft, ebTop, ebRight, ebBottom};
    const TCase Cases[] = {
        {"no edges", {}, 0},
        {"every edge", All, 0},
        {"every edge and a border width", All, 2},
        {"the left and top edges and a border width", {ebLeft, ebTop}, 3},
    };
    for (const TCase& C : Cases)
        for (const bool Across : {true, false}) {
            SCOPED_TRACE(C.Name);
            SCOPED_TRACE(Across ? "the image shaded across" : "the image shaded down");
            TToolBarSkin Skin;
            Skin.Manager->Sections().pop_back();
            Skin.Manager->UpdateCommonIndexes();
            ASSERT_EQ(Skin.Manager->GetSkinIndex("TOOLBUTTON"), -1);
            Skin.Section().GradientPercent = 100;
            Skin.Section().GradientData = Across ? "0;16777215;100;1;0" : "0;16777215;100;0;0";
            PrepareGradArray(Skin.Section().GradientData, Skin.Section().GradientArray);
            TKitBar Kit(Skin);
            Kit.Bar->SetEdgeBorders(C.Edges);
            Kit.Bar->SetBorderWidth(C.BorderWidth);
            Kit.Bar->SetHeight(44);
            Kit.Attach();
            RedrawWindow(Kit.Bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            const TRect Client = GetClientRectInWindow(Kit.Bar->Handle());
            const TRect R = Kit.ButtonRect(2);
            const TPixels Shown = ScreenPixels(Kit.Bar->Handle(), TPrintArea::Window);
            // A point of the button, and one of the bar beside it in the same column (below the
            // button) or the same row (at the bar's empty end).
            const int X = Client.Left + R.Left + 5;
            const int Y = Client.Top + R.Top + 5;
            const POINT Beside = Across ? POINT{X, Client.Top + R.Bottom + 2} : POINT{Client.Right - 6, Y};
            EXPECT_EQ(Shown.At(X, Y), Shown.At(Beside.x, Beside.y));
            EXPECT_EQ(PrintsDifferFromScreen(Kit.Bar->Handle()), "");
        }
}

TEST(ToolBarKitSubclass, TheDropDownArrowsTransparentPixelsKeepTheButtonsFace)
{
    TToolBarSkin Skin;
    constexpr TColor ArrowColor = RGB(0, 200, 0);
    TBitmap* Master = CreateBmp24(8, 8);
    FillDC(Master->Canvas()->Handle(), Rect(0, 0, 8, 8), ArrowColor);
    Master->Canvas()->SetPixels(0, 0, TransparentColor);
    Skin.Manager->SetMasterBitmap(Master);
    TkGeneralData Arrow;
    Arrow.ClassName = "SCROLLBTNBOTTOM";
    Skin.Manager->Sections().push_back(Arrow);
    TkMaskData Glyph;
    Glyph.ClassName = "SCROLLBTNBOTTOM";
    Glyph.PropertyName = "GLYPHMASK";
    Glyph.R = Rect(0, 0, 8, 8);
    Glyph.ImgType = itisaGlyph;
    Glyph.Manager = Skin.Manager;
    Skin.Manager->Images().push_back(Glyph);
    Skin.Manager->UpdateCommonIndexes();
    TKitBar Kit(Skin);
    Kit.Attach();
    Pump();
    const TRect R = Kit.ButtonRect(3);
    const int A = GetSystemMetrics(SM_CXVSCROLL) - 2;
    const int CW = R.Width() - A;
    const int GlyphX = (A - 3 - 8) / 2 + CW + 2;
    const int GlyphY = (Kit.Bar->ButtonHeight() - 8) / 2;
    EXPECT_EQ(Kit.PrintedInButton(3, GlyphX + 1, GlyphY + 1), ArrowColor);
    EXPECT_EQ(Kit.PrintedInButton(3, GlyphX, GlyphY), ButtonColor);
}

// A button's border image whose draw mode fills its centre shows that centre inside its
// frame, in the button's state.
TEST(ToolBarKitSubclass, TheButtonsBorderImageFillsItsCentre)
{
    constexpr TColor Frames[2] = {RGB(5, 90, 5), RGB(90, 5, 5)};
    constexpr TColor Centres[2] = {RGB(200, 0, 200), RGB(0, 200, 200)};
    TToolBarSkin Skin;
    TkMaskData Border;
    Border.Bmp = CreateBmp24(24, 12);
    for (int State = 0; State < 2; ++State) {
        FillDC(Border.Bmp->Canvas()->Handle(), Rect(12 * State, 0, 12 * State + 12, 12), Frames[State]);
        FillDC(Border.Bmp->Canvas()->Handle(), Rect(12 * State + 3, 3, 12 * State + 9, 9), Centres[State]);
    }
    Border.ClassName = "TOOLBUTTON";
    Border.PropertyName = "BORDERSMASK";
    Border.R = Rect(0, 0, 24, 12);
    Border.ImageCount = 2;
    Border.DrawMode = 4;
    Border.WL = Border.WT = Border.WR = Border.WB = 3;
    Border.Manager = Skin.Manager;
    Skin.Manager->Images().push_back(Border);
    Skin.Manager->UpdateCommonIndexes();
    TKitBar Kit(Skin);
    Kit.Attach();
    Pump();
    const TRect R = Kit.ButtonRect(2);
    for (int State = 0; State < 2; ++State) {
        SCOPED_TRACE(State);
        if (State == 1)
            Kit.MoveTo(2);
        EXPECT_EQ(Kit.PrintedInButton(2, 1, 1), Frames[State]);
        EXPECT_EQ(Kit.PrintedInButton(2, R.Width() / 2, R.Height() / 2), Centres[State]);
    }
}

// A bar of buttons, a separator and a drop-down in every state, on a mirrored form too: each
// print, and the bar's PaintTo, gives the picture the screen shows, the skinned bar, its
// edges and buttons included.
TEST(ToolBarKitSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    enum TState { Still, Hot, Pressed, Held, Disabled };
    struct TCase {
        const char* Name;
        TState State;
        bool Mirrored;
        bool Captions;
        bool NotFlatWithEdges = false;
    };
    const TCase Cases[] = {
        {"still", Still, false, false},
        {"hot", Hot, false, false},
        {"pressed", Pressed, false, false},
        {"held down by the pointer", Held, false, false},
        {"disabled", Disabled, false, false},
        {"on a mirrored form", Still, true, false},
        {"hot on a mirrored form", Hot, true, false},
        {"captions on a mirrored form", Pressed, true, true},
        {"not flat, edges all round, hot", Hot, false, false, true},
        {"not flat, edges all round, held down by the pointer", Held, false, false, true},
        {"not flat, edges all round, hot on a mirrored form", Hot, true, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TToolBarSkin Skin;
        TKitBar Kit(Skin, C.Mirrored);
        BringToFront(Kit.Form->Handle());
        ::MoveTo(Kit.Form->Handle(), {290, 110});
        if (C.Captions) {
            Kit.Bar->SetShowCaptions(true);
            Kit.Bar->Buttons(0)->SetCaption("Scan");
            Kit.Bar->SetHeight(40);
        }
        if (C.NotFlatWithEdges) {
            Kit.Bar->SetFlat(false);
            Kit.Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
            Kit.Bar->SetHeight(36);
        }
        Kit.Attach();
        HWND Wnd = Kit.Bar->Handle();
        const TRect First = Kit.ButtonRect(0);
        const POINT Middle{(First.Left + First.Right) / 2, (First.Top + First.Bottom) / 2};
        switch (C.State) {
        case Hot: ::MoveTo(Wnd, Middle); break;
        case Pressed: SendMessageA(Wnd, TB_PRESSBUTTON, WPARAM(Kit.Command(0)), TRUE); break;
        case Held: PressAt(Wnd, Middle); break;
        case Disabled: Kit.Bar->SetEnabled(false); break;
        default: break;
        }
        RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        if (C.NotFlatWithEdges && C.State == Hot) {
            EXPECT_EQ(Kit.Subclass->HotButtonIndex, 0);
        }
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Kit.Bar), "");
        if (C.State == Held)
            ReleaseButton();
    }
}

// On a mirrored form the skinned bar shows the mirror image of its left-to-right look, flat
// or not, a hot button too, with each button's caption at the mirror place of its
// left-to-right one, reading as it does there.
TEST(ToolBarKitSubclass, OnAMirroredFormTheBarShowsItsLeftToRightLookMirrored)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        bool Flat;
        bool Captions;
        bool Hot = false;  // the real pointer over the first button
    };
    const TCase Cases[] = {{"flat", true, false},
                           {"not flat", false, false},
                           {"captions", true, true},
                           {"hot, not flat", false, false, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        RECT Buttons[2][2] = {};
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            TToolBarSkin Skin;
            for (TkGeneralData& Section : Skin.Manager->Sections())
                Section.FontColor[0] = Letters;
            TKitBar Kit(Skin, Rtl != 0);
            ASSERT_EQ((GetWindowLongPtrA(Kit.Bar->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
            BringToFront(Kit.Form->Handle());
            ::MoveTo(Kit.Form->Handle(), {150, 110});
            Kit.Bar->SetFlat(C.Flat);
            if (C.Captions) {
                Kit.Bar->SetShowCaptions(true);
                Kit.Bar->Buttons(0)->SetCaption("Scan");
                Kit.Bar->Buttons(2)->SetCaption("Send");
                Kit.Bar->SetHeight(40);
            }
            Kit.Attach();
            RedrawWindow(Kit.Bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            Pump();
            if (C.Hot) {
                const TRect First = Kit.ButtonRect(0);
                ::MoveTo(Kit.Bar->Handle(), {(First.Left + First.Right) / 2, (First.Top + First.Bottom) / 2});
                ASSERT_TRUE(PumpUntil([&] { return Kit.Subclass->HotButtonIndex == 0; }));
            }
            Shown[Rtl] = ScreenPixels(Kit.Bar->Handle(), TPrintArea::Window);
            // The buttons' places in the picture, counted from the right in a mirrored window.
            const TRect Client = GetClientRectInWindow(Kit.Bar->Handle());
            const int W = Shown[Rtl].Width;
            for (const int I : {0, 1}) {
                const TRect B = Kit.ButtonRect(I * 2);
                const LONG Left = Client.Left + B.Left;
                const LONG Right = Client.Left + B.Right;
                Buttons[Rtl][I] =
                    RECT{Rtl ? W - Right : Left, Client.Top + B.Top, Rtl ? W - Left : Right, Client.Top + B.Bottom};
            }
        }
        // Each caption reads as left to right; its letters' columns are left out of the
        // comparison below, where a letter's side bearings may shift it by a column.
        for (int I = 0; I < 2; ++I) {
            const std::vector<int> Written = LetterColumns(Shown[0], Buttons[0][I], Letters);
            EXPECT_EQ(Written.empty(), !C.Captions) << "button " << I * 2;
            EXPECT_EQ(LetterColumns(Shown[1], Buttons[1][I], Letters), Written)
                << "button " << I * 2 << " reads as left to right";
            const RECT& B = Buttons[1][I];
            const int W = Shown[1].Width;
            std::vector<int> Blanked;
            for (int X = B.left; X < B.right; ++X)
                if (!LetterColumns(Shown[1], RECT{X, B.top, X + 1, B.bottom}, Letters).empty() ||
                    !LetterColumns(Shown[0], RECT{W - 1 - X, B.top, W - X, B.bottom}, Letters).empty())
                    for (const int Column : {X - 1, X, X + 1})
                        if (Column >= 0 && Column < W)
                            Blanked.push_back(Column);
            for (const int Column : Blanked)
                for (int Y = B.top; Y < B.bottom; ++Y) {
                    Shown[1].Bits[size_t(Y) * W + Column] = 0;
                    Shown[0].Bits[size_t(Y) * W + W - 1 - Column] = 0;
                }
        }
        EXPECT_EQ(PixelsDiffer(MirrorImage(Shown[0]), Shown[1]), "");
    }
}

// A drop-down button keeps its arrow area to the right: its image stands 8 pixels left of
// the centre of the whole button, its caption is centred in the width left of the arrow.
TEST(ToolBarKitSubclass, ADropDownButtonsImageAndCaptionStandLeftOfItsArrow)
{
    TToolBarSkin Skin;
    TKitBar Kit(Skin);
    Kit.GiveImages();
    Kit.Bar->SetShowCaptions(true);
    Kit.Bar->SetHeight(80);
    for (int Index : {0, 3}) {
        Kit.Bar->Buttons(Index)->SetImageIndex(0);
        Kit.Bar->Buttons(Index)->SetCaption("WWW");
    }
    Kit.Attach();
    Pump();
    TBitmapPtr Look = Kit.Printed();
    const TRect C = GetClientRectInWindow(Kit.Bar->Handle());
    const int A = GetSystemMetrics(SM_CXVSCROLL) - 2;
    for (int Index : {0, 3}) {
        SCOPED_TRACE(Index);
        const TRect R = Kit.ButtonRect(Index);
        const int CW = R.Width() - (Index == 3 ? A : 0);
        int ImageLeft = -1;
        int TextLeft = -1;
        int TextRight = -1;
        for (int X = 0; X < R.Width(); ++X)
            for (int Y = 0; Y < R.Height(); ++Y) {
                const TColor P = Look->Canvas()->Pixels(C.Left + R.Left + X, C.Top + R.Top + Y);
                if (P == ImageColor && ImageLeft < 0)
                    ImageLeft = X;
                if (P != ImageColor && P != ButtonColor) {
                    TextLeft = TextLeft < 0 ? X : TextLeft;
                    TextRight = X;
                }
            }
        EXPECT_EQ(ImageLeft, (R.Width() - 16) / 2 + 1 - (Index == 3 ? 8 : 0));
        ASSERT_GE(TextLeft, 0);
        EXPECT_NEAR(TextLeft + TextRight + 1, CW, 3) << "the caption's middle is the middle of " << CW;
    }
}
