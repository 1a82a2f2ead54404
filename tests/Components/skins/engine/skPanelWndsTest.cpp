/*
 * Exercises the skin subclasses for panels, group boxes, tool bars, foreign combo boxes, dialog
 * panels and child dialogs. Each test builds a window, attaches a subclass with New, sends it
 * paint, print, erase or skin-command messages, and checks pixels or the subclass's state. Most
 * tests share TPanelSkin, where only the GROUPBOX section gets a colour, so a GroupColor pixel
 * shows that section was drawn. Many tests compare what the screen shows with each print route
 * through the fixture helpers, which return an empty string when everything matches. Teardown
 * frees the subclass before its window or form, and any skin data made by ControlSkinData after
 * both.
 */
#include "Components/skins/engine/skPanelWnds.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::ControlSkinData;
using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
// The one colour TPanelSkin gives a section (GROUPBOX). A pixel of it proves that section painted,
// and tests check the parent's fill differs from it so the two can be told apart.
constexpr TColor GroupColor = RGB(120, 20, 20);

// An active skin built on a GROUPBOX section, followed by empty PANEL, PANEL_LOW, CHECKBOX and
// EDIT sections. Each test makes its own, so a change to its sections stays inside that test.
struct TPanelSkin : TActiveSkin {
    TPanelSkin() : TActiveSkin("GROUPBOX")
    {
        // Only this section gets a colour. The four added below keep TkGeneralData's defaults
        // apart from their class names.
        Section().Color = GroupColor;
        for (const char* Name : {"PANEL", "PANEL_LOW", "CHECKBOX", "EDIT"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Manager->Sections().push_back(Data);
        }
        // Runs after all the pushes, so the manager's common indexes are computed over the full
        // list of sections.
        Manager->UpdateCommonIndexes();
    }
};

// A foreign edit class with a drop-down part.
class TLookupEdit : public TCustomControl {
    // Gives the control a class of its own over TCustomControl. Tests use it as a windowed control
    // that is neither a TPanel nor a TComboBox: the combo subclass is expected to give it a
    // button, and the dialog-panel subclass the GROUPBOX section.
    TARN_CLASS(TLookupEdit, TCustomControl)
public:
    using TCustomControl::TCustomControl;
};
}

// Checks PanelSection's choice of section from the outer bevel, inner bevel and border flag. It
// then checks that a subclassed TPanel takes the section the table gives its bevels.
TEST(PanelSubclass, ThePanelSectionFollowsItsBevelsAndBorder)
{
    struct TCase {
        TBevelCut Outer;
        TBevelCut Inner;
        bool Bordered;
        const char* Section;
    };
    // Worked rows: lowered over raised, or raised over lowered, give GROUPBOX; raised on raised
    // with a border gives PANEL; lowered over none, or no bevels with a border, give PANEL_LOW; no
    // outer bevel over a lowered one, and a space bevel, give CHECKBOX.
    const TCase Cases[] = {
        {bvLowered, bvRaised, false, "GROUPBOX"}, {bvLowered, bvNone, false, "PANEL_LOW"},
        {bvRaised, bvLowered, false, "GROUPBOX"}, {bvRaised, bvRaised, true, "PANEL"},
        {bvNone, bvNone, true, "PANEL_LOW"},      {bvNone, bvLowered, false, "CHECKBOX"},
        {bvSpace, bvNone, false, "CHECKBOX"},
    };
    // On failure the stream names the case as outer/inner/bordered, with the bevels cast to their
    // numbers.
    for (const TCase& Case : Cases)
        EXPECT_EQ(PanelSection(Case.Outer, Case.Inner, Case.Bordered), Case.Section)
            << int(Case.Outer) << "/" << int(Case.Inner) << "/" << Case.Bordered;

    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
    // A raised outer bevel over a lowered inner one matches the third row of the table, so the
    // subclass should settle on GROUPBOX.
    Panel->SetBevelOuter(bvRaised);
    Panel->SetBevelInner(bvLowered);
    // The handle must exist before the subclass is made, since the subclass is given the window
    // handle rather than the control.
    Panel->HandleNeeded();
    // Skin data for the panel, owned by the test and freed after the form.
    auto* Data = ControlSkinData(Panel, Skin.Manager);
    // The empty section name leaves the choice of section to the subclass, which the check below
    // expects to follow the panel's bevels.
    auto* Sub = New<TskPanelWnd>(Panel->Handle(), false, "", Skin.Manager, Data);
    EXPECT_EQ(Data->SkinSection(), "GROUPBOX");
    // The subclass is freed first, then the form, then the data it was given. Every test here
    // keeps this order.
    Sub->Free();
    Form->Free();
    Data->Free();
}

// Checks PartlyPainted after an erase into a clipped DC. It turns true only when KeepCache is set
// and the clip leaves part of the panel out.
TEST(PanelSubclass, APanelThatShowsItsParentNotesWhetherItsLastPaintCoveredItWhole)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
    Panel->HandleNeeded();
    auto* Data = ControlSkinData(Panel, Skin.Manager);
    auto* Sub = New<TskPanelWnd>(Panel->Handle(), false, "", Skin.Manager, Data);
    // Indexes are resolved before the erases, so each paint reads the skin's sections.
    Data->UpdateIndexes();
    // The 100 by 60 target matches the panel, so a clip of (0, 0, 100, 60) covers it whole while
    // (0, 0, 50, 30) covers a quarter of it.
    std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(100, 60));
    HDC DC = Target->Canvas()->Handle();
    struct TCase {
        const char* Name;
        bool KeepCache;  // the panel's look depends on its place in its parent
        TRect Clip;
        bool PartlyPainted;
    };
    // Only the first case expects the flag: a placed panel whose clip covers a quarter. A whole
    // clip, or a panel that looks the same anywhere, leaves it false.
    const TCase Cases[] = {
        {"part of a placed panel", true, Rect(0, 0, 50, 30), true},
        {"all of a placed panel", true, Rect(0, 0, 100, 60), false},
        {"part of a panel that looks the same anywhere", false, Rect(0, 0, 50, 30), false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // KeepCache is set per case before the erase, since the expected flag depends on it.
        Data->KeepCache = Case.KeepCache;
        // SaveDC and RestoreDC bracket each clip. IntersectClipRect can only shrink the region, so
        // without the restore the first case's quarter clip would also limit the whole-panel case
        // after it.
        const int Saved = SaveDC(DC);
        IntersectClipRect(DC, Case.Clip.Left, Case.Clip.Top, Case.Clip.Right, Case.Clip.Bottom);
        // The erase goes straight to the panel's window with the bitmap's DC, so the subclass
        // paints into a DC whose clip the test controls.
        SendMessageA(Panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, Saved);
        // Read after the DC is restored: the flag records what the last erase covered.
        EXPECT_EQ(Data->PartlyPainted, Case.PartlyPainted);
    }
    Sub->Free();
    Form->Free();
    Data->Free();
}

// Checks the caption strip of a subclassed group box. It starts 6 pixels in at the top, reaches
// the box's last column only when the caption is cut, and the frame under it shows the section
// while the strip shows the parent.
TEST(GroupBoxSubclass, TheCaptionStripIsCutToTheBoxAndTheFrameHangsFromItsMiddle)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    // The form's window must exist, because the probe window is created as its child.
    Form->HandleNeeded();
    struct TCase {
        const char* Text;
        bool Cut;
    };
    // A two-letter caption that fits and a long one that cannot. Each case makes a fresh probe
    // window and subclass.
    for (const TCase& Case : {TCase{"Go", false}, TCase{"A caption far wider than its box", true}}) {
        SCOPED_TRACE(Case.Text);
        // A child of the form the same size as the 80 by 60 bitmap printed below, so its last
        // column is 79.
        TProbeWindow Box(Form->Handle(), 0, 80, 60);
        SetWindowTextA(Box.Handle, Case.Text);
        // No skin data is passed; the subclass is given the GROUPBOX section by name.
        auto* Sub = New<TskGroupBoxWnd>(Box.Handle, false, "GROUPBOX", Skin.Manager, nullptr);
        const TRect Caption = Sub->CaptionRect();
        // For both captions the strip starts 6 pixels in from the box's left edge, at its top.
        EXPECT_EQ(Caption.Left, 6);
        EXPECT_EQ(Caption.Top, 0);
        // Right equals 79, the box's last column, exactly when the caption had to be cut. "Go"
        // ends short of it.
        EXPECT_EQ(Caption.Right == 79, Case.Cut) << Caption.Right;
        EXPECT_GE(Caption.Bottom, 6);
        // The SMC_GETSKINMANAGER command, sent through the probe window, must answer with the
        // strip's height.
        EXPECT_EQ(Box.Command(SMC_GETSKINMANAGER), Caption.Height());

        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(80, 60));
        // Only the client is printed, into a bitmap the size of the box.
        Box.Send(WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        TskCacheInfo Parent;
        // The parent's cache info gives the colour the strip should show where no caption is
        // drawn.
        ASSERT_TRUE(GetParentCacheInfoOfWnd(Box.Handle, Parent));
        // If the parent's fill were GroupColor, the strip and frame checks below could not be told
        // apart, so the test stops here instead.
        ASSERT_NE(Parent.FillColor, GroupColor);
        // (2, 1) lies in the strip left of the caption, which starts at column 6, so it shows the
        // parent's fill.
        EXPECT_EQ(Look->Canvas()->Pixels(2, 1), Parent.FillColor) << "the strip shows the parent";
        // (40, 50) lies well below the strip inside the frame, so it shows the GROUPBOX section's
        // colour.
        EXPECT_EQ(Look->Canvas()->Pixels(40, 50), GroupColor) << "the frame's section";
        Sub->Free();
    }
    Form->Free();
}

// Checks which controls the foreign combo subclass gives a drop-down button: every TComboBox style
// but csSimple, and the TLookupEdit.
TEST(ForeignComboSubclass, OnlyASimpleToolkitComboBoxHasNoButton)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    // Subclasses the control, reads the button rectangle and checks that HasButton agrees with it.
    // A button is as wide as a vertical scroll bar; no button means zero width.
    auto Check = [&](TWinControl* Control, bool Button) {
        Control->HandleNeeded();
        // This subclass is given the control itself, not its handle, and the EDIT section.
        auto* Sub = New<TskWWComboBoxWnd>(Control, false, "EDIT", Skin.Manager, nullptr);
        TRect R;
        Sub->GetButtonRect(R);
        EXPECT_EQ(Sub->HasButton, Button);
        // The width is compared with SM_CXVSCROLL, so the expectation follows the system's scroll
        // bar width.
        EXPECT_EQ(R.Width(), Button ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        Sub->Free();
    };
    // The owner-drawn styles are drop-down lists: their window has the drop-down button.
    struct TCase {
        TComboBoxStyle Style;
        bool Button;
    };
    // Only csSimple has no button. The two owner-drawn styles count as drop-down lists.
    const TCase Cases[] = {{csSimple, false},
                           {csDropDown, true},
                           {csDropDownList, true},
                           {csOwnerDrawFixed, true},
                           {csOwnerDrawVariable, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(Case.Style));
        // A simple combo is made 60 high to leave room for its always-shown list; the other styles
        // are made 24 high.
        auto* Combo = Place<TComboBox>(Form, 5, 5, 100, Case.Style == csSimple ? 60 : 24);
        Combo->SetStyle(Case.Style);
        Check(Combo, Case.Button);
        // Each combo is freed inside the loop after its subclass, so the next style starts on a
        // new control.
        Combo->Free();
    }
    // The lookup edit is not a TComboBox, yet the subclass must still report a button for it.
    Check(Place<TLookupEdit>(Form, 110, 5, 80, 24), true);
    Form->Free();
}

