/*
 * Tests the skinned subclasses of buttons, check and radio boxes, statics, icons, links, bit
 * buttons, spins, size grips and group boxes, and how tool bars, tab controls and status bars show
 * a shade when mirrored. Each skin is built in memory: TButtonSkin and the skins derived from it
 * push sections and images into their manager and call UpdateCommonIndexes, so a colour read back
 * can be traced to one section or image cell. A test makes a real window, attaches a subclass with
 * the window, a section name and either a manager or a control's skin data, and reads what it drew
 * from a print into a bitmap, from the screen or from the subclass's own state. Subclasses are
 * freed before their windows are destroyed and their forms freed, and several tests move the real
 * pointer and put it back after.
 */
#include "Components/skins/engine/skButtonWnds.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGradient.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skStatusBarWnd.h"
#include "Components/skins/engine/skTabWnds.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "platform/stdctrls/BitBtn.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"

using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
using TBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

// The CHECKBOX section's colour, which box, static and grip tests read as the plain background.
constexpr TColor CheckBoxColor = RGB(200, 210, 220);
// BUTTON's normal and hot colours, also given to GLOBALINFO; a pixel of either tells which look a
// button drew.
constexpr TColor ButtonColor = RGB(60, 70, 80);
constexpr TColor ButtonHot = RGB(160, 170, 180);

// The check glyphs: each image its own three cells of 8 x 8, every cell one colour.
struct TGlyphImage {
    const char* Name;
    // The only colour of the image's first cell; GlyphColor finds it by the image's name.
    TColor Cell0;
};
constexpr TGlyphImage GlyphImages[] = {
    {"BOXCHECKED", RGB(255, 0, 0)},   {"BOXUNCHECKED", RGB(0, 255, 0)},   {"BOXGRAYED", RGB(0, 0, 255)},
    {"RADIOCHECKED", RGB(255, 255, 0)}, {"RADIOUNCHECKED", RGB(0, 255, 255)}, {"RADIOGRAYED", RGB(128, 0, 128)},
};

// Linear search by name; an unknown name gives 0, black, which matches no entry's colour.
TColor GlyphColor(const std::string& Name)
{
    for (const TGlyphImage& Image : GlyphImages)
        if (Name == Image.Name)
            return Image.Cell0;
    return 0;
}

// An active skin whose CHECKBOX section has its own colour, plus GLOBALINFO and BUTTON sections
// and one glyph image per check kind and state.
struct TButtonSkin : TActiveSkin {
    TButtonSkin() : TActiveSkin("CHECKBOX")
    {
        Section().Color = CheckBoxColor;
        // GLOBALINFO carries the same colours as BUTTON, so a subclass looking in either finds
        // them.
        for (const char* Name : {"GLOBALINFO", "BUTTON"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = ButtonColor;
            Data.HotColor = ButtonHot;
            Manager->Sections().push_back(Data);
        }
        for (const TGlyphImage& Image : GlyphImages) {
            TkMaskData Mask;
            // Each image is 24 x 16 in its colour with (8,0)-(24,8) blacked out; R takes the top
            // 24 x 8 as three 8 x 8 cells, so only cell 0 has the colour and a glyph drawn from
            // cell 1 or 2 shows black.
            Mask.Bmp = CreateBmp24(24, 16);
            FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 24, 16), Image.Cell0);
            FillDC(Mask.Bmp->Canvas()->Handle(), Rect(8, 0, 24, 8), clBlack);
            Mask.ClassName = "GLOBALINFO";
            Mask.PropertyName = Image.Name;
            Mask.R = Rect(0, 0, 24, 8);
            Mask.ImageCount = 3;
            Mask.ImgType = itisaGlyph;
            Mask.Manager = Manager;
            Manager->Images().push_back(Mask);
        }
        // Called once all sections and images are pushed.
        Manager->UpdateCommonIndexes();
    }
};

// The bitmap has the window's outer size and only the client area is asked for, drawn at the
// bitmap's origin; the caller owns the result.
TBmp Printed(HWND Wnd)
{
    RECT W{};
    GetWindowRect(Wnd, &W);
    TBmp Bmp(CreateBmp24(W.right - W.left, W.bottom - W.top));
    SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(Bmp->Canvas()->Handle()), PRF_CLIENT);
    return Bmp;
}
}

TEST(CheckBoxSubclass, TheGlyphFollowsTheButtonKindCheckStateAndTextSide)
{
    // One case per glyph: the button kind and check state, whether the text sits left of the box,
    // and the image whose first cell should show.
    struct TCase {
        const char* Name;
        DWORD Type;
        intptr_t State;
        bool LeftText;
        const char* Image;
    };
    const TCase Cases[] = {
        {"unchecked box", BS_AUTOCHECKBOX, 0, false, "BOXUNCHECKED"},
        {"checked box", BS_CHECKBOX, BST_CHECKED, false, "BOXCHECKED"},
        {"three-state box", BS_AUTO3STATE, BST_INDETERMINATE, false, "BOXGRAYED"},
        {"checked radio", BS_AUTORADIOBUTTON, BST_CHECKED, false, "RADIOCHECKED"},
        {"unchecked radio", BS_RADIOBUTTON, 0, false, "RADIOUNCHECKED"},
        {"three-state radio", BS_RADIOBUTTON, BST_INDETERMINATE, false, "RADIOGRAYED"},
        {"text at the left", BS_AUTOCHECKBOX, BST_CHECKED, true, "BOXCHECKED"},
    };
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A fresh 100 x 20 probe per case, so nothing drawn for the previous case remains.
        TProbeWindow Box(Form->Handle(), Case.Type | (Case.LeftText ? BS_LEFTTEXT : 0), 100, 20);
        Box.ButtonState = Case.State;
        auto* Sub = New<TskCheckBoxWnd>(Box.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
        TBmp Look = Printed(Box.Handle);
        // The glyph sits at the side opposite the text: x 3 with the text at the right, x 96 with
        // it at the left; y 10 is the middle of 20 rows.
        const int GlyphX = Case.LeftText ? 100 - 4 : 3;
        EXPECT_EQ(Look->Canvas()->Pixels(GlyphX, 10), GlyphColor(Case.Image));
        // Row 1 on the text side shows the plain section colour, so the glyph is not drawn there
        // too.
        EXPECT_EQ(Look->Canvas()->Pixels(Case.LeftText ? 3 : 100 - 4, 1), CheckBoxColor) << "the other side";
        // Freed while the probe window still exists, before its destructor runs.
        Sub->Free();
    }
    Form->Free();
}

TEST(ButtonSubclass, APushButtonShowsItsStateAndADisabledOneNeverTakesTheFocusLook)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    struct TCase {
        const char* Name;
        DWORD Style;
        bool Enabled;
        TColor Look;
        bool FocusLook;
    };
    // The default button draws in the hot colour; the disabled one is not printed, only its focus
    // look is checked.
    const TCase Cases[] = {
        {"plain", BS_PUSHBUTTON, true, ButtonColor, true},
        {"default button", BS_DEFPUSHBUTTON, true, ButtonHot, true},
        {"disabled", BS_PUSHBUTTON, false, 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        HWND Button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | Case.Style, 5, 5, 80, 24,
                                      Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        // The state is set before the subclass is attached, so it starts from the window as it
        // stands.
        EnableWindow(Button, Case.Enabled);
        auto* Sub = New<TskBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
        if (Case.Enabled) {
            TBmp Look = Printed(Button);
            EXPECT_EQ(Look->Canvas()->Pixels(40, 12), Case.Look);
        }
        // A focus message sent straight to the window; the focus look must follow only while it is
        // enabled.
        SendMessageA(Button, WM_SETFOCUS, 0, 0);
        EXPECT_EQ(Sub->SkinData->Focused, Case.FocusLook);
        Sub->Free();
        DestroyWindow(Button);
    }
    Form->Free();
}

