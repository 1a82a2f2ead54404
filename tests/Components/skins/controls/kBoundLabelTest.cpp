/*
 * Tests for the caption label that a skinned edit or combo box makes beside itself once its bound
 * label is switched on. They cover the label's name, owner, parent and font, its place for each
 * layout, indent and maximum width, and how it follows its edit's bounds, visibility, enabled
 * state, reading order and parent. The later tests check that every print of the label matches the
 * screen, and that a change made while it is shown looks like a label made that way. The helpers
 * build the forms and panels these checks run on and compare the label's own PaintTo against the
 * screen.
 */
#include "Components/skins/controls/kBoundLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/controls/kLabel.h"
#include "Components/skins/controls/kMaskEdit.h"
#include "Components/skins/engine/kCommonData.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"

namespace {
// A form built in code, with a named edit whose label is switched on while it is built.
class TLabelledForm : public TForm {
    TARN_CLASS(TLabelledForm, TForm)
public:
    // The name is set before the label is switched on, so the label made here is named after it;
    // the test of a label made while the form is built relies on this order.
    explicit TLabelledForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetClientSize(300, 120);
        Edit = New<TkMaskEdit>(this);
        Edit->SetName("BoxName");
        Edit->SetBounds(120, 40, 100, 21);
        Edit->SetParent(this);
        Edit->BoundLabel()->SetCaption("Name of the box");
        Edit->BoundLabel()->SetActive(true);
    }
    TkMaskEdit* Edit;
};

// An edit placed while a form designer shows it.
class TDesignedEdit : public TkMaskEdit {
    TARN_CLASS(TDesignedEdit, TkMaskEdit)
public:
    // The designing state is set in the constructor, so the edit already counts as designed when
    // it is placed and when its label is switched on.
    explicit TDesignedEdit(TComponent* AOwner) : TkMaskEdit(AOwner) { IncludeState(csDesigning); }
};

// Measures the caption on one line in the label's font, on an off-screen bitmap; the tests compare
// an auto-sized label's width against this.
int LabelTextWidth(TkEditLabel* Label)
{
    TBitmapPtr Measure(New<TBitmap>());
    Measure->Canvas()->SetFont(Label->Font());
    return Measure->Canvas()->TextWidth(Label->Caption());
}
}

TEST(kBoundLabel, ActivatingNamesTheLabelAfterItsEdit)
{
    TForm* Form = MakeForm(300, 120);
    auto* Edit = Place<TkMaskEdit>(Form, 100, 40, 80, 21);
    Edit->SetName("Octet1");
    TkBoundLabel* Bound = Edit->BoundLabel();
    // No label exists until the bound label is activated.
    EXPECT_EQ(Bound->TheLabel(), nullptr);
    EXPECT_TRUE(Bound->UseSkinColor());

    Bound->SetActive(true);
    TkEditLabel* Label = Bound->TheLabel();
    ASSERT_NE(Label, nullptr);
    EXPECT_TRUE(Bound->Active());
    EXPECT_EQ(Label->Name(), "Octet1Label");
    // With no caption set, the label takes the edit's name as its caption.
    EXPECT_EQ(Label->Caption(), "Octet1");
    EXPECT_EQ(Bound->Caption(), "Octet1");
    // The edit owns the label, but the label sits on the edit's parent, so both share one parent's
    // coordinates.
    EXPECT_EQ(Label->Owner(), Edit);
    EXPECT_EQ(Label->Parent(), Form);
    EXPECT_EQ(Label->FocusControl(), Edit);
    EXPECT_EQ(Label->OwnerBoundLabel(), Bound);
    EXPECT_TRUE(Label->Visible());
    EXPECT_TRUE(Label->Enabled());
    EXPECT_EQ(Label->Alignment(), taRightJustify);
    // Once active, the bound label hands out the label's own font object.
    EXPECT_EQ(Bound->Font(), Label->Font());

    Bound->SetActive(false);
    EXPECT_EQ(Bound->TheLabel(), nullptr);
    // Deactivating frees the label, so only the edit is left on the form.
    EXPECT_EQ(Form->ControlCount(), 1);
    Form->Free();
}