namespace {
// The face of a plain tool button in the TOOLBUTTON section.
constexpr TColor ToolColor = RGB(40, 40, 90);
// The section's hot face, which pressed and checked buttons are expected to show.
constexpr TColor ToolHot = RGB(90, 90, 200);

// A system tool bar with a red image at index 0 and buttons of the given states.
struct TSystemToolBar {
    // Builds a form holding a flat 280 by 40 system tool bar with one red 16 by 16 image and one
    // button per given state, numbered from command 100.
    explicit TSystemToolBar(std::initializer_list<BYTE> States)
    {
        // Registers the common-controls bar classes, which must be done before a tool bar window
        // can be created.
        INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_BAR_CLASSES};
        InitCommonControlsEx(&Classes);
        Form = MakeForm(300, 120);
        Form->HandleNeeded();
        // CCS_NORESIZE keeps the bar at the given size instead of letting it fit itself to its
        // parent.
        Handle = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | TBSTYLE_FLAT, 0, 0,
                                 280, 40, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        // A tool bar needs the TBBUTTON size before any button is added.
        SendMessageA(Handle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        // A 16 by 16 image list with room for one 24-bit image.
        Images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
        std::unique_ptr<TBitmap, TObjectDeleter> Red(CreateBmp24(16, 16));
        FillDC(Red->Canvas()->Handle(), Rect(0, 0, 16, 16), clRed);
        // Image 0 is solid clRed, so any red pixel inside a button means the image was drawn
        // there.
        ImageList_Add(Images, Red->Handle(), nullptr);
        SendMessageA(Handle, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(Images));
        // Commands run 100, 101, … in the order the states are given, matching button indexes 0,
        // 1, …
        int Command = 100;
        for (BYTE State : States) {
            TBBUTTON Button{};
            Button.iBitmap = 0;
            Button.idCommand = Command++;
            Button.fsState = State;
            Button.fsStyle = BTNS_BUTTON;
            SendMessageA(Handle, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&Button));
        }
        // Buttons are made 40 by 36 after they are added. ItemRect reads their resulting places.
        SendMessageA(Handle, TB_SETBUTTONSIZE, 0, MAKELPARAM(40, 36));
    }
    // Destroys the bar, then the image list it used, then the form that was its parent.
    ~TSystemToolBar()
    {
        // An image list handed over with TB_SETIMAGELIST is not destroyed with the bar, so it is
        // destroyed separately once the bar is gone.
        DestroyWindow(Handle);
        ImageList_Destroy(Images);
        Form->Free();
    }
    // Asks the bar for a button's rectangle, in the bar's client coordinates, and returns it as a
    // TRect.
    TRect ItemRect(int Index) const
    {
        RECT R{};
        SendMessageA(Handle, TB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
        return Rect(R.left, R.top, R.right, R.bottom);
    }
    TForm* Form;
    HWND Handle;
    HIMAGELIST Images;
};

// Appends a TOOLBUTTON section with distinct face and hot colours, which the tool bar tests read
// from the button faces.
void AddToolSections(TkSkinManager* Manager)
{
    TkGeneralData Tool;
    Tool.ClassName = "TOOLBUTTON";
    Tool.Color = ToolColor;
    Tool.HotColor = ToolHot;
    Manager->Sections().push_back(Tool);
}
}

// Checks button faces and image placement for a plain, a pressed, a disabled and a checked button,
// all from one paint.
TEST(ToolBarSubclass, ButtonsShowTheirStateAndTheImageAtIndexZero)
{
    TPanelSkin Skin;
    AddToolSections(Skin.Manager);
    // Buttons 0 to 3 are enabled, pressed, disabled (state 0, not even enabled) and checked.
    TSystemToolBar Bar({TBSTATE_ENABLED, TBSTATE_ENABLED | TBSTATE_PRESSED, 0, TBSTATE_ENABLED | TBSTATE_CHECKED});
    // The bar itself is given the CHECKBOX section; the button faces come from TOOLBUTTON.
    auto* Sub = New<TskToolBarWnd>(Bar.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(280, 40));
    // The DC travels in WM_PAINT's wParam, so the bar paints its picture into the bitmap instead
    // of onto the screen.
    SendMessageA(Bar.Handle, WM_PAINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), 0);
    struct TCase {
        const char* Name;
        int Index;
        TColor Face;
        int Shift;  // of the image, as a pushed button's
    };
    // A checked button stays down, as the system shows it.
    const TCase Cases[] = {{"plain", 0, ToolColor, 0}, {"pressed", 1, ToolHot, 1}, {"checked", 3, ToolHot, 1}};
    // For each case the face is sampled near the bottom-left corner and the image at its middle. A
    // pushed button shifts the image one pixel right and down.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TRect R = Bar.ItemRect(Case.Index);
        // (Left + 2, Bottom - 3) lies on the face, clear of the image.
        EXPECT_EQ(Look->Canvas()->Pixels(R.Left + 2, R.Bottom - 3), Case.Face);
        // In a 40-wide button the 16-wide image spans columns Left + 12 to Left + 27, so its
        // middle is Left + 20 (Left + 21 pushed). Its top is 4 rows in, and 8 more rows reach its
        // middle.
        EXPECT_EQ(Look->Canvas()->Pixels(R.Left + R.Width() / 2 + Case.Shift, R.Top + 4 + 8 + Case.Shift), clRed)
            << "image 0 is drawn";
        // The column just left of the image, Left + 11 for a plain button and Left + 12 for a
        // pushed one, must not be red. This shows the image is placed at the middle, not stretched
        // across the button.
        EXPECT_NE(Look->Canvas()->Pixels(R.Left + (R.Width() - 16) / 2 + Case.Shift - 1, R.Top + 4 + 8), clRed)
            << "left of the image";
    }
    const TRect Disabled = Bar.ItemRect(2);
    // A disabled button's face is blended, so it must not match ToolColor exactly.
    EXPECT_NE(Look->Canvas()->Pixels(Disabled.Left + 2, Disabled.Bottom - 3), ToolColor) << "blended";
    Sub->Free();
}

// A button's text too wide for it, of several words, takes two lines: the first holds the
// words that fit whole, the rest goes below; a text that fits keeps one line.
TEST(ToolBarSubclass, ATextTooWideForItsButtonBreaksAfterTheWordsThatFit)
{
    // A colour used for nothing else, so the text's ink is easy to find.
    constexpr TColor Letters = RGB(255, 255, 0);
    struct TCase {
        const char* Text;
        bool TwoLines;
    };
    // "Go up" fits a 50-wide button on one line; "Open the parent folder" needs a second line.
    const TCase Cases[] = {{"Go up", false}, {"Open the parent folder", true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        // A fresh skin per case, so the font colour change applies to this case only.
        TPanelSkin Skin;
        // Every section's first font colour is set, whichever section the button text is drawn
        // from.
        for (TkGeneralData& Section : Skin.Manager->Sections())
            Section.FontColor[0] = Letters;
        TSystemToolBar Bar({TBSTATE_ENABLED});
        // The bar is made 60 high to leave room for a two-line button.
        SetWindowPos(Bar.Handle, nullptr, 0, 0, 280, 60, SWP_NOMOVE | SWP_NOZORDER);
        const auto Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        // The stock GUI font is set so the line height measured below matches what the bar draws
        // with.
        SendMessageA(Bar.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), 0);
        TBBUTTONINFOA Info{};
        Info.cbSize = sizeof(Info);
        Info.dwMask = TBIF_TEXT;
        Info.pszText = const_cast<char*>(Case.Text);
        // Command 100 is the bar's only button.
        SendMessageA(Bar.Handle, TB_SETBUTTONINFOA, 100, reinterpret_cast<LPARAM>(&Info));
        // A 50 by 56 button: wide enough for a word or two, tall enough for the image and two
        // lines of text.
        SendMessageA(Bar.Handle, TB_SETBUTTONSIZE, 0, MAKELPARAM(50, 56));
        auto* Sub = New<TskToolBarWnd>(Bar.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(280, 60));
        // The whole picture is painted into the bitmap through the DC in wParam.
        SendMessageA(Bar.Handle, WM_PAINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), 0);
        // Measures the font's line height on the screen DC, putting the DC's old font back before
        // releasing it.
        TEXTMETRICA Metrics{};
        HDC Screen = GetDC(nullptr);
        const HGDIOBJ Old = SelectObject(Screen, Font);
        GetTextMetricsA(Screen, &Metrics);
        SelectObject(Screen, Old);
        ReleaseDC(nullptr, Screen);
        // The text lies under the 16-pixel image, from 2 pixels inside the button's sides.
        const TRect R = Bar.ItemRect(0);
        // 16 rows for the image plus 2 and 2 more put the first text row below it.
        const int Top = R.Top + 16 + 2 + 2;
        const int Left = R.Left + 2;
        const int Right = R.Right - 2;
        // The columns of the letters in rows [From, To): first and last, -1 when none.
        const auto Ink = [&](int From, int To) {
            // first and second hold the leftmost and rightmost columns where a letter pixel was
            // found. Both stay -1 when none matches.
            std::pair<int, int> Columns{-1, -1};
            // Scans column by column inside the 2-pixel side margins, so first is set by the
            // leftmost match and second ends at the rightmost.
            for (int X = Left; X < Right; ++X)
                for (int Y = From; Y < To; ++Y)
                    if (Look->Canvas()->Pixels(X, Y) == Letters) {
                        if (Columns.first < 0)
                            Columns.first = X;
                        Columns.second = X;
                    }
            return Columns;
        };
        // The first line is taken as one text height of rows from Top.
        const auto First = Ink(Top, Top + Metrics.tmHeight);
        ASSERT_GE(First.first, 0) << "a first line";
        // Ink that starts past Left means no letter was cut at the left margin.
        EXPECT_GT(First.first, Left) << "its first letter whole";
        // The same at the right: the last ink column stays short of the last column inside the
        // margin.
        EXPECT_LT(First.second, Right - 1) << "its last letter whole";
        // Any letter pixel between the first line's end and two rows above the button's bottom
        // counts as a second line.
        EXPECT_EQ(Ink(Top + Metrics.tmHeight, R.Bottom - 2).first >= 0, Case.TwoLines) << "a second line";
        Sub->Free();
    }
}

// Checks that ButtonText returns a button's whole text however long it is, and an empty string for
// a command the bar does not have.
TEST(ToolBarSubclass, AButtonTextIsReadWholeWhateverItsLength)
{
    TPanelSkin Skin;
    TSystemToolBar Bar({TBSTATE_ENABLED});
    // A 300-character text of one repeated letter.
    const std::string Long(300, 'x');
    TBBUTTONINFOA Info{};
    Info.cbSize = sizeof(Info);
    Info.dwMask = TBIF_TEXT;
    Info.pszText = const_cast<char*>(Long.c_str());
    SendMessageA(Bar.Handle, TB_SETBUTTONINFOA, 100, reinterpret_cast<LPARAM>(&Info));
    auto* Sub = New<TskToolBarWnd>(Bar.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    // Command 100 is the bar's only button, so its text must come back character for character.
    EXPECT_EQ(Sub->ButtonText(100), Long);
    // No button has command 999.
    EXPECT_EQ(Sub->ButtonText(999), "") << "no such button";
    Sub->Free();
}

// Checks the dialog-panel subclass. A TPanel takes the CHECKBOX section and the skin's global
// colour as its own Color; any other control takes the GROUPBOX section. The colour also follows a
// theme change and a new child.
TEST(DialogPanelSubclass, APlainPanelTakesTheGlobalColourAndOthersTheGroupFrame)
{
    TPanelSkin Skin;
    // A GLOBALINFO section with a colour of its own, which the plain panel is expected to take as
    // its Color.
    TkGeneralData Global;
    Global.ClassName = "GLOBALINFO";
    Global.Color = RGB(33, 66, 99);
    Skin.Manager->Sections().push_back(Global);
    // Indexes are updated again after the GLOBALINFO push, so the manager's lookups include it.
    Skin.Manager->UpdateCommonIndexes();
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 5, 5, 80, 60);
    auto* Other = Place<TLookupEdit>(Form, 100, 5, 80, 60);
    Panel->HandleNeeded();
    Other->HandleNeeded();
    // Both subclasses get no section name and no data, so they choose their sections themselves.
    auto* PanelSub = New<TskDlgPanelWnd>(Panel->Handle(), false, "", Skin.Manager, nullptr);
    auto* OtherSub = New<TskDlgPanelWnd>(Other->Handle(), false, "", Skin.Manager, nullptr);
    // PanelControl is the toolkit control behind the handle.
    EXPECT_EQ(PanelSub->PanelControl, Panel);
    EXPECT_EQ(PanelSub->SkinData->SkinSection(), "CHECKBOX");
    // The subclass has set the panel's own colour to the global section's colour.
    EXPECT_EQ(Panel->Color(), RGB(33, 66, 99));
    EXPECT_EQ(OtherSub->PanelControl, Other);
    // The TLookupEdit is not a TPanel, so it gets the GROUPBOX section.
    EXPECT_EQ(OtherSub->SkinData->SkinSection(), "GROUPBOX");
    // A theme change hands the panel the system's face; a child made in it brings the skin's
    // colour back.
    SendMessageA(Panel->Handle(), WM_THEMECHANGED, 0, 0);
    // After the theme change the panel's Color is the system button face.
    EXPECT_EQ(Panel->Color(), clBtnFace);
    // Creating a child's window inside the panel puts RGB(33, 66, 99) back, as the check after it
    // requires.
    Place<TPlainBox>(Panel, 5, 5, 20, 20)->HandleNeeded();
    EXPECT_EQ(Panel->Color(), RGB(33, 66, 99));
    OtherSub->Free();
    PanelSub->Free();
    Form->Free();
}