TEST(ButtonSubclass, ARealPointerShowsAButtonHotOnlyWhileItRestsOnIt)
{
    TButtonSkin Skin;
    // The pointer is moved away before the form shows, so the button starts plain.
    RestAway();
    TForm* Form = MakeForm(200, 100);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    HWND Button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 80, 24, Form->Handle(),
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    auto* Sub = New<TskBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
    // Painted once before the first check so the screen shows the skinned look.
    RedrawWindow(Button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    };
    // Two ways for the pointer to leave: onto the form around the button, or off the program's
    // windows.
    const TCase Cases[] = {
        {"onto the form",
         [Form] {
             RestOn(Form, {150, 70});
         }},
        {"off the program", [] { RestAway(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Way);
        EXPECT_EQ(ShownPixel(Button, {40, 12}), ButtonColor);
        // The pointer stays on the button, so the subclass must mark itself hot and repaint.
        RestAt(Button, {40, 12});
        EXPECT_TRUE(Sub->SkinData->MouseAbove);
        EXPECT_EQ(ShownPixel(Button, {40, 12}), ButtonHot);
        C.Leave();
        // The system tells of a pointer gone from the window in its own time.
        EXPECT_TRUE(IdleUntil([Sub] { return !Sub->SkinData->MouseAbove; }, 3000));
        // Plain again on the screen, ready for the next way of leaving.
        EXPECT_EQ(ShownPixel(Button, {40, 12}), ButtonColor);
    }
    Sub->Free();
    DestroyWindow(Button);
    Form->Free();
}

// The manager's word that the pointer came counts only for its hot window: a word that
// arrives after the hot window changed leaves the button plain, as no leave would follow.
TEST(ButtonSubclass, ThePointersEntryCountsOnlyForTheManagersHotWindow)
{
    TButtonSkin Skin;
    // The test drives DefaultSkinManager's hot window, so the skin's manager must be the default
    // one.
    ASSERT_EQ(DefaultSkinManager, Skin.Manager);
    TForm* Form = MakeForm(200, 100);
    Form->Show();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    HWND Button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 80, 24, Form->Handle(),
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND Other = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 50, 80, 24, Form->Handle(),
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    auto* Sub = New<TskBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
    POINT Saved{};
    GetCursorPos(&Saved);
    struct TCase {
        const char* Hot;
        HWND HotWindow;
        bool ShowsHot;
    };
    for (const TCase& C :
         {TCase{"the button", Button, true}, TCase{"another window", Other, false}, TCase{"none", nullptr, false}}) {
        SCOPED_TRACE(C.Hot);
        // Each round starts with no hot window, the button not marked hot and painted plain.
        Skin.Manager->SetActiveControl(nullptr);
        Sub->SkinData->MouseAbove = false;
        RedrawWindow(Button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The pointer really lies on the button in every case, so only the manager's hot window
        // decides.
        POINT On{40, 12};
        ClientToScreen(Button, &On);
        SetCursorPos(On.x, On.y);
        // The manager tells its hot window itself; to the button, the word comes late.
        Skin.Manager->SetActiveControl(C.HotWindow);
        // For another window or none, the button gets a late SMC_MOUSEENTER naming the manager,
        // which must not make it hot since no leave would follow.
        if (C.HotWindow != Button)
            SendMessageA(Button, SM_SKINCMD, SkinCommandWParam(SMC_MOUSEENTER), reinterpret_cast<LPARAM>(Skin.Manager));
        EXPECT_EQ(Sub->SkinData->MouseAbove, C.ShowsHot);
        EXPECT_EQ(ShownPixel(Button, {40, 12}), C.ShowsHot ? ButtonHot : ButtonColor);
    }
    Skin.Manager->SetActiveControl(nullptr);
    // The pointer goes back where it was before the test.
    SetCursorPos(Saved.x, Saved.y);
    Sub->Free();
    DestroyWindow(Other);
    DestroyWindow(Button);
    Form->Free();
}

TEST(ButtonSubclass, OnlyAMultiLineButtonWrapsItsCaption)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    for (bool Multi : {false, true}) {
        SCOPED_TRACE(Multi ? "multi-line" : "single line");
        // A caption far wider than the 70-pixel button, which at 60 high has room for several
        // lines.
        HWND Button = CreateWindowExA(0, "BUTTON", "Apply all of these changes",
                                      WS_CHILD | WS_VISIBLE | (Multi ? BS_MULTILINE : 0), 5, 5, 70, 60, Form->Handle(),
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        auto* Sub = New<TskBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
        // Printed only so the subclass builds its cache; the bitmap is dropped.
        Printed(Button);
        TEXTMETRICA Metrics{};
        // The line height comes from the cache's canvas, the font the caption was measured in.
        GetTextMetricsA(Sub->SkinData->CacheBmp->Canvas()->Handle(), &Metrics);
        const TRect Caption = Sub->CaptionRect();
        if (Multi) {
            EXPECT_GE(Caption.Height(), 2 * Metrics.tmHeight) << "the words go on to further lines";
        } else {
            EXPECT_LT(Caption.Height(), 2 * Metrics.tmHeight) << "one line";
        }
        Sub->Free();
        DestroyWindow(Button);
    }
    Form->Free();
}

TEST(StaticSubclass, LinkTagsAreTakenOutOfTheText)
{
    struct TCase {
        const char* Text;
        const char* Shown;
    };
    // Only the tags in capitals are taken out; lower-case tags and plain text pass unchanged.
    const TCase Cases[] = {{"<A>word</A>", "word"}, {"see <A>here</A> and <A>there</A>", "see here and there"},
                           {"<a>lower</a>", "<a>lower</a>"}, {"plain", "plain"}};
    for (const TCase& Case : Cases)
        EXPECT_EQ(StripLinkTags(Case.Text), Case.Shown) << Case.Text;
}

TEST(StaticSubclass, AStaticIsPaintedOnItsEraseAndItsPrintUnlessItTakesTheFocusOrHasAnEdge)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    struct TCase {
        const char* Name;
        DWORD Style;
        DWORD ExStyle;
        bool Painted;
    };
    // The plain static is painted by its subclass; one with a tab stop or a static edge is left to
    // the system.
    const TCase Cases[] = {
        {"plain static", 0, 0, true}, {"tab stop", WS_TABSTOP, 0, false}, {"static edge", 0, WS_EX_STATICEDGE, false}};
    // Statics paint only while they can be seen.
    ShowWindow(Form->Handle(), SW_SHOWNOACTIVATE);
    for (const TCase& Case : Cases)
        for (UINT Msg : {UINT(WM_ERASEBKGND), UINT(WM_PRINT)}) {
            SCOPED_TRACE(std::string(Case.Name) + (Msg == WM_PRINT ? ", printed" : ", erased"));
            TProbeWindow Static(Form->Handle(), Case.Style, 80, 20);
            // The extended style is set after creation but before the subclass is made, so the
            // subclass sees it.
            SetWindowLongPtrA(Static.Handle, GWL_EXSTYLE, Case.ExStyle);
            auto* Sub = New<TskStaticWnd>(Static.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
            // Cleared after subclassing so only the message sent below is counted.
            Static.Log.clear();
            TBmp Target(CreateBmp24(80, 20));
            // Black first, so the corner (78, 18) shows the section colour only if the subclass
            // painted.
            FillDC(Target->Canvas()->Handle(), Rect(0, 0, 80, 20), clBlack);
            Static.Send(Msg, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), Msg == WM_PRINT ? PRF_CLIENT : 0);
            // Heard counts messages that reached the window's own procedure: none when the
            // subclass handled the message, one when it passed it on.
            EXPECT_EQ(Static.Heard(Msg), Case.Painted ? 0 : 1);
            EXPECT_EQ(Target->Canvas()->Pixels(78, 18) == CheckBoxColor, Case.Painted);
            Sub->Free();
        }
    Form->Free();
}

// A static with an edge, which its subclass leaves to the system, printed with its toolkit
// parent (the parent's print, the system's print of it, its PaintTo) shows its edge as the
// screen does.
TEST(StaticSubclass, AStaticLeftToTheSystemShowsItsEdgeInThePrintOfItsParent)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    // A panel with no outer bevel as the toolkit parent, so only the static's edge can set its
    // prints apart.
    auto* Parent = Place<TPanel>(Form, 10, 10, 150, 60);
    Parent->SetBevelOuter(bvNone);
    Form->Show();
    HWND Static = CreateWindowExA(WS_EX_STATICEDGE, "STATIC", "Port 1", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 8, 100, 30,
                                  Parent->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    auto* Sub = New<TskStaticWnd>(Static, false, "CHECKBOX", Skin.Manager, nullptr);
    // Repainted with frames and children so the screen shows the edge before it is compared.
    RedrawWindow(Parent->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    // An empty result means neither the parent's print nor the system's print of it differs from
    // the screen.
    EXPECT_EQ(PrintsDifferFromScreen(Parent->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
    // The parent's PaintTo is the third route, compared over the whole window.
    EXPECT_EQ(DrawingDiffersFromScreen(Parent->Handle(), TPrintArea::Window,
                                       [Parent](HDC DC) { Parent->PaintTo(DC, 0, 0); }),
              "");
    Sub->Free();
    Form->Free();
}

// The text sits where the static's own style puts it: left, centred or against the right.
TEST(StaticSubclass, TheTextKeepsTheAlignmentOfTheStaticsStyle)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(300, 100);
    Form->HandleNeeded();
    // Statics paint only while they can be seen, so the form is shown without taking the focus.
    ShowWindow(Form->Handle(), SW_SHOWNOACTIVATE);
    constexpr int Width = 200;
    constexpr int Height = 20;
    struct TCase {
        const char* Name;
        DWORD Style;
    };
    const TCase Cases[] = {{"left", SS_LEFT}, {"centred", SS_CENTER}, {"right", SS_RIGHT}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        HWND Static = CreateWindowExA(0, "STATIC", "Mm", WS_CHILD | WS_VISIBLE | Case.Style, 5, 5, Width, Height,
                                      Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        auto* Sub = New<TskStaticWnd>(Static, false, "CHECKBOX", Skin.Manager, nullptr);
        const TBmp Target = Printed(Static);
        // Start values no pixel can give, so a print with no ink fails the assertion below.
        int First = Width;
        int Last = -1;
        // Every column holding a pixel unlike the section colour widens First..Last to the ink's
        // extent.
        for (int X = 0; X < Width; ++X)
            for (int Y = 0; Y < Height; ++Y)
                if (Target->Canvas()->Pixels(X, Y) != CheckBoxColor) {
                    First = std::min(First, X);
                    Last = std::max(Last, X);
                }
        ASSERT_GE(Last, First) << "the text is drawn";
        // Left ink starts within 3 pixels of the left edge; right ink ends within 4 of the right
        // one.
        switch (Case.Style) {
        case SS_LEFT: EXPECT_LE(First, 3); break;
        // Centred means First + Last + 1 is close to Width: ink from 90 to 109 gives 200, exactly
        // centred; 4 off either way is allowed.
        case SS_CENTER: EXPECT_LE(std::abs((First + Last + 1) - Width), 4) << First << ".." << Last; break;
        default: EXPECT_GE(Last, Width - 4) << First << ".." << Last; break;
        }
        Sub->Free();
        DestroyWindow(Static);
    }
    Form->Free();
}

TEST(BitButtonSubclass, AToolkitBitButtonPlacesAndDrawsItsGlyphCellByItsLayout)
{
    constexpr TColor Up = RGB(250, 120, 0);
    constexpr TColor Down = RGB(0, 120, 250);
    constexpr TColor Key = RGB(0, 255, 0);
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    // A 100 x 40 button with a strip of two 10 x 8 cells: up and down, each a square
    // in its colour on the key colour of pixel (0, 0).
    TBmp Strip(CreateBmp24(20, 8));
    // The key colour fills the strip first, so pixel (0, 0) and the rest of each cell are key.
    FillDC(Strip->Canvas()->Handle(), Rect(0, 0, 20, 8), Key);
    // The up square at (2,2)-(8,6) of cell 0; the down square at the same place in cell 1.
    FillDC(Strip->Canvas()->Handle(), Rect(2, 2, 8, 6), Up);
    FillDC(Strip->Canvas()->Handle(), Rect(12, 2, 18, 6), Down);
    struct TCase {
        const char* Name;
        TButtonLayout Layout;
    };
    const TCase Cases[] = {{"glyph left", TButtonLayout::blGlyphLeft},
                           {"glyph right", TButtonLayout::blGlyphRight},
                           {"glyph top", TButtonLayout::blGlyphTop},
                           {"glyph bottom", TButtonLayout::blGlyphBottom}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Button = Place<TBitBtn>(Form, 10, 10, 100, 40);
        Button->SetCaption("Go");
        Button->SetGlyph(Strip.get());
        // Two glyphs, so the 20-wide strip is cut into 10-wide cells.
        Button->SetNumGlyphs(2);
        Button->SetLayout(Case.Layout);
        Button->SetSpacing(4);
        Button->HandleNeeded();
        // The button's skin data is made from the control, and the subclass gets it instead of a
        // manager.
        auto* Data = subclasstest::ControlSkinData(Button, Skin.Manager, "BUTTON");
        auto* Bit = New<TskBitBtnWnd>(Button->Handle(), false, "BUTTON", nullptr, Data);
        ASSERT_EQ(Bit->BitBtn(), Button);
        EXPECT_EQ(Bit->GlyphSize(), (TSize{10, 8}));
        Bit->PrepareCache();

        // The text block and the glyph share the button: glyph 10 x 8, spacing 4.
        const TRect Caption = Bit->CaptionRect();
        const int TextW = Caption.Width();
        const int TextH = Caption.Height();
        // Glyph, spacing and text are centred as one block: with text 14 wide the block is 10 + 4
        // + 14 = 28 and starts at 36, so a glyph at the left stands at x 36, one at the right at
        // (100 + 4 + 14 - 10) / 2 = 54, after the text from 36 to 50.
        const int Dx = (100 - 10 - TextW - 4) / 2;
        const int Dy = (40 - 8 - TextH - 4) / 2;
        // Left and right glyphs are centred vertically at (40 - 8) / 2 = 16; top and bottom ones
        // stand Dy from their edge.
        const TPoint Expected = Case.Layout == TButtonLayout::blGlyphLeft    ? Point(Dx, 16)
                                : Case.Layout == TButtonLayout::blGlyphRight ? Point((100 + 4 + TextW - 10) / 2, 16)
                                : Case.Layout == TButtonLayout::blGlyphTop   ? Point(46, Dy)
                                                                             : Point(46, 40 - Dy - 8);
        const TRect G = Bit->GlyphRect();
        EXPECT_EQ(G, Rect(Expected.X, Expected.Y, Expected.X + 10, Expected.Y + 8));
        TBitmap* Cache = Data->CacheBmp.get();
        // (4, 3) inside the glyph lies in the up square.
        EXPECT_EQ(Cache->Canvas()->Pixels(G.Left + 4, G.Top + 3), Up) << "the up cell";
        // The glyph's corner was key colour, so the button's own colour shows through there.
        EXPECT_EQ(Cache->Canvas()->Pixels(G.Left, G.Top), ButtonColor) << "key pixels let the button through";

        // Held down: the glyph moves one pixel right and down and shows its down cell.
        SendMessageA(Button->Handle(), BM_SETSTATE, TRUE, 0);
        // The cache is rebuilt so the pressed state is drawn.
        Bit->PrepareCache();
        EXPECT_EQ(Bit->GlyphRect(), Rect(G.Left + 1, G.Top + 1, G.Right + 1, G.Bottom + 1));
        // (5, 4) from the old glyph corner is (4, 3) of the moved glyph, now in the down square.
        EXPECT_EQ(Cache->Canvas()->Pixels(G.Left + 5, G.Top + 4), Down);
        // The subclass, then its data, then the button, each before the form.
        Bit->Free();
        Data->Free();
        Button->Free();
    }
    Form->Free();
}

// The glyph is the program's: drawing the button takes a 24-bit copy of a glyph kept in 32
// bits, and the glyph keeps its format and its alpha.
TEST(BitButtonSubclass, DrawingAThirtyTwoBitGlyphLeavesTheButtonsGlyphAsGiven)
{
    constexpr TColor Up = RGB(250, 120, 0);
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    // A 32-bit glyph of key colour with a square in Up, one cell since NumGlyphs is left unset.
    TBmp Glyph(CreateBmp32(10, 8));
    FillDC(Glyph->Canvas()->Handle(), Rect(0, 0, 10, 8), RGB(0, 255, 0));
    FillDC(Glyph->Canvas()->Handle(), Rect(2, 2, 8, 6), Up);
    auto* Button = Place<TBitBtn>(Form, 10, 10, 100, 40);
    Button->SetCaption("Go");
    Button->SetGlyph(Glyph.get());
    // The button keeps the glyph in 32 bits before anything draws it.
    ASSERT_EQ(Button->Glyph()->PixelFormat(), pf32bit);
    Button->HandleNeeded();
    auto* Data = subclasstest::ControlSkinData(Button, Skin.Manager, "BUTTON");
    auto* Bit = New<TskBitBtnWnd>(Button->Handle(), false, "BUTTON", nullptr, Data);
    Bit->PrepareCache();
    const TRect G = Bit->GlyphRect();
    EXPECT_EQ(Data->CacheBmp->Canvas()->Pixels(G.Left + 4, G.Top + 3), Up) << "the cell is drawn";
    EXPECT_EQ(Data->CacheBmp->Canvas()->Pixels(G.Left, G.Top), ButtonColor) << "its key pixels let the button through";
    // After drawing, the button's glyph is still 32-bit, so the drawing used a copy.
    EXPECT_EQ(Button->Glyph()->PixelFormat(), pf32bit);
    Bit->Free();
    Data->Free();
    Form->Free();
}

TEST(SpinAndGripSubclasses, ASpinWithoutItsSectionTurnsToButtonsAndTheGripSizesTheWindow)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    TProbeWindow Spin(Form->Handle(), 0, 16, 30);
    // The skin has no SPEEDBUTTON_SMALL section, so the spin's data falls back to BUTTON, as
    // checked below; 16 x 30 makes it vertical.
    auto* SpinSub = New<TskSpinWnd>(Spin.Handle, false, "SPEEDBUTTON_SMALL", Skin.Manager, nullptr);
    EXPECT_TRUE(SpinSub->IsVertical());
    TBmp Target(CreateBmp24(16, 30));
    // WM_PAINT with a DC in WParam draws into the bitmap.
    Spin.Send(WM_PAINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
    EXPECT_EQ(SpinSub->SkinData->SkinSection(), "BUTTON");
    // (8, 5) lies in the upper button and (8, 25) in the lower; both show BUTTON's colour.
    EXPECT_EQ(Target->Canvas()->Pixels(8, 5), ButtonColor);
    EXPECT_EQ(Target->Canvas()->Pixels(8, 25), ButtonColor);
    SpinSub->Free();

    TProbeWindow Grip(Form->Handle(), 0, 16, 16);
    auto* GripSub = New<TskSizerWnd>(Grip.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    // Even for the point (0, 0) sent here, the grip answers the bottom-right sizing corner.
    EXPECT_EQ(Grip.Send(WM_NCHITTEST, 0, 0), HTBOTTOMRIGHT);
    GripSub->Free();
    Form->Free();
}

namespace {
// The skin's size grip in one colour.
constexpr TColor GripColor = RGB(10, 200, 90);
// Both colours the same, so every pixel of the grip shows GripColor.
void AddGripImage(TkSkinManager* Manager)
{
    subclasstest::AddGripImage(Manager, GripColor, GripColor);
}
}  // namespace

// A size grip in its form's corner, dragged by the real pointer: skinned or not, on a form
// laid out either way, the form grows by the drag (to the left on a mirrored form, where
// the grip stands in the bottom-left corner), and the grip keeps its size.
TEST(SpinAndGripSubclasses, AGripDraggedSizesItsFormAsTheSystemsGripDoes)
{
    // Four runs: the system's grip and the skinned one, on a left-to-right form and a mirrored
    // one.
    for (const bool Mirrored : {false, true})
        for (const bool Skinned : {false, true}) {
            SCOPED_TRACE(std::string(Skinned ? "skinned" : "the system's") + (Mirrored ? ", mirrored" : ""));
            TButtonSkin Skin;
            AddGripImage(Skin.Manager);
            TForm* Form = MakeForm(200, 100);
            Form->Show();
            BringToFront(Form->Handle());
            // The grip takes 20 x 20 at (180, 80); a mirrored one is made with WS_EX_LAYOUTRTL
            // before the form itself is laid out right to left.
            HWND Grip =
                CreateWindowExA(Mirrored ? WS_EX_LAYOUTRTL : 0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP,
                                180, 80, 20, 20, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            // Null for the system's own grip, whose run shows the behaviour the skinned one must
            // match.
            TskMainWnd* Sub = Skinned ? New<TskSizerWnd>(Grip, false, "CHECKBOX", Skin.Manager, nullptr) : nullptr;
            Pump();
            RECT Before{};
            GetWindowRect(Form->Handle(), &Before);
            // Moved while held, from within the sizing the press may start.
            subclasstest::RunWhileHeld(Grip, {10, 10}, [Mirrored]() {
                POINT At{};
                GetCursorPos(&At);
                // 30 pixels down and outward: to the left on a mirrored form, where the grip sits
                // at the bottom-left.
                SetCursorPos(At.x + (Mirrored ? -30 : 30), At.y + 30);
                return std::string();
            });
            Pump();
            RECT After{};
            RECT GripAfter{};
            GetWindowRect(Form->Handle(), &After);
            GetWindowRect(Grip, &GripAfter);
            // Both sides grow by 30 and the edge at the grip moves 30 with the pointer.
            EXPECT_EQ(After.right - After.left, Before.right - Before.left + 30);
            EXPECT_EQ(After.bottom - After.top, Before.bottom - Before.top + 30);
            EXPECT_EQ(Mirrored ? After.left : After.right, Mirrored ? Before.left - 30 : Before.right + 30);
            EXPECT_EQ(GripAfter.right - GripAfter.left, 20);
            EXPECT_EQ(GripAfter.bottom - GripAfter.top, 20);
            if (Sub)
                Sub->Free();
            DestroyWindow(Grip);
            Form->Free();
        }
}

TEST(SpinAndGripSubclasses, AGripIsDrawnWhereItIsPaintedOrPrinted)
{
    TButtonSkin Skin;
    AddGripImage(Skin.Manager);
    TForm* Form = MakeForm(200, 100);
    Form->Show();
    // A 16 x 16 probe stands in as the grip window.
    TProbeWindow Window(Form->Handle(), 0, 16, 16);
    auto* Sub = New<TskSizerWnd>(Window.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    for (UINT Msg : {UINT(WM_PAINT), UINT(WM_PRINT)}) {
        SCOPED_TRACE(Msg == WM_PAINT ? "painted into a DC" : "printed");
        TBmp Target(CreateBmp24(16, 16));
        FillDC(Target->Canvas()->Handle(), Rect(0, 0, 16, 16), clBlack);
        // Invalidated so a normal paint is owed; drawing into the given DC must not use it up.
        InvalidateRect(Window.Handle, nullptr, FALSE);
        // PRF_CLIENT matters only to WM_PRINT; WM_PAINT takes the DC from WParam.
        Window.Send(Msg, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), PRF_CLIENT);
        EXPECT_EQ(Target->Canvas()->Pixels(14, 14), GripColor) << "the grip's cell at the bottom-right";
        EXPECT_TRUE(GetUpdateRect(Window.Handle, nullptr, FALSE)) << "the window still waits for its own paint";
        // Validated so the next message starts from the same state.
        ValidateRect(Window.Handle, nullptr);
    }
    Sub->Free();
    Form->Free();
}

// The scroll-button glyphs: 4 x 4 cells, normal and hot, each arrow its own colours.
struct TArrowImage {
    const char* Section;
    TColor Normal;
    TColor Hot;
};
constexpr TArrowImage ArrowImages[] = {
    {"SCROLLBTNTOP", RGB(250, 0, 0), RGB(120, 0, 0)},
    {"SCROLLBTNBOTTOM", RGB(0, 250, 0), RGB(0, 120, 0)},
    {"SCROLLBTNLEFT", RGB(0, 0, 250), RGB(0, 0, 120)},
    {"SCROLLBTNRIGHT", RGB(250, 250, 0), RGB(120, 120, 0)},
};

// The button skin plus a section and a GLYPHMASK image for each scroll arrow.
struct TArrowSkin : TButtonSkin {
    TArrowSkin()
    {
        for (const TArrowImage& Arrow : ArrowImages) {
            TkGeneralData Data;
            Data.ClassName = Arrow.Section;
            Manager->Sections().push_back(Data);
            TkMaskData Mask;
            // 12 x 4 in three 4 x 4 cells: cell 0 in the normal colour, cells 1 and 2 in the hot
            // one.
            Mask.Bmp = CreateBmp24(12, 4);
            FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 4, 4), Arrow.Normal);
            FillDC(Mask.Bmp->Canvas()->Handle(), Rect(4, 0, 12, 4), Arrow.Hot);
            Mask.ClassName = Arrow.Section;
            Mask.PropertyName = "GLYPHMASK";
            Mask.R = Rect(0, 0, 12, 4);
            Mask.ImageCount = 3;
            Mask.ImgType = itisaGlyph;
            Mask.Manager = Manager;
            Manager->Images().push_back(Mask);
        }
        Manager->UpdateCommonIndexes();
    }
};

TEST(SpinAndGripSubclasses, EachSpinButtonShowsItsArrowCentredInItsState)
{
    TArrowSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    // The hot button follows the pointer; it goes back where it was at the end.
    POINT Saved{};
    GetCursorPos(&Saved);
    // A 16 x 30 vertical spin has buttons (0, 0)-(16, 15) and (0, 15)-(16, 30); a 30 x 16
    // horizontal one (0, 0)-(15, 16) and (15, 0)-(30, 16). The 4 x 4 arrows sit centred,
    // the half pixel dropped.
    struct TCase {
        const char* Name;
        DWORD Style;
        int Width, Height;
        bool PointerOnFirst;
        POINT FirstArrow, SecondArrow;
        TColor FirstColor, SecondColor;
    };
    const TCase Cases[] = {
        {"vertical", 0, 16, 30, false, {6, 5}, {6, 20}, RGB(250, 0, 0), RGB(0, 250, 0)},
        {"horizontal", UDS_HORZ, 30, 16, false, {5, 6}, {20, 6}, RGB(0, 0, 250), RGB(250, 250, 0)},
        {"vertical, pointer on the up button", 0, 16, 30, true, {6, 5}, {6, 20}, RGB(120, 0, 0), RGB(0, 250, 0)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TProbeWindow Spin(Form->Handle(), Case.Style, Case.Width, Case.Height);
        auto* SpinSub = New<TskSpinWnd>(Spin.Handle, false, "BUTTON", Skin.Manager, nullptr);
        // (3, 3) lies on the first button; (-50, -50) is outside the spin.
        POINT Pointer{Case.PointerOnFirst ? 3 : -50, Case.PointerOnFirst ? 3 : -50};
        ClientToScreen(Spin.Handle, &Pointer);
        SetCursorPos(Pointer.x, Pointer.y);
        TBmp Target(CreateBmp24(Case.Width, Case.Height));
        // Painted into the bitmap with the pointer where the case put it.
        Spin.Send(WM_PAINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
        for (const auto& [At, Color] :
             {std::pair{Case.FirstArrow, Case.FirstColor}, std::pair{Case.SecondArrow, Case.SecondColor}}) {
            EXPECT_EQ(Target->Canvas()->Pixels(At.x, At.y), Color) << At.x << "," << At.y;
            // (At.x + 3, At.y + 3) is the arrow's last pixel, so the whole 4 x 4 square is in
            // place.
            EXPECT_EQ(Target->Canvas()->Pixels(At.x + 3, At.y + 3), Color);
            // The pixel just left of the arrow is the button's face: hot only on the first button
            // of the pointer case, whose arrow sits above y 10.
            const TColor Button = Case.PointerOnFirst && At.y < 10 ? ButtonHot : ButtonColor;
            EXPECT_EQ(Target->Canvas()->Pixels(At.x - 1, At.y), Button);
        }
        SpinSub->Free();
    }
    SetCursorPos(Saved.x, Saved.y);
    Form->Free();
}

TEST(SpinAndGripSubclasses, TheHotSpinRepaintsAsThePointerMovesAcrossItsButtonsAndLetsGoOutside)
{
    TArrowSkin Skin;
    ASSERT_EQ(DefaultSkinManager, Skin.Manager);
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    POINT Saved{};
    GetCursorPos(&Saved);
    TProbeWindow Spin(Form->Handle(), 0, 16, 30);
    auto* SpinSub = New<TskSpinWnd>(Spin.Handle, false, "BUTTON", Skin.Manager, nullptr);
    // Moves the real pointer to a point in the spin, then tells the spin the pointer moved.
    auto PointAt = [&](int X, int Y) {
        POINT Pointer{X, Y};
        ClientToScreen(Spin.Handle, &Pointer);
        SetCursorPos(Pointer.x, Pointer.y);
        Spin.Send(WM_MOUSEMOVE);
    };
    struct TCase {
        const char* Name;
        int X, Y;
        int First, Second;
        bool Hot;
    };
    // States are 1 for hot and 0 for plain; leaving the spin keeps them as the capture held them,
    // but the manager no longer names the spin hot.
    const TCase Cases[] = {
        {"on the up button", 8, 3, 1, 0, true},
        {"on to the down button", 8, 26, 0, 1, true},
        {"out of the spin, held by a capture", 8, 60, 0, 1, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        PointAt(Case.X, Case.Y);
        EXPECT_EQ(SpinSub->FirstState, Case.First);
        EXPECT_EQ(SpinSub->SecondState, Case.Second);
        EXPECT_EQ(Skin.Manager->ActiveControl() == Spin.Handle, Case.Hot);
    }
    SetCursorPos(Saved.x, Saved.y);
    SpinSub->Free();
    Form->Free();
}

TEST(ButtonSubclasses, WithoutAnActiveSkinEverySubclassPassesTheWindowsMessagesOn)
{
    TButtonSkin Skin;
    // The skin is switched off before any subclass is made.
    Skin.Manager->SkinData()->Active = false;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    TProbeWindow Probe(Form->Handle(), 0, 40, 20);
    using TMake = TskMainWnd* (*)(HWND, TkSkinManager*);
    // One maker per subclass kind, each put on the same probe window in turn.
    const std::pair<const char*, TMake> Kinds[] = {
        {"static", [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskStaticWnd>(W, false, "CHECKBOX", M, nullptr); }},
        {"button", [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskBtnWnd>(W, false, "BUTTON", M, nullptr); }},
        {"check box", [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskCheckBoxWnd>(W, false, "CHECKBOX", M, nullptr); }},
        {"spin", [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSpinWnd>(W, false, "BUTTON", M, nullptr); }},
        {"grip", [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSizerWnd>(W, false, "CHECKBOX", M, nullptr); }},
    };
    for (const auto& [Name, Make] : Kinds) {
        SCOPED_TRACE(Name);
        TskMainWnd* Sub = Make(Probe.Handle, Skin.Manager);
        // Cleared after subclassing, so each message counts once if it reached the window.
        Probe.Log.clear();
        for (UINT Msg : {static_cast<UINT>(WM_ERASEBKGND), static_cast<UINT>(WM_NCPAINT), static_cast<UINT>(WM_NCHITTEST)})
            Probe.Send(Msg, 0, 0);
        EXPECT_EQ(Probe.Heard(WM_ERASEBKGND), 1);
        EXPECT_EQ(Probe.Heard(WM_NCPAINT), 1);
        EXPECT_EQ(Probe.Heard(WM_NCHITTEST), 1);
        // Freed before the next kind subclasses the same window.
        Sub->Free();
    }
    Form->Free();
}

TEST(BitButtonSubclass, TheGlyphIsTheBitmapsOwnSizeUnlessADimensionIsSetAndMovesTheCaption)
{
    TButtonSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    struct TCase {
        const char* Name;
        SIZE Dimension;
        TSize Glyph;
    };
    // A 20 x 10 bitmap; a dimension set on it replaces that size.
    const TCase Cases[] = {{"no dimension set", {0, 0}, {20, 10}}, {"dimension set", {7, 5}, {7, 5}}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        HWND Button = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, 5, 5, 100, 30,
                                      Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        std::unique_ptr<TBitmap, TObjectDeleter> Glyph(CreateBmp24(20, 10));
        // A copy the button is handed and the test deletes after the window is gone.
        auto Bitmap = static_cast<HBITMAP>(CopyImage(Glyph->Handle(), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(Bitmap, nullptr);
        if (Case.Dimension.cx > 0)
            SetBitmapDimensionEx(Bitmap, Case.Dimension.cx, Case.Dimension.cy, nullptr);
        SendMessageA(Button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Bitmap));
        // A plain button subclass on the same window gives the caption's place without a glyph; it
        // is freed before the bit button subclass is made.
        auto* Plain = New<TskBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
        Plain->PrepareCache();
        const TRect Unmoved = Plain->CaptionRect();
        Plain->Free();
        auto* Bit = New<TskBitBtnWnd>(Button, false, "BUTTON", Skin.Manager, nullptr);
        Bit->PrepareCache();
        EXPECT_EQ(Bit->GlyphSize(), Case.Glyph);
        const TRect Moved = Bit->CaptionRect();
        // The caption moves by half the glyph's width plus one: 11 for 20 wide, 4 for 7, as 7 / 2
        // rounds down to 3.
        EXPECT_EQ(Moved.Left - Unmoved.Left, Case.Glyph.cx / 2 + 1);
        const TRect G = Bit->GlyphRect();
        // The glyph ends 2 pixels before the moved caption and is centred in 30 rows: top 10 for
        // 10 high, 12 for 5.
        EXPECT_EQ(G.Right, Moved.Left - 2);
        EXPECT_EQ(G.Width(), Case.Glyph.cx);
        EXPECT_EQ(G.Top, (30 - Case.Glyph.cy) / 2);
        Bit->Free();
        DestroyWindow(Button);
        DeleteObject(Bitmap);
    }
    Form->Free();
}

TEST(SpinAndGripSubclasses, APressThatNeverGetsItsReleaseLeavesTheSpinUnpressed)
{
    TArrowSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    POINT Saved{};
    GetCursorPos(&Saved);
    struct TCase {
        const char* Name;
        UINT Msg;
    };
    // Two ways a press can end without its release.
    for (const TCase& Case :
         {TCase{"the mode cancelled", WM_CANCELMODE}, TCase{"the capture taken", WM_CAPTURECHANGED}}) {
        SCOPED_TRACE(Case.Name);
        TProbeWindow Spin(Form->Handle(), 0, 16, 30);
        auto* SpinSub = New<TskSpinWnd>(Spin.Handle, false, "BUTTON", Skin.Manager, nullptr);
        POINT Pointer{8, 3};
        ClientToScreen(Spin.Handle, &Pointer);
        SetCursorPos(Pointer.x, Pointer.y);
        // Pressed on the up button, with the pointer there too.
        Spin.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
        Spin.Send(Case.Msg);
        TBmp Target(CreateBmp24(16, 30));
        Spin.Send(WM_PAINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
        // The up button is still hot from the pointer resting on it, state 1, but the press is
        // gone.
        EXPECT_EQ(SpinSub->FirstState, 1) << "hot, no longer pressed";
        SpinSub->Free();
    }
    SetCursorPos(Saved.x, Saved.y);
    Form->Free();
}

namespace {
// A form that runs Asked once when a child asks it for its background, as a skinned form
// builds its picture then and runs its OnPaint.
class TAskedForm : public TForm {
    TARN_CLASS(TAskedForm, TForm)
public:
    using TForm::TForm;
    // Runs at most once, then is cleared.
    std::function<void()> Asked;

protected:
    void WndProc(TMessage& Message) override
    {
        // Only the background request is intercepted, and only while Asked is set.
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_GETBG && Asked) {
            // Asked is moved out and cleared before it runs, since it may free this form; after
            // Run nothing of the form is touched.
            const std::function<void()> Run = std::move(Asked);
            Asked = nullptr;
            Run();
            // The request is not passed on, so no background is answered then.
            return;
        }
        inherited::WndProc(Message);
    }
};
}

// A handler run as a message passes on (OnEnter as the control takes the focus, OnClick,
// OnChange of a foreign control in the buttons list), or the form's own as a repaint asks
// it for its background, frees the form, and with it the subclass and its skin state (the
// form's adapter owns them): the subclass touches nothing of either afterwards.
TEST(ButtonSubclasses, AHandlerThatFreesTheFormLeavesTheSubclassUntouched)
{
    TButtonSkin Skin;
    RestAway();
    // The control kind and the handler that frees the form; FormAsked is the form's own background
    // request.
    enum TKind { PushButton, CheckBox, ForeignButton };
    enum THandler { OnEnter, OnClick, OnChange, FormAsked };
    struct TCase {
        const char* Name;
        TKind Kind;
        THandler Handler;
        std::function<void(TWinControl*)> Act;
        // Before, when set, runs before the freeing handler is hooked, so its effect frees
        // nothing: MadeHot ahead of PointerGone gives the pointer a hot control to leave.
        std::function<void(TWinControl*)> Before = nullptr;
    };
    const auto Focus = [](TWinControl* C) { SetFocus(C->Handle()); };
    const auto MadeHot = [](TWinControl* C) { DefaultSkinManager->SetActiveControl(C->Handle()); };
    const auto PointerGone = [](TWinControl*) { DefaultSkinManager->SetActiveControl(nullptr); };
    const auto PointerMoves = [](TWinControl* C) { SendMessageA(C->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); };
    const TCase Cases[] = {
        {"push button, OnEnter", PushButton, OnEnter, Focus},
        {"check box, OnEnter", CheckBox, OnEnter, Focus},
        {"check box, OnClick by the real pointer", CheckBox, OnClick,
         [](TWinControl* C) {
             ClickAt(C->Handle(), {6, 6});
         }},
        {"foreign button, OnChange of its new text", ForeignButton, OnChange,
         [](TWinControl* C) { SetWindowTextA(C->Handle(), "changed"); }},
        {"push button, the pointer comes", PushButton, FormAsked, MadeHot},
        {"push button, the pointer goes", PushButton, FormAsked, PointerGone, MadeHot},
        {"push button, the pointer moves onto it", PushButton, FormAsked, PointerMoves},
        {"see-through push button, moved", PushButton, FormAsked, [](TWinControl* C) { C->SetLeft(C->Left() + 4); },
         [](TWinControl* C) {
             // The control's subclass names its section; giving it transparency on the shared
             // manager makes a move ask the form for its background, and is undone after the loop.
             TskMainWnd* Sub = GetWndSubclass(C->Handle());
             DefaultSkinManager->Sections()[static_cast<size_t>(Sub->SkinData->SkinIndex)].Transparency = 50;
         }},
        {"check box, the pointer comes", CheckBox, FormAsked, MadeHot},
        {"check box, the pointer goes", CheckBox, FormAsked, PointerGone, MadeHot},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case starts with no hot control.
        DefaultSkinManager->SetActiveControl(nullptr);
        auto* Form = MakeForm<TAskedForm>(200, 100);
        auto* Other = Place<TButton>(Form, 10, 60, 80, 24);
        TWinControl* Control = nullptr;
        switch (Case.Kind) {
        case PushButton: Control = Place<TButton>(Form, 10, 10, 80, 24); break;
        case CheckBox: Control = Place<TCheckBox>(Form, 10, 10, 120, 24); break;
        case ForeignButton: Control = Place<TEdit>(Form, 10, 10, 120, 24); break;
        }
        Control->SetCaption("Go");
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        // The focus starts elsewhere so the control's OnEnter runs when Focus gives it the focus.
        Other->SetFocus();
        // The pointer rests on the control, where a hot control finds it.
        POINT On{5, 5};
        ClientToScreen(Control->Handle(), &On);
        SetCursorPos(On.x, On.y);
        Pump();
        // The data is the test's to free, along with the subclass and the form.
        TkCommonData* Data = subclasstest::ControlSkinData(Control, Skin.Manager);
        TskMainWnd* Sub = nullptr;
        if (Case.Kind == CheckBox)
            Sub = New<TskCheckBoxWnd>(Control->Handle(), false, "CHECKBOX", nullptr, Data);
        else
            Sub = New<TskBtnWnd>(Control->Handle(), false, "BUTTON", nullptr, Data);
        // The subclass must be drawing the skin, or the handlers would run on a plain control.
        ASSERT_TRUE(Sub->SkinnedNow());
        if (Case.Before)
            Case.Before(Control);
        Pump();
        // Takes any arguments so one lambda fits OnEnter, OnClick, OnChange and Asked; subclass,
        // data and form are freed in that order and each pointer nulled.
        const auto FreeAll = [&](auto&&...) {
            FreeAndNil(Sub);
            FreeAndNil(Data);
            FreeAndNil(Form);
        };
        switch (Case.Handler) {
        case OnEnter: Control->OnEnter = FreeAll; break;
        case OnClick: static_cast<TCheckBox*>(Control)->OnClick = FreeAll; break;
        case OnChange: static_cast<TEdit*>(Control)->OnChange = FreeAll; break;
        case FormAsked: Form->Asked = FreeAll; break;
        }
        {
            TFreedMemoryWatch Watch;
            // The act and the pump after it run under the watch, where the handler frees
            // everything.
            Case.Act(Control);
            Pump();
        }
        EXPECT_EQ(Form, nullptr) << "the handler ran";
        // A handler that never ran leaves the objects for the test to free.
        if (Form)
            FreeAll();
    }
    // Transparency set by a case goes back to 0 for later tests.
    for (TkGeneralData& Section : Skin.Manager->Sections())
        Section.Transparency = 0;
    DefaultSkinManager->SetActiveControl(nullptr);
}

// With the real pointer: a handler run at the press of a skinned push button or check box
// (the focus's coming, the press itself) may disable or hide it. Hidden it stays hidden, the
// release clicks nothing, the control back again shows no press, and the form's next click
// reaches another button.
TEST(ButtonSubclasses, APressWhoseHandlerDisablesOrHidesTheButtonLeavesItSo)
{
    TButtonSkin Skin;
    struct TCase {
        const char* Name;
        bool CheckBox;
        bool OnEnter;
        bool Hides;
    };
    const TCase Cases[] = {
        {"push button, OnEnter disables", false, true, false},
        {"push button, OnEnter hides", false, true, true},
        {"push button, OnMouseDown disables", false, false, false},
        {"push button, OnMouseDown hides", false, false, true},
        {"check box, OnEnter disables", true, true, false},
        {"check box, OnEnter hides", true, true, true},
        {"check box, OnMouseDown disables", true, false, false},
        {"check box, OnMouseDown hides", true, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The pointer is away and no control is hot at each case's start.
        RestAway();
        DefaultSkinManager->SetActiveControl(nullptr);
        auto* Form = MakeForm(200, 100);
        // Another button, clicked at the end to show the form still takes clicks.
        TNextButton Other(Form, 10, 60);
        int Clicks = 0;
        TWinControl* Control = nullptr;
        if (C.CheckBox) {
            auto* Box = Place<TCheckBox>(Form, 10, 10, 120, 24);
            Box->OnClick = [&Clicks](TObject*) { ++Clicks; };
            Control = Box;
        } else {
            auto* Button = Place<TButton>(Form, 10, 10, 80, 24);
            Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
            Control = Button;
        }
        Control->SetCaption("Go");
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        // The focus starts on the other button, so pressing the control gives it the focus and
        // runs OnEnter.
        Other.Button->SetFocus();
        Pump();
        TkCommonData* Data = subclasstest::ControlSkinData(Control, Skin.Manager);
        TskMainWnd* Sub =
            C.CheckBox
                ? static_cast<TskMainWnd*>(New<TskCheckBoxWnd>(Control->Handle(), false, "CHECKBOX", nullptr, Data))
                : New<TskBtnWnd>(Control->Handle(), false, "BUTTON", nullptr, Data);
        ASSERT_TRUE(Sub->SkinnedNow());
        // Cut disables the control, or hides it when the case says so.
        const auto Cut = [Control, Hides = C.Hides] { DisableOrHide(Control, Hides); };
        if (C.OnEnter)
            Control->OnEnter = [Cut](TObject*) { Cut(); };
        else
            Control->OnMouseDown = [Cut](TObject*, TMouseButton, TShiftState, int, int) { Cut(); };
        Pump();
        // A real press held at (6, 6); the handler runs during it.
        PressAt(Control->Handle(), {6, 6});
        ASSERT_TRUE(C.Hides ? !Control->Visible() : !Control->Enabled());
        // While held, a disabled control is still shown and a hidden one is not.
        EXPECT_EQ(IsWindowVisible(Control->Handle()) != FALSE, !C.Hides) << "held";
        ReleaseButton();
        EXPECT_EQ(IsWindowVisible(Control->Handle()) != FALSE, !C.Hides);
        EXPECT_EQ(Clicks, 0);
        // The release leaves no capture on the control.
        EXPECT_NE(GetCapture(), Control->Handle());
        // Handlers cleared so bringing the control back runs no cut again.
        Control->OnEnter = nullptr;
        Control->OnMouseDown = nullptr;
        BackAgainWithThePointerAway(Control);
        // Back again, the control keeps no press.
        EXPECT_FALSE(SendMessageA(Control->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED);
        EXPECT_TRUE(ShowsItsCurrentLook(Control));
        EXPECT_TRUE(Other.ClickedByThePointer());
        EXPECT_EQ(Clicks, 0);
        FreeAndNil(Sub);
        FreeAndNil(Data);
        FreeAndNil(Form);
    }
    DefaultSkinManager->SetActiveControl(nullptr);
}

// Every state a push button, check box and spin shows: each print gives the picture
// the screen shows.
TEST(ButtonSubclasses, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    // A stage with a form and TButtonSkin; an empty result from PrintsDiffer is expected for every
    // kind in every state listed.
    subclasstest::TPrintStage<TButtonSkin> Stage;
    // Each kind: its name, window class and style, the maker of its subclass, and a function given
    // the new window, or null.
    const std::vector<subclasstest::TSubclassedKind> Kinds{
        {"push button", "BUTTON", BS_PUSHBUTTON,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskBtnWnd>(W, false, "BUTTON", M, nullptr); },
         nullptr},
        {"check box", "BUTTON", BS_AUTOCHECKBOX,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskCheckBoxWnd>(W, false, "CHECKBOX", M, nullptr); },
         nullptr},
        {"spin", "msctls_updown32", 0,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskSpinWnd>(W, false, "BUTTON", M, nullptr); },
         nullptr},
        {"bitmap button", "BUTTON", BS_PUSHBUTTON | BS_BITMAP,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskBitBtnWnd>(W, false, "BUTTON", M, nullptr); },
         [](HWND W) {
             // A glyph of two colours, made once for every window of the kind.
             static const HBITMAP Glyph = [] {
                 // Drawn through a memory DC, with the old bitmap selected back before the DC is
                 // deleted, so the glyph is selected into no DC when buttons take it.
                 HDC Screen = GetDC(nullptr);
                 HBITMAP Made = CreateCompatibleBitmap(Screen, 16, 16);
                 HDC DC = CreateCompatibleDC(Screen);
                 const HGDIOBJ Old = SelectObject(DC, Made);
                 FillDC(DC, Rect(0, 0, 16, 16), RGB(200, 40, 40));
                 FillDC(DC, Rect(4, 4, 12, 12), RGB(40, 40, 200));
                 SelectObject(DC, Old);
                 DeleteDC(DC);
                 ReleaseDC(nullptr, Screen);
                 return Made;
             }();
             SendMessageA(W, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Glyph));
         }},
    };
    EXPECT_EQ(Stage.PrintsDiffer(Kinds, {TShownState::Still, TShownState::Hot, TShownState::Pressed,
                                         TShownState::Focused, TShownState::Disabled, TShownState::RightToLeft}),
              "");
}

// A static's text, an icon, a link and a size grip in every state they show: each print
// gives the picture the screen shows.
TEST(StaticSubclasses, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TButtonSkin> Stage;
    // The grip image goes into the stage's own manager before the grip kind is used.
    AddGripImage(Stage.Skin.Manager);
    const subclasstest::TSubclassedKind Text{"static text",
                                             "STATIC",
                                             SS_LEFT,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskStaticWnd>(W, false, "CHECKBOX", M, nullptr);
                                             },
                                             nullptr,
                                             0,
                                             false};
    const subclasstest::TSubclassedKind Icon{
        "icon",
        "STATIC",
        SS_ICON,
        [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskIconWnd>(W, false, "CHECKBOX", M, nullptr); },
        [](HWND W) {
            // The icon static gets a system icon and is enlarged to 150 x 90.
            SendMessageA(W, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
            SetWindowPos(W, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
        },
        0,
        false};
    // A link window given text with one link in it.
    const subclasstest::TSubclassedKind Link{"link",
                                             "SysLink",
                                             0,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskLinkWnd>(W, false, "CHECKBOX", M, nullptr);
                                             },
                                             [](HWND W) { SetWindowTextA(W, "Read <a>the notes</a> first"); },
                                             0,
                                             false};
    const subclasstest::TSubclassedKind Grip{"size grip",
                                             "SCROLLBAR",
                                             SBS_SIZEGRIP,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskSizerWnd>(W, false, "CHECKBOX", M, nullptr);
                                             },
                                             nullptr,
                                             0,
                                             false};
    EXPECT_EQ(Stage.PrintsDiffer({Text, Icon, Link, Grip}, {TShownState::Still, TShownState::Hot, TShownState::Focused,
                                                            TShownState::Disabled, TShownState::RightToLeft}),
              "");
    // A link held down by the real pointer, and a size grip held without moving (the form's
    // sizing waits for the pointer), also on a form that cannot size.
    EXPECT_EQ(Stage.PrintsDiffer({Link, Grip}, {TShownState::Pressed}), "");
    // A single border form cannot size; it is brought to the front again before the grip is
    // pressed on it.
    Stage.Form->SetBorderStyle(bsSingle);
    BringToFront(Stage.Form->Handle());
    EXPECT_EQ(Stage.PrintsDiffer({Grip}, {TShownState::Pressed}), "");
}

// A check box given a new text, a static enabled or disabled and an icon static given a new
// icon while shown: the system draws its own look at once, and the skinned look must come
// back over it. An icon static shrinks to its new icon: where it lay, its parent shows.
TEST(ButtonSubclasses, AChangeWhileShownLeavesTheSkinnedLookOnTheScreen)
{
    subclasstest::TPrintStage<TButtonSkin> Stage;
    const subclasstest::TSubclassedKind Check{"check box", "BUTTON", BS_AUTOCHECKBOX,
                                              [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                  return New<TskCheckBoxWnd>(W, false, "CHECKBOX", M, nullptr);
                                              },
                                              nullptr};
    const subclasstest::TSubclassedKind Radio{"radio button", "BUTTON", BS_AUTORADIOBUTTON,
                                              [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                  return New<TskCheckBoxWnd>(W, false, "CHECKBOX", M, nullptr);
                                              },
                                              nullptr};
    const subclasstest::TSubclassedKind Text{"static", "STATIC", SS_LEFT,
                                             [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                 return New<TskStaticWnd>(W, false, "CHECKBOX", M, nullptr);
                                             },
                                             nullptr};
    const subclasstest::TSubclassedKind Icon{
        "icon", "STATIC", SS_ICON,
        [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskIconWnd>(W, false, "CHECKBOX", M, nullptr); },
        [](HWND W) {
            SendMessageA(W, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
            SetWindowPos(W, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
        }};
    // Kind refers to one of the locals above; Make changes the shown window; Shrinks marks the
    // icon cases.
    struct TCase {
        const subclasstest::TSubclassedKind& Kind;
        const char* Change;
        std::function<void(HWND)> Make;
        bool Shrinks = false;
    };
    // Two ways to give an icon static a new icon: STM_SETICON and STM_SETIMAGE.
    const auto NewIcon = [](HWND W) {
        SendMessageA(W, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
    };
    const auto NewImage = [](HWND W) {
        SendMessageA(W, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_INFORMATION)));
    };
    const TCase Cases[] = {
        {Check, "new text", [](HWND W) { SetWindowTextA(W, "Apply &later"); }},
        {Radio, "new text", [](HWND W) { SetWindowTextA(W, "Apply &later"); }},
        {Text, "disabled", [](HWND W) { EnableWindow(W, FALSE); }},
        {Text, "disabled and enabled again",
         [](HWND W) {
             EnableWindow(W, FALSE);
             Pump();
             EnableWindow(W, TRUE);
         }},
        {Icon, "new icon", NewIcon, true},
        {Icon, "new image", NewImage, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Kind.Name) + ", " + C.Change);
        // Empty means the screen after the change still matches the print.
        EXPECT_EQ(Stage.PrintDiffersAfter(C.Kind, C.Make), "");
        if (C.Shrinks) {
            // A point inside the 150 x 90 the icon was given, now outside the shrunk icon, shows
            // the form's button-face colour.
            EXPECT_EQ(ShownPixel(Stage.Form->Handle(), {120, 80}), ColorToRGB(clBtnFace));
        }
    }
}

namespace {
constexpr TColor Letters = RGB(150, 0, 150);

// The button skin with its captions in Letters (contours too), the focus frame shown, and
// the push button's and box's sections framed by an image whose left edge is unlike the
// rest: a look left as it is on a right-to-left form shows there.
struct TSidedSkin : TButtonSkin {
    TSidedSkin()
    {
        TkMaskData Frame;
        Frame.Bmp = CreateBmp24(36, 12);
        // 36 x 12 in three 12-wide cells; each cell's first three columns differ in colour from
        // the rest, so only its left edge is marked.
        FillDC(Frame.Bmp->Canvas()->Handle(), Rect(0, 0, 36, 12), RGB(20, 40, 60));
        for (int Cell = 0; Cell < 36; Cell += 12)
            FillDC(Frame.Bmp->Canvas()->Handle(), Rect(Cell, 0, Cell + 3, 12), RGB(220, 120, 20));
        Frame.ClassName = "BUTTON";
        Frame.PropertyName = "BORDERSMASK";
        Frame.R = Rect(0, 0, 36, 12);
        Frame.ImageCount = 3;
        // Borders of 3 on every side, so the marked columns form the left frame edge alone.
        Frame.WL = Frame.WT = Frame.WR = Frame.WB = 3;
        Frame.ImgType = itisaBorder;
        Frame.Manager = Manager;
        Manager->Images().push_back(Frame);
        for (TkGeneralData& Section : Manager->Sections()) {
            // Five entries, all Letters, so every caption state draws in that colour.
            Section.FontColor = {Letters, Letters, Letters, Letters, Letters};
            Section.HotFontColor = Section.FontColor;
            Section.ShowFocus = true;
            if (Section.ClassName != "GLOBALINFO")
                Section.BorderIndex = static_cast<int>(Manager->Images().size()) - 1;
        }
        Manager->UpdateCommonIndexes();
    }
};

// A font whose capitals take as much room before their ink as after it, so that a caption
// between two of them reading left to right ends its ink where its mirror image would.
HFONT EvenFont()
{
    // Made on the first call and kept for the run; every window and subclass that uses it shares
    // the one handle.
    static const HFONT Font =
        CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    return Font;
}

// A static writing in that font instead of the system's message font.
class TEvenStaticWnd : public TskStaticWnd {
    TARN_CLASS(TEvenStaticWnd, TskStaticWnd)
public:
    TEvenStaticWnd(HWND Handle, TkSkinManager* Manager) : TskStaticWnd(Handle, false, "CHECKBOX", Manager, nullptr)
    {
        // The subclass writes in EvenFont rather than its own font.
        FFont->SetHandle(EvenFont());
    }
};
}

// On a mirrored form each skinned button, box, static and group box shows the mirror image
// of its left-to-right look (the glyph and the text's place at the other side, the frame
// mirrored, its focus, hot and pressed looks alike), the caption reading left to right at
// its mirror place, a caption wider than its place showing the same part of it there, each
// line of a caption of several lines alike, blanks at a line's end showing nothing there;
// each print shows what the screen shows.
TEST(ButtonSubclasses, OnAMirroredFormEachShowsItsLeftToRightLookMirroredWithItsCaptionReadable)
{
    using subclasstest::TShownState;
    using TMake = TskMainWnd* (*)(HWND, TkSkinManager*);
    struct TKind {
        const char* Class;
        DWORD Style;
        TMake Make;
        // TabStop is on by default; statics are made without it.
        bool TabStop = true;
    };
    const TMake PushButton = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskBtnWnd>(W, false, "BUTTON", M, nullptr);
    };
    const TMake CheckBox = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskCheckBoxWnd>(W, false, "CHECKBOX", M, nullptr);
    };
    const TMake StaticText = [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TEvenStaticWnd>(W, M); };
    const TMake GroupBox = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskGroupBoxWnd>(W, false, "BUTTON", M, nullptr);
    };
    const TKind Button{"BUTTON", BS_PUSHBUTTON, PushButton};
    // Check boxes and radio buttons share the check box subclass; only the style differs.
    const auto Box = [&](DWORD Style) { return TKind{"BUTTON", Style, CheckBox}; };
    const auto Static = [&](DWORD Style) { return TKind{"STATIC", Style, StaticText, false}; };
    // One word wider than each window, which no line break makes fit.
    const char* const Wider = "HIGHLANDHIGHLANDHIGH";
    // Lines of several widths, one wider than the window between them, one after a tab.
    const char* const Lines = "HIGH\r\nHIGHLAND";
    const char* const WiderBetween = "HIGH HIGHLANDHIGHLANDHIGH HIGH";
    const char* const WiderBeforeATab = "HIGH\tHIGHLANDHIGHLANDHIGH\tHIGH";
    const char* const BlanksAfter = "HIGH   ";
    struct TCase {
        const char* Name;
        TKind Kind;
        TShownState State;
        int Height;
        const char* Text = "HIGH";
    };
    const TCase Cases[] = {
        {"push button", Button, TShownState::Still, 30},
        {"push button, focused", Button, TShownState::Focused, 30},
        {"push button, hot", Button, TShownState::Hot, 30},
        {"push button, pressed", Button, TShownState::Pressed, 30},
        {"check box", Box(BS_AUTOCHECKBOX), TShownState::Still, 30},
        {"check box, focused", Box(BS_AUTOCHECKBOX), TShownState::Focused, 30},
        {"check box, text at the left", Box(BS_AUTOCHECKBOX | BS_LEFTTEXT), TShownState::Still, 30},
        {"radio button", Box(BS_AUTORADIOBUTTON), TShownState::Still, 30},
        {"static, left", Static(SS_LEFT), TShownState::Still, 30},
        {"static, right", Static(SS_RIGHT), TShownState::Still, 30},
        {"static, centred", Static(SS_CENTER), TShownState::Still, 30},
        {"group box", {"BUTTON", BS_GROUPBOX, GroupBox}, TShownState::Still, 60},
        {"check box, wider text", Box(BS_AUTOCHECKBOX), TShownState::Still, 30, Wider},
        {"static, left, wider text", Static(SS_LEFT), TShownState::Still, 30, Wider},
        {"static, right, wider text", Static(SS_RIGHT), TShownState::Still, 30, Wider},
        {"static, centred, wider text", Static(SS_CENTER), TShownState::Still, 30, Wider},
        {"push button, several lines",
         {"BUTTON", BS_PUSHBUTTON | BS_MULTILINE, PushButton},
         TShownState::Still,
         60,
         Lines},
        {"check box, several lines", Box(BS_AUTOCHECKBOX | BS_MULTILINE), TShownState::Still, 60, Lines},
        {"radio button, several lines", Box(BS_AUTORADIOBUTTON | BS_MULTILINE), TShownState::Still, 60, Lines},
        {"static, left, several lines", Static(SS_LEFT), TShownState::Still, 60, Lines},
        {"static, right, several lines", Static(SS_RIGHT), TShownState::Still, 60, Lines},
        {"static, centred, several lines", Static(SS_CENTER), TShownState::Still, 60, Lines},
        {"static, left, a wider line between", Static(SS_LEFT), TShownState::Still, 60, WiderBetween},
        {"static, right, a wider line between", Static(SS_RIGHT), TShownState::Still, 60, WiderBetween},
        {"static, left, a wider line before a tab", Static(SS_LEFT), TShownState::Still, 60, WiderBeforeATab},
        {"static, right, a wider line before a tab", Static(SS_RIGHT), TShownState::Still, 60, WiderBeforeATab},
        {"push button, blanks after the text", Button, TShownState::Still, 30, BlanksAfter},
        {"check box, blanks after the text", Box(BS_AUTOCHECKBOX), TShownState::Still, 30, BlanksAfter},
        {"static, left, blanks after the text", Static(SS_LEFT), TShownState::Still, 30, BlanksAfter},
        {"static, centred, blanks after the text", Static(SS_CENTER), TShownState::Still, 30, BlanksAfter},
    };
    // Two stages: the first left to right, the second mirrored.
    subclasstest::TPrintStage<TSidedSkin> Stages[2];
    LayOutWindowRightToLeft(Stages[1].Form->Handle());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            SCOPED_TRACE(Rtl ? "mirrored" : "left to right");
            TForm* Form = Stages[Rtl].Form;
            ASSERT_TRUE(BringToFront(Form->Handle()));
            RECT Client{};
            GetClientRect(Form->Handle(), &Client);
            // The pointer rests near the form's bottom-right corner, off the window at (10, 10),
            // so nothing starts hot.
            MoveTo(Form->Handle(), {Client.right - 3, Client.bottom - 3});
            HWND W = CreateWindowExA(0, C.Kind.Class, C.Text,
                                     WS_CHILD | WS_VISIBLE | (C.Kind.TabStop ? WS_TABSTOP : 0) | C.Kind.Style, 10, 10,
                                     120, C.Height, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            // The child takes the mirrored layout from its form.
            ASSERT_EQ((GetWindowLongPtrA(W, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
            // Both layouts draw in EvenFont, so the caption's ink can be compared with its mirror
            // place.
            SendMessageA(W, WM_SETFONT, reinterpret_cast<WPARAM>(EvenFont()), 0);
            TskMainWnd* Sub = C.Kind.Make(W, Stages[Rtl].Skin.Manager);
            RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            switch (C.State) {
            // Hot by the pointer on (20, 10) of the window, pressed by BM_SETSTATE, focused by
            // SetFocus.
            case TShownState::Hot: MoveTo(W, {20, 10}); break;
            case TShownState::Pressed: SendMessageA(W, BM_SETSTATE, TRUE, 0); break;
            case TShownState::Focused: SetFocus(W); break;
            default: break;
            }
            Pump();
            Shown[Rtl] = ScreenPixels(W, TPrintArea::Window);
            EXPECT_EQ(PrintsDifferFromScreen(W), "");
            // The focus goes back to the form before the window goes, so the next case starts
            // unfocused.
            SetFocus(Form->Handle());
            Sub->Free();
            DestroyWindow(W);
        }
        // The mirrored look is compared with the left-to-right one, with Letters and EvenFont
        // marking the caption, which reads left to right in both.
        EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], Letters, EvenFont()), "");
    }
}

namespace {
// A parent window that shows a picture shaded left to right as its own DC lays it out (a
// mirrored one shows it mirrored, as every skinned parent shows its image) and lends that
// picture as the background of its children.
class TShadedParent {
public:
    TShadedParent(HWND Owner, int Width, int Height) : Shade(CreateBmp24(Width, Height))
    {
        // Column X of the shade: red 255 * X / Width rising, blue falling; at X 90 of 180, red 127
        // and blue 128.
        for (int X = 0; X < Width; ++X)
            FillDC(Shade->Canvas()->Handle(), Rect(X, 0, X + 1, Height),
                   RGB(255 * X / Width, 40, 255 - 255 * X / Width));
        WNDCLASSA Class{};
        // The class is registered on first use and reused by later parents.
        if (!GetClassInfoA(GetModuleHandleA(nullptr), "TarnShadedParent", &Class)) {
            Class.lpfnWndProc = &Proc;
            Class.hInstance = GetModuleHandleA(nullptr);
            Class.lpszClassName = "TarnShadedParent";
            RegisterClassA(&Class);
        }
        // this goes as the creation parameter, which Proc stores at WM_NCCREATE.
        Wnd = CreateWindowExA(0, "TarnShadedParent", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, Width, Height,
                              Owner, nullptr, GetModuleHandleA(nullptr), this);
    }
    ~TShadedParent() { DestroyWindow(Wnd); }
    // Not copyable: two copies would destroy one window twice.
    TShadedParent(const TShadedParent&) = delete;
    TShadedParent& operator=(const TShadedParent&) = delete;

    TBmp Shade;
    HWND Wnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
    {
        // Stored at WM_NCCREATE; messages before it find no Self and go to DefWindowProcA.
        if (Msg == WM_NCCREATE)
            SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
        auto* Self = reinterpret_cast<TShadedParent*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
        // A child's background request gets the whole shade with no offset.
        if (Self && Msg == SM_SKINCMD && SkinCommandOf(WParam) == SMC_GETBG) {
            auto* Info = reinterpret_cast<TskBackgroundInfo*>(LParam);
            Info->BgType = bgCachedImage;
            Info->Bmp = Self->Shade.get();
            Info->OffsetX = Info->OffsetY = 0;
            return 0;
        }
        // Erasing copies the shade; 1 tells the system the background is erased.
        if (Self && Msg == WM_ERASEBKGND) {
            BitBlt(reinterpret_cast<HDC>(WParam), 0, 0, Self->Shade->Width(), Self->Shade->Height(),
                   Self->Shade->Canvas()->Handle(), 0, 0, SRCCOPY);
            return 1;
        }
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    }
};
}

// A skinned button whose section lets its parent show through shows its parent's picture
// beneath it, on a left-to-right form and on a mirrored one, where the parent shows its
// picture mirrored.
TEST(ButtonSubclasses, ATransparentButtonShowsItsParentsPictureBeneathItInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
        subclasstest::TPrintStage<TButtonSkin> Stage;
        // BUTTON sections fully transparent, normal and hot.
        for (TkGeneralData& Section : Stage.Skin.Manager->Sections())
            if (Section.ClassName == "BUTTON")
                Section.Transparency = Section.HotTransparency = 100;
        if (Mirrored)
            LayOutWindowRightToLeft(Stage.Form->Handle());
        TShadedParent Parent(Stage.Form->Handle(), 180, 100);
        // The parent takes its layout from the form.
        ASSERT_EQ((GetWindowLongPtrA(Parent.Wnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Mirrored);
        HWND W = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 100, 40, Parent.Wnd,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        TskMainWnd* Sub = New<TskBtnWnd>(W, false, "BUTTON", Stage.Skin.Manager, nullptr);
        RedrawWindow(Parent.Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        ASSERT_TRUE(BringToFront(Stage.Form->Handle()));
        // The parent's area is captured with the button shown, then hidden; the button must match
        // what lies beneath it.
        const TPixels With = ScreenPixels(Parent.Wnd, TPrintArea::Window);
        ShowWindow(W, SW_HIDE);
        Pump();
        const TPixels Beneath = ScreenPixels(Parent.Wnd, TPrintArea::Window);
        EXPECT_EQ(ChildDiffersFromWhatLiesBeneath(Parent.Wnd, W, With, Beneath), "");
        Sub->Free();
        DestroyWindow(W);
    }
}

// A spin across laid out right to left has its first button on the screen's right, where the
// system's spin takes it: the pointer there lights that button, and the spin shows its look
// mirrored, the first button's arrow at the mirror place of the left-to-right one.
TEST(SpinAndGripSubclasses, AMirroredSpinLightsTheButtonThePointerIsOnWhereItShowsIt)
{
    TArrowSkin Skin;
    TForm* Form = MakeForm(200, 100);
    Form->HandleNeeded();
    // The form is mirrored before the spin is made, so the spin is too.
    LayOutWindowRightToLeft(Form->Handle());
    POINT Saved{};
    GetCursorPos(&Saved);
    TProbeWindow Spin(Form->Handle(), UDS_HORZ, 30, 16);
    ASSERT_TRUE(IsMirroredWindow(Spin.Handle));
    auto* SpinSub = New<TskSpinWnd>(Spin.Handle, false, "BUTTON", Skin.Manager, nullptr);
    RECT R{};
    // Screen coordinates, where the mirrored first button lies on the right.
    GetWindowRect(Spin.Handle, &R);
    struct TCase {
        const char* Name;
        int ScreenX;
        int First, Second;
    };
    const TCase Cases[] = {
        {"pointer on the screen's right half", R.right - 4, 1, 0},
        {"pointer on the screen's left half", R.left + 3, 0, 1},
    };
    // Left to right the 4 x 4 arrows stand at (5, 6) and (20, 6); mirrored, each at its
    // mirror place.
    const auto Mirror = [](int X) { return 30 - 1 - X; };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetCursorPos(Case.ScreenX, R.top + 8);
        TBmp Target(CreateBmp24(30, 16));
        Spin.Send(WM_PAINT, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
        EXPECT_EQ(SpinSub->FirstState, Case.First);
        EXPECT_EQ(SpinSub->SecondState, Case.Second);
        // The first button shows the left arrow's colours, the second the right arrow's, each hot
        // when lit.
        const TColor FirstArrow = Case.First ? RGB(0, 0, 120) : RGB(0, 0, 250);
        const TColor SecondArrow = Case.Second ? RGB(120, 120, 0) : RGB(250, 250, 0);
        EXPECT_EQ(Target->Canvas()->Pixels(Mirror(5), 6), FirstArrow);
        EXPECT_EQ(Target->Canvas()->Pixels(Mirror(8), 9), FirstArrow);
        EXPECT_EQ(Target->Canvas()->Pixels(Mirror(20), 6), SecondArrow);
        EXPECT_EQ(Target->Canvas()->Pixels(Mirror(23), 9), SecondArrow);
    }
    SetCursorPos(Saved.x, Saved.y);
    SpinSub->Free();
    Form->Free();
}

namespace {
// Every section shaded left to right, red to blue, hot or not.
struct TShadedSkin : TButtonSkin {
    TShadedSkin()
    {
        // Sections for the other kinds, given their shade by the loop below.
        for (const char* Name : {"BAR", "PAGECONTROL", "STATUSBAR", "PANEL"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Manager->Sections().push_back(Data);
        }
        for (TkGeneralData& Section : Manager->Sections()) {
            // GLOBALINFO keeps its plain colour.
            if (Section.ClassName == "GLOBALINFO")
                continue;
            Section.GradientPercent = Section.HotGradientPercent = 100;
            // The same data for hot and normal, so the shade does not depend on the pointer.
            Section.GradientData = Section.HotGradientData = "16711935;16753920;100;1;0";
            // The gradient data is turned into its array; the hot array is a copy of it.
            PrepareGradArray(Section.GradientData, Section.GradientArray);
            Section.HotGradientArray = Section.GradientArray;
        }
        Manager->UpdateCommonIndexes();
    }
};
}  // namespace

// A skinned window whose section is shaded left to right shows, laid out right to left, the
// shade mirrored: on the screen and in every print.
TEST(ButtonSubclasses, EachKindShowsItsShadeMirroredWhenLaidOutRightToLeft)
{
    using TMake = TskMainWnd* (*)(HWND, TkSkinManager*);
    struct TKind {
        const char* Name;
        const char* Class;
        DWORD Style;
        TMake Make;
    };
    const TKind Kinds[] = {
        {"push button", "BUTTON", BS_PUSHBUTTON,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskBtnWnd>(W, false, "BUTTON", M, nullptr); }},
        {"tool bar", "ToolbarWindow32", TBSTYLE_WRAPABLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskToolBarWnd>(W, false, "BAR", M, nullptr); }},
        {"tab control", "SysTabControl32", 0,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* {
             return New<TskTabControlWnd>(W, false, "PAGECONTROL", M, nullptr);
         }},
        {"status bar", "msctls_statusbar32", CCS_NORESIZE | CCS_NOPARENTALIGN,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* {
             return New<TskStatusBarWnd>(W, false, "STATUSBAR", M, nullptr);
         }},
    };
    subclasstest::TPrintStage<TShadedSkin> Stages[2];
    LayOutWindowRightToLeft(Stages[1].Form->Handle());
    for (const TKind& K : Kinds) {
        SCOPED_TRACE(K.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            SCOPED_TRACE(Rtl ? "mirrored" : "left to right");
            TForm* Form = Stages[Rtl].Form;
            ASSERT_TRUE(BringToFront(Form->Handle()));
            RECT Client{};
            GetClientRect(Form->Handle(), &Client);
            // The pointer rests near the form's corner, off the window.
            MoveTo(Form->Handle(), {Client.right - 3, Client.bottom - 3});
            HWND W = CreateWindowExA(0, K.Class, "", WS_CHILD | WS_VISIBLE | K.Style, 10, 10, 150, 40, Form->Handle(),
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
            ASSERT_NE(W, nullptr);
            // The child follows the form's layout.
            ASSERT_EQ(IsMirroredWindow(W), Rtl != 0);
            TskMainWnd* Sub = K.Make(W, Stages[Rtl].Skin.Manager);
            RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            Shown[Rtl] = ScreenPixels(W, TPrintArea::Window);
            EXPECT_EQ(PrintsDifferFromScreen(W), "");
            Sub->Free();
            DestroyWindow(W);
        }
        // The mirrored screen must equal the left-to-right one flipped.
        EXPECT_EQ(PixelsDiffer(MirrorImage(Shown[0]), Shown[1]), "");
        // Points near each side on row 20 differ, so there is a shade to mirror.
        EXPECT_NE(Shown[0].At(2, 20), Shown[0].At(Shown[0].Width - 3, 20)) << "the shade shows";
    }
}
