/*
 * Tests how a skinned form lays out, sizes and hit-tests its caption buttons, and how its
 * title-button collection is edited and copied. Each skin is written as Options.dat text plus a
 * master bitmap into a temporary folder; TButtonFixture points a skin manager at that folder
 * before it builds the form, creates the form's handle, selects the skin and then attaches it
 * through the form's provider. Layout tests add title buttons, call PlaceCaptionButtons, and read
 * each button's bounds relative to the right frame edge from Edge(). The collection tests use bare
 * forms or standalone collections and need no skin.
 */
#include "Components/skins/engine/kCaptionButtons.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kSystemMenu.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/support/RealInput.h"

namespace {
// Button values written into a test skin; the four fields are given in declaration order by
// aggregate initialisation, so {} means no spacing, no margin, alignment 0 and small images
// present.
struct TButtonSkin {
    int Space = 0;
    int Right = 0;
    int VAlign = 0;
    bool SmallImages = true;
};

// Caption images in the painters' master bitmap, one cell 18 rows high: close 20 wide,
// maximise 18, restore 17, minimise 16, help 15, the title button 11, the small close 12.
std::string ButtonSkinText(const TButtonSkin& Skin)
{
    // The unchanging head of the skin text; BILEFT is the left margin that the caption icon test
    // expects after the frame.
    std::string Text = "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\nBILEFT=4\n";
    Text += "BISPACE=" + std::to_string(Skin.Space) + "\nBIRIGHT=" + std::to_string(Skin.Right) +
            "\nBIVALIGN=" + std::to_string(Skin.VAlign) + "\n";
    Text += "BICONCLOSE=@0000,0000,0060,0018,3,0\nBICONMAX=@0000,0000,0054,0018,3,0\n"
            "BICONNORM=@0000,0000,0051,0018,3,0\nBICONMIN=@0000,0000,0048,0018,3,0\n"
            "BICONHELP=@0000,0000,0045,0018,3,0\nTITLEBUTTON=@0000,0000,0033,0010,3,0\n";
    // Without SICONCLOSE the skin has no small close image, so a tool window falls back to the
    // large one.
    if (Skin.SmallImages)
        Text += "SICONCLOSE=@0000,0000,0036,0012,3,0\n";
    Text += "[FORM]\nCOLOR=12632256\n";
    return Text;
}

class TButtonForm : public TForm {
    TARN_CLASS(TButtonForm, TForm)
public:
    // The provider is created with the form as its owner, so the tests free only the form.
    explicit TButtonForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
};

// A 300 x 200 form skinned with a skin of the given button values.
struct TButtonFixture {
    // The skin directory must be set before the form is made, and the handle must exist before the
    // skin is named and attached.
    explicit TButtonFixture(const TButtonSkin& Skin, TFormBorderStyle Border = bsSizeable,
                            TBorderIcons Icons = {biSystemMenu, biMinimize, biMaximize})
        : Manager(New<TkSkinManager>(nullptr))
    {
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        const std::string Text = ButtonSkinText(Skin);
        Skins.AddFolder("Buttons", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                    {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}});
        Manager->SetSkinDirectory(Skins.Root);
        Form = MakeForm<TButtonForm>(300, 200);
        Form->SetBorderStyle(Border);
        Form->SetBorderIcons(Icons);
        Form->HandleNeeded();
        Manager->SetSkinName("Buttons");
        Provider()->AttachSkin();
    }
    // The form is freed before the manager whose skin it uses; Skins is a member and is destroyed
    // after this body, so the folder outlives both.
    ~TButtonFixture()
    {
        Form->Free();
        Manager->Free();
    }

    TkSkinProvider* Provider() const { return Form->Provider; }
    // The right frame edge, where the buttons' room starts.
    int Edge() const { return Provider()->FormWidth() - Provider()->FrameThicknessX(); }

    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
    TButtonForm* Form;
};

// IconSideFor picks a side by thresholds: below 9 there is no icon, 9 to 16 gives 8, 17 to 27
// gives 16, and 28 or more gives 32.
TEST(CaptionButtons, IconSideFollowsTheCaptionHeight)
{
    const struct {
        int H;
        int Side;
    } Cases[] = {{0, 0}, {8, 0}, {9, 8}, {16, 8}, {17, 16}, {27, 16}, {28, 32}, {60, 32}};
    for (const auto& Case : Cases)
        EXPECT_EQ(IconSideFor(Case.H), Case.Side) << Case.H;
}