// Checks what the dialog-panel subclass passes on to the window's own procedure when erased, and
// that the child-dialog subclass swallows frame paints and erases.
TEST(DialogPanelSubclass, TheReplacedProcedurePaintsInsideTheBorderAndChildDialogsLoseTheirFrame)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    Form->HandleNeeded();
    // A probe window with WS_BORDER, so the subclass has a border to paint inside.
    TProbeWindow Panel(Form->Handle(), WS_BORDER, 80, 60);
    auto* Sub = New<TskDlgPanelWnd>(Panel.Handle, false, "", Skin.Manager, nullptr);
    std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(80, 60));
    // The log is cleared after the subclass is attached, so only messages from the sends below are
    // counted.
    Panel.Log.clear();
    // The erase returns 1, reporting that the background was handled.
    EXPECT_EQ(Panel.Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0), 1);
    // The erase never reaches the probe window's procedure; instead that procedure hears exactly
    // one WM_PAINT.
    EXPECT_EQ(Panel.Heard(WM_ERASEBKGND), 0);
    EXPECT_EQ(Panel.Heard(WM_PAINT), 1) << "the panel's own painting, clipped inside the border";
    // The middle of the target shows GroupColor, the section a window that is not a TPanel takes.
    EXPECT_EQ(Target->Canvas()->Pixels(40, 30), GroupColor);
    Sub->Free();

    // A second probe child, this time under the child-dialog subclass with the CHECKBOX section.
    TProbeWindow Child(Form->Handle(), 0, 80, 60);
    auto* Trans = New<TskTransPanelWnd>(Child.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    Child.Log.clear();
    // wParam 1 asks for the whole frame. Neither this nor the erase without a DC may reach the
    // probe window's procedure.
    Child.Send(WM_NCPAINT, 1, 0);
    Child.Send(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(Child.Heard(WM_NCPAINT), 0);
    EXPECT_EQ(Child.Heard(WM_ERASEBKGND), 0);
    Trans->Free();
    Form->Free();
}

// Checks that SMC_REMOVESKIN, sent after the manager's skin data is marked inactive, clears the
// panel's skin index and takes csOpaque off both a panel and a group box.
TEST(PanelSubclass, TheRemovalOfTheSkinIsTakenAfterTheManagerMarkedItInactive)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 160);
    auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
    auto* Group = Place<TGroupBox>(Form, 5, 80, 100, 60);
    // Both controls get csOpaque first, so its removal below can be seen.
    for (TControl* Control : std::initializer_list<TControl*>{Panel, Group}) {
        TControlStyle Style = Control->ControlStyle();
        Control->SetControlStyle(Style.Include(csOpaque));
    }
    TkCommonData* PanelData = ControlSkinData(Panel, Skin.Manager);
    TkCommonData* GroupData = ControlSkinData(Group, Skin.Manager);
    // The group box's data is set to GROUPBOX before its subclass is made.
    GroupData->SetSkinSection("GROUPBOX");
    auto* PanelSub = New<TskPanelWnd>(Panel->Handle(), false, "", Skin.Manager, PanelData);
    auto* GroupSub = New<TskGroupBoxWnd>(Group->Handle(), false, "GROUPBOX", Skin.Manager, GroupData);
    PanelData->UpdateIndexes();
    GroupData->UpdateIndexes();
    // Makes sure the panel had a section before removal, so -1 afterwards shows a change.
    ASSERT_GE(PanelData->SkinIndex, 0);
    // The skin is marked inactive before the command is sent, the order the test's name states.
    Skin.Manager->SkinData()->Active = false;
    // Each control gets the remove command with the skin's parameter, sent through its own window.
    for (TControl* Control : std::initializer_list<TControl*>{Panel, Group})
        SendMessageA(static_cast<TWinControl*>(Control)->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN),
                     Skin.Param());
    // -1 is the index of no section.
    EXPECT_EQ(PanelData->SkinIndex, -1);
    EXPECT_FALSE(Panel->ControlStyle().Contains(csOpaque)) << "the panel paints itself no more";
    EXPECT_FALSE(Group->ControlStyle().Contains(csOpaque));
    // Subclasses first, then the form, then both data objects.
    PanelSub->Free();
    GroupSub->Free();
    Form->Free();
    PanelData->Free();
    GroupData->Free();
}

// Checks that a container of its own class, given the panel subclass and the GROUPBOX section,
// prints in that section's colour.
TEST(PanelSubclass, AListedContainerThatIsNoToolkitPanelTakesTheSkin)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    // A container of a class of its own, listed as a panel though it is no toolkit panel.
    auto* Panel = Place<TContainerBox>(Form, 5, 5, 100, 60);
    // Showing the form creates the container's window and shows it.
    Form->Show();
    // The third argument names the section the data starts with.
    TkCommonData* Data = ControlSkinData(Panel, Skin.Manager, "GROUPBOX");
    auto* Sub = New<TskPanelWnd>(Panel->Handle(), false, "GROUPBOX", Skin.Manager, Data);
    Data->UpdateIndexes();
    Data->BGChanged = true;
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(100, 60));
    SendMessageA(Panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
    // (50, 30) is the middle of the 100 by 60 print.
    EXPECT_EQ(Look->Canvas()->Pixels(50, 30), GroupColor);
    Sub->Free();
    Form->Free();
    Data->Free();
}

// Checks that the strip's height follows the box's font. A 30-pixel Arial caption is measured with
// DrawTextA and compared with the strip.
TEST(GroupBoxSubclass, TheCaptionStripIsAsHighAsTheCaptionInTheBoxsFont)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(300, 160);
    Form->HandleNeeded();
    // A system group box 260 wide, wide enough for "Caption text" to fit whole.
    HWND Box = CreateWindowExA(0, "BUTTON", "Caption text", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 260, 120,
                               Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // A height of -30 asks for characters 30 pixels high.
    HFONT Font = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    // FALSE: the box is not redrawn when its font changes.
    SendMessageA(Box, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    auto* Sub = New<TskGroupBoxWnd>(Box, false, "GROUPBOX", Skin.Manager, nullptr);
    // The caption is measured on the screen DC with the same font. DT_CALCRECT only fills the
    // rectangle, and starting at (0, 0) makes right and bottom the text's width and height.
    HDC Screen = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Screen, Font);
    RECT Text{0, 0, 0, 0};
    DrawTextA(Screen, "Caption text", -1, &Text, DT_CALCRECT | DT_CENTER);
    SelectObject(Screen, Old);
    ReleaseDC(nullptr, Screen);
    const TRect Caption = Sub->CaptionRect();
    // The strip is the text's height plus 2.
    EXPECT_EQ(Caption.Bottom, Text.bottom + 2);
    // The caption's right edge is the text width plus 14; the 260-wide box leaves it uncut.
    EXPECT_EQ(Caption.Right, Text.right + 14) << "the whole caption fits";
    // Sent straight to the box's handle, the command answers with the same height.
    EXPECT_EQ(SendMessageA(Box, SM_SKINCMD, SkinCommandWParam(SMC_GETSKINMANAGER), 0), Text.bottom + 2)
        << "children place themselves below it";
    Sub->Free();
    // The box is destroyed before the font. WM_SETFONT does not pass ownership of the font, so the
    // test deletes it once nothing uses it.
    DestroyWindow(Box);
    DeleteObject(Font);
    Form->Free();
}

// Checks that printing a container with PRF_CHILDREN shows a child where it stands. It runs for
// the panel subclass, the group-box subclass, and the group-box subclass made as a dialog child.
TEST(PanelSubclass, APanelOrGroupBoxPrintedWithItsChildrenShowsThemAtTheirPlaces)
{
    // DialogGroupBox differs from GroupBox only in SubclassingDialogChild being set while its
    // subclass is made.
    enum TKind { Panel, GroupBox, DialogGroupBox };
    for (TKind Kind : {Panel, GroupBox, DialogGroupBox}) {
        SCOPED_TRACE(testing::Message() << "kind " << Kind);
        TPanelSkin Skin;
        TForm* Form = MakeForm(200, 120);
        // A 100 by 60 container at (5, 5) on the form.
        auto* Box = Place<TContainerBox>(Form, 5, 5, 100, 60);
        // A lime child at (20, 25), 30 by 20, covering columns 20 to 49 and rows 25 to 44 of the
        // container.
        auto* Child = Place<TPlainBox>(Box, 20, 25, 30, 20);
        Child->SetColor(clLime);
        Form->Show();
        // The data is held by a unique_ptr and freed at the end of each pass, after the subclass
        // and the form.
        std::unique_ptr<TkCommonData, TObjectDeleter> Data(ControlSkinData(Box, Skin.Manager, "GROUPBOX"));
        SubclassingDialogChild = Kind == DialogGroupBox;
        TskMainWnd* Sub =
            Kind == Panel
                ? static_cast<TskMainWnd*>(New<TskPanelWnd>(Box->Handle(), false, "GROUPBOX", Skin.Manager, Data.get()))
                : New<TskGroupBoxWnd>(Box->Handle(), false, "GROUPBOX", Skin.Manager, Data.get());
        // Lowered at once, so no later construction sees it.
        SubclassingDialogChild = false;
        Data->UpdateIndexes();
        Data->BGChanged = true;
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(100, 60));
        // PRF_CHILDREN asks for the children too, so the lime child must appear in the bitmap.
        SendMessageA(Box->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()),
                     PRF_CLIENT | PRF_CHILDREN);
        // (35, 35) lies inside the child.
        EXPECT_EQ(Look->Canvas()->Pixels(35, 35), ColorToRGB(clLime)) << "the child";
        // (20, 25) is the child's top-left pixel, which shows it was not shifted.
        EXPECT_EQ(Look->Canvas()->Pixels(20, 25), ColorToRGB(clLime)) << "its corner";
        // (19, 24), diagonally outside the child's corner, must not be lime.
        EXPECT_NE(Look->Canvas()->Pixels(19, 24), ColorToRGB(clLime));
        Sub->Free();
        Form->Free();
    }
}