// A designer shows the label of a hidden edit, where it would stand.
TEST(kBoundLabel, TheLabelOfAHiddenEditShowsOnlyInADesigner)
{
    struct TCase {
        bool Designed;
        bool Shown;
    };
    // A plain hidden edit hides its label; a designed hidden edit shows it.
    for (const TCase& Case : {TCase{false, false}, TCase{true, true}}) {
        TForm* Form = MakeForm(300, 120);
        TkMaskEdit* Edit =
            Case.Designed ? Place<TDesignedEdit>(Form, 100, 40, 80, 21) : Place<TkMaskEdit>(Form, 100, 40, 80, 21);
        Edit->SetVisible(false);
        Edit->BoundLabel()->SetCaption("Port");
        Edit->BoundLabel()->SetActive(true);
        TkEditLabel* Label = Edit->BoundLabel()->TheLabel();
        EXPECT_EQ(Label->Visible(), Case.Shown) << Case.Designed;
        if (Case.Shown) {
            // With the default indent the label ends 4 pixels left of the edit: a label 30 wide
            // gives Left 100 - 30 - 4 = 66.
            EXPECT_EQ(Label->Left(), 100 - Label->Width() - 4);
        }
        Form->Free();
    }
}

TEST(kBoundLabel, LayoutsPlaceTheLabelBesideTheEdit)
{
    struct TCase {
        TkCaptionLayout Layout;
        TAlignment Alignment;
    };
    // Each layout also sets the label's text alignment: right-justified beside the edit, and
    // justified like its place when above it.
    const TCase Cases[] = {
        {sclLeft, taRightJustify},
        {sclTopLeft, taLeftJustify},
        {sclTopCenter, taCenter},
        {sclTopRight, taRightJustify},
    };
    for (const TCase& Case : Cases) {
        TForm* Form = MakeForm(300, 120);
        auto* Edit = Place<TkMaskEdit>(Form, 100, 60, 120, 21);
        TkBoundLabel* Bound = Edit->BoundLabel();
        Bound->SetCaption("DHCP");
        Bound->SetLayout(Case.Layout);
        Bound->SetIndent(3);
        Bound->SetActive(true);
        TkEditLabel* Label = Bound->TheLabel();
        const int W = Label->Width();
        const int H = Label->Height();
        EXPECT_EQ(W, LabelTextWidth(Label)) << Case.Layout;
        TPoint Expected;
        switch (Case.Layout) {
        // For sclLeft the indent adds to the fixed 4-pixel gap, and the label is centred on the
        // edit's height, then raised by 1: a label 13 high beside an edit 21 high gives Top 60 + 4
        // - 1 = 63.
        case sclLeft: Expected = {100 - W - 3 - 4, 60 + (Edit->Height() - H) / 2 - 1}; break;
        // The top layouts lift the label by its height plus the indent, so its bottom stands 3
        // pixels above the edit.
        case sclTopLeft: Expected = {100, 60 - H - 3}; break;
        // Centred over the 120-wide edit: a label 40 wide gives Left 100 + 40 = 140.
        case sclTopCenter: Expected = {100 + (120 - W) / 2, 60 - H - 3}; break;
        // Right layout lines the label's right edge up with the edit's right edge at 220.
        case sclTopRight: Expected = {100 + 120 - W, 60 - H - 3}; break;
        }
        EXPECT_EQ(Label->Left(), Expected.X) << Case.Layout;
        EXPECT_EQ(Label->Top(), Expected.Y) << Case.Layout;
        EXPECT_EQ(Label->Alignment(), Case.Alignment) << Case.Layout;
        Form->Free();
    }
}