// Offsets are relative to Edge(). With no spacing or margin the close button spans -20..0,
// maximise -38..-20 and minimise -54..-38, so each button's width is its image's width. With Space
// 2 and Right 5 the close button ends at -7, and each later button is 2 pixels further left.
TEST(CaptionButtons, ButtonsAreLaidOutRightToLeftWithTheSkinsSpacingAndMargin)
{
    const TBorderIcons All{biSystemMenu, biMinimize, biMaximize};
    const TBorderIcons NoMax{biSystemMenu, biMinimize};
    const TBorderIcons Help{biSystemMenu, biMinimize, biMaximize, biHelp};
    struct TPlaced {
        int HT;
        int Left;  // from the right frame edge
        int Right;
    };
    const struct {
        TBorderIcons Icons;
        // Title button ids start at 1000. A button with the glyph is 32 wide, which is 30 plus 2;
        // one without takes the 11-wide TITLEBUTTON cell.
        int TitleButtons;  // the first with a 30-pixel glyph, the second without
        int Space;
        int Right;
        std::vector<TPlaced> Placed;
    } Cases[] = {
        {All, 0, 0, 0, {{HTCLOSE, -20, 0}, {HTMAXBUTTON, -38, -20}, {HTMINBUTTON, -54, -38}}},
        {All, 0, 2, 5, {{HTCLOSE, -27, -7}, {HTMAXBUTTON, -47, -29}, {HTMINBUTTON, -65, -49}}},
        {NoMax, 0, 0, 0, {{HTCLOSE, -20, 0}, {HTMINBUTTON, -36, -20}}},
        {NoMax, 0, 2, 5, {{HTCLOSE, -27, -7}, {HTMINBUTTON, -45, -29}}},
        {Help, 0, 2, 5, {{HTCLOSE, -27, -7}, {HTMAXBUTTON, -47, -29}, {HTMINBUTTON, -65, -49}, {HTHELP, -82, -67}}},
        {All,
         2,
         0,
         0,
         {{HTCLOSE, -20, 0}, {HTMAXBUTTON, -38, -20}, {HTMINBUTTON, -54, -38}, {1000, -94, -62}, {1001, -105, -94}}},
        {All,
         2,
         2,
         5,
         {{HTCLOSE, -27, -7}, {HTMAXBUTTON, -47, -29}, {HTMINBUTTON, -65, -49}, {1000, -107, -75}, {1001, -120, -109}}},
        {NoMax, 1, 2, 5, {{HTCLOSE, -27, -7}, {HTMINBUTTON, -45, -29}, {1000, -87, -55}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << Case.TitleButtons << " space " << Case.Space << " right "
                                        << Case.Right << " help " << Case.Icons.Contains(biHelp) << " max "
                                        << Case.Icons.Contains(biMaximize));
        // Space, Right, alignment 0 and small images, in the order of the TButtonSkin fields.
        TButtonFixture Fixture({Case.Space, Case.Right, 0, true}, bsSizeable, Case.Icons);
        TkSkinProvider* Provider = Fixture.Provider();
        skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(30, 10, clRed));
        // Only the first button gets the glyph, so the two title buttons have different widths: 32
        // then 11.
        for (int I = 0; I < Case.TitleButtons; ++I) {
            TkTitleButton* Button = Provider->TitleButtons()->Add();
            if (I == 0)
                Button->SetGlyph(Glyph.get());
        }
        // Placing runs again after the title buttons are added; the fixture placed the buttons
        // before they existed.
        Provider->PlaceCaptionButtons();
        const int Edge = Fixture.Edge();
        for (const TPlaced& Placed : Case.Placed) {
            SCOPED_TRACE(Placed.HT);
            const TkCaptionBtnInfo* Info = Provider->CaptionButton(Placed.HT);
            ASSERT_NE(Info, nullptr);
            EXPECT_EQ(Info->Bounds.Left, Edge + Placed.Left);
            EXPECT_EQ(Info->Bounds.Right, Edge + Placed.Right);
        }
        // The strip is the room of exactly the placed buttons.
        EXPECT_EQ(Provider->ButtonStripWidth(), -Case.Placed.back().Left);
        // Counts close, then maximise if present, then minimise, then help if present. Every case
        // has minimise; NoMax gives 2 and Help gives 4.
        EXPECT_EQ(Provider->VisibleSysButtons(), 1 + static_cast<int>(Case.Icons.Contains(biMaximize)) + 1 +
                                                     static_cast<int>(Case.Icons.Contains(biHelp)));
    }
}