namespace {
// A windowless control that fills itself with its colour.
class TFilledShape : public TGraphicControl {
    // Declares the control's class over TGraphicControl.
    TARN_CLASS(TFilledShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;

protected:
    // Fills (0, 0, Width, Height) with the brush set to Color, so every pixel of the control is
    // that colour.
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
};
}

// For a bordered panel under the listed-panel subclass and under the dialog-panel subclass, checks
// that a print with frame, client and erase matches the screen at the shape's corners and
// elsewhere. It also checks the frame comes from the subclass's cache bitmap.
TEST(PanelSubclass, ABorderedPanelPrintedWithItsFrameGivesWhatTheScreenShows)
{
    enum TKind { Listed, InDialog };
    for (TKind Kind : {Listed, InDialog}) {
        SCOPED_TRACE(Kind == Listed ? "listed panel" : "panel in a dialog");
        TPanelSkin Skin;
        TForm* Form = MakeForm(200, 120);
        // bsSingle with no outer bevel gives the panel a border.
        auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
        Panel->SetBorderStyle(bsSingle);
        Panel->SetBevelOuter(bvNone);
        // A red 10 by 10 windowless shape at (10, 10) of the panel's client.
        Place<TFilledShape>(Panel, 10, 10, 10, 10)->SetColor(clRed);
        Form->Show();
        // The listed case makes data for GROUPBOX. The dialog case passes none, and the subclass's
        // own SkinData is used below.
        std::unique_ptr<TkCommonData, TObjectDeleter> Data(
            Kind == Listed ? ControlSkinData(Panel, Skin.Manager, "GROUPBOX") : nullptr);
        TskMainWnd* Sub = Kind == Listed ? static_cast<TskMainWnd*>(New<TskPanelWnd>(Panel->Handle(), false, "GROUPBOX",
                                                                                     Skin.Manager, Data.get()))
                                         : New<TskDlgPanelWnd>(Panel->Handle(), false, "", Skin.Manager, nullptr);
        Sub->SkinData->UpdateIndexes();
        Sub->SkinData->BGChanged = true;
        // The client's rectangle in window coordinates; a border pushes its left edge past 0.
        const TRect Client = GetClientRectInWindow(Panel->Handle());
        ASSERT_GT(Client.Left, 0) << "a bordered panel";
        // The screen's picture of the whole window, taken before the print.
        TBitmapPtr Shown = ScreenImage(Panel->Handle());
        TBitmapPtr Printed(CreateBmp24(Panel->Width(), Panel->Height()));
        SendMessageA(Panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        // The shape's origin in window coordinates. (9, 9) from it is the shape's last pixel, (10,
        // 10) the first pixel past it, and (50, 40) lies elsewhere in the client.
        const TPoint Shape = {Client.Left + 10, Client.Top + 10};
        for (const TPoint P :
             {Shape, TPoint{Shape.X + 9, Shape.Y + 9}, TPoint{Shape.X + 10, Shape.Y + 10}, TPoint{50, 40}}) {
            SCOPED_TRACE(testing::Message() << P.X << "," << P.Y);
            EXPECT_EQ(Printed->Canvas()->Pixels(P.X, P.Y), Shown->Canvas()->Pixels(P.X, P.Y));
        }
        // The shape's last pixel must be red in the print, not merely equal to the screen.
        EXPECT_EQ(Printed->Canvas()->Pixels(Shape.X + 9, Shape.Y + 9), clRed) << "the shape where the screen has it";
        // The window's top-left pixel lies on the frame and must match the subclass's cache bitmap
        // at the same place.
        EXPECT_EQ(Printed->Canvas()->Pixels(0, 0), Sub->SkinData->CacheBmp->Canvas()->Pixels(0, 0)) << "the frame";
        Sub->Free();
        Form->Free();
    }
}

// The frame a bordered panel shows on the screen is its skinned one from the first frame
// paint on, and follows a change of its look at the next frame paint alone.
TEST(PanelSubclass, ABorderedPanelShowsItsSkinnedFrameAtEachFramePaint)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
    Panel->SetBorderStyle(bsSingle);
    Panel->SetBevelOuter(bvNone);
    Form->Show();
    // Data for the GROUPBOX section.
    std::unique_ptr<TkCommonData, TObjectDeleter> Data(ControlSkinData(Panel, Skin.Manager, "GROUPBOX"));
    TskMainWnd* Sub = New<TskPanelWnd>(Panel->Handle(), false, "GROUPBOX", Skin.Manager, Data.get());
    Sub->SkinData->UpdateIndexes();
    // A border must exist, checked as in the print test above.
    const TRect Client = GetClientRectInWindow(Panel->Handle());
    ASSERT_GT(Client.Left, 0) << "a bordered panel";
    struct TCase {
        const char* Name;
        TColor Low;
    };
    // Two passes with different PANEL_LOW colours: the first frame paint, then a repaint after the
    // look changed.
    for (const TCase& Case :
         {TCase{"first frame paint", RGB(200, 30, 30)}, TCase{"after the look changed", RGB(20, 120, 20)}}) {
        SCOPED_TRACE(Case.Name);
        // Only PANEL_LOW changes colour, and the frame pixels below must show it, so the frame is
        // drawn from that section.
        for (TkGeneralData& Section : Skin.Manager->Sections())
            if (Section.ClassName == "PANEL_LOW")
                Section.Color = Case.Low;
        // The background is marked changed before each frame paint.
        Sub->SkinData->BGChanged = true;
        // The frame alone is painted: the client keeps what it shows.
        RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
        // The window DC works in window coordinates, frame included.
        HDC Shown = GetWindowDC(Panel->Handle());
        // Samples the top-left corner, the left border column at row 30, the bottom row at column
        // 50 and the right border column at row 30.
        for (const TPoint P : {TPoint{0, 0}, TPoint{Client.Left - 1, 30}, TPoint{50, Panel->Height() - 1},
                               TPoint{Panel->Width() - 1, 30}}) {
            SCOPED_TRACE(testing::Message() << P.X << "," << P.Y);
            // GetPixel's COLORREF is compared, as a TColor, with the section's colour.
            EXPECT_EQ(static_cast<TColor>(GetPixel(Shown, P.X, P.Y)), Case.Low);
        }
        ReleaseDC(Panel->Handle(), Shown);
    }
    Sub->Free();
    Form->Free();
}

// A group box and a dialog's panel in every state they show: each print gives the picture
// the screen shows.
TEST(GroupBoxSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    // A print stage with the default skin.
    subclasstest::TPrintStage<> Stage;
    // The group box is a system BUTTON with BS_GROUPBOX under the group-box subclass, given the
    // EDIT section; it has no setup step.
    const subclasstest::TSubclassedKind GroupBox{"group box", "BUTTON", BS_GROUPBOX,
                                                 [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                     return New<TskGroupBoxWnd>(W, false, "EDIT", M, nullptr);
                                                 },
                                                 nullptr};
    // A system STATIC with SS_LEFT is used as the dialog's panel.
    const subclasstest::TSubclassedKind DialogPanel{"dialog's panel", "STATIC", SS_LEFT,
                                                    [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                        return New<TskDlgPanelWnd>(W, false, "", M, nullptr);
                                                    },
                                                    nullptr};
    // PrintsDiffer tries every listed state for each kind and returns the differences found; an
    // empty string means every print matched the screen.
    EXPECT_EQ(Stage.PrintsDiffer({GroupBox}, {TShownState::Still, TShownState::Hot, TShownState::Focused,
                                              TShownState::Disabled, TShownState::RightToLeft}),
              "");
    // The dialog panel is not tried focused.
    EXPECT_EQ(Stage.PrintsDiffer({DialogPanel}, {TShownState::Still, TShownState::Hot, TShownState::Disabled,
                                                 TShownState::RightToLeft}),
              "");
}

// A toolkit group box under the group-box subclass, in the states it shows: its prints, its
// PaintTo (a paint message that brings its DC), its form's print and PaintTo and a fade's
// print give the picture the screen shows.
TEST(GroupBoxSubclass, AToolkitGroupBoxPrintsAndPaintsIntoADCWhatTheScreenShows)
{
    struct TCase {
        const char* Name;
        std::function<void(TGroupBox*)> Enter;
    };
    // Three states: as made, disabled, and right to left.
    const TCase Cases[] = {
        {"still", [](TGroupBox*) {}},
        {"disabled", [](TGroupBox* Box) { Box->SetEnabled(false); }},
        {"right to left", [](TGroupBox* Box) { Box->SetBiDiMode(bdRightToLeft); }},
    };
    TPanelSkin Skin;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        Form->Show();
        // Brought to the front, so the screen capture shows the form's own pixels.
        BringToFront(Form->Handle());
        // The pointer is moved to the form's bottom-right corner, away from the box, so the box is
        // not hot.
        MoveTo(Form->Handle(), {Form->ClientWidth() - 3, Form->ClientHeight() - 3});
        auto* Box = Place<TGroupBox>(Form, 5, 5, 120, 70);
        Box->SetCaption("Box");
        // The state is set before HandleNeeded, so the window is created in that state.
        Case.Enter(Box);
        Box->HandleNeeded();
        auto* Data = ControlSkinData(Box, Skin.Manager, "GROUPBOX");
        auto* Sub = New<TskGroupBoxWnd>(Box->Handle(), true, "GROUPBOX", Skin.Manager, Data);
        // Invalidates the whole box, with frame, background and children, so everything is painted
        // skinned before the comparison.
        RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // Pump processes the pending paint messages.
        Pump();
        // The two helpers' difference texts are joined, so the check passes only when both are
        // empty.
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Box) + skinprint::PrintsThroughOthersDiffer(Box), "");
        Sub->Free();
        Form->Free();
        Data->Free();
    }
}

// A group box enabled, disabled or focused while shown: the system draws its own box at
// once, and the skinned box must come back over it.
TEST(GroupBoxSubclass, AChangeWhileShownLeavesTheSkinnedBoxOnTheScreen)
{
    subclasstest::TPrintStage<> Stage;
    // The same group box kind as in the every-state test; here it is shown first and then changed.
    const subclasstest::TSubclassedKind GroupBox{"group box", "BUTTON", BS_GROUPBOX,
                                                 [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                     return New<TskGroupBoxWnd>(W, false, "EDIT", M, nullptr);
                                                 },
                                                 nullptr};
    struct TCase {
        const char* Change;
        std::function<void(HWND)> Make;
    };
    // Each change is applied to a box already shown skinned. PrintDiffersAfter then compares print
    // and screen.
    const TCase Cases[] = {
        {"disabled", [](HWND W) { EnableWindow(W, FALSE); }},
        {"disabled and enabled again",
         [](HWND W) {
             EnableWindow(W, FALSE);
             Pump();
             EnableWindow(W, TRUE);
         }},
        {"focused", [](HWND W) { SetFocus(W); }},
        // A print (a fade's picture, say) taken before the box's pending paint leaves that
        // paint to come.
        {"given a new caption and printed before it painted",
         [](HWND W) {
             SetWindowTextA(W, "Other words");
             std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(150, 90));
             SendMessageA(W, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_NONCLIENT | PRF_CLIENT);
         }},
    };
    // Each change is reported under its own name.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Change);
        EXPECT_EQ(Stage.PrintDiffersAfter(GroupBox, C.Make), "");
    }
}

// A hidden box asked for a print that checks visibility leaves the picture as it was, in a
// dialog or outside one.
TEST(GroupBoxSubclass, AHiddenBoxPrintsNothingWhenThePrintChecksVisibility)
{
    // One skin and form serve both passes; each pass makes its own box.
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    Form->Show();
    // A colour filled in first, so any pixel the print touches shows up.
    constexpr COLORREF Untouched = RGB(1, 2, 3);
    for (const bool InDialog : {false, true}) {
        SCOPED_TRACE(InDialog ? "in a dialog" : "outside dialogs");
        // No WS_VISIBLE, so the box is hidden.
        HWND Box = CreateWindowExA(0, "BUTTON", "Apply", WS_CHILD | BS_GROUPBOX, 10, 10, 150, 90, Form->Handle(),
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
        // Raised only while the in-dialog pass's subclass is made.
        SubclassingDialogChild = InDialog;
        auto* Sub = New<TskGroupBoxWnd>(Box, false, "GROUPBOX", Skin.Manager, nullptr);
        SubclassingDialogChild = false;
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(150, 90));
        FillDC(Look->Canvas()->Handle(), Rect(0, 0, 150, 90), Untouched);
        // PRF_CHECKVISIBLE asks the window to print only when it is visible.
        SendMessageA(Box, WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_CHECKVISIBLE);
        // (75, 2) in the caption strip and (75, 85) near the bottom edge, both places a drawn box
        // would cover.
        for (const POINT P : {POINT{75, 2}, POINT{75, 85}}) {
            SCOPED_TRACE(std::to_string(P.x) + ", " + std::to_string(P.y));
            EXPECT_EQ(Look->Canvas()->Pixels(P.x, P.y), static_cast<TColor>(Untouched));
        }
        // The subclass first, then its window.
        Sub->Free();
        DestroyWindow(Box);
    }
    Form->Free();
}