TEST(kBoundLabel, FollowsItsEditsPlaceVisibilityStateAndReadingOrder)
{
    TForm* Form = MakeForm(300, 160);
    auto* Edit = Place<TkMaskEdit>(Form, 100, 40, 80, 21);
    TkBoundLabel* Bound = Edit->BoundLabel();
    Bound->SetCaption("IP");
    Bound->SetActive(true);
    TkEditLabel* Label = Bound->TheLabel();
    Form->Show();

    Edit->SetBounds(150, 90, 80, 30);
    // The auto-sized edit keeps the height its text needs.
    EXPECT_EQ(Label->Left(), 150 - Label->Width() - 4);
    // The expected Top uses the edit's actual height, not the 30 passed to SetBounds.
    EXPECT_EQ(Label->Top(), 90 + (Edit->Height() - Label->Height()) / 2 - 1);

    Edit->SetVisible(false);
    EXPECT_FALSE(Label->Visible());
    Edit->SetVisible(true);
    EXPECT_TRUE(Label->Visible());
    Edit->SetEnabled(false);
    EXPECT_FALSE(Label->Enabled());
    Edit->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(Label->BiDiMode(), bdRightToLeft);

    // A longer caption stays beside the edit.
    Bound->SetCaption("Address of the box");
    EXPECT_EQ(Label->Caption(), "Address of the box");
    // A longer caption grows the label to the left; its right edge stays 4 pixels from the edit.
    EXPECT_EQ(Label->Left() + Label->Width(), 150 - 4);
    Bound->SetIndent(10);
    // Indent 10 widens the gap to 14, so the right edge is at 136.
    EXPECT_EQ(Label->Left() + Label->Width(), 150 - 14);
    Form->Free();
}

TEST(kBoundLabel, ItsAcceleratorFocusesTheEdit)
{
    TForm* Form = MakeForm(300, 120);
    auto* Edit = Place<TkMaskEdit>(Form, 100, 20, 80, 21);
    auto* Other = Place<TEdit>(Form, 100, 60, 80, 21);
    Edit->BoundLabel()->SetCaption("&Name");
    Edit->BoundLabel()->SetActive(true);
    Form->Show();
    Other->SetFocus();
    // Alt+N is pressed while another control holds the focus; the label's accelerator passes the
    // focus to its FocusControl, the edit.
    PressAltKey(Other->Handle(), 'N');
    EXPECT_TRUE(Edit->Focused());
    Form->Free();
}

TEST(kBoundLabel, WrapsAtItsMaximumWidth)
{
    TForm* Form = MakeForm(300, 120);
    auto* Edit = Place<TkMaskEdit>(Form, 150, 40, 80, 21);
    TkBoundLabel* Bound = Edit->BoundLabel();
    Bound->SetCaption("Time-out of the address lease");
    // A maximum width set before activation fixes the label at that width and makes it wrap
    // instead of sizing itself to the text.
    Bound->SetMaxWidth(60);
    Bound->SetActive(true);
    TkEditLabel* Label = Bound->TheLabel();
    EXPECT_EQ(Label->Width(), 60);
    EXPECT_FALSE(Label->AutoSize());
    EXPECT_TRUE(Label->WordWrap());
    // The wrapped label is at least as high as the edit.
    EXPECT_GE(Label->Height(), Edit->Height());
    Form->Free();
}

// A label of fixed width stands beside the edit by that width, high enough for its
// wrapped text: a short caption is not pushed under the edit, a long one not left far off.
TEST(kBoundLabel, ALabelOfFixedWidthStandsBesideTheEditByThatWidth)
{
    const char* Captions[] = {"IP", "Time-out of the address lease"};
    const TkCaptionLayout Layouts[] = {sclLeft, sclTopLeft, sclTopCenter, sclTopRight};
    for (const char* Caption : Captions)
        for (TkCaptionLayout Layout : Layouts) {
            SCOPED_TRACE(testing::Message() << Caption << " layout " << int(Layout));
            TForm* Form = MakeForm(300, 200);
            auto* Edit = Place<TkMaskEdit>(Form, 150, 120, 80, 21);
            TkBoundLabel* Bound = Edit->BoundLabel();
            Bound->SetCaption(Caption);
            Bound->SetLayout(Layout);
            Bound->SetIndent(3);
            Bound->SetMaxWidth(60);
            Bound->SetActive(true);
            TkEditLabel* Label = Bound->TheLabel();
            TBitmapPtr Measure(New<TBitmap>());
            Measure->Canvas()->SetFont(Label->Font());
            // DT_CALCRECT with DT_WORDBREAK only measures the caption wrapped at 60 pixels, so
            // Wrapped gets the height the label needs.
            TRect Wrapped = Rect(0, 0, 60, 0);
            Measure->Canvas()->DrawText(Caption, Wrapped, DT_CALCRECT | DT_WORDBREAK);

            EXPECT_EQ(Label->Width(), 60);
            // The height is the larger of the edit's 21 and the wrapped text's height, so a
            // one-line caption is still as high as the edit.
            EXPECT_EQ(Label->Height(), std::max(21, Wrapped.Height()));
            const int H = Label->Height();
            TPoint Expected;
            switch (Layout) {
            // Placed by its fixed width of 60, not by its text: Left = 150 - 60 - 3 - 4 = 83 for
            // the short caption and the long one alike.
            case sclLeft: Expected = {150 - 60 - 3 - 4, 120 + (21 - H) / 2 - 1}; break;
            case sclTopLeft: Expected = {150, 120 - H - 3}; break;
            // Centred over the 80-wide edit: 150 + (80 - 60) / 2 = 160.
            case sclTopCenter: Expected = {150 + (80 - 60) / 2, 120 - H - 3}; break;
            case sclTopRight: Expected = {150 + 80 - 60, 120 - H - 3}; break;
            }
            EXPECT_EQ(Label->Left(), Expected.X);
            EXPECT_EQ(Label->Top(), Expected.Y);
            Form->Free();
        }
}