TEST(CaptionButtons, LargeButtonsFollowTheSkinsVerticalAlignment)
{
    const struct {
        int VAlign;
        bool Maximised;
        bool AtTop;  // else centred in the caption
    } Cases[] = {{0, false, false},
                 {0, true, false},
                 {1, false, true},
                 {1, true, true},
                 // Any other alignment leaves the buttons where they were: at the top at first.
                 {2, false, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "valign " << Case.VAlign << " maximised " << Case.Maximised);
        // Uses the default sizeable border and system, minimise and maximise icons; only the
        // alignment varies.
        TButtonFixture Fixture({0, 0, Case.VAlign, true});
        TkSkinProvider* Provider = Fixture.Provider();
        if (Case.Maximised)
            Fixture.Form->SetWindowState(wsMaximized);
        Provider->PlaceCaptionButtons();
        const TkCaptionBtnInfo* Close = Provider->CaptionButton(HTCLOSE);
        // Only large images follow the skin's alignment, so the test first confirms that the close
        // button uses one.
        ASSERT_TRUE(Close->BigImage);
        // Alignment 0 centres the 18-row image cell within the title bar plus the top frame,
        // rounding the halving down.
        const int Centred = (Provider->TitleBarHeight() - 18 + Provider->FrameThicknessY()) / 2;
        // At the top means row 0 for a normal form, or FrameThicknessY - 1 when the form is
        // maximised.
        const int Top = !Case.AtTop ? Centred : Case.Maximised ? Provider->FrameThicknessY() - 1 : 0;
        EXPECT_EQ(Close->Bounds.Top, Top);
        EXPECT_EQ(Close->Bounds.Bottom, Top + Provider->CaptionButtonHeight());
        EXPECT_EQ(Provider->CaptionButton(HTMINBUTTON)->Bounds.Top, Top);
    }
}

// A maximised form's buttons stand lower by its frame less one row; their band goes with them,
// so a real click on a button's lowest row still presses it.
TEST(CaptionButtons, ButtonsAtTheWindowsTopAreHitFromTheFirstRowToTheirHeight)
{
    // Uses alignment 1 so the buttons sit at the window's top, in both window states.
    for (const bool Maximised : {false, true}) {
        SCOPED_TRACE(Maximised ? "maximised" : "normal");
        TButtonFixture Fixture({0, 0, 1, true});
        TkSkinProvider* Provider = Fixture.Provider();
        Fixture.Form->Show();
        if (Maximised)
            Fixture.Form->SetWindowState(wsMaximized);
        // Lets the show and the maximise be processed, so the frame metrics used next match the
        // real window.
        Application->ProcessMessages();
        Provider->PlaceCaptionButtons();
        const TRect Close = Provider->CaptionButton(HTCLOSE)->Bounds;
        const int Top = Maximised ? Provider->FrameThicknessY() - 1 : 0;
        ASSERT_EQ(Close.Top, Top);
        RECT Window{};
        GetWindowRect(Fixture.Form->Handle(), &Window);
        const auto At = [&](int Y) {
            // HitTestAt takes screen coordinates; button bounds are relative to the window's
            // top-left, so the window rectangle is added. The x stays 2 pixels inside the close
            // button.
            return Provider->HitTestAt(TPoint{Window.left + Close.Left + 2, Window.top + Top + Y});
        };
        // The hit band starts one row below the button's Top and runs through Top + 18, so rows 0
        // and 19 miss and rows 1 and 18 hit.
        EXPECT_NE(At(0), HTCLOSE);
        EXPECT_EQ(At(1), HTCLOSE);
        EXPECT_EQ(At(18), HTCLOSE);
        EXPECT_NE(At(19), HTCLOSE);
        BringToFront(Fixture.Form->Handle());
        // A real click on the button's lowest row must press it; the frame point is converted to
        // client coordinates for ClickAt, and the form must no longer be visible afterwards.
        ClickAt(Fixture.Form->Handle(), FramePointToClient(Fixture.Form->Handle(), {Close.Left + 5, Close.Bottom - 1}));
        Application->ProcessMessages();
        EXPECT_FALSE(Fixture.Form->Visible()) << "closed";
    }
}

