/*
 * Tests the library's system queries, caption geometry, window placement and rectangle "explode"
 * animation. The fixture installs TFakeSystem before each test and clears it afterwards, so the
 * code under test reads metrics, locale texts, the user name, the work area and the cursor from
 * the fake. It also draws and waits through the fake, which leaves each frame and delay behind to
 * check. Cases declared with TEST run with no fake installed and compare against the platform
 * itself.
 */
#include "Components/xc/XcSysIn.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcUnits.h"
#include "platform/ui/Forms.h"

namespace {

// Metrics with distinct values, a locale that names the item asked for, a failing user
// query, and a screen that records frames and waits instead of drawing and sleeping.
class TFakeSystem : public TXcSystemService {
public:
    // Each metric has a different value, so an expected rectangle shows which metric went into it;
    // at() throws for an unlisted index, so an unexpected query fails the test.
    std::map<int, int> Metrics = {
        {SM_CXBORDER, 1},   {SM_CYBORDER, 2},   {SM_CXFRAME, 4},      {SM_CYFRAME, 5}, {SM_CXDLGFRAME, 3},
        {SM_CYDLGFRAME, 6}, {SM_CYCAPTION, 20}, {SM_CYSMCAPTION, 15}, {SM_CXSIZE, 18}, {SM_CXSMSIZE, 12},
        {SM_CXSMICON, 16},  {SM_CXSCREEN, 800}, {SM_CYSCREEN, 600},
    };
    bool NewStyle = true;
    std::string UserName;
    std::vector<TRect> Frames;
    std::vector<int> Waits;

    int Metric(int Index) override { return Metrics.at(Index); }
    std::string LocaleText(LCTYPE Item) override { return "item " + std::to_string(Item); }
    bool LogonUserName(std::string& Name) override
    {
        Name = UserName;
        return !UserName.empty();
    }
    bool NewStyleControls() override { return NewStyle; }
    int ScreenColorDepth() override { return 8; }
    // Top 30 and bottom 570 tell a work-area result apart from the 800x600 screen.
    TRect WorkArea() override { return Rect(0, 30, 800, 570); }
    TPoint CursorPos() override { return Point(700, 500); }
    void DrawFocusFrame(const TRect& R) override { Frames.push_back(R); }
    void Wait(int Milliseconds) override { Waits.push_back(Milliseconds); }
};

class XcSysIn : public ::testing::Test {
protected:
    void SetUp() override { SetXcSystemService(&System); }
    void TearDown() override
    {
        SetXcSystemService(nullptr);
        for (HWND W : Windows)
            DestroyWindow(W);
    }