TEST(kBoundLabel, WithoutAMaximumWidthAgainTheLabelFitsItsTextOnOneLine)
{
    TForm* Form = MakeForm(300, 120);
    auto* Edit = Place<TkMaskEdit>(Form, 150, 40, 80, 21);
    TkBoundLabel* Bound = Edit->BoundLabel();
    Bound->SetCaption("Time-out of the address lease");
    Bound->SetActive(true);
    TkEditLabel* Label = Bound->TheLabel();
    // The one-line height is recorded before the wrapping width is set, to check that it comes
    // back.
    const int LineHeight = Label->Height();
    Bound->SetMaxWidth(60);
    // A maximum width of 0 switches wrapping off again; the label must size itself to its text on
    // one line.
    Bound->SetMaxWidth(0);
    EXPECT_FALSE(Label->WordWrap());
    EXPECT_EQ(Label->Width(), LabelTextWidth(Label));
    EXPECT_EQ(Label->Height(), LineHeight);
    EXPECT_EQ(Label->Left(), 150 - Label->Width() - 4);
    Form->Free();
}

TEST(kBoundLabel, TheLabelTakesItsFont)
{
    TForm* Form = MakeForm(300, 120);
    auto* Before = Place<TkMaskEdit>(Form, 150, 20, 80, 21);
    auto* After = Place<TkMaskEdit>(Form, 150, 60, 80, 21);
    // A font chosen before the label exists is the font it is made with.
    Before->BoundLabel()->Font()->SetStyle(TFontStyles{fsBold});
    Before->BoundLabel()->SetActive(true);
    EXPECT_TRUE(Before->BoundLabel()->TheLabel()->Font()->Style().Contains(fsBold));
    // A label made with its own font does not follow its parent's font.
    EXPECT_FALSE(Before->BoundLabel()->TheLabel()->ParentFont());

    After->BoundLabel()->SetCaption("Mask");
    After->BoundLabel()->SetActive(true);
    // Without a font of its own the label follows its parent's font.
    EXPECT_TRUE(After->BoundLabel()->TheLabel()->ParentFont());
    // The test owns this font and frees it through TObjectDeleter when the test ends.
    auto Bold = std::unique_ptr<TFont, TObjectDeleter>(New<TFont>());
    Bold->SetStyle(TFontStyles{fsBold});
    Bold->SetSize(16);
    const int Width = After->BoundLabel()->TheLabel()->Width();
    After->BoundLabel()->SetFont(Bold.get());
    TkEditLabel* Label = After->BoundLabel()->TheLabel();
    EXPECT_TRUE(Label->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(Label->ParentFont());
    // The bold 16-point font widens the label, which still ends 4 pixels left of the edit.
    EXPECT_GT(Label->Width(), Width);
    EXPECT_EQ(Label->Left() + Label->Width(), 150 - 4);

    // The skin colour setting lives on the label.
    After->BoundLabel()->SetUseSkinColor(false);
    // The bound label keeps no skin colour setting of its own: writing it changes the label, and
    // reading it reports the label's value.
    EXPECT_FALSE(Label->UseSkinColor());
    EXPECT_FALSE(After->BoundLabel()->UseSkinColor());
    Form->Free();
}

TEST(kBoundLabel, FreeingTheLabelOrTheEditEndsIt)
{
    TForm* Form = MakeForm(300, 120);
    auto* Edit = Place<TkMaskEdit>(Form, 150, 20, 80, 21);
    auto* Combo = Place<TkComboBox>(Form, 150, 60, 80, 21);
    Edit->BoundLabel()->SetActive(true);
    Combo->BoundLabel()->SetActive(true);
    // Two controls, each with its label, make four controls on the form.
    EXPECT_EQ(Form->ControlCount(), 4);

    // Freeing the label directly switches the bound label off and clears its pointer, so it is
    // never left pointing at a freed label.
    Edit->BoundLabel()->TheLabel()->Free();
    EXPECT_FALSE(Edit->BoundLabel()->Active());
    EXPECT_EQ(Edit->BoundLabel()->TheLabel(), nullptr);
    EXPECT_EQ(Form->ControlCount(), 3);

    // The edit's own label goes with it.
    Combo->Free();
    // The edit is all that is left; its own label was freed above.
    EXPECT_EQ(Form->ControlCount(), 1);
    Form->Free();
}

TEST(kBoundLabel, ALabelMadeWhileTheFormIsBuiltFitsItsText)
{
    auto* Form = New<TLabelledForm>(Application);
    TkEditLabel* Label = Form->Edit->BoundLabel()->TheLabel();
    ASSERT_NE(Label, nullptr);
    // The label is not left in the loading state after the form's constructor.
    EXPECT_FALSE(Label->ComponentState().Contains(csLoading));
    EXPECT_EQ(Label->Name(), "BoxNameLabel");
    EXPECT_EQ(Label->Width(), LabelTextWidth(Label));
    // The label sits 4 pixels left of the edit's Left of 120.
    EXPECT_EQ(Label->Left(), 120 - Label->Width() - 4);
    Form->Free();
}

TEST(kBoundLabel, TheLabelMovesToTheEditsNewParent)
{
    TForm* Form = MakeForm(300, 120);
    auto* Panel = Place<TPlainBox>(Form, 0, 0, 300, 60);
    // The edit has no parent yet, so the label it makes has none either, until the edit gets one.
    auto* Edit = New<TkMaskEdit>(Form);
    Edit->SetBounds(100, 20, 80, 21);
    Edit->BoundLabel()->SetActive(true);
    EXPECT_EQ(Edit->BoundLabel()->TheLabel()->Parent(), nullptr);
    // Each time the edit changes parent, the label moves to the same parent.
    Edit->SetParent(Panel);
    EXPECT_EQ(Edit->BoundLabel()->TheLabel()->Parent(), Panel);
    Edit->SetParent(Form);
    EXPECT_EQ(Edit->BoundLabel()->TheLabel()->Parent(), Form);
    Form->Free();
}

namespace {
// A skinned edit or combo box with its label on a borderless panel, the panel on a form with
// a button that keeps the focus.
struct TLabelledOnPanel {
    TForm* Form;
    TWinControl* Holder;
    TWinControl* Edit;
    TkCommonData* EditSkin;
    TkBoundLabel* Bound;
    TButton* Other;
};

// Builds the panel without a bevel or caption, so nothing but its colour surrounds the label;
// LabelPaintToDiffers relies on that when it fills the panel with that colour.
TLabelledOnPanel PlaceLabelled(bool Combo)
{
    TLabelledOnPanel Made{};
    Made.Form = MakeForm(320, 140);
    auto* Holder = Place<TPanel>(Made.Form, 10, 10, 280, 80);
    Holder->SetBevelOuter(bvNone);
    Holder->SetCaption("");
    Made.Holder = Holder;
    if (Combo) {
        auto* Box = Place<TkComboBox>(Holder, 130, 20, 110, 21);
        Box->SkinData()->SetSkinSection("LOOKEDIT");
        Made.Edit = Box;
        Made.EditSkin = Box->SkinData();
        Made.Bound = Box->BoundLabel();
    } else {
        // The edit gets a height and text of its own; the combo box is placed 21 high with no
        // text.
        auto* Edit = Place<TkMaskEdit>(Holder, 130, 20, 110, 24);
        Edit->SkinData()->SetSkinSection("LOOKEDIT");
        Edit->SetText("10.0.0.1");
        Made.Edit = Edit;
        Made.EditSkin = Edit->SkinData();
        Made.Bound = Edit->BoundLabel();
    }
    Made.Bound->SetCaption("&Address");
    Made.Bound->SetActive(true);
    // The font is enlarged after activation, so the label's font change is made while it already
    // exists.
    Made.Bound->TheLabel()->Font()->SetSize(12);
    // The button lets each test case move the focus off the labelled control.
    Made.Other = Place<TButton>(Made.Form, 10, 100, 60, 25);
    return Made;
}

// The label's own PaintTo, over its panel's colour, against the screen at the label's place:
// empty when equal.
std::string LabelPaintToDiffers(TkEditLabel* Label)
{
    TWinControl* Holder = Label->Parent();
    const HWND Wnd = Holder->Handle();
    // A panel laid out right to left shows a child counted from its right edge.
    const bool Mirrored = (GetWindowLongPtrA(Wnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    // On a mirrored panel the X is counted from the right: client width 280, label Left 20 and
    // width 50 give X = 210.
    const int X = Mirrored ? Holder->ClientWidth() - Label->Left() - Label->Width() : Label->Left();
    const int Y = Label->Top();
    const TPixels Screen = ScreenPixels(Wnd, TPrintArea::Window);
    // The label paints itself onto a copy of the panel that was first filled with the panel's
    // colour, at the place the screen shows it.
    const TPixels Painted = DrawnPixels(Wnd, TPrintArea::Window, [&](HDC DC) {
        const HBRUSH Brush = CreateSolidBrush(ColorToRGB(Holder->Color()));
        const RECT All{0, 0, Holder->Width(), Holder->Height()};
        FillRect(DC, &All, Brush);
        DeleteObject(Brush);
        Label->PaintTo(DC, X, Y);
    });
    // Only the label's rectangle is compared, in both images at the same X and Y.
    const std::string Differs = PixelsDiffer(skinprint::PartOf(Screen, X, Y, Label->Width(), Label->Height()),
                                             skinprint::PartOf(Painted, X, Y, Label->Width(), Label->Height()));
    // A difference gets a prefix, so the joined result in the test names its source; a match stays
    // empty.
    return Differs.empty() ? Differs : "its own PaintTo: " + Differs + "\n";
}
}

// Every print of an edit's or combo box's label gives what the screen shows, in each state
// the label takes from its control and in its own: the panel holding both printed by each
// route, its form's print and PaintTo, a fade's print, and the label's own PaintTo.
TEST(kBoundLabel, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TLabelledOnPanel&)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TLabelledOnPanel&) {}},
        {"disabled with its control", [](TLabelledOnPanel& L) { L.Edit->SetEnabled(false); }},
        {"right to left with its control", [](TLabelledOnPanel& L) { L.Edit->SetBiDiMode(bdRightToLeft); }},
        {"on a mirrored form", [](TLabelledOnPanel& L) { skinprint::LayOutRightToLeft(L.Edit); }},
        {"its control focused",
         [](TLabelledOnPanel& L) {
             L.Edit->SetFocus();
             Pump();
             // The caret is hidden, so its blinking cannot make the screen and the prints differ.
             HideCaret(GetFocus());
         }},
        {"its control hot under the pointer",
         [](TLabelledOnPanel& L) {
             BringToFront(L.Form->Handle());
             // The form is brought to the front and the real pointer rests on the control, which
             // makes it hot; RestAway later moves it off before the form is freed.
             RestOn(L.Edit, {30, 8});
         }},
        {"moved with its control", [](TLabelledOnPanel& L) { L.Edit->SetBounds(150, 40, 90, 30); }},
        {"given a section of its own while shown",
         [](TLabelledOnPanel& L) { L.Bound->TheLabel()->SetSkinSection("LOOKPANEL"); }},
        {"its control given another section while shown",
         [](TLabelledOnPanel& L) { L.EditSkin->SetSkinSection("LOOKPANEL"); }},
    };
    for (const bool Combo : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(Combo ? "combo box, " : "edit, ") + C.Name);
            // The skin is made before the form, so the controls are made skinned, and it outlives
            // the form that is freed at the end of each pass.
            skinlook::TSkinnedLook Skin;
            TLabelledOnPanel Labelled = PlaceLabelled(Combo);
            Labelled.Form->Show();
            // The button takes the focus, so the labelled control is unfocused unless a case
            // focuses it.
            Labelled.Other->SetFocus();
            Pump();
            ASSERT_TRUE(Labelled.EditSkin->Skinned());
            // The label must sit on the panel, since the panel is what the prints compare.
            ASSERT_EQ(Labelled.Bound->TheLabel()->Parent(), Labelled.Holder);
            C.Enter(Labelled);
            Pump();
            // Each check returns an empty string when it matches, so the three joined must be
            // empty.
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Labelled.Holder) +
                          skinprint::PrintsThroughOthersDiffer(Labelled.Holder) +
                          LabelPaintToDiffers(Labelled.Bound->TheLabel()),
                      "");
            RestAway();
            Labelled.Form->Free();
        }
}