TEST(CaptionButtons, AToolWindowTakesTheSmallImagesOrTheLargeOnesWhenTheSkinHasNone)
{
    for (bool Small : {true, false}) {
        SCOPED_TRACE(Small);
        // A tool-window border with no other change to the default icons.
        TButtonFixture Fixture({0, 0, 0, Small}, bsToolWindow);
        TkSkinProvider* Provider = Fixture.Provider();
        const TkCaptionBtnInfo* Close = Provider->CaptionButton(HTCLOSE);
        EXPECT_EQ(Close->BigImage, !Small);
        // 12 is the SICONCLOSE cell width and 20 the BICONCLOSE one.
        EXPECT_EQ(Provider->CaptionButtonWidth(*Close), Small ? 12 : 20);
        // The image index must be the manager's mask index for whichever close entry the skin
        // provides.
        EXPECT_EQ(Close->ImageIdx, Fixture.Manager->GetMaskIndex(Fixture.Manager->CommonIndexes().GlobalInfo,
                                                                 "GLOBALINFO", Small ? "SICONCLOSE" : "BICONCLOSE"));
        // A tool window shows only its close button, and no caption icon.
        EXPECT_EQ(Provider->VisibleSysButtons(), 1);
        EXPECT_FALSE(Provider->CaptionIconShown());
    }
}

TEST(CaptionButtons, WithoutImagesButtonsAre21PixelsAndTitleButtonsFitTheirGlyph)
{
    TButtonFixture Fixture({});
    TkSkinProvider* Provider = Fixture.Provider();
    // A default button info has no image, so it gets the fallback width of 21.
    EXPECT_EQ(Provider->CaptionButtonWidth(TkCaptionBtnInfo{}), 21);
    TkTitleButton* Plain = Provider->TitleButtons()->Add();
    EXPECT_EQ(Provider->TitleButtonWidth(*Plain), 11) << "the skin's TITLEBUTTON cell";
    skinfixture::TBmpHolder Glyph(skinfixture::FilledBmp(30, 10, clRed));
    Plain->SetGlyph(Glyph.get());
    // A glyph overrides the skin cell: its width is 30 pixels plus 2.
    EXPECT_EQ(Provider->TitleButtonWidth(*Plain), 32);

    // A form whose provider loses its skin manager shows the defaults without any skin: a height
    // of 21, no close image, and no entries for title buttons or non-button hit codes.
    TButtonForm* Bare = MakeForm<TButtonForm>(100, 80);
    Bare->Provider->SkinData()->SetSkinManager(nullptr);
    EXPECT_EQ(Bare->Provider->CaptionButtonHeight(), 21);
    EXPECT_EQ(Bare->Provider->CaptionButton(HTCLOSE)->ImageIdx, -1);
    EXPECT_EQ(Bare->Provider->CaptionButton(1000), nullptr) << "no title buttons";
    EXPECT_EQ(Bare->Provider->CaptionButton(HTCAPTION), nullptr);
    Bare->Free();
}

// A close image of its own is measured by the cells it names, as the glyph painter draws it:
// without mask rows a cell is the whole bitmap's height, with them half of it.
TEST(CaptionButtons, AnOwnCloseImageGivesTheButtonsTheHeightOfTheCellItNames)
{
    struct TCase {
        const char* Name;
        int MaskType;
        int Height;
    };
    const TCase Cases[] = {{"over mask rows", 1, 9}, {"without mask rows", 0, 18}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TButtonFixture Fixture({});
        TkSkinProvider* Provider = Fixture.Provider();
        const int Index = Provider->CaptionButton(HTCLOSE)->ImageIdx;
        ASSERT_TRUE(Fixture.Manager->IsValidImgIndex(Index));
        // The index was checked as valid first, so the cast to size_t and the element access stay
        // inside the manager's image list.
        TkMaskData& Image = Fixture.Manager->Images()[static_cast<size_t>(Index)];
        // Three cells of 20 x 18 rows; the manager frees the bitmap.
        Image.Bmp = skinfixture::FilledBmp(60, 18, clRed);
        Image.R = Rect(0, 0, 60, 18);
        Image.ImageCount = 3;
        Image.MaskType = C.MaskType;
        // With mask rows the 18-row bitmap is split in half, giving 9; without them the cell uses
        // the full 18.
        EXPECT_EQ(Provider->CaptionButtonHeight(), C.Height);
        // The width is the bitmap's 60 pixels divided among its 3 cells, whatever the mask type.
        EXPECT_EQ(Provider->CaptionButtonWidth(*Provider->CaptionButton(HTCLOSE)), 20);
    }
}