    HWND MakeWindow(DWORD Style, DWORD ExStyle, int Width = 200, int Height = 100)
    {
        static const ATOM Class = [] {
            WNDCLASSA C{};
            C.lpfnWndProc = DefWindowProcA;
            C.hInstance = GetModuleHandleA(nullptr);
            C.lpszClassName = "XcSysInTestWindow";
            return RegisterClassA(&C);
        }();
        (void)Class;
        HWND W = CreateWindowExA(ExStyle, "XcSysInTestWindow", "", Style, 10, 10, Width, Height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // Writes the style back because creation can add style bits of its own; the caption cases
        // need exactly the style they name.
        SetWindowLongA(W, GWL_STYLE, static_cast<LONG>(Style));
        ShowWindow(W, SW_SHOWNA);
        Windows.push_back(W);
        return W;
    }

    TFakeSystem System;
    std::vector<HWND> Windows;
};

TEST(XcVersionFlags, FollowThePlatformAndVersion)
{
    // Fields are major, minor, platform and a fourth number. Platform 1 gives the 9x flags and 2
    // the NT ones; minor 10 adds IsWin98Up and 90 adds IsWinME. On 5.1 a fourth number of 3 sets
    // only IsWinXPSuite3, while 2 sets IsWinXPSuite2 and IsWinXPOtherSuite.
    const struct {
        TXcOSVersion Version;
        TXcVersionFlags Expected;
    } Cases[] = {
        {{4, 10, 1, 0}, {.IsWin9x = true, .IsWin98Up = true, .HasWindowsExtension = true}},
        {{4, 90, 1, 0}, {.IsWin9x = true, .IsWin98Up = true, .IsWinME = true, .HasWindowsExtension = true}},
        {{4, 0, 1, 0}, {.IsWin9x = true, .HasWindowsExtension = true}},
        {{5, 0, 2, 2}, {.HasWindowsExtension = true, .IsWinNT = true, .IsWin2000 = true, .IsWin2000Suite2 = true}},
        {{5, 1, 2, 3}, {.HasWindowsExtension = true, .IsWinNT = true, .IsWinXP = true, .IsWinXPSuite3 = true}},
        {{5, 1, 2, 2},
         {.HasWindowsExtension = true,
          .IsWinNT = true,
          .IsWinXP = true,
          .IsWinXPOtherSuite = true,
          .IsWinXPSuite2 = true}},
        {{6, 1, 2, 0}, {.HasWindowsExtension = true, .IsWinNT = true}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Version.Minor);
        TXcVersionFlags F = VersionFlagsOf(C.Version, [] { return true; });
        const TXcVersionFlags& E = C.Expected;
        EXPECT_EQ(F.IsWin9x, E.IsWin9x);
        EXPECT_EQ(F.IsWin98Up, E.IsWin98Up);
        EXPECT_EQ(F.IsWinME, E.IsWinME);
        EXPECT_EQ(F.HasWindowsExtension, E.HasWindowsExtension);
        EXPECT_EQ(F.IsWinNT, E.IsWinNT);
        EXPECT_EQ(F.IsWin2000, E.IsWin2000);
        EXPECT_EQ(F.IsWin2000Suite2, E.IsWin2000Suite2);
        EXPECT_EQ(F.IsWinXP, E.IsWinXP);
        EXPECT_EQ(F.IsWinXPSuite3, E.IsWinXPSuite3);
        EXPECT_EQ(F.IsWinXPOtherSuite, E.IsWinXPOtherSuite);
        EXPECT_EQ(F.IsWinXPSuite2, E.IsWinXPSuite2);
    }
    // The callback alone decides HasWindowsExtension: returning false clears it on a version that
    // would otherwise set it.
    EXPECT_FALSE(VersionFlagsOf({4, 10, 1, 0}, [] { return false; }).HasWindowsExtension);
}

TEST(XcVersionFlags, ThisSystemIsOfTheNtFamily)
{
    EXPECT_TRUE(XcVersionFlags().IsWinNT);
    // Index 2 is the platform and 0 and 1 are the major and minor version; out-of-range indexes
    // such as 8 and -1 give 0.
    EXPECT_EQ(GetOSVersionField(2), uint32_t(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(GetOSVersionField(0), GetOSMajorVersion());
    EXPECT_EQ(GetOSVersionField(1), GetOSMinorVersion());
    EXPECT_EQ(GetOSVersionField(8), 0u);
    EXPECT_EQ(GetOSVersionField(-1), 0u);
}

TEST(XcSystemFacts, ThePlatformsAnswersWithoutAReplacement)
{
    char Morning[80] = {};
    GetLocaleInfoA(GetThreadLocale(), LOCALE_S1159, Morning, sizeof(Morning));
    EXPECT_EQ(GetLocaleText(11), Morning);
    EXPECT_GT(GetScreenColorDepth(), 0);
    EXPECT_NE(GetLogonUserName(), "");
    EXPECT_EQ(CaptionHeight(), GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(XcSysIn, LocaleTextsFollowTheirTable)
{
    // Indexes map through a table to locale item numbers, which the fake echoes back; indexes past
    // either end, 28 and -1, give item 0.
    EXPECT_EQ(GetLocaleText(0), "item " + std::to_string(LOCALE_ICALENDARTYPE));
    EXPECT_EQ(GetLocaleText(11), "item " + std::to_string(LOCALE_S1159));
    EXPECT_EQ(GetLocaleText(21), "item 23");
    EXPECT_EQ(GetLocaleText(25), "item 15");
    EXPECT_EQ(GetLocaleText(27), "item " + std::to_string(LOCALE_STIMEFORMAT));
    EXPECT_EQ(GetLocaleText(28), "item 0");
    EXPECT_EQ(GetLocaleText(-1), "item 0");
    EXPECT_EQ(GetScreenColorDepth(), 8);
}

TEST_F(XcSysIn, TheUserNameIsUnknownWhenThePlatformCannotTell)
{
    EXPECT_EQ(GetLogonUserName(), "(Unknown)");
    // Names longer than the buffer are cut: 70 characters in, 63 out.
    System.UserName = std::string(70, 'u');
    EXPECT_EQ(GetLogonUserName(), std::string(63, 'u'));
}

TEST_F(XcSysIn, SmallMetricsNeedNewStyleControls)
{
    EXPECT_EQ(SmallCaptionHeight(), 15);
    EXPECT_EQ(SmallButtonWidth(), 12);
    EXPECT_EQ(SmallIconWidth(), 16);
    // Without new-style controls the small metrics use the full-size ones: caption 20, button 18,
    // and the icon width also takes the button's 18.
    System.NewStyle = false;
    EXPECT_EQ(SmallCaptionHeight(), 20);
    EXPECT_EQ(SmallButtonWidth(), 18);
    EXPECT_EQ(SmallIconWidth(), 18);
}

TEST_F(XcSysIn, CaptionRectsFollowTheWindowsFrameAndButtons)
{
    // Expected rectangles match the fake's metrics. The caption starts at the dialog frame, 3,6,
    // or at the sizing frame, 4,5, and ends one frame in from the 200-wide window, at 197 or 196.
    // Its bottom is the top plus the caption height less the 2-pixel border: 6+20-2=24, or
    // 6+15-2=19 with a tool window's small caption.
    const struct {
        const char* Name;
        DWORD Style;
        DWORD ExStyle;
        bool NewStyle;
        uint16_t FlagsIn;
        TRect Caption;
        TRect Text;
        uint16_t FlagsOut;
    } Cases[] = {
        {"no system menu", WS_POPUP | WS_CAPTION, 0, true, 0, Rect(3, 6, 197, 24), Rect(5, 6, 197, 24), 0},
        {"sizing frame with boxes", WS_OVERLAPPEDWINDOW, 0, true, 0, Rect(4, 5, 196, 23), Rect(25, 5, 139, 23),
         cfHasIconArea},
        {"caption taken from the text", WS_OVERLAPPEDWINDOW, 0, true, cfRightFromText | cfIconAreaAlways,
         Rect(25, 5, 139, 23), Rect(27, 5, 139, 23), cfRightFromText | cfIconAreaAlways | cfHasIconArea},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, true, 0, Rect(3, 6, 197, 19),
         Rect(4, 3, 183, 19), cfToolWindow},
        {"old-style dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME, false, 0,
         Rect(23, 6, 197, 24), Rect(25, 6, 177, 24), cfHasIconArea},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        System.NewStyle = C.NewStyle;
        HWND W = MakeWindow(C.Style, C.ExStyle);
        TRect Caption, Text;
        uint16_t Flags = C.FlagsIn;
        // Flags is in-out: the call reads options such as cfRightFromText from it and adds what it
        // found, such as cfHasIconArea.
        GetCaptionRects(W, Caption, Text, Flags);
        EXPECT_EQ(Caption, C.Caption);
        EXPECT_EQ(Text, C.Text);
        EXPECT_EQ(Flags, C.FlagsOut);
    }
}

TEST_F(XcSysIn, PlacedWindowsStayOnTheDesktop)
{
    // The 100x50 window is placed in Area and kept on the fake's 800x600 screen. Centred in
    // 100..300 by 100..200 it lands at 150,125. Bottom-right in a 2000-wide area would put its
    // left at 1900, but it stops at 800-100=700. An area reaching 700 is held at 600-50=550, and
    // one starting at -50,-20 is held at 0,0.
    const struct {
        TXcDlgPosition Position;
        TRect Area;
        TPoint At;
    } Cases[] = {
        {bpBottomRight, Rect(0, 0, 2000, 500), Point(700, 450)},
        {bpCenter, Rect(100, 100, 300, 200), Point(150, 125)},
        {bpTopCenter, Rect(100, 100, 300, 200), Point(150, 100)},
        {bpCenterRight, Rect(100, 100, 300, 200), Point(200, 125)},
        {bpBottomLeft, Rect(100, 100, 300, 700), Point(100, 550)},
        {bpTopLeft, Rect(-50, -20, 300, 200), Point(0, 0)},
        {bpCustom, Rect(40, 60, 300, 200), Point(40, 60)},
    };
    HWND W = MakeWindow(WS_POPUP, 0, 100, 50);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Position);
        PlaceWindow(W, C.Area, C.Position);
        RECT R;
        GetWindowRect(W, &R);
        EXPECT_EQ(Point(R.left, R.top), C.At);
        EXPECT_EQ(R.right - R.left, 100);
        EXPECT_EQ(R.bottom - R.top, 50);
    }
}

TEST_F(XcSysIn, PositionBasesFallBackToTheScreen)
{
    EXPECT_EQ(GetScreenRect(), Rect(0, 0, 800, 600));
    EXPECT_EQ(GetPositionBase(brScreen), Rect(0, 0, 800, 600));
    EXPECT_EQ(GetPositionBase(brScreenWorkArea), Rect(0, 30, 800, 570));
    EXPECT_EQ(GetPositionBase(brMainForm), Rect(0, 0, 800, 600));
    EXPECT_EQ(GetPositionBase(brActiveWindow), Rect(0, 0, 800, 600));
}

TEST_F(XcSysIn, ExplodeDrawsEachStepThenErasesItWaitingTheDelayEachTime)
{
    const TRect Target = Rect(100, 100, 300, 200);
    // With both trailing arguments 0, the call makes 40 steps and waits 1 ms after each frame.
    // Every step is drawn, and then all are drawn again in the same order to erase them, giving 80
    // frames. The first step is 1/40 of the way: left 20+(100-20)/40=22, width 200/40=5.
    ExplodeRect(Target, Point(20, 40), 0, 0);
    ASSERT_EQ(System.Frames.size(), size_t(80));
    EXPECT_EQ(System.Frames[0], Rect(22, 42, 27, 44));
    EXPECT_EQ(System.Frames[39], Target);
    EXPECT_EQ(System.Frames[40], System.Frames[0]);
    EXPECT_EQ(System.Waits, std::vector<int>(80, 1));

    System.Frames.clear();
    System.Waits.clear();
    // An x of -1 starts from the cursor, 700,500 in the fake. With 5 steps the first frame is at
    // 700+(100-700)/5=580 and 500+(100-500)/5=420, sized 40x20, and each wait is the given 7 ms.
    ExplodeRect(Target, Point(-1, 0), 5, 7);
    ASSERT_EQ(System.Frames.size(), size_t(10));
    EXPECT_EQ(System.Frames[0], Rect(580, 420, 620, 440));
    EXPECT_EQ(System.Frames[4], Target);
    EXPECT_EQ(System.Waits, std::vector<int>(10, 7));
}

TEST_F(XcSysIn, ExplodeExtTravelsToTheTargetsBottomThenGrowsIntoIt)
{
    const TRect Target = Rect(100, 100, 300, 200);
    // A 10x20 frame travels 40 steps to the target's bottom edge (frame 39 has top 200) and grows
    // into the target over 40 more. All 80 are then drawn again, giving 160 frames, each followed
    // by the 3 ms wait.
    ExplodeRectExt(Target, Point(20, 40), 2, 3);
    ASSERT_EQ(System.Frames.size(), size_t(160));
    EXPECT_EQ(System.Frames[0], Rect(21, 44, 31, 64));
    EXPECT_EQ(System.Frames[39], Rect(60, 200, 70, 220));
    EXPECT_EQ(System.Frames[79], Target);
    EXPECT_EQ(System.Frames[80], System.Frames[0]);
    EXPECT_EQ(System.Waits, std::vector<int>(160, 3));
}

TEST_F(XcSysIn, FormsExplodeFromTheCursorWaitingTheApplicationsEffectDelay)
{
    InitializeXcUnits();
    xc::LibraryApplication->SetEffectDelay(5);
    TForm* Form = New<TForm>(nullptr);
    Form->SetBoundsRect(Rect(100, 100, 300, 200));
    // A form explodes from the cursor in 40 steps: the first frame is at 700+(100-700)/40=685 and
    // 490, and each wait is the application's effect delay of 5 ms.
    ExplodeWindow(Form);
    ASSERT_EQ(System.Frames.size(), size_t(80));
    EXPECT_EQ(System.Frames[0], Rect(685, 490, 690, 492));
    EXPECT_EQ(System.Frames[39], Rect(100, 100, 300, 200));
    EXPECT_EQ(System.Waits, std::vector<int>(80, 5));
    System.Frames.clear();
    ExplodeWindowExt(Form);
    ASSERT_EQ(System.Frames.size(), size_t(160));
    EXPECT_EQ(System.Frames[79], Rect(100, 100, 300, 200));
    Form->Free();
    FinalizeXcUnits();
}

}  // namespace