namespace {
// The edit on a plain holder, which the comparisons take whole with the label.
TControl* MakeLabelledEditForChanges(TWinControl* Form)
{
    // The panel, not the edit, is returned, so each comparison takes in the edit and its label,
    // which share this parent.
    auto* Holder = Place<TPanel>(Form, 0, 0, 250, 120);
    Holder->SetBevelOuter(bvNone);
    Holder->SetCaption("");
    auto* Edit = Place<TkMaskEdit>(Holder, 90, 30, 100, 24);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Edit->BoundLabel()->SetCaption("Address");
    Edit->BoundLabel()->SetActive(true);
    return Holder;
}
}  // namespace

// An edit's caption label changed while shown looks as one made so, beside its edit.
TEST(kBoundLabel, AChangeWhileShownLooksAsTheLabelMadeSo)
{
    using TCase = TShownChangeRow<TkMaskEdit, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"hidden, then shown again",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) {
             // PumpWhatWaits lets the label's removal reach the screen before a new label is made.
             E->BoundLabel()->SetActive(false);
             PumpWhatWaits();
             E->BoundLabel()->SetActive(true);
         }},
        {"hidden", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->BoundLabel()->SetActive(false); }},
        {"a caption with an accelerator",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->BoundLabel()->SetCaption("Add&ress"); }},
        {"above, centred", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->BoundLabel()->SetLayout(sclTopCenter); }},
        {"further off", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->BoundLabel()->SetIndent(12); }},
        {"a bold font", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->BoundLabel()->Font()->SetStyle({fsBold}); }},
        {"narrow, wrapped",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) {
             E->BoundLabel()->SetCaption("Address of the box");
             E->BoundLabel()->SetMaxWidth(40);
         }},
        {"the edit moved",
         [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetBounds(120, 50, E->Width(), E->Height()); }},
        {"the edit disabled", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetEnabled(false); }},
        {"the edit hidden", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetVisible(false); }},
        {"the edit right to left", [](TkMaskEdit* E, skinlook::TSkinnedLook&) { E->SetBiDiMode(bdRightToLeft); }},
        {"the skin removed", [](TkMaskEdit*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    // Finds the first mask edit among the holder's controls, skipping the label, and returns null
    // if there is none; the cast assumes the holder is the panel that MakeLabelledEditForChanges
    // returns.
    const auto EditOf = [](TControl* Holder) {
        auto* Box = static_cast<TWinControl*>(Holder);
        for (int I = 0; I < Box->ControlCount(); ++I)
            if (auto* Edit = dynamic_cast<TkMaskEdit*>(Box->Controls(I)))
                return Edit;
        return static_cast<TkMaskEdit*>(nullptr);
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeLabelledEditForChanges, nullptr, EditOf);
}

// An edit's caption label shown while a colour of the system changes looks as one made after the change.
TEST(kBoundLabel, ASystemColourChangedWhileShownLooksAsTheLabelMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeLabelledEditForChanges);
}