TEST(CaptionButtons, TheCaptionIconSitsAfterTheLeftFrameAndMargin)
{
    TButtonFixture Fixture({});
    TkSkinProvider* Provider = Fixture.Provider();
    const int Side = IconSideFor(Provider->TitleBarHeight());
    const TRect Icon = Provider->CaptionIconRect();
    // The icon starts after the left frame plus the 4-pixel margin, the same value as BILEFT in
    // the skin text.
    EXPECT_EQ(Icon.Left, Provider->FrameThicknessX() + 4);
    EXPECT_EQ(Icon.Width(), Side);
    // Centred vertically within the title bar plus the top frame, with integer halving.
    EXPECT_EQ(Icon.Top, (Provider->TitleBarHeight() + Provider->FrameThicknessY() - Side) / 2);
    EXPECT_EQ(Icon.Height(), Side);

    // A wider title icon widens the rectangle, but its height stays the side derived from the
    // caption height.
    Provider->TitleIcon()->SetWidth(24);
    EXPECT_EQ(Provider->CaptionIconRect().Width(), 24);
    EXPECT_EQ(Provider->CaptionIconRect().Height(), Side);

    // With the app icon hidden the rectangle collapses to zero width.
    Provider->SetShowAppIcon(false);
    EXPECT_FALSE(Provider->CaptionIconShown());
    EXPECT_EQ(Provider->CaptionIconRect().Width(), 0);
}

// The names of the buttons in their order.
std::string NamesOf(const TkTitleButtons& Buttons)
{
    // Concatenates the single-letter names, so a string such as "BCA" records both the membership
    // and the order.
    std::string Names;
    for (int I = 0; I < Buttons.Count(); ++I)
        Names += Buttons.Items(I)->Name();
    return Names;
}