// Inside a dialog the box paints its frame with the window's frame and leaves the inside
// to the system: a print shows that frame where the screen does.
TEST(GroupBoxSubclass, InsideADialogThePrintShowsTheSkinnedFrame)
{
    // A stage using TPanelSkin, so GroupColor marks the GROUPBOX section.
    subclasstest::TPrintStage<TPanelSkin> Stage;
    HWND Box = CreateWindowExA(0, "BUTTON", "Apply", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 150, 90,
                               Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // The stock GUI font gives the caption its usual size.
    SendMessageA(Box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // Marks only this construction as a dialog child.
    SubclassingDialogChild = true;
    auto* Sub = New<TskGroupBoxWnd>(Box, false, "GROUPBOX", Stage.Skin.Manager, nullptr);
    SubclassingDialogChild = false;
    RedrawWindow(Box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Pump();
    // The window's picture as the screen shows it.
    const TPixels Screen = ScreenPixels(Box, TPrintArea::Window);
    // The same area printed through WM_PRINT.
    const TPixels Print = PrintedPixels(Box, TPrintRoute::Print);
    // The skinned frame hangs from the middle of the caption strip: its lower half, right of
    // the caption and inside the system's lines, shows the section.
    const int Strip = Sub->CaptionRect().Height();
    // Row Strip - 1 is the strip's last row, in its lower half where the frame hangs. Columns 100
    // and 140 lie right of the caption "Apply".
    for (const POINT P : {POINT{100, Strip - 1}, POINT{140, Strip - 1}}) {
        SCOPED_TRACE(std::to_string(P.x) + ", " + std::to_string(P.y));
        // PixelOf turns the colour into the picture's pixel value.
        EXPECT_EQ(Screen.At(P.x, P.y), PixelOf(GroupColor)) << "the screen";
        EXPECT_EQ(Print.At(P.x, P.y), Screen.At(P.x, P.y)) << "the print";
    }
    Sub->Free();
    DestroyWindow(Box);
}

// A tool bar with buttons, its divider above them, in every state: each print gives the
// picture the screen shows, the divider and the whole client included.
TEST(ToolBarSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    // A CCS_NORESIZE, TBSTYLE_LIST tool bar under the tool-bar subclass with the EDIT section. The
    // setup lambda adds its buttons.
    const subclasstest::TSubclassedKind ToolBar{
        "tool bar", TOOLBARCLASSNAMEA, CCS_NORESIZE | TBSTYLE_LIST,
        [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskToolBarWnd>(W, false, "EDIT", M, nullptr); },
        [](HWND W) {
            // The TBBUTTON size must be sent before buttons are added.
            SendMessageA(W, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
            TBBUTTON Buttons[2]{};
            for (int I = 0; I < 2; ++I) {
                Buttons[I].iBitmap = I_IMAGENONE;
                Buttons[I].idCommand = 100 + I;
                Buttons[I].fsState = TBSTATE_ENABLED;
                Buttons[I].fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
                // iString holds a pointer to each text, and I_IMAGENONE leaves the buttons without
                // images, so each shows only "Open" or "Close".
                Buttons[I].iString = reinterpret_cast<INT_PTR>(I ? "Close" : "Open");
            }
            SendMessageA(W, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(Buttons));
        }};
    // Pressed is tried here, a state the other kinds in this file do not try.
    EXPECT_EQ(Stage.PrintsDiffer({ToolBar}, {TShownState::Still, TShownState::Hot, TShownState::Pressed,
                                             TShownState::Disabled, TShownState::RightToLeft}),
              "");
}

// A child dialog in every state: each print gives the picture the screen shows, the skinned
// ground included.
TEST(TransPanelSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    // "#32770" is the system dialog class, and DS_CONTROL makes it a child dialog. The
    // child-dialog subclass is given the EDIT section.
    const subclasstest::TSubclassedKind ChildDialog{"child dialog", "#32770", DS_CONTROL,
                                                    [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                        return New<TskTransPanelWnd>(W, false, "EDIT", M, nullptr);
                                                    },
                                                    nullptr};
    EXPECT_EQ(Stage.PrintsDiffer({ChildDialog}, {TShownState::Still, TShownState::Hot, TShownState::Disabled,
                                                 TShownState::RightToLeft}),
              "");
}

// A toolkit combo box under the foreign combo subclass, in each of its styles, disabled,
// hot, focused and right to left: each print of its window, and its toolkit PaintTo, gives
// the picture the screen shows (the subclass's look, the system's edit and list within it).
TEST(ForeignComboSubclass, EveryPrintShowsWhatTheScreenShowsInEveryStyle)
{
    enum TState { Still, Disabled, Hot, Focused, RightToLeft };
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        TState State;
    };
    // Eight cases covering each style as made, plus a drop-down list disabled, hot, focused and
    // right to left, and a focused drop-down.
    const TCase Cases[] = {{"drop-down list", csDropDownList, Still},
                           {"drop-down list disabled", csDropDownList, Disabled},
                           {"drop-down", csDropDown, Still},
                           {"simple", csSimple, Still},
                           {"drop-down list hot", csDropDownList, Hot},
                           {"drop-down list focused", csDropDownList, Focused},
                           {"drop-down focused", csDropDown, Focused},
                           {"drop-down list right to left", csDropDownList, RightToLeft}};
    subclasstest::TPrintStage<> Stage;
    RECT Client{};
    GetClientRect(Stage.Form->Handle(), &Client);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The pointer rests in the form's corner, away from the box.
        MoveTo(Stage.Form->Handle(), {Client.right - 3, Client.bottom - 3});
        // A fresh 150 by 24 combo at (10, 10) for each case.
        auto* Combo = Place<TComboBox>(Stage.Form, 10, 10, 150, 24);
        Combo->SetStyle(C.Style);
        if (C.State == RightToLeft)
            Combo->SetBiDiMode(bdRightToLeft);
        // A simple combo is made 90 high after its style is set, leaving room for its list.
        if (C.Style == csSimple)
            Combo->SetBounds(10, 10, 150, 90);
        // Two items with the first selected, so every style has text to show.
        for (const char* Text : {"First", "Second"})
            Combo->Items()->Add(Text);
        Combo->SetItemIndex(0);
        Combo->HandleNeeded();
        // The subclass is made before the enabled state is set, so disabling happens while it is
        // attached.
        auto* Sub = New<TskWWComboBoxWnd>(Combo, false, "EDIT", Stage.Skin.Manager, nullptr);
        // Only the Disabled case leaves the combo disabled.
        Combo->SetEnabled(C.State != Disabled);
        RedrawWindow(Combo->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // The pointer is placed over the combo at (20, 10) to make it hot.
        if (C.State == Hot)
            MoveTo(Combo->Handle(), {20, 10});
        if (C.State == Focused) {
            // The focus goes on to a drop-down box's edit, with the caret.
            Combo->SetFocus();
            // The caret blinks, so it is hidden before the capture and the prints are compared.
            HideCaret(GetFocus());
        }
        Pump();
        // Only the WM_PRINT and PrintWindow routes are compared here.
        EXPECT_EQ(PrintsDifferFromScreen(Combo->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        // The toolkit PaintTo is compared separately.
        EXPECT_EQ(skinprint::PaintToDiffersFromScreen(Combo), "");
        // Focus goes back to the form before the subclass and the combo are freed.
        Stage.Form->SetFocus();
        Sub->Free();
        Combo->Free();
    }
}

// A toolkit panel under the panel subclass, with a caption, in every
// state it shows: each print gives the picture the screen shows.
TEST(PanelSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    struct TCase {
        const char* Name;
        std::function<void(TPanel*)> Enter;
        bool Hot = false;
    };
    // Six cases; only the last puts the pointer on the panel.
    const TCase Cases[] = {
        {"raised", [](TPanel*) {}},
        {"lowered", [](TPanel* P) { P->SetBevelOuter(bvLowered); }},
        {"without bevels", [](TPanel* P) { P->SetBevelOuter(bvNone); }},
        {"disabled", [](TPanel* P) { P->SetEnabled(false); }},
        {"right to left", [](TPanel* P) { P->SetBiDiMode(bdRightToLeft); }},
        {"hot", [](TPanel*) {}, true},
    };
    TPanelSkin Skin;
    // Differences are collected with their case names, so one failing case does not hide the
    // others. They are checked once at the end.
    std::string Found;
    for (const TCase& Case : Cases) {
        TForm* Form = MakeForm(200, 120);
        Form->Show();
        BringToFront(Form->Handle());
        // A 120 by 70 panel at (5, 5) with a caption, so caption drawing is compared too.
        auto* Panel = Place<TPanel>(Form, 5, 5, 120, 70);
        Panel->SetCaption("Panel");
        Case.Enter(Panel);
        Panel->HandleNeeded();
        auto* Data = ControlSkinData(Panel, Skin.Manager);
        // Empty section, so the panel's bevels choose it.
        auto* Sub = New<TskPanelWnd>(Panel->Handle(), true, "", Skin.Manager, Data);
        RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // The pointer rests on the panel, or in the form's corner away from it.
        if (Case.Hot)
            MoveTo(Panel->Handle(), {20, 10});
        else
            MoveTo(Form->Handle(), {Form->ClientWidth() - 3, Form->ClientHeight() - 3});
        Pump();
        // An empty text means every print matched the screen.
        const std::string Differs = skinprint::PrintsDifferFromScreen(Panel);
        if (!Differs.empty())
            Found += std::string(Case.Name) + ": " + Differs + "\n";
        Sub->Free();
        Form->Free();
        Data->Free();
    }
    EXPECT_EQ(Found, "");
}

// A toolkit panel changed while shown looks as the panel made so: its caption written
// disabled or in its new font, its section following its new bevels.
TEST(PanelSubclass, AChangeWhileShownLooksAsThePanelMadeSo)
{
    struct TCase {
        const char* Name;
        std::function<void(TPanel*)> Change;
    };
    // Each change alters the caption's look or the panel's section.
    const TCase Cases[] = {
        {"disabled", [](TPanel* P) { P->SetEnabled(false); }},
        {"a bold font", [](TPanel* P) { P->Font()->SetStyle({fsBold}); }},
        {"a new caption", [](TPanel* P) { P->SetCaption("Other words"); }},
        {"lowered", [](TPanel* P) { P->SetBevelOuter(bvLowered); }},
        {"without bevels", [](TPanel* P) { P->SetBevelOuter(bvNone); }},
    };
    TPanelSkin Skin;
    // Each section a colour of its own, so the section shows.
    int Colour = 0x304050;
    // The sections' colours, in order, are 0x304050, 0x506070, 0x708090, 0x90A0B0, 0xB0C0D0 and so
    // on, so a wrong section shows as a wrong colour.
    for (TkGeneralData& Section : Skin.Manager->Sections()) {
        Section.Color = Colour;
        Colour += 0x202020;
    }
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Shown[0] is a panel made with the change already applied; Shown[1] is one changed after
        // it was shown.
        TPixels Shown[2];
        // The bool indexes Shown as 0 or 1.
        for (const bool Later : {false, true}) {
            TForm* Form = MakeForm(200, 120);
            Form->Show();
            BringToFront(Form->Handle());
            MoveTo(Form->Handle(), {Form->ClientWidth() - 3, Form->ClientHeight() - 3});
            auto* Panel = Place<TPanel>(Form, 5, 5, 120, 70);
            Panel->SetCaption("Panel");
            // In the first pass the change comes before the handle, the subclass and the first
            // paint.
            if (!Later)
                Case.Change(Panel);
            Panel->HandleNeeded();
            auto* Data = ControlSkinData(Panel, Skin.Manager);
            auto* Sub = New<TskPanelWnd>(Panel->Handle(), true, "", Skin.Manager, Data);
            RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            // In the second pass the change follows the first paint, and a second Pump lets its
            // repaint finish.
            if (Later) {
                Case.Change(Panel);
                Pump();
            }
            // The window's whole picture, frame included.
            Shown[Later] = ScreenPixels(Panel->Handle(), TPrintArea::Window);
            Sub->Free();
            Form->Free();
            Data->Free();
        }
        // Both panels must look the same pixel for pixel.
        EXPECT_EQ(PixelsDiffer(Shown[0], Shown[1]), "") << "made so, then changed while shown";
    }
}

// A toolkit panel in a dialog given a new caption or disabled while shown: its own update
// asks for no erase, and the screen must still show the change.
TEST(DialogPanelSubclass, AChangeWhileShownShowsOnTheScreen)
{
    struct TCase {
        const char* Name;
        std::function<void(TPanel*)> Change;
    };
    // A new caption and disabling, the changes the panel's own update makes without an erase.
    const TCase Cases[] = {
        {"new caption", [](TPanel* P) { P->SetCaption("Other words"); }},
        {"disabled", [](TPanel* P) { P->SetEnabled(false); }},
    };
    TPanelSkin Skin;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        Form->Show();
        BringToFront(Form->Handle());
        auto* Panel = Place<TPanel>(Form, 5, 5, 120, 70);
        Panel->SetCaption("Panel");
        Panel->HandleNeeded();
        // The dialog-panel subclass, with no data passed.
        auto* Sub = New<TskDlgPanelWnd>(Panel->Handle(), true, "", Skin.Manager, nullptr);
        RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        // The change is made after the first paint has been pumped through.
        Case.Change(Panel);
        Pump();
        // The screen after the change must match every print.
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Panel), "");
        Sub->Free();
        Form->Free();
    }
}

// A child dialog paints its skinned ground around its children where they stand, right to
// left as left to right: a child shows at its place, the ground lies at the mirror of it where
// no child stands, also once the ground alone is painted again; the prints show the same.
TEST(TransPanelSubclass, TheGroundLeavesOutTheChildrenWhereTheyStandInEitherDirection)
{
    // A child window that shows nothing but its class's brush.
    constexpr uint32_t Child = 0x00C800;
    // Static, so the brush is created once for the process and the class below can keep using it.
    static const HBRUSH Brush = CreateSolidBrush(RGB(0, 200, 0));
    // A class whose windows only erase with the class brush, since DefWindowProcA fills the
    // background with it.
    WNDCLASSA Class{};
    Class.lpfnWndProc = DefWindowProcA;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.hbrBackground = Brush;
    Class.lpszClassName = "TarnFilledChild";
    // A later registration in the same process finds the class already registered; the first one
    // stays in use.
    RegisterClassA(&Class);
    for (bool Rtl : {false, true}) {
        SCOPED_TRACE(Rtl ? "right to left" : "left to right");
        subclasstest::TPrintStage<> Stage;
        // WS_EX_LAYOUTRTL mirrors the dialog in the right-to-left pass.
        HWND Dialog = CreateWindowExA(Rtl ? WS_EX_LAYOUTRTL : 0, "#32770", "", WS_CHILD | WS_VISIBLE | DS_CONTROL, 10,
                                      10, 150, 90, Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        // The filled child at (10, 20), 40 by 30, in the dialog's own coordinates, which a
        // mirrored dialog counts from its right edge.
        CreateWindowExA(0, "TarnFilledChild", "", WS_CHILD | WS_VISIBLE, 10, 20, 40, 30, Dialog, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
        // The child-dialog subclass with the EDIT section.
        TskMainWnd* Sub = New<TskTransPanelWnd>(Dialog, false, "EDIT", Stage.Skin.Manager, nullptr);
        RedrawWindow(Dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        // The second pass runs after the dialog alone was repainted at the end of the first.
        for (const char* Paint : {"painted whole", "the ground painted again"}) {
            SCOPED_TRACE(Paint);
            const TPixels Screen = ScreenPixels(Dialog, TPrintArea::Window);
            // The child stands 10 pixels in from the left edge, or from the right one.
            const int X = Rtl ? Screen.Width - 30 : 30;
            // For a picture 150 wide: left to right, X = 30 and Mirror = 119; mirrored, X = 120
            // and Mirror = 29. Each X falls inside the child's 40 columns and each mirror outside
            // them.
            const int Mirror = Screen.Width - 1 - X;
            // Row 80 lies below the child's rows 20 to 49, so the middle column there shows only
            // the ground.
            const uint32_t Ground = Screen.At(Screen.Width / 2, 80);
            // Child, 0x00C800, is RGB(0, 200, 0) as a pixel value; with red and blue both zero,
            // byte order does not matter.
            ASSERT_NE(Ground, Child);
            EXPECT_EQ(Screen.At(X, 35), Child) << "the child";
            // The mirror place holds no child, so it must show the ground.
            EXPECT_EQ(Screen.At(Mirror, 35), Ground) << "the ground where no child stands";
            EXPECT_EQ(PrintsDifferFromScreen(Dialog, {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
            // Repaints the dialog without its children for the second pass. The ground must still
            // leave the child's place alone.
            RedrawWindow(Dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
            Pump();
        }
        Sub->Free();
        DestroyWindow(Dialog);
    }
}

// On a mirrored form a toolkit panel shows the mirror image of its left-to-right look, its
// caption at the mirror place and reading as it does there.
TEST(PanelSubclass, OnAMirroredFormItsCaptionReadsLeftToRightAtTheMirrorPlace)
{
    // A colour used only for the caption, so the comparison can find the letters.
    constexpr TColor Letters = RGB(150, 0, 150);
    // Shown[0] is taken left to right, Shown[1] on the mirrored form.
    TPixels Shown[2];
    for (int Rtl = 0; Rtl < 2; ++Rtl) {
        subclasstest::TPrintStage<TPanelSkin> Stage;
        for (TkGeneralData& Section : Stage.Skin.Manager->Sections())
            for (TColor& Colour : Section.FontColor)
                Colour = Letters;
        // The form is mirrored before the panel is placed, so the panel's window is created
        // mirrored.
        if (Rtl)
            LayOutWindowRightToLeft(Stage.Form->Handle());
        auto* Panel = Place<TPanel>(Stage.Form, 10, 10, 150, 60);
        // Its last letter's ink stays off the caption's edge.
        Panel->SetCaption("Scan.");
        // The panel's window carries WS_EX_LAYOUTRTL exactly in the mirrored pass.
        ASSERT_EQ((GetWindowLongPtrA(Panel->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
        auto* Data = ControlSkinData(Panel, Stage.Skin.Manager);
        auto* Sub = New<TskPanelWnd>(Panel->Handle(), true, "", Stage.Skin.Manager, Data);
        RedrawWindow(Panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        Pump();
        // The picture is taken before the subclass and panel are freed.
        Shown[Rtl] = ScreenPixels(Panel->Handle(), TPrintArea::Window);
        Sub->Free();
        // The panel is freed before its data; the stage owns the form.
        Panel->Free();
        Data->Free();
    }
    // MirroredTextDiffers compares the two pictures using the Letters pixels.
    EXPECT_EQ(MirroredTextDiffers(Shown[0], Shown[1], Letters), "");
}

namespace {
// A system tool bar at (10, 10) on Form with one button showing Text, in Font when given.
HWND SystemToolBarWithOneButton(TForm* Form, DWORD Style, int Width, int Height, const char* Text = "Open",
                                HFONT Font = nullptr)
{
    // TBSTYLE_LIST plus whatever Style the caller adds, at the given size.
    HWND Bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | TBSTYLE_LIST | Style,
                               10, 10, Width, Height, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // The font, when given, is set before the button is added.
    if (Font)
        SendMessageA(Bar, WM_SETFONT, reinterpret_cast<WPARAM>(Font), 0);
    SendMessageA(Bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON Button{};
    Button.iBitmap = I_IMAGENONE;
    Button.idCommand = 100;
    Button.fsState = TBSTATE_ENABLED;
    Button.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    // iString points at the caller's text.
    Button.iString = reinterpret_cast<INT_PTR>(Text);
    SendMessageA(Bar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&Button));
    // The caller attaches the subclass.
    return Bar;
}
}

// On a mirrored form a dialog's tool bar shows its left-to-right look mirrored, its buttons
// from the right where they answer the pointer (a button under it hot), each button's text
// reading left to right at its mirror place; its prints show the same.
TEST(ToolBarSubclass, OnAMirroredFormItsButtonTextsReadLeftToRightAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    // A font whose capitals take as much room before their ink as after it.
    static const HFONT Even =
        CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    // Each layout is tried with the pointer away from the button and with it over the button.
    for (const bool Hot : {false, true}) {
        SCOPED_TRACE(Hot ? "hot" : "still");
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            SCOPED_TRACE(Rtl ? "mirrored" : "left to right");
            subclasstest::TPrintStage<TPanelSkin> Stage;
            AddToolSections(Stage.Skin.Manager);
            for (TkGeneralData& Section : Stage.Skin.Manager->Sections())
                Section.FontColor = Section.HotFontColor = {Letters, Letters, Letters, Letters, Letters};
            if (Rtl)
                LayOutWindowRightToLeft(Stage.Form->Handle());
            // A 200 by 30 bar holding "HIGH" in the Even font.
            HWND Bar = SystemToolBarWithOneButton(Stage.Form, 0, 200, 30, "HIGH", Even);
            // The bar inherits WS_EX_LAYOUTRTL exactly on the mirrored form.
            ASSERT_EQ((GetWindowLongPtrA(Bar, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
            auto* Sub = New<TskToolBarWnd>(Bar, false, "CHECKBOX", Stage.Skin.Manager, nullptr);
            RECT Item{};
            SendMessageA(Bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Item));
            // The pointer goes to the middle of button 0's rectangle, in the bar's client
            // coordinates.
            if (Hot)
                MoveTo(Bar, {(Item.left + Item.right) / 2, (Item.top + Item.bottom) / 2});
            RedrawWindow(Bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            Pump();
            Shown[Rtl] = ScreenPixels(Bar, TPrintArea::Window);
            const auto& Bits = Shown[Rtl].Bits;
            // ToolHot appears anywhere in the picture exactly when the pointer is over the button.
            EXPECT_EQ(std::find(Bits.begin(), Bits.end(), PixelOf(ToolHot)) != Bits.end(), Hot) << "the hot face";
            EXPECT_EQ(PrintsDifferFromScreen(Bar, {TPrintRoute::Print}), "");
            Sub->Free();
            DestroyWindow(Bar);
        }
        // The left-to-right and mirrored pictures are compared once both passes are done.
        EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], Letters), "");
    }
}

// The subclasses that print a frame around their client (a toolkit panel with a border, a
// dialog's tool bar and a toolkit panel in a dialog, each with a line border), on a form in
// either layout: every print of the window, and the form's print (which hands a mirrored
// window a picture laid out as it), shows the client inside the frame where the screen does.
TEST(PanelSubclass, AFramedSubclassPrintsItsClientInsideItsFrameInEitherLayout)
{
    // A made window with its subclass and its data, if any, kept so they can be freed afterwards.
    struct TMade {
        HWND Wnd;
        TskMainWnd* Sub;
        TkCommonData* Data;
    };
    struct TKind {
        const char* Name;
        std::function<TMade(TForm*, TkSkinManager*)> Make;
    };
    // Three framed kinds: a bordered toolkit panel, a bordered tool bar, and a bordered STATIC
    // under the dialog-panel subclass.
    const TKind Kinds[] = {
        {"toolkit panel with a border",
         [](TForm* Form, TkSkinManager* Manager) {
             auto* Panel = Place<TPanel>(Form, 10, 10, 150, 80);
             Panel->SetCaption("Panel");
             Panel->SetBorderStyle(bsSingle);
             auto* Data = ControlSkinData(Panel, Manager);
             return TMade{Panel->Handle(), New<TskPanelWnd>(Panel->Handle(), true, "", Manager, Data), Data};
         }},
        {"tool bar with a border",
         [](TForm* Form, TkSkinManager* Manager) {
             HWND Bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                        WS_CHILD | WS_VISIBLE | WS_BORDER | CCS_NORESIZE | TBSTYLE_LIST, 10, 10, 150,
                                        40, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
             SendMessageA(Bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
             TBBUTTON Button{};
             Button.iBitmap = I_IMAGENONE;
             Button.idCommand = 100;
             Button.fsState = TBSTATE_ENABLED;
             Button.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
             Button.iString = reinterpret_cast<INT_PTR>("Open");
             SendMessageA(Bar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&Button));
             return TMade{Bar, New<TskToolBarWnd>(Bar, false, "CHECKBOX", Manager, nullptr), nullptr};
         }},
        {"dialog's panel with a border",
         [](TForm* Form, TkSkinManager* Manager) {
             HWND Panel = CreateWindowExA(0, "STATIC", "Apply", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_LEFT, 10, 10,
                                          150, 80, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
             SendMessageA(Panel, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
             return TMade{Panel, New<TskDlgPanelWnd>(Panel, false, "", Manager, nullptr), nullptr};
         }},
    };
    // Each kind in both layouts, each on a fresh stage.
    for (const TKind& Kind : Kinds)
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Kind.Name) + (Mirrored ? ", mirrored" : ", left to right"));
            subclasstest::TPrintStage<TPanelSkin> Stage;
            AddToolSections(Stage.Skin.Manager);
            if (Mirrored)
                LayOutWindowRightToLeft(Stage.Form->Handle());
            // Make runs after the form is mirrored, so the window is created in that layout.
            const TMade Made = Kind.Make(Stage.Form, Stage.Skin.Manager);
            // The made window's layout must follow the form's.
            ASSERT_EQ((GetWindowLongPtrA(Made.Wnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Mirrored);
            RedrawWindow(Made.Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            EXPECT_EQ(PrintsDifferFromScreen(Made.Wnd), "");
            // The form's print is compared as well, since it hands a mirrored child a picture laid
            // out as the child is.
            EXPECT_EQ(PrintDiffersFromScreen(Stage.Form->Handle(), TPrintRoute::Print), "") << "the form's print";
            // Only the subclass and the data are freed here.
            Made.Sub->Free();
            if (Made.Data)
                Made.Data->Free();
        }
}

namespace {
// A subclassed window of one kind made on a form at a size, for the tests that change it.
struct TMadeWindow {
    HWND Wnd = nullptr;
    TskMainWnd* Sub = nullptr;
    TkCommonData* Data = nullptr;
    // Frees the subclass first, then the window, then the data if there is any.
    void Free()
    {
        Sub->Free();
        // A window with a toolkit control behind it is freed through that control; a system window
        // is destroyed directly.
        if (auto* Control = FindControl(Wnd))
            Control->Free();
        else
            DestroyWindow(Wnd);
        if (Data)
            Data->Free();
    }
};

struct TMadeKind {
    const char* Name;
    // Makes a window of this kind on the form with the given width and height.
    std::function<TMadeWindow(TForm*, TkSkinManager*, int Width, int Height)> Make;
};

// A captioned TPanel at (10, 10), bordered on request, with its own data and the panel subclass
// choosing its section.
TMadeWindow ToolkitPanel(TForm* Form, TkSkinManager* Manager, int Width, int Height, bool Bordered)
{
    auto* Panel = Place<TPanel>(Form, 10, 10, Width, Height);
    Panel->SetCaption("Panel");
    if (Bordered)
        Panel->SetBorderStyle(bsSingle);
    auto* Data = ControlSkinData(Panel, Manager);
    return {Panel->Handle(), New<TskPanelWnd>(Panel->Handle(), true, "", Manager, Data), Data};
}

// A system window at (10, 10) with the text "Apply" and the stock GUI font. The caller adds the
// subclass.
TMadeWindow RawWindow(TForm* Form, const char* Class, DWORD Style, int Width, int Height)
{
    HWND Wnd = CreateWindowExA(0, Class, "Apply", WS_CHILD | WS_VISIBLE | Style, 10, 10, Width, Height, Form->Handle(),
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // Subclass and data are left null for the caller to fill.
    return {Wnd, nullptr, nullptr};
}

// The six kinds the resize test runs through, each made at (10, 10) on the form.
const TMadeKind ResizedKinds[] = {
    {"toolkit panel", [](TForm* F, TkSkinManager* M, int W, int H) { return ToolkitPanel(F, M, W, H, false); }},
    {"toolkit panel with a border",
     [](TForm* F, TkSkinManager* M, int W, int H) { return ToolkitPanel(F, M, W, H, true); }},
    {"tool bar",
     [](TForm* F, TkSkinManager* M, int W, int H) {
         HWND Bar = SystemToolBarWithOneButton(F, 0, W, H);
         return TMadeWindow{Bar, New<TskToolBarWnd>(Bar, false, "CHECKBOX", M, nullptr), nullptr};
     }},
    {"tool bar with a border",
     [](TForm* F, TkSkinManager* M, int W, int H) {
         HWND Bar = SystemToolBarWithOneButton(F, WS_BORDER, W, H);
         return TMadeWindow{Bar, New<TskToolBarWnd>(Bar, false, "CHECKBOX", M, nullptr), nullptr};
     }},
    {"dialog's panel with a border",
     [](TForm* F, TkSkinManager* M, int W, int H) {
         TMadeWindow Made = RawWindow(F, "STATIC", WS_BORDER | SS_LEFT, W, H);
         Made.Sub = New<TskDlgPanelWnd>(Made.Wnd, false, "", M, nullptr);
         return Made;
     }},
    {"group box",
     [](TForm* F, TkSkinManager* M, int W, int H) {
         TMadeWindow Made = RawWindow(F, "BUTTON", BS_GROUPBOX, W, H);
         Made.Sub = New<TskGroupBoxWnd>(Made.Wnd, false, "GROUPBOX", M, nullptr);
         return Made;
     }},
};
}

// A shown window resized, larger or smaller: its frame and client are built again for the new
// size, and the screen shows what the window made at that size shows; its prints the same.
TEST(PanelSubclass, AResizedWindowLooksAsOneMadeAtItsNewSize)
{
    struct TSize {
        const char* Name;
        int FromWidth, FromHeight, ToWidth, ToHeight;
    };
    // 110 by 44 and 170 by 90, resized in each direction.
    const TSize Sizes[] = {{"made larger", 110, 44, 170, 90}, {"made smaller", 170, 90, 110, 44}};
    // Every kind, in both directions and both layouts.
    for (const TMadeKind& Kind : ResizedKinds)
        for (const TSize& Size : Sizes)
            for (const bool Mirrored : {false, true}) {
                SCOPED_TRACE(std::string(Kind.Name) + ", " + Size.Name + (Mirrored ? ", mirrored" : ""));
                TPixels Shown[2];
                // Without resizing, the window is made at the target size. With resizing, it is
                // made at the starting size, shown, then resized.
                for (const bool Resized : {false, true}) {
                    subclasstest::TPrintStage<TPanelSkin> Stage;
                    AddToolSections(Stage.Skin.Manager);
                    if (Mirrored)
                        LayOutWindowRightToLeft(Stage.Form->Handle());
                    MoveTo(Stage.Form->Handle(), {Stage.Form->ClientWidth() - 3, Stage.Form->ClientHeight() - 3});
                    // Resized windows start at From; the reference window is made at To.
                    TMadeWindow Made = Resized
                                           ? Kind.Make(Stage.Form, Stage.Skin.Manager, Size.FromWidth, Size.FromHeight)
                                           : Kind.Make(Stage.Form, Stage.Skin.Manager, Size.ToWidth, Size.ToHeight);
                    RedrawWindow(Made.Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                    Pump();
                    if (Resized) {
                        // SWP_NOMOVE and SWP_NOZORDER change the size only.
                        SetWindowPos(Made.Wnd, nullptr, 0, 0, Size.ToWidth, Size.ToHeight, SWP_NOMOVE | SWP_NOZORDER);
                        Pump();
                    }
                    // The window's whole picture, frame included.
                    Shown[Resized] = ScreenPixels(Made.Wnd, TPrintArea::Window);
                    // Prints are checked only for the resized window.
                    if (Resized) {
                        EXPECT_EQ(PrintsDifferFromScreen(Made.Wnd, {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
                    }
                    Made.Free();
                }
                // The resized window must look exactly like the one made at that size.
                EXPECT_EQ(PixelsDiffer(Shown[0], Shown[1]), "") << "made at the size, then resized to it";
            }
}

namespace {
// A holder window that tells its children it is updating (SMC_GETUPDATING) while Updating is set.
struct TUpdatingHolder {
    // Shared by every holder window. The destructor resets it, so no later test starts with it
    // set.
    static inline bool Updating = false;
    static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
    {
        // SkinCommandOf takes the command out of wParam. SMC_GETUPDATING is answered 1 while
        // Updating is set, 0 otherwise.
        if (Msg == SM_SKINCMD && SkinCommandOf(WParam) == SMC_GETUPDATING)
            return Updating ? 1 : 0;
        // Everything else gets the default handling.
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    }
    explicit TUpdatingHolder(HWND Parent)
    {
        WNDCLASSA Class{};
        Class.lpfnWndProc = &Proc;
        Class.hInstance = GetModuleHandleA(nullptr);
        // COLOR_BTNFACE + 1 is how a window class names a system colour as its brush.
        Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        Class.lpszClassName = "TarnUpdatingHolder";
        // A later registration in the same process finds the class already registered and keeps
        // the first one.
        RegisterClassA(&Class);
        // WS_CLIPCHILDREN keeps the holder's own painting off the bar's pixels. The holder is 220
        // by 80 at the form's top-left.
        Handle = CreateWindowExA(0, "TarnUpdatingHolder", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 220, 80,
                                 Parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~TUpdatingHolder()
    {
        // Cleared before the window goes, even if the test stopped early.
        Updating = false;
        DestroyWindow(Handle);
    }
    HWND Handle;
};
}

// A tool bar whose parent is updating paints nothing; once the parent has painted and tells
// it so, the bar paints its new look at once.
TEST(ToolBarSubclass, ABarLeftUnpaintedWhileItsParentUpdatedPaintsWhenTheParentHasPainted)
{
    subclasstest::TPrintStage<TPanelSkin> Stage;
    AddToolSections(Stage.Skin.Manager);
    MoveTo(Stage.Form->Handle(), {Stage.Form->ClientWidth() - 3, Stage.Form->ClientHeight() - 3});
    // The holder is the bar's parent, so the bar's updating query goes to it.
    TUpdatingHolder Holder(Stage.Form->Handle());
    HWND Bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | TBSTYLE_LIST, 10, 10,
                               150, 40, Holder.Handle, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The GROUPBOX section, so the bar's client first shows GroupColor.
    auto* Sub = New<TskToolBarWnd>(Bar, false, "GROUPBOX", Stage.Skin.Manager, nullptr);
    RedrawWindow(Bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Pump();
    // (75, 20) is the middle of the bar's 150 by 40 client.
    ASSERT_EQ(ScreenPixels(Bar, TPrintArea::Client).At(75, 20), PixelOf(GroupColor));

    constexpr TColor NewColor = RGB(10, 160, 200);
    // GROUPBOX gets a new colour, so a repaint would show a change.
    for (TkGeneralData& Section : Stage.Skin.Manager->Sections())
        if (Section.ClassName == "GROUPBOX")
            Section.Color = NewColor;
    // The background is marked changed, so the next paint would use the new colour.
    Sub->SkinData->BGChanged = true;
    // From here the parent answers that it is updating.
    TUpdatingHolder::Updating = true;
    // RDW_UPDATENOW paints at once, while the parent reports it is updating.
    RedrawWindow(Bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Reads the pixel on the screen at the moment of the call.
    const auto ShownNow = [&] {
        HDC DC = GetDC(Bar);
        const COLORREF Pixel = GetPixel(DC, 75, 20);
        ReleaseDC(Bar, DC);
        return Pixel;
    };
    // The old colour is still shown.
    EXPECT_EQ(ShownNow(), GroupColor) << "nothing painted while the parent updates";
    // The subclass records that it held back its paint.
    EXPECT_TRUE(Sub->SkinData->Updating);

    TUpdatingHolder::Updating = false;
    // Tells the bar its parent has painted, now that the parent no longer reports updating.
    SendMessageA(Bar, SM_SKINCMD, SkinCommandWParam(SMC_PARENTPAINTED), 0);
    EXPECT_FALSE(Sub->SkinData->Updating);
    // The new colour shows right after the command returns.
    EXPECT_EQ(ShownNow(), NewColor) << "painted at once";
    // GetUpdateRect returns FALSE when no part of the bar is waiting to be painted.
    EXPECT_FALSE(GetUpdateRect(Bar, nullptr, FALSE)) << "nothing left to paint";
    EXPECT_EQ(PrintsDifferFromScreen(Bar, {TPrintRoute::Print}), "");
    Sub->Free();
    DestroyWindow(Bar);
}

// A button the bar does not return is not painted: an index past the end leaves the picture
// as it was, and a bar emptied while shown shows no button.
TEST(ToolBarSubclass, AButtonTheBarDoesNotReturnIsNotPainted)
{
    TPanelSkin Skin;
    AddToolSections(Skin.Manager);
    // Two buttons, indexes 0 and 1.
    TSystemToolBar Bar({TBSTATE_ENABLED, TBSTATE_ENABLED});
    auto* Sub = New<TskToolBarWnd>(Bar.Handle, false, "CHECKBOX", Skin.Manager, nullptr);
    // A colour filled in first, so any pixel PaintButton touches shows up.
    constexpr TColor Untouched = RGB(1, 2, 3);
    std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(280, 40));
    FillDC(Look->Canvas()->Handle(), Rect(0, 0, 280, 40), Untouched);
    // Index 2 is past the last button. It is asked to paint into button 1's rectangle of the
    // bitmap.
    Sub->PaintButton(2, Bar.ItemRect(1), Look.get());
    // A pixel just inside button 1's top-left corner is untouched.
    EXPECT_EQ(Look->Canvas()->Pixels(Bar.ItemRect(1).Left + 2, Bar.ItemRect(1).Top + 2), Untouched);

    // The bar is now shown on the screen.
    Bar.Form->Show();
    BringToFront(Bar.Form->Handle());
    RedrawWindow(Bar.Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Pump();
    const TRect First = Bar.ItemRect(0);
    // Before deletion the first button's face shows ToolColor.
    ASSERT_EQ(ScreenPixels(Bar.Handle, TPrintArea::Client).At(First.Left + 2, First.Bottom - 3), PixelOf(ToolColor));
    // Deletes index 0 until the bar reports failure, which empties it.
    while (SendMessageA(Bar.Handle, TB_DELETEBUTTON, 0, 0)) {
    }
    Pump();
    const TPixels Shown = ScreenPixels(Bar.Handle, TPrintArea::Client);
    // No pixel of the client may show a button face.
    EXPECT_EQ(std::count(Shown.Bits.begin(), Shown.Bits.end(), PixelOf(ToolColor)), 0) << "no button face";
    EXPECT_EQ(PrintsDifferFromScreen(Bar.Handle, {TPrintRoute::Print}), "");
    Sub->Free();
}

// The subclasses over a window with no toolkit control behind it (a dialog's window): a
// child made in it, a theme change, a paint and a print go by without one, and the print
// shows what the screen does.
TEST(PanelSubclass, AWindowWithoutAControlBehindItTakesChildrenAndPaints)
{
    // Windows with no toolkit control behind them. The "panel" kind is a STATIC under the panel
    // subclass given the PANEL section.
    const TMadeKind Kinds[] = {
        {"group box",
         [](TForm* F, TkSkinManager* M, int W, int H) {
             TMadeWindow Made = RawWindow(F, "BUTTON", BS_GROUPBOX, W, H);
             Made.Sub = New<TskGroupBoxWnd>(Made.Wnd, false, "GROUPBOX", M, nullptr);
             return Made;
         }},
        {"panel",
         [](TForm* F, TkSkinManager* M, int W, int H) {
             TMadeWindow Made = RawWindow(F, "STATIC", SS_LEFT, W, H);
             Made.Sub = New<TskPanelWnd>(Made.Wnd, false, "PANEL", M, nullptr);
             return Made;
         }},
        {"dialog's panel",
         [](TForm* F, TkSkinManager* M, int W, int H) {
             TMadeWindow Made = RawWindow(F, "STATIC", WS_BORDER | SS_LEFT, W, H);
             Made.Sub = New<TskDlgPanelWnd>(Made.Wnd, false, "", M, nullptr);
             return Made;
         }},
    };
    for (const TMadeKind& Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        subclasstest::TPrintStage<TPanelSkin> Stage;
        // Each window is 150 by 90 at (10, 10).
        TMadeWindow Made = Kind.Make(Stage.Form, Stage.Skin.Manager, 150, 90);
        // No toolkit control stands behind the window.
        ASSERT_EQ(Made.Sub->SkinData->OwnerControl, nullptr);
        // A STATIC child at (20, 30), 40 by 20, made inside the subclassed window.
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 30, 40, 20, Made.Wnd, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
        // A theme change with no control to recolour.
        SendMessageA(Made.Wnd, WM_THEMECHANGED, 0, 0);
        RedrawWindow(Made.Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        // After the child, the theme change and the paint, print and screen must match.
        EXPECT_EQ(PrintsDifferFromScreen(Made.Wnd, {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
        Made.Free();
    }
}

// A group box reading right to left without being mirrored, aligned right, or with its
// caption centred: the system's box, and the toolkit's, write the caption at the right or in
// the middle; skinned, it stays where the box itself writes it. A box that only reads right to
// left keeps it at the left, as the system's does. Its print shows the same, in a dialog too.
TEST(GroupBoxSubclass, TheCaptionStaysOnTheSideWhereTheBoxWritesIt)
{
    // A colour used only for the skinned caption.
    constexpr TColor Letters = RGB(150, 0, 150);
    // The box is 180 wide, so its middle column boundary is 90.
    constexpr int Width = 180;
    enum class TSide { Left, Middle, Right };
    // Where a caption's first and last columns lie: its middle within four pixels of the box's
    // middle (the system's own centred caption stands up to three pixels off it), else the
    // half that holds it; empty when it is neither.
    const auto SideOf = [](std::pair<int, int> Ink) -> std::optional<TSide> {
        // Twice the caption's middle is first + second + 1, and twice the box's is Width. Ink at
        // 70..109 gives 70 + 109 + 1 - 180 = 0, so Middle. Ink at 10..60 is not within 8 and ends
        // before 90, so Left.
        if (std::abs(Ink.first + Ink.second + 1 - Width) <= 8)
            return TSide::Middle;
        if (Ink.second < Width / 2)
            return TSide::Left;
        if (Ink.first >= Width / 2)
            return TSide::Right;
        return std::nullopt;
    };
    const auto NameOf = [](std::optional<TSide> Side) -> std::string {
        return !Side ? "nowhere" : *Side == TSide::Left ? "left" : *Side == TSide::Middle ? "middle" : "right";
    };
    // The first and last columns of Colour in the caption's rows of the box's picture.
    const auto Columns = [](HWND Box, uint32_t Colour) {
        // The window's picture; rows 0 to 13 are taken as the caption's rows.
        const TPixels Shown = ScreenPixels(Box, TPrintArea::Window);
        std::pair<int, int> Found{-1, -1};
        for (int X = 0; X < Shown.Width; ++X)
            for (int Y = 0; Y < 14; ++Y)
                if (Shown.At(X, Y) == Colour) {
                    if (Found.first < 0)
                        Found.first = X;
                    Found.second = X;
                }
        return Found;
    };
    struct TCase {
        const char* Name;
        DWORD ExStyle;
        DWORD Style;
        TBiDiMode Toolkit;  // for the toolkit's box, when no style is given
        TSide Side;
        bool InDialog = false;  // the system writes the caption, over the skinned strip
        bool Mirrored = false;  // on a form laid out right to left
    };
    // System cases differ in their extended and window styles; toolkit cases in the TBiDiMode
    // given.
    const TCase Cases[] = {
        {"system, left to right", 0, 0, bdLeftToRight, TSide::Left},
        {"system, read right to left", WS_EX_RTLREADING, 0, bdLeftToRight, TSide::Left},
        {"system, aligned right", WS_EX_RIGHT, 0, bdLeftToRight, TSide::Right},
        {"system, read right to left and aligned right", WS_EX_RTLREADING | WS_EX_RIGHT, 0, bdLeftToRight,
         TSide::Right},
        {"system, a right caption", 0, BS_RIGHT, bdLeftToRight, TSide::Right},
        {"system, a centred caption", 0, BS_CENTER, bdLeftToRight, TSide::Middle},
        // Aligned right, the box writes its caption at the right whatever its own alignment.
        {"system, a centred caption aligned right", WS_EX_RIGHT, BS_CENTER, bdLeftToRight, TSide::Right},
        {"system, a left caption aligned right", WS_EX_RIGHT, BS_LEFT, bdLeftToRight, TSide::Right},
        {"system in a dialog, aligned right", WS_EX_RIGHT, 0, bdLeftToRight, TSide::Right, true},
        {"system in a dialog, a centred caption", 0, BS_CENTER, bdLeftToRight, TSide::Middle, true},
        {"toolkit, left to right", 0, 0, bdLeftToRight, TSide::Left},
        {"toolkit, right to left", 0, 0, bdRightToLeft, TSide::Right},
        // Mirrored, the box's right is the screen's left.
        {"system on a mirrored form, aligned right", WS_EX_RIGHT, 0, bdLeftToRight, TSide::Left, false, true},
        {"system on a mirrored form, a centred caption", 0, BS_CENTER, bdLeftToRight, TSide::Middle, false, true},
        {"toolkit on a mirrored form, right to left", 0, 0, bdRightToLeft, TSide::Left, false, true},
        {"toolkit on a mirrored form, left to right", 0, 0, bdLeftToRight, TSide::Right, false, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        subclasstest::TPrintStage<TPanelSkin> Stage;
        for (TkGeneralData& Section : Stage.Skin.Manager->Sections())
            for (TColor& Colour : Section.FontColor)
                Colour = Letters;
        if (Case.Mirrored)
            LayOutWindowRightToLeft(Stage.Form->Handle());
        // The case's name decides whether a system BUTTON or a TGroupBox is made.
        const bool System = std::string(Case.Name).starts_with("system");
        TGroupBox* Toolkit = nullptr;
        HWND Box = nullptr;
        if (System) {
            // ExStyle and Style are added to the usual group box styles, 180 wide and 90 high.
            Box = CreateWindowExA(Case.ExStyle, "BUTTON", "Caption", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | Case.Style,
                                  10, 10, Width, 90, Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
            SendMessageA(Box, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        } else {
            Toolkit = Place<TGroupBox>(Stage.Form, 10, 10, Width, 90);
            Toolkit->SetCaption("Caption");
            Toolkit->SetBiDiMode(Case.Toolkit);
            Box = Toolkit->Handle();
        }
        RedrawWindow(Box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        Pump();
        // Before the subclass, the box's own caption is found as pixel value 0.
        const auto Plain = Columns(Box, 0);
        ASSERT_GE(Plain.first, 0) << "the box's own caption";
        // Sides are compared by name, so a failure prints "left", "middle", "right" or "nowhere".
        ASSERT_EQ(NameOf(SideOf(Plain)), NameOf(Case.Side))
            << "the box's own caption, at " << Plain.first << ".." << Plain.second;
        // Data only for the toolkit box; a system box gets none.
        std::unique_ptr<TkCommonData, TObjectDeleter> Data(
            Toolkit ? ControlSkinData(Toolkit, Stage.Skin.Manager, "GROUPBOX") : nullptr);
        // Raised only while this case's subclass is made, for the in-dialog cases.
        SubclassingDialogChild = Case.InDialog;
        auto* Sub = New<TskGroupBoxWnd>(Box, false, "GROUPBOX", Stage.Skin.Manager, Data.get());
        SubclassingDialogChild = false;
        RedrawWindow(Box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        Pump();
        // In a dialog the system writes its caption over the skinned strip: where both stand
        // in the same place, the system's covers the skinned one wholly.
        auto Skinned = Columns(Box, PixelOf(Letters));
        // In a dialog, when no skinned letters remain, the system's caption has covered them, so
        // its own ink is measured instead.
        if (Case.InDialog && Skinned.first < 0)
            Skinned = Columns(Box, 0);
        ASSERT_GE(Skinned.first, 0) << "the skinned caption";
        EXPECT_EQ(NameOf(SideOf(Skinned)), NameOf(Case.Side))
            << "the skinned caption, at " << Skinned.first << ".." << Skinned.second;
        // The print must match the screen, in a dialog too.
        EXPECT_EQ(PrintsDifferFromScreen(Box, {TPrintRoute::Print}), "");
        Sub->Free();
        // A toolkit box is freed through its control; a system box is destroyed directly.
        if (Toolkit)
            Toolkit->Free();
        else
            DestroyWindow(Box);
    }
}
