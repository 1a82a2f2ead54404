/*
 * Tests the skin subclasses of panels, group boxes and foreign combo boxes against small test
 * skins. PanelSection picks a section name from a panel's outer and inner bevels and whether it
 * has a border, and TskPanelWnd writes that choice into the common data it is given. The group box
 * subclass cuts its caption strip to the box, where the strip shows the parent and the frame below
 * shows the section's colour. TskWWComboBoxWnd keeps a button of scroll-bar width, except over a
 * simple toolkit combo box.
 */
#include "Components/skins/skPanelWnds.h"

#include <gtest/gtest.h>

#include <memory>

#include "Components/skins/kCommonData.h"
#include "Components/skins/kGraphUtils.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
// Given to the GROUPBOX section; the test checks that it differs from the parent's fill, so the
// frame and caption pixels can be told apart.
constexpr TColor GroupColor = RGB(120, 20, 20);

// Makes GROUPBOX the active section and adds default sections for every other name PanelSection
// returns, so each choice is found in the manager.
struct TPanelSkin : TActiveSkin {
    TPanelSkin() : TActiveSkin("GROUPBOX")
    {
        Section().Color = GroupColor;
        for (const char* Name : {"PANEL", "PANEL_LOW", "CHECKBOX", "EDIT"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Manager->Sections().push_back(Data);
        }
        // Runs after all sections are pushed, so it covers the added ones.
        Manager->UpdateCommonIndexes();
    }
};

// A foreign edit class with a drop-down part.
class TLookupEdit : public TCustomControl {
    TARN_CLASS(TLookupEdit, TCustomControl)
public:
    using TCustomControl::TCustomControl;
};
}

TEST(PanelSubclass, ThePanelSectionFollowsItsBevelsAndBorder)
{
    struct TCase {
        TBevelCut Outer;
        TBevelCut Inner;
        bool Bordered;
        const char* Section;
    };
    // For example, a raised outer bevel over a lowered inner one without a border gives GROUPBOX,
    // while bvSpace outside gives CHECKBOX.
    const TCase Cases[] = {
        {bvLowered, bvRaised, false, "GROUPBOX"}, {bvLowered, bvNone, false, "PANEL_LOW"},
        {bvRaised, bvLowered, false, "GROUPBOX"}, {bvRaised, bvRaised, true, "PANEL"},
        {bvNone, bvNone, true, "PANEL_LOW"},      {bvNone, bvLowered, false, "CHECKBOX"},
        {bvSpace, bvNone, false, "CHECKBOX"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(PanelSection(Case.Outer, Case.Inner, Case.Bordered), Case.Section)
            << int(Case.Outer) << "/" << int(Case.Inner) << "/" << Case.Bordered;

    // A real panel with raised over lowered bevels should have its data take the section that the
    // table's raised-over-lowered row gives.
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    auto* Panel = Place<TPanel>(Form, 5, 5, 100, 60);
    Panel->SetBevelOuter(bvRaised);
    Panel->SetBevelInner(bvLowered);
    Panel->HandleNeeded();
    auto* Data = New<TkCommonData>(nullptr, true);
    Data->OwnerControl = Panel;
    Data->SetSkinManager(Skin.Manager);
    auto* Sub = New<TskPanelWnd>(Panel->Handle(), false, "", Skin.Manager, Data);
    EXPECT_EQ(Data->SkinSection(), "GROUPBOX");
    // The subclass is freed first, then the form holding the panel, and the data it was given
    // last.
    Sub->Free();
    Form->Free();
    Data->Free();
}

TEST(GroupBoxSubclass, TheCaptionStripIsCutToTheBoxAndTheFrameHangsFromItsMiddle)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    Form->HandleNeeded();
    struct TCase {
        const char* Text;
        bool Cut;
    };
    for (const TCase& Case : {TCase{"Go", false}, TCase{"A caption far wider than its box", true}}) {
        SCOPED_TRACE(Case.Text);
        // An 80 by 60 box, so a caption wider than the box ends at column 79 and "Go" ends before
        // it.
        TProbeWindow Box(Form->Handle(), 0, 80, 60);
        SetWindowTextA(Box.Handle, Case.Text);
        auto* Sub = New<TskGroupBoxWnd>(Box.Handle, false, "GROUPBOX", Skin.Manager, nullptr);
        const TRect Caption = Sub->CaptionRect();
        EXPECT_EQ(Caption.Left, 6);
        EXPECT_EQ(Caption.Top, 0);
        EXPECT_EQ(Caption.Right == 79, Case.Cut) << Caption.Right;
        EXPECT_GE(Caption.Bottom, 6);
        EXPECT_EQ(Box.Command(SMC_GETSKINMANAGER), Caption.Height());

        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(80, 60));
        Box.Send(WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), PRF_CLIENT);
        TskCacheInfo Parent;
        // Column 2 lies left of the caption's start at 6 and inside the strip, so it shows the
        // parent's fill; (40, 50) lies in the frame below, in the section's colour.
        GetParentCacheInfoOfWnd(Box.Handle, Parent);
        ASSERT_NE(Parent.FillColor, GroupColor);
        EXPECT_EQ(Look->Canvas()->Pixels(2, 1), Parent.FillColor) << "the strip shows the parent";
        EXPECT_EQ(Look->Canvas()->Pixels(40, 50), GroupColor) << "the frame's section";
        Sub->Free();
    }
    Form->Free();
}

TEST(ForeignComboSubclass, OnlyASimpleToolkitComboBoxHasNoButton)
{
    TPanelSkin Skin;
    TForm* Form = MakeForm(200, 120);
    auto Check = [&](TWinControl* Control, bool Button) {
        Control->HandleNeeded();
        auto* Sub = New<TskWWComboBoxWnd>(Control, false, "EDIT", Skin.Manager, nullptr);
        TRect R;
        Sub->GetButtonRect(R);
        EXPECT_EQ(Sub->HasButton, Button);
        // A button is as wide as the system's vertical scroll bar; a csSimple combo box has none
        // and a width of zero, while a drop-down combo box and the foreign lookup edit both have
        // one.
        EXPECT_EQ(R.Width(), Button ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        Sub->Free();
    };
    auto* Simple = Place<TComboBox>(Form, 5, 5, 100, 60);
    Simple->SetStyle(csSimple);
    Check(Simple, false);
    auto* DropDown = Place<TComboBox>(Form, 5, 70, 100, 24);
    Check(DropDown, true);
    Check(Place<TLookupEdit>(Form, 110, 5, 80, 24), true);
    Form->Free();
}