// Each case starts from a fresh form holding A, B and C. Insert accepts any index from 0 to Count,
// and Insert(Count) appends. SetIndex clamps its target, so 7 moves the item to the end and -1
// moves it to the front.
TEST(CaptionButtons, TitleButtonsAreInsertedDeletedAndMovedInTheirCollection)
{
    using TChange = std::function<void(TkTitleButtons&)>;
    const struct {
        const char* Name;
        TChange Change;
        const char* Order;
    } Cases[] = {
        {"added", [](TkTitleButtons& B) { B.Add()->SetName("D"); }, "ABCD"},
        {"inserted first", [](TkTitleButtons& B) { B.Insert(0)->SetName("D"); }, "DABC"},
        {"inserted in the middle", [](TkTitleButtons& B) { B.Insert(2)->SetName("D"); }, "ABDC"},
        {"inserted after the last", [](TkTitleButtons& B) { B.Insert(3)->SetName("D"); }, "ABCD"},
        {"the middle one deleted", [](TkTitleButtons& B) { B.Delete(1); }, "AC"},
        {"the last one deleted", [](TkTitleButtons& B) { B.Delete(2); }, "AB"},
        {"all cleared", [](TkTitleButtons& B) { B.Clear(); }, ""},
        {"the first moved last", [](TkTitleButtons& B) { B.Items(0)->SetIndex(2); }, "BCA"},
        {"the last moved first", [](TkTitleButtons& B) { B.Items(2)->SetIndex(0); }, "CAB"},
        {"moved to its own place", [](TkTitleButtons& B) { B.Items(1)->SetIndex(1); }, "ABC"},
        {"moved beyond the end", [](TkTitleButtons& B) { B.Items(0)->SetIndex(7); }, "BCA"},
        {"moved before the start", [](TkTitleButtons& B) { B.Items(2)->SetIndex(-1); }, "CAB"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TButtonForm* Form = MakeForm<TButtonForm>(100, 80);
        TkTitleButtons& Buttons = *Form->Provider->TitleButtons();
        for (const char* Name : {"A", "B", "C"})
            Buttons.Add()->SetName(Name);
        Case.Change(Buttons);
        EXPECT_EQ(NamesOf(Buttons), Case.Order);
        // After every change each item's Index must equal its position and each item must still
        // point back to this collection.
        for (int I = 0; I < Buttons.Count(); ++I) {
            EXPECT_EQ(Buttons.Items(I)->Index(), I);
            EXPECT_EQ(Buttons.Items(I)->Collection(), &Buttons);
        }
        Form->Free();
    }
}

// Two items, so valid positions are 0 and 1 and Insert also accepts 2. Every case here must throw
// EListError naming the bad index, and must leave both items in place.
TEST(CaptionButtons, APlaceOutsideTheCollectionIsRefusedAndChangesNothing)
{
    const struct {
        const char* Name;
        std::function<void(TkTitleButtons&)> Change;
        const char* Message;
    } Cases[] = {
        {"insert beyond the end", [](TkTitleButtons& B) { B.Insert(3); }, "List index out of bounds (3)"},
        {"insert before the start", [](TkTitleButtons& B) { B.Insert(-1); }, "List index out of bounds (-1)"},
        {"delete beyond the last", [](TkTitleButtons& B) { B.Delete(2); }, "List index out of bounds (2)"},
        {"an item beyond the last", [](TkTitleButtons& B) { B.Items(2); }, "List index out of bounds (2)"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A standalone collection with no owner, so the tests do not need a form.
        TkTitleButtons Buttons;
        Buttons.Add()->SetName("A");
        Buttons.Add()->SetName("B");
        try {
            Case.Change(Buttons);
            // Reached only if the change did not throw.
            ADD_FAILURE() << "no exception";
        } catch (const EListError& E) {
            EXPECT_EQ(E.Message(), Case.Message);
        }
        EXPECT_EQ(NamesOf(Buttons), "AB");
    }
}

// A collection editor lists the buttons by their names under the provider that owns them.
TEST(CaptionButtons, TheButtonsAnswerTheirOwnerAndTheirDisplayNames)
{
    TButtonForm* Form = MakeForm<TButtonForm>(100, 80);
    TkTitleButtons& Buttons = *Form->Provider->TitleButtons();
    // A collection made by a provider reports that provider as its owner; one made on its own
    // reports none.
    EXPECT_EQ(Buttons.GetOwner(), Form->Provider);
    EXPECT_EQ(TkTitleButtons().GetOwner(), nullptr);
    TkTitleButton* Pin = Buttons.Add();
    // An unnamed button displays its class name until it is given a name.
    EXPECT_EQ(Pin->GetDisplayName(), "TkTitleButton");
    Pin->SetName("Pin");
    EXPECT_EQ(Pin->GetDisplayName(), "Pin");
    // A button created outside any collection has index -1; TObjectDeleter frees it when the test
    // ends.
    const std::unique_ptr<TkTitleButton, TObjectDeleter> Loose(New<TkTitleButton>());
    EXPECT_EQ(Loose->Index(), -1) << "a button of no collection";
    Form->Free();
}

// Setting a provider's title buttons gives it copies of the given ones, in their order.
TEST(CaptionButtons, SettingTheTitleButtonsCopiesEachButton)
{
    TButtonForm* Form = MakeForm<TButtonForm>(100, 80);
    TkSkinProvider* Provider = Form->Provider;
    Provider->TitleButtons()->Add()->SetName("Old");
    int Released = 0;
    TkTitleButtons Source;
    TkTitleButton* Pin = Source.Add();
    Pin->SetName("Pin");
    Pin->Glyph()->SetSize(12, 10);
    Pin->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Released; };
    TkTitleButton* Help = Source.Add();
    Help->SetName("Help");
    Help->SetEnabled(false);
    Help->SetUseSkinData(false);

    // Replaces the provider's buttons: "Old" is gone afterwards, and the new items are distinct
    // objects carrying the source's name, glyph size, enabled state, skin-data flag and mouse-up
    // handler.
    Provider->SetTitleButtons(Source);
    TkTitleButtons& Buttons = *Provider->TitleButtons();
    ASSERT_EQ(Buttons.Count(), 2);
    EXPECT_EQ(Buttons.Items(0)->Name(), "Pin");
    EXPECT_NE(Buttons.Items(0), Pin);
    EXPECT_EQ(Buttons.Items(0)->Glyph()->Width(), 12);
    EXPECT_TRUE(Buttons.Items(0)->Enabled());
    EXPECT_TRUE(Buttons.Items(0)->UseSkinData());
    Buttons.Items(0)->OnMouseUp(nullptr, mbLeft, {}, 0, 0);
    EXPECT_EQ(Released, 1);
    EXPECT_EQ(Buttons.Items(1)->Name(), "Help");
    EXPECT_FALSE(Buttons.Items(1)->Enabled());
    EXPECT_FALSE(Buttons.Items(1)->UseSkinData());

    // Passing the provider's own collection keeps both buttons instead of clearing them before the
    // copy.
    Provider->SetTitleButtons(Buttons);
    EXPECT_EQ(Buttons.Count(), 2) << "its own buttons given again stay";
    Form->Free();
}
}  // namespace
