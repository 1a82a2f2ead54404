#include "Components/skins/engine/skEditWnds.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <type_traits>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "platform/core/NamedProperties.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/TreeView.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"

using subclasstest::Info;
using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
constexpr TColor SkinEditColor = RGB(220, 230, 240);
constexpr TColor SkinFontColor = RGB(20, 30, 120);
constexpr TColor SkinHotColor = RGB(250, 240, 210);

// An edit that offers "FocusColor" by name, as some foreign edits do.
class TFocusEdit : public TEdit {
    TARN_CLASS(TFocusEdit, TEdit)
public:
    using TEdit::TEdit;
    int32_t FocusColor = static_cast<int32_t>(clYellow);
};

// Stand-ins for foreign grids: one data-aware, one with the extended look. Each offers
// only the colours it has.
class TDataGrid : public TCustomControl {
    TARN_CLASS(TDataGrid, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    int32_t FixedColor = static_cast<int32_t>(clBtnFace);
    int32_t TitleColor = static_cast<int32_t>(clBtnFace);
    TObject* DataSource = this;
    TFont TitleFont;
};

class TLookGrid : public TCustomControl {
    TARN_CLASS(TLookGrid, TCustomControl)
public:
    using TCustomControl::TCustomControl;
    int32_t FixedColor = static_cast<int32_t>(clBtnFace);
    int32_t GridLineColor = static_cast<int32_t>(clSilver);
    int32_t FixedGradientTo = static_cast<int32_t>(clNone);
    int32_t ControlLook = 1;
    TFont FixedFont;
};

template <class T>
void RegisterOrdinal(const char* Name, int32_t T::*Field)
{
    TOrdinalProperties::Register(T::StaticClass(), Name,
                                 {[Field](const TObject* O) { return static_cast<const T*>(O)->*Field; },
                                  [Field](TObject* O, int32_t V) { static_cast<T*>(O)->*Field = V; }});
}

void RegisterStandIns()
{
    RegisterOrdinal<TFocusEdit>("FocusColor", &TFocusEdit::FocusColor);
    RegisterOrdinal<TDataGrid>("FixedColor", &TDataGrid::FixedColor);
    RegisterOrdinal<TDataGrid>("TitleColor", &TDataGrid::TitleColor);
    TObjectProperties::Register(TDataGrid::StaticClass(), "DataSource",
                                {[](const TObject* O) { return static_cast<const TDataGrid*>(O)->DataSource; }, {}});
    TObjectProperties::Register(TDataGrid::StaticClass(), "TitleFont",
                                {[](const TObject* O) -> TObject* {
                                     return const_cast<TFont*>(&static_cast<const TDataGrid*>(O)->TitleFont);
                                 },
                                 {}});
    RegisterOrdinal<TLookGrid>("FixedColor", &TLookGrid::FixedColor);
    RegisterOrdinal<TLookGrid>("GridLineColor", &TLookGrid::GridLineColor);
    RegisterOrdinal<TLookGrid>("FixedGradientTo", &TLookGrid::FixedGradientTo);
    RegisterOrdinal<TLookGrid>("ControlLook", &TLookGrid::ControlLook);
    TObjectProperties::Register(TLookGrid::StaticClass(), "FixedFont",
                                {[](const TObject* O) -> TObject* {
                                     return const_cast<TFont*>(&static_cast<const TLookGrid*>(O)->FixedFont);
                                 },
                                 {}});
}

// The skin: EDIT with its colours, GLOBALINFO with the global colour.
struct TEditSkin : TActiveSkin {
    TEditSkin() : TActiveSkin("EDIT")
    {
        Section().Color = SkinEditColor;
        Section().HotColor = SkinHotColor;
        Section().HotFontColor[0] = SkinFontColor;
        TkGeneralData Global;
        Global.ClassName = "GLOBALINFO";
        Global.Color = RGB(100, 110, 120);
        Manager->Sections().push_back(Global);
        Manager->UpdateCommonIndexes();
        RegisterStandIns();
    }
    intptr_t Param() const { return reinterpret_cast<intptr_t>(Manager); }
};

// A control on a form with a skin state of its own that the subclass borrows.
template <class T>
struct TSkinnedControl {
    explicit TSkinnedControl(TEditSkin& Skin)
    {
        Form = MakeForm(220, 160);
        Control = Place<T>(Form, 10, 10, 150, 100);
        Control->HandleNeeded();
        Data = subclasstest::ControlSkinData(Control, Skin.Manager, "EDIT");
    }
    ~TSkinnedControl()
    {
        FreeAndNil(Subclass);
        Form->Free();
        Data->Free();
    }
    template <class S>
    S* Subclass_()
    {
        auto* Made = New<S>(Control->Handle(), false, "EDIT", nullptr, Data);
        Subclass = Made;
        return Made;
    }

    TForm* Form = nullptr;
    T* Control = nullptr;
    TkCommonData* Data = nullptr;
    TskMainWnd* Subclass = nullptr;
};
}

TEST(EditSubclass, AnEditTakesTheSkinColoursAndGetsItsOwnBack)
{
    // Both edits start in the same colours; only one offers "FocusColor".
    auto Check = [](auto* Kind, bool WithFocusColor) {
        using T = std::remove_pointer_t<decltype(Kind)>;
        SCOPED_TRACE(WithFocusColor ? "edit with FocusColor" : "plain edit");
        TEditSkin Skin;
        TSkinnedControl<T> Edit(Skin);
        T* Control = Edit.Control;
        Control->SetColor(clAqua);
        Control->Font()->SetColor(clMaroon);
        auto* Sub = Edit.template Subclass_<TskEditWnd>();
        EXPECT_EQ(Sub->HasFocusColor, WithFocusColor);
        SendMessageA(Control->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), Skin.Param());
        EXPECT_TRUE(Sub->ParamsApplied);
        EXPECT_EQ(Control->Color(), SkinEditColor);
        EXPECT_EQ(Control->Font()->Color(), SkinFontColor);
        EXPECT_EQ(TOrdinalProperties::Get(Control, "FocusColor"),
                  WithFocusColor ? std::optional<int32_t>(SkinEditColor) : std::nullopt);
        FreeAndNil(Edit.Subclass);
        EXPECT_EQ(Control->Color(), clAqua);
        EXPECT_EQ(Control->Font()->Color(), clMaroon);
        EXPECT_EQ(TOrdinalProperties::Get(Control, "FocusColor"),
                  WithFocusColor ? std::optional<int32_t>(clYellow) : std::nullopt);
    };
    Check(static_cast<TFocusEdit*>(nullptr), true);
    Check(static_cast<TEdit*>(nullptr), false);
}

TEST(EditSubclass, AWindowWithoutControlUsesTheSectionColourOutsideDialogsOnly)
{
    TEditSkin Skin;
    for (bool Dialog : {false, true}) {
        SCOPED_TRACE(Dialog ? "in a dialog" : "outside dialogs");
        TProbeWindow Probe;
        SubclassingDialogChild = Dialog;
        auto* Sub = New<TskEditWnd>(Probe.Handle, false, "EDIT", Skin.Manager, nullptr);
        SubclassingDialogChild = false;
        EXPECT_EQ(Sub->InDialog, Dialog);
        Sub->ApplySkinParams();
        EXPECT_EQ(Sub->EditColor, Dialog ? clWindow : SkinEditColor);
        EXPECT_EQ(Sub->FrameColor, clBlack);
        EXPECT_EQ(Probe.Command(SMC_GETSKININDEX), 1);
        Sub->Free();
    }
}

TEST(EditSubclass, KeysRefreshTheBarsExceptDuringTheBarsOwnRequests)
{
    TEditSkin Skin;
    TForm* Form = MakeForm(200, 150);
    Form->HandleNeeded();
    TProbeWindow Memo(Form->Handle(), WS_VSCROLL, 150, 100);
    auto* Sub = New<TskEditWnd>(Memo.Handle, true, "EDIT", Skin.Manager, nullptr);
    struct TCase {
        const char* Name;
        UINT Msg;
        bool Locked;
        bool Refreshed;
    };
    const TCase Cases[] = {
        {"key down", WM_KEYDOWN, false, true},           {"key up", WM_KEYUP, false, true},
        {"key while scrolling", WM_KEYDOWN, true, false}, {"text replaced", EM_REPLACESEL, true, true},
        {"line added", LB_ADDSTRING, false, true},        {"other message", WM_USER + 20, false, false},
    };
    int Pos = 1;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SCROLLINFO SI = Info(0, 99, 10, ++Pos);
        SetScrollInfo(Memo.Handle, SB_VERT, &SI, FALSE);
        Sub->PaintLocked = Case.Locked;
        Memo.Send(Case.Msg, 0, 0);
        Sub->PaintLocked = false;
        EXPECT_EQ(Sub->VertBar->ScrollInfo.nPos == Pos, Case.Refreshed);
    }
    Sub->Free();
    Form->Free();
}

TEST(GridSubclass, ADataAwareGridTakesTheTrackedRowAtOnceAndOneMoreAtTheRelease)
{
    TEditSkin Skin;
    TSkinnedControl<TDataGrid> Grid(Skin);
    SetWindowLongPtrA(Grid.Control->Handle(), GWL_STYLE,
                      GetWindowLongPtrA(Grid.Control->Handle(), GWL_STYLE) | WS_VSCROLL);
    SCROLLINFO SI = Info(0, 99, 10, 0);
    SetScrollInfo(Grid.Control->Handle(), SB_VERT, &SI, FALSE);
    auto* Sub = Grid.Subclass_<TskGridWnd>();
    Sub->VertBar->ScrollInfo.nTrackPos = 40;
    SendMessageA(Grid.Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
    EXPECT_EQ(GetScrollPos(Grid.Control->Handle(), SB_VERT), 40);
    Sub->VertBar->ScrollInfo.nTrackPos = 40;
    SendMessageA(Grid.Control->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    EXPECT_EQ(GetScrollPos(Grid.Control->Handle(), SB_VERT), 41);
}

TEST(GridSubclass, ADataAwareGridReleasedAtTheLargestRowStaysThere)
{
    TEditSkin Skin;
    TSkinnedControl<TDataGrid> Grid(Skin);
    HWND Handle = Grid.Control->Handle();
    SetWindowLongPtrA(Handle, GWL_STYLE, GetWindowLongPtrA(Handle, GWL_STYLE) | WS_VSCROLL);
    SCROLLINFO SI = Info(0, INT_MAX, 1, 0);
    SetScrollInfo(Handle, SB_VERT, &SI, FALSE);
    auto* Sub = Grid.Subclass_<TskGridWnd>();
    Sub->VertBar->ScrollInfo = SI;
    Sub->VertBar->ScrollInfo.nTrackPos = INT_MAX;
    SendMessageA(Handle, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(GetScrollPos(Handle, SB_VERT), INT_MAX) << "not back at the first row";
}

TEST(GridSubclass, AGridTakesTheColoursItOffersAndGetsThemBack)
{
    TEditSkin Skin;
    TSkinnedControl<TLookGrid> Look(Skin);
    TLookGrid* Grid = Look.Control;
    Grid->FixedFont.SetColor(clOlive);
    auto* Sub = Look.Subclass_<TskGridWnd>();
    EXPECT_EQ(Sub->SavedGridColors[10], static_cast<int32_t>(clBtnFace)) << "no gradient colour: the face colour";
    EXPECT_EQ(Sub->SavedGridColors[1], std::nullopt) << "a colour the grid does not offer";
    Sub->ApplySkinParams();
    EXPECT_EQ(Grid->FixedColor, static_cast<int32_t>(Skin.Manager->GetGlobalColor()));
    EXPECT_EQ(Grid->FixedGradientTo, static_cast<int32_t>(Skin.Manager->GetGlobalColor()));
    EXPECT_EQ(Grid->GridLineColor,
              static_cast<int32_t>(BlendColors(Skin.Manager->GetHotColor(), Skin.Manager->GetEditFontColor(), 0.5)));
    EXPECT_EQ(Grid->FixedFont.Color(), SkinFontColor);
    FreeAndNil(Look.Subclass);
    EXPECT_EQ(Grid->FixedColor, static_cast<int32_t>(clBtnFace));
    EXPECT_EQ(Grid->GridLineColor, static_cast<int32_t>(clSilver));
    EXPECT_EQ(Grid->FixedGradientTo, static_cast<int32_t>(clBtnFace));
    EXPECT_EQ(Grid->FixedFont.Color(), clOlive);
}

TEST(TreeViewSubclass, ASystemTreeViewTakesTheSectionBackground)
{
    TEditSkin Skin;
    INITCOMMONCONTROLSEX Classes{sizeof(Classes), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&Classes);
    TForm* Form = MakeForm(200, 150);
    Form->HandleNeeded();
    HWND Tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 100, Form->Handle(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    auto* Sub = New<TskTreeViewWnd>(Tree, false, "EDIT", Skin.Manager, nullptr);
    Sub->ApplySkinParams();
    EXPECT_EQ(SendMessageA(Tree, TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(SkinHotColor));

    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(120, 100));
    SendMessageA(Tree, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Bmp->Canvas()->Handle()), 0);
    EXPECT_EQ(Bmp->Canvas()->Pixels(60, 50), SkinHotColor);

    Sub->Free();
    EXPECT_EQ(SendMessageA(Tree, TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(ColorToRGB(clWindow)));
    DestroyWindow(Tree);
    Form->Free();
}

// A toolkit tree takes the section's hot font colour and hot colour, except for a colour it
// keeps as its own; in a dialog its background is the window colour.
TEST(TreeViewSubclass, AToolkitTreeTakesTheHotColoursUnlessItsOwnAreKept)
{
    constexpr TColor OwnFont = RGB(1, 2, 3);
    constexpr TColor OwnBack = RGB(4, 5, 6);
    struct TCase {
        const char* Name;
        bool Dialog, CustomFont, CustomColor;
        TColor Font, Back;
    } Cases[] = {
        {"plain", false, false, false, SkinFontColor, SkinHotColor},
        {"own font", false, true, false, OwnFont, SkinHotColor},
        {"own colour", false, false, true, SkinFontColor, OwnBack},
        {"in a dialog", true, false, false, OwnFont, ColorToRGB(clWindow)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TEditSkin Skin;
        TSkinnedControl<TTreeView> Fixture(Skin);
        Fixture.Control->Font()->SetColor(OwnFont);
        Fixture.Control->Perform(TVM_SETBKCOLOR, 0, static_cast<intptr_t>(OwnBack));
        Fixture.Data->SetCustomFont(Case.CustomFont);
        Fixture.Data->SetCustomColor(Case.CustomColor);
        auto* Sub = Fixture.Subclass_<TskTreeViewWnd>();
        Sub->InDialog = Case.Dialog;
        Sub->ApplySkinParams();
        EXPECT_TRUE(Sub->ParamsApplied);
        EXPECT_EQ(Fixture.Control->Font()->Color(), Case.Font);
        EXPECT_EQ(SendMessageA(Fixture.Control->Handle(), TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(Case.Back));
    }
}

// A toolkit tree shows its own colour again once the skin goes, whether or not the skin
// had coloured it.
TEST(TreeViewSubclass, ATreeShowsItsOwnColourAgainWhenTheSkinGoes)
{
    const struct {
        const char* Name;
        TColor Own;
        bool Custom;
    } Cases[] = {{"skin's colour", clYellow, false},
                 {"custom colour", clYellow, true},
                 {"window colour", clWindow, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TEditSkin Skin;
        TSkinnedControl<TTreeView> Fixture(Skin);
        Fixture.Control->SetColor(Case.Own);
        Fixture.Data->SetCustomColor(Case.Custom);
        Fixture.Subclass_<TskTreeViewWnd>()->ApplySkinParams();
        const auto Skinned = static_cast<TColor>(SendMessageA(Fixture.Control->Handle(), TVM_GETBKCOLOR, 0, 0));
        EXPECT_EQ(Skinned, Case.Custom ? ColorToRGB(Case.Own) : SkinHotColor);
        FreeAndNil(Fixture.Subclass);
        EXPECT_EQ(Fixture.Control->Color(), Case.Own);
        EXPECT_EQ(SendMessageA(Fixture.Control->Handle(), TVM_GETBKCOLOR, 0, 0),
                  static_cast<LRESULT>(ColorToRGB(Case.Own)));
    }
}

TEST(TreeViewSubclass, AToolkitTreeWithADrawingEventErasesItself)
{
    for (bool WithEvent : {false, true}) {
        SCOPED_TRACE(WithEvent ? "drawing event set" : "no drawing event");
        TEditSkin Skin;
        TSkinnedControl<TTreeView> Fixture(Skin);
        if (WithEvent)
            Fixture.Control->OnCustomDraw = [](TObject*, const TRect&, bool&) {};
        int Erases = 0;
        auto Saved = Fixture.Control->WindowProc;
        Fixture.Control->WindowProc = [&Erases, Saved](TMessage& Message) {
            Erases += Message.Msg == WM_ERASEBKGND ? 1 : 0;
            Saved(Message);
        };
        Fixture.Form->Show();
        auto* Sub = Fixture.Subclass_<TskTreeViewWnd>();
        Erases = 0;
        EXPECT_TRUE(Sub->IsToolkitSide());
        std::unique_ptr<TBitmap, TObjectDeleter> Target(CreateBmp24(150, 100));
        FillDC(Target->Canvas()->Handle(), Rect(0, 0, 150, 100), clBlack);
        SendMessageA(Fixture.Control->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(Target->Canvas()->Handle()), 0);
        EXPECT_EQ(Erases, WithEvent ? 1 : 0);
        if (!WithEvent) {
            EXPECT_EQ(Target->Canvas()->Pixels(5, 5), SkinHotColor) << "the section's background";
        }
        FreeAndNil(Fixture.Subclass);
        Fixture.Control->WindowProc = Saved;
    }
}

namespace {
// Nodes "Node 0" .. at the top of a tree, fewer than fill it: its colour shows below them.
void AddNodes(HWND Tree, int Count)
{
    for (int I = 0; I < Count; ++I) {
        const std::string Text = "Node " + std::to_string(I);
        TVINSERTSTRUCTA Item{};
        Item.hInsertAfter = TVI_LAST;
        Item.item.mask = TVIF_TEXT;
        Item.item.pszText = const_cast<char*>(Text.c_str());
        SendMessageA(Tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
    }
}

HTREEITEM SecondNode(HWND Tree)
{
    const auto First = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    return reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(First)));
}

void ChooseSecondNode(HWND Tree)
{
    SendMessageA(Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(SecondNode(Tree)));
}

// The real pointer comes to rest on the second node's text.
void PointAtSecondNode(HWND Tree)
{
    RECT Text{};
    *reinterpret_cast<HTREEITEM*>(&Text) = SecondNode(Tree);
    SendMessageA(Tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&Text));
    BringToFront(Tree);
    MoveTo(Tree, {Text.left + 4, (Text.top + Text.bottom) / 2});
}
}

// A colour the caller gives a skinned tree while it shows (the tree's own message, or the
// toolkit tree's colour): every print, and PaintTo, shows what the screen then shows, on a
// tree with and without an owner control. The tree's own colour fills its client on the
// screen, below its nodes too.
TEST(TreeViewSubclass, AColourTheCallerGivesWhileSkinnedPrintsAsTheScreenShowsIt)
{
    constexpr TColor Given = RGB(200, 60, 40);
    struct TCase {
        const char* Name;
        std::function<void(TTreeView*)> Change;
    };
    const TCase Cases[] = {
        {"the tree's background colour",
         [](TTreeView* Tree) { Tree->Perform(TVM_SETBKCOLOR, 0, static_cast<intptr_t>(Given)); }},
        {"the toolkit tree's colour", [](TTreeView* Tree) { Tree->SetColor(Given); }},
    };
    // The states a user sees the tree in; the second node is the one chosen, pointed at or
    // both.
    const struct {
        const char* Name;
        std::function<void(TTreeView*)> Enter;
    } States[] = {
        {"still", [](TTreeView*) {}},
        {"a node chosen", [](TTreeView* Tree) { ChooseSecondNode(Tree->Handle()); }},
        {"a node chosen, focused",
         [](TTreeView* Tree) {
             ChooseSecondNode(Tree->Handle());
             Tree->SetFocus();
         }},
        {"a node hot under the pointer", [](TTreeView* Tree) { PointAtSecondNode(Tree->Handle()); }},
    };
    // How the tree is drawn: by itself; custom drawn with the tree's own drawing; by a handler
    // that takes the drawing from the tree; into a picture first.
    const struct {
        const char* Name;
        std::function<void(TTreeView*)> Make;
    } Kinds[] = {
        {"", [](TTreeView*) {}},
        {", custom drawn",
         [](TTreeView* Tree) {
             SetWindowLongPtrA(Tree->Handle(), GWL_STYLE,
                               GetWindowLongPtrA(Tree->Handle(), GWL_STYLE) | TVS_TRACKSELECT);
             Tree->OnCustomDraw = [](TObject*, const TRect&, bool& DefaultDraw) { DefaultDraw = true; };
         }},
        {", drawn by its handler",
         [](TTreeView* Tree) {
             Tree->OnCustomDraw = [](TObject*, const TRect&, bool& DefaultDraw) { DefaultDraw = false; };
         }},
        {", double buffered", [](TTreeView* Tree) { Tree->SetDoubleBuffered(true); }},
    };
    subclasstest::TPrintStage<TEditSkin> Stage;
    for (const auto& Kind : Kinds)
        for (const auto& State : States)
            for (const TCase& C : Cases) {
                SCOPED_TRACE(std::string(C.Name) + ", " + State.Name + Kind.Name);
                auto* Tree = Place<TTreeView>(Stage.Form, 10, 10, 150, 90);
                Tree->HandleNeeded();
                Kind.Make(Tree);
                AddNodes(Tree->Handle(), 3);
                TkCommonData* Data = subclasstest::ControlSkinData(Tree, Stage.Skin.Manager, "EDIT");
                auto* Sub = New<TskTreeViewWnd>(Tree->Handle(), true, "EDIT", nullptr, Data);
                Pump();
                C.Change(Tree);
                State.Enter(Tree);
                Pump();
                EXPECT_EQ(skinprint::PrintsDifferFromScreen(Tree), "");
                Stage.Form->SetFocus();
                Sub->Free();
                Tree->Free();
                Data->Free();
            }
    RestAway();
    const subclasstest::TSubclassedKind SystemTree{"tree view",
                                                   WC_TREEVIEWA,
                                                   TVS_HASLINES,
                                                   [](HWND W, TkSkinManager* M) -> TskMainWnd* {
                                                       return New<TskTreeViewWnd>(W, true, "EDIT", M, nullptr);
                                                   },
                                                   [](HWND W) { AddNodes(W, 3); },
                                                   WS_EX_CLIENTEDGE};
    EXPECT_EQ(Stage.PrintDiffersAfter(SystemTree,
                                      [](HWND W) { SendMessageA(W, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(Given)); }),
              "")
        << "without owner control";
}

TEST(EditSubclass, WithoutAnActiveSkinTheControlKeepsItsLookAndMessages)
{
    TEditSkin Skin;
    Skin.Manager->SkinData()->Active = false;
    TSkinnedControl<TFocusEdit> Edit(Skin);
    Edit.Control->SetColor(clAqua);
    auto* Sub = Edit.Subclass_<TskEditWnd>();
    SendMessageA(Edit.Control->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH), Skin.Param());
    SendMessageA(Edit.Control->Handle(), WM_NCPAINT, 1, 0);
    EXPECT_FALSE(Sub->ParamsApplied);
    EXPECT_EQ(Edit.Control->Color(), clAqua);
    EXPECT_EQ(SendMessageA(Edit.Control->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 0);
}

TEST(EditSubclass, APrintShowsTheSkinnedFrameAndBarsAroundTheClient)
{
    // A window without owner control: frame and background in the EDIT colour of the
    // scroll skin, its own erase in the window colour.
    struct TCase {
        const char* Name;
        bool LeftBar;
        LPARAM Flags;
    };
    const TCase Cases[] = {
        {"bar on the right", false, PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND},
        {"bar on the left", true, PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND},
        {"bar on the left, no erase asked", true, PRF_CLIENT | PRF_NONCLIENT},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const bool LeftBar = Case.LeftBar;
        subclasstest::TScrollSkin Skin;
        TForm* Form = MakeForm(220, 160);
        Form->HandleNeeded();
        TProbeWindow Probe(Form->Handle(), WS_VSCROLL | WS_BORDER, 150, 110);
        if (LeftBar)
            SetWindowLongPtrA(Probe.Handle, GWL_EXSTYLE,
                              GetWindowLongPtrA(Probe.Handle, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
        SCROLLINFO SI = Info(0, 99, 10, 0);
        SetScrollInfo(Probe.Handle, SB_VERT, &SI, FALSE);
        auto* Edit = New<TskEditWnd>(Probe.Handle, true, "EDIT", Skin.Manager, nullptr);
        ASSERT_EQ(Edit->LeftScrollBar, LeftBar);
        RECT W{};
        GetWindowRect(Probe.Handle, &W);
        std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(W.right - W.left, W.bottom - W.top));
        FillDC(Picture->Canvas()->Handle(), Rect(0, 0, Picture->Width(), Picture->Height()), clLime);
        SendMessageA(Probe.Handle, WM_PRINT, reinterpret_cast<WPARAM>(Picture->Canvas()->Handle()), Case.Flags);

        TRect Bar;
        Edit->GetVertBarRect(Probe.Handle, Bar);
        OffsetRect(Bar, -W.left, -W.top);
        POINT Client{0, 0};
        ClientToScreen(Probe.Handle, &Client);
        const int Left = Client.x - W.left;
        const int Y = Bar.Top + Bar.Height() / 2;
        TCanvas* C = Picture->Canvas();
        EXPECT_EQ(C->Pixels(0, Y), subclasstest::TScrollSkin::EditColor) << "the skinned frame";
        EXPECT_EQ(C->Pixels(Bar.Left + Bar.Width() / 2, Y), subclasstest::ScrollSection("SCROLLBAR2V").Normal)
            << "the skinned bar";
        EXPECT_EQ(C->Pixels(Left, Y), ColorToRGB(clWindow)) << "the client's first column";
        EXPECT_EQ(C->Pixels(Left + 130, Y), ColorToRGB(clWindow)) << "the client's last column";
        FreeAndNil(Edit);
        Form->Free();
    }
}

TEST(EditSubclass, AnEditsTextIsNotCopiedIntoItsSubclass)
{
    // The text may be a password, or a memo's long text; the subclass paints none of it.
    struct TCase {
        const char* Name;
        DWORD Style;
    };
    const TCase Cases[] = {{"password edit", ES_PASSWORD | ES_AUTOHSCROLL}, {"memo", ES_MULTILINE | WS_VSCROLL}};
    TEditSkin Skin;
    TForm* Form = MakeForm(200, 150);
    Form->HandleNeeded();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        HWND Edit = CreateWindowExA(0, "EDIT", "secret", WS_CHILD | WS_VISIBLE | Case.Style, 0, 0, 150, 60,
                                    Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        auto* Sub = New<TskEditWnd>(Edit, false, "EDIT", Skin.Manager, nullptr);
        EXPECT_EQ(Sub->WndText, "") << "at construction";
        SetWindowTextA(Edit, "changed");
        EXPECT_EQ(Sub->WndText, "") << "after WM_SETTEXT";
        char Text[16] = {};
        GetWindowTextA(Edit, Text, sizeof(Text));
        EXPECT_STREQ(Text, "changed") << "the edit keeps its text";
        Sub->Free();
        DestroyWindow(Edit);
    }
    Form->Free();
}

namespace {
// A memo, a list box and a tree view with both scroll bars shown, each skinned by its subclass.
struct TScrolledKinds {
    subclasstest::TSubclassedKind Memo;
    subclasstest::TSubclassedKind ListBox;
    subclasstest::TSubclassedKind Tree;
};

TScrolledKinds ScrolledKinds()
{
    const auto Fill = subclasstest::FillWithWideLines;
    const auto Edit = [](HWND W, TkSkinManager* M) -> TskMainWnd* {
        return New<TskEditWnd>(W, true, "EDIT", M, nullptr);
    };
    const DWORD Bars = WS_VSCROLL | WS_HSCROLL;
    return {{"memo", "EDIT", Bars | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, Edit, Fill, WS_EX_CLIENTEDGE},
            {"list box", "LISTBOX", Bars | LBS_NOINTEGRALHEIGHT, Edit, Fill, WS_EX_CLIENTEDGE},
            {"tree view", WC_TREEVIEWA, Bars | TVS_HASLINES,
             [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskTreeViewWnd>(W, true, "EDIT", M, nullptr); },
             Fill, WS_EX_CLIENTEDGE}};
}
}

// A memo, a list box and a tree view with both scroll bars shown, in every state (right to
// left too, mirrored or with the bar on the left, scrolled): each print gives the picture
// the screen shows, skinned frame and bars included.
TEST(EditSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<> Stage;
    const auto [Memo, ListBox, Tree] = ScrolledKinds();
    EXPECT_EQ(Stage.PrintsDiffer({Memo, ListBox, Tree},
                                 {TShownState::Still, TShownState::Hot, TShownState::Focused, TShownState::Scrolled,
                                  TShownState::Disabled, TShownState::LeftBarScrolled, TShownState::ThumbDragged}),
              "");
    // A mirrored list box, skinned or not, leaves its last column unpainted on the screen and
    // shows none of its items once scrolled sideways (the platform's list draws them out of
    // place): the screen gives no picture of it to hold a print to.
    EXPECT_EQ(Stage.PrintsDiffer({Memo, Tree}, {TShownState::RightToLeftScrolled}), "");
    // Held down by the real pointer (a tree view held down waits in the system's own loop
    // for the pointer to move or be let go: compared from within that loop).
    EXPECT_EQ(Stage.PrintsDiffer({Memo, ListBox, Tree}, {TShownState::Pressed}), "");
}

// The same windows with a skin that has no scroll-bar sections, so that their bars are the
// system's: each print gives the picture the screen shows, the system's bars and the box
// where they meet included.
TEST(EditSubclass, WithTheSystemsBarsEveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    subclasstest::TPrintStage<TEditSkin> Stage;
    const auto [Memo, ListBox, Tree] = ScrolledKinds();
    EXPECT_EQ(Stage.PrintsDiffer({Memo, ListBox, Tree},
                                 {TShownState::Still, TShownState::Focused, TShownState::Scrolled,
                                  TShownState::Disabled, TShownState::LeftBarScrolled}),
              "");
    // A mirrored list box leaves its last column unpainted (see above).
    EXPECT_EQ(Stage.PrintsDiffer({Memo, Tree}, {TShownState::RightToLeft, TShownState::RightToLeftScrolled}), "");
}

// A string grid of both kinds of grid subclass, with both scroll bars shown, in every
// state: each print, and PaintTo, gives the picture the screen shows, skinned frame and bars
// included. The subclass is made over the grid's standing window as a form's adapter makes it.
TEST(GridSubclass, EveryPrintShowsWhatTheScreenShowsInEveryState)
{
    using subclasstest::TShownState;
    const auto Grid = [](HWND W, TkCommonData* Data) -> TskMainWnd* {
        return New<TskGridWnd>(W, true, "EDIT", nullptr, Data);
    };
    const auto GridEh = [](HWND W, TkCommonData* Data) -> TskMainWnd* {
        return New<TskGridEhWnd>(W, true, "EDIT", nullptr, Data);
    };
    struct TKind {
        const char* Name;
        std::function<TskMainWnd*(HWND, TkCommonData*)> Make;
    };
    const TKind Kinds[] = {{"grid", Grid}, {"extended grid", GridEh}};
    subclasstest::TPrintStage<> Stage;
    RECT Client{};
    GetClientRect(Stage.Form->Handle(), &Client);
    std::string Found;
    for (const TKind& Kind : Kinds)
        for (TShownState State : {TShownState::Still, TShownState::Hot, TShownState::Focused, TShownState::Scrolled,
                                  TShownState::Disabled, TShownState::RightToLeft}) {
            MoveTo(Stage.Form->Handle(), {Client.right - 3, Client.bottom - 3});
            auto* Cells = Place<TStringGrid>(Stage.Form, 10, 10, 150, 100);
            Cells->SetColCount(12);
            Cells->SetRowCount(30);
            Cells->SetScrollBars(ssBoth);
            if (State == TShownState::RightToLeft)
                Cells->SetBiDiMode(bdRightToLeft);
            for (int Row = 0; Row < 30; ++Row)
                for (int Col = 0; Col < 12; ++Col)
                    Cells->SetCells(Col, Row, std::to_string(Col) + ":" + std::to_string(Row));
            Cells->HandleNeeded();
            TkCommonData* Data = subclasstest::ControlSkinData(Cells, Stage.Skin.Manager, "EDIT");
            TskMainWnd* Sub = Kind.Make(Cells->Handle(), Data);
            switch (State) {
            case TShownState::Hot: MoveTo(Cells->Handle(), {20, 10}); break;
            case TShownState::Focused: Cells->SetFocus(); break;
            case TShownState::Scrolled:
                SendMessageA(Cells->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
                SendMessageA(Cells->Handle(), WM_HSCROLL, SB_PAGERIGHT, 0);
                break;
            case TShownState::Disabled: Cells->SetEnabled(false); break;
            default: break;
            }
            Pump();
            const std::string Differs = skinprint::PrintsDifferFromScreen(Cells);
            if (!Differs.empty())
                Found += std::string(Kind.Name) + ", " + subclasstest::StateName(State) + ": " + Differs + "\n";
            Stage.Form->SetFocus();
            Sub->Free();
            Cells->Free();
            Data->Free();
        }
    EXPECT_EQ(Found, "");
}

namespace {
// The middle of the last arrow of a bar (the lower one, or the right one) where the subclass
// shows it, as a point of the window's client area.
POINT LastArrow(TskMainWnd* Sub, int Kind)
{
    auto* Scroll = static_cast<TskScrollWnd*>(Sub);
    TRect R;
    Scroll->GetBarRect(Kind, Scroll->WndHandle, R);
    const int Arrow = GetSystemMetrics(Kind == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL);
    POINT P = Kind == SB_VERT ? POINT{(R.Left + R.Right) / 2, R.Bottom - Arrow / 2}
                              : POINT{R.Right - Arrow / 2, (R.Top + R.Bottom) / 2};
    ScreenToClient(Scroll->WndHandle, &P);
    return P;
}
}

// The windows above with the system's bars, scrolled by the user: a click on a bar's arrow,
// a key, a wheel notch. The system draws its bars anew as the window scrolls; the skinned
// frame still shows whole round them, as a print of the window shows it.
TEST(EditSubclass, WithTheSystemsBarsAScrollByTheUserLeavesTheSkinnedFrameWhole)
{
    struct TWay {
        const char* Name;
        int Bar;
        std::function<void(HWND, TskMainWnd*)> Scroll;
    };
    const TWay Ways[] = {
        {"click on the lower arrow", SB_VERT, [](HWND W, TskMainWnd* Sub) { ClickAt(W, LastArrow(Sub, SB_VERT)); }},
        {"click on the right arrow", SB_HORZ, [](HWND W, TskMainWnd* Sub) { ClickAt(W, LastArrow(Sub, SB_HORZ)); }},
        {"Ctrl+End", SB_VERT,
         [](HWND W, TskMainWnd*) {
             SetFocus(W);
             char ClassName[16] = {};
             GetClassNameA(W, ClassName, sizeof ClassName);
             // A list box's keys move from its chosen item.
             if (_stricmp(ClassName, "LISTBOX") == 0)
                 SendMessageA(W, LB_SETCURSEL, 0, 0);
             PressKey(VK_END, {VK_CONTROL});
         }},
        {"wheel", SB_VERT,
         [](HWND W, TskMainWnd*) {
             SetFocus(W);
             WheelAt(W, {20, 20}, -1);
         }},
    };
    const struct {
        const char* Name;
        DWORD ExStyle;
    } Layouts[] = {{"left to right", 0},
                   {"mirrored", WS_EX_LAYOUTRTL},
                   {"read right to left with the bar on the left", WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR}};
    subclasstest::TPrintStage<TEditSkin> Stage;
    const auto [Memo, ListBox, Tree] = ScrolledKinds();
    std::string Found;
    for (const subclasstest::TSubclassedKind& Kind : {Memo, ListBox, Tree})
        for (const auto& Layout : Layouts)
            for (const TWay& Way : Ways) {
                // A mirrored list box leaves its last column unpainted (see above).
                if ((Layout.ExStyle & WS_EX_LAYOUTRTL) != 0 && std::string(Kind.Name) == ListBox.Name)
                    continue;
                HWND Wnd = CreateWindowExA(Layout.ExStyle | Kind.ExStyle, Kind.Class, "",
                                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | Kind.Style, 10, 10, 150, 90,
                                           Stage.Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
                SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
                Kind.Fill(Wnd);
                TskMainWnd* Sub = Kind.Make(Wnd, Stage.Skin.Manager);
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
                SendMessageA(Wnd, WM_HSCROLL, SB_LEFT, 0);
                EXPECT_TRUE(BringToFront(Wnd));
                Pump();
                const int Before = GetScrollPos(Wnd, Way.Bar);
                Way.Scroll(Wnd, Sub);
                Pump();
                HideCaret(Wnd);
                const std::string Case = std::string(Kind.Name) + ", " + Layout.Name + ", " + Way.Name;
                if (GetScrollPos(Wnd, Way.Bar) == Before)
                    Found += Case + ": did not scroll\n";
                else if (const std::string Differs = PrintsDifferFromScreen(Wnd, {TPrintRoute::Print});
                         !Differs.empty())
                    Found += Case + ": " + Differs + "\n";
                SetFocus(Stage.Form->Handle());
                Sub->Free();
                DestroyWindow(Wnd);
            }
    EXPECT_EQ(Found, "");
}

// A toolkit memo with both bars, read right to left with its bar on the left or on a form
// laid out right to left, with the system's bars: each print gives the picture the screen
// shows, still, scrolled, scrolled back and with its selection hidden as the focus left (the
// subclass paints its client whole, so the stale columns a mirrored system edit leaves on the
// screen then, see TWinControl::WMPrintClient, do not show).
// A toolkit edit under the subclass on a mirrored form, entered with its text selected, whose
// selection the user moves (the focus going on by Tab or a click on a button, a click in its
// text): the screen shows the edit as it stands then, as its prints do.
TEST(EditSubclass, OnAMirroredFormASelectionTheUserMovesLeavesNothingBehind)
{
    struct TMove {
        const char* Name;
        std::function<void(TEdit*, TButton*)> Make;
    };
    const TMove Moves[] = {
        {"the focus goes on with Tab", [](TEdit*, TButton*) { PressKey(VK_TAB); }},
        {"a click on a button",
         [](TEdit*, TButton* Button) {
             ClickAt(Button->Handle(), {10, 10});
         }},
        {"a click in the text",
         [](TEdit* Edit, TButton*) {
             ClickAt(Edit->Handle(), {12, 8});
         }},
    };
    for (const TMove& Move : Moves) {
        SCOPED_TRACE(Move.Name);
        subclasstest::TPrintStage<TEditSkin> Stage;
        LayOutWindowRightToLeft(Stage.Form->Handle());
        auto* Edit = Place<TEdit>(Stage.Form, 10, 10, 120, 24);
        Edit->SetText("Ports");
        auto* Button = Place<TButton>(Stage.Form, 150, 10, 60, 24);
        Button->SetCaption("Go");
        auto* Data = subclasstest::ControlSkinData(Edit, Stage.Skin.Manager, "EDIT");
        auto* Sub = New<TskEditWnd>(Edit->Handle(), true, "EDIT", nullptr, Data);
        Edit->SetFocus();
        Pump();
        ASSERT_EQ(Edit->SelLength(), 5) << "entering the edit selects its text";
        Move.Make(Edit, Button);
        TakeThePointer();
        if (GetFocus() == Edit->Handle())
            HideCaret(Edit->Handle());
        EXPECT_EQ(PrintsDifferFromScreen(Edit->Handle()), "");
        Sub->Free();
        Edit->Free();
        Data->Free();
    }
}

TEST(EditSubclass, AToolkitMemoRightToLeftWithTheSystemsBarsPrintsWhatTheScreenShows)
{
    enum class TThen { Still, Scrolled, ScrolledBack, LeftAllSelected };
    const struct {
        const char* Name;
        bool MirroredForm;
        TThen Then;
    } Cases[] = {{"read right to left", false, TThen::Still},
                 {"read right to left, scrolled", false, TThen::Scrolled},
                 {"on a mirrored form", true, TThen::Still},
                 {"on a mirrored form, scrolled", true, TThen::Scrolled},
                 {"on a mirrored form, scrolled back", true, TThen::ScrolledBack},
                 {"on a mirrored form, all selected as the focus left", true, TThen::LeftAllSelected}};
    std::string Found;
    for (const auto& Case : Cases) {
        subclasstest::TPrintStage<TEditSkin> Stage;
        auto* Memo = Place<TMemo>(Stage.Form, 10, 10, 150, 90);
        Memo->SetWordWrap(false);
        Memo->SetScrollBars(ssBoth);
        for (int Line = 0; Line < 30; ++Line)
            Memo->Lines()->Add("Line " + std::to_string(Line) + " of a text wider than the window");
        if (!Case.MirroredForm)
            Memo->SetBiDiMode(bdRightToLeft);
        Memo->HandleNeeded();
        if (Case.MirroredForm)
            skinprint::LayOutRightToLeft(Memo);
        TkCommonData* Data = subclasstest::ControlSkinData(Memo, Stage.Skin.Manager, "EDIT");
        auto* Sub = New<TskEditWnd>(Memo->Handle(), true, "EDIT", nullptr, Data);
        if (Case.Then == TThen::Scrolled || Case.Then == TThen::ScrolledBack) {
            SendMessageA(Memo->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
            SendMessageA(Memo->Handle(), WM_HSCROLL, SB_PAGERIGHT, 0);
        }
        if (Case.Then == TThen::ScrolledBack) {
            Pump();
            SendMessageA(Memo->Handle(), WM_HSCROLL, SB_PAGELEFT, 0);
        }
        if (Case.Then == TThen::LeftAllSelected) {
            Memo->SetFocus();
            SendMessageA(Memo->Handle(), EM_SETSEL, 0, -1);
            Pump();
            Place<TButton>(Stage.Form, 170, 110, 40, 24)->SetFocus();
        }
        Stage.Form->SetFocus();
        Pump();
        if (const std::string Differs = PrintsDifferFromScreen(Memo->Handle()); !Differs.empty())
            Found += std::string(Case.Name) + ": " + Differs + "\n";
        Sub->Free();
        Memo->Free();
        Data->Free();
    }
    EXPECT_EQ(Found, "");
}

namespace {
// A point of the vertical bar a window shows, as a point of its client area: the bar stands
// beside the client where the frame left room for it; Along is counted from the client's top
// (below 0: from its bottom).
POINT OnTheShownVertBar(HWND Wnd, int Along)
{
    WINDOWINFO W{};
    W.cbSize = sizeof(W);
    GetWindowInfo(Wnd, &W);
    const int Thickness = GetSystemMetrics(SM_CXVSCROLL);
    const bool OnTheLeft = W.rcClient.left - W.rcWindow.left > W.rcWindow.right - W.rcClient.right;
    POINT P{OnTheLeft ? W.rcClient.left - Thickness / 2 : W.rcClient.right + Thickness / 2,
            Along >= 0 ? W.rcClient.top + Along : W.rcClient.bottom + Along};
    ScreenToClient(Wnd, &P);
    return P;
}

// The window's pixels in a square of Side round a point of its client area.
std::vector<uint32_t> PixelsRound(HWND Wnd, POINT ClientPoint, int Side)
{
    POINT P = ClientPoint;
    ClientToScreen(Wnd, &P);
    RECT W{};
    GetWindowRect(Wnd, &W);
    const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
    std::vector<uint32_t> Square;
    for (int Y = P.y - W.top - Side / 2; Y < P.y - W.top + Side / 2; ++Y)
        for (int X = P.x - W.left - Side / 2; X < P.x - W.left + Side / 2; ++X)
            Square.push_back(Shown.At(X, Y));
    return Square;
}

// A toolkit memo with both bars on a form laid out right to left, skinned with Skin's kind;
// Check has it with its subclass.
template <class TSkin>
std::string OnAMirroredForm(const std::function<std::string(TMemo*)>& Check)
{
    subclasstest::TPrintStage<TSkin> Stage;
    auto* Memo = Place<TMemo>(Stage.Form, 10, 10, 150, 90);
    Memo->SetWordWrap(false);
    Memo->SetScrollBars(ssBoth);
    for (int Line = 0; Line < 30; ++Line)
        Memo->Lines()->Add("Line " + std::to_string(Line) + " of a text wider than the window");
    Memo->HandleNeeded();
    skinprint::LayOutRightToLeft(Memo);
    TkCommonData* Data = subclasstest::ControlSkinData(Memo, Stage.Skin.Manager, "EDIT");
    auto* Sub = New<TskEditWnd>(Memo->Handle(), true, "EDIT", nullptr, Data);
    SendMessageA(Memo->Handle(), WM_VSCROLL, SB_TOP, 0);
    Pump();
    const std::string Found = Check(Memo);
    Sub->Free();
    Memo->Free();
    Data->Free();
    return Found;
}
}

// On a form laid out right to left the memo's vertical bar stands on its left: the real
// pointer's click on the lower arrow shown there scrolls a line and a drag of the thumb down
// scrolls the memo, with the skin's bars and with the system's; the skin's arrow shows
// pressed under the pointer while held.
TEST(EditSubclass, OnAMirroredFormThePointerWorksTheVerticalBarWhereItShows)
{
    const auto Press = [](TMemo* Memo, bool ShowsPress) {
        HWND Wnd = Memo->Handle();
        std::string Found;
        const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
        const POINT Lower = OnTheShownVertBar(Wnd, -Arrow / 2);
        RestAway();
        const std::vector<uint32_t> Before = PixelsRound(Wnd, Lower, Arrow / 2);
        PressAt(Wnd, Lower);
        Pump();
        const bool PressedLook = PixelsRound(Wnd, Lower, Arrow / 2) != Before;
        ReleaseButton();
        Pump();
        if (GetScrollPos(Wnd, SB_VERT) == 0)
            Found += "a click on the lower arrow did not scroll; ";
        if (ShowsPress && !PressedLook)
            Found += "the lower arrow did not show pressed under the pointer; ";
        return Found;
    };
    const auto Drag = [](TMemo* Memo) {
        HWND Wnd = Memo->Handle();
        const int Arrow = GetSystemMetrics(SM_CYVSCROLL);
        DragAt(Wnd, OnTheShownVertBar(Wnd, Arrow + 4), OnTheShownVertBar(Wnd, -Arrow - 2), [] { Pump(); });
        Pump();
        return GetScrollPos(Wnd, SB_VERT) > 5 ? std::string() : std::string("a drag of the thumb did not scroll; ");
    };
    const struct {
        const char* Name;
        std::function<std::string(const std::function<std::string(TMemo*)>&)> OnForm;
        bool ShowsPress;
    } Skins[] = {{"the skin's bars", OnAMirroredForm<subclasstest::TScrollSkin>, true},
                 {"the system's bars", OnAMirroredForm<TEditSkin>, false}};
    std::string Found;
    for (const auto& Skin : Skins) {
        const std::string Pressed = Skin.OnForm([&](TMemo* Memo) { return Press(Memo, Skin.ShowsPress); });
        const std::string Dragged = Skin.OnForm(Drag);
        if (!Pressed.empty() || !Dragged.empty())
            Found += std::string(Skin.Name) + ": " + Pressed + Dragged + "\n";
    }
    EXPECT_EQ(Found, "");
}

namespace {
// The skin's size grip: its outer half, towards the corner it sizes from, a colour of its own.
constexpr TColor GripColor = RGB(10, 200, 90);
constexpr TColor GripCornerColor = RGB(200, 10, 150);
}  // namespace

// A skinned memo with both bars filling its form's client area, on a form left to right and
// on one laid out right to left: the box where the bars meet stands in the form's corner on
// the side the vertical bar shows. The real pointer over it gets the size grip of that corner
// (the answer and the cursor the system gives the form's own frame there), and the box shows
// the skin's grip in that corner, turned towards it, on the screen and in every print.
TEST(EditSubclass, TheCornerBoxInTheFormsCornerIsASizeGripWhereItShows)
{
    const struct {
        const char* Name;
        bool Mirrored;
        LRESULT Answer;
        LPCSTR Cursor;
    } Layouts[] = {{"left to right", false, HTBOTTOMRIGHT, IDC_SIZENWSE},
                   {"mirrored", true, HTBOTTOMLEFT, IDC_SIZENESW}};
    for (const auto& Layout : Layouts) {
        SCOPED_TRACE(Layout.Name);
        subclasstest::TPrintStage<subclasstest::TScrollSkin> Stage;
        subclasstest::AddGripImage(Stage.Skin.Manager, GripColor, GripCornerColor);
        if (Layout.Mirrored)
            LayOutWindowRightToLeft(Stage.Form->Handle());
        auto* Memo = Place<TMemo>(Stage.Form, 0, 0, Stage.Form->ClientWidth(), Stage.Form->ClientHeight());
        Memo->SetWordWrap(false);
        Memo->SetScrollBars(ssBoth);
        for (int Line = 0; Line < 30; ++Line)
            Memo->Lines()->Add("Line " + std::to_string(Line) + " of a text wider than the window");
        Memo->HandleNeeded();
        HWND Wnd = Memo->Handle();
        TkCommonData* Data = subclasstest::ControlSkinData(Memo, Stage.Skin.Manager, "EDIT");
        auto* Sub = New<TskEditWnd>(Wnd, true, "EDIT", nullptr, Data);
        Stage.Form->SetFocus();
        Pump();

        // The box as the screen shows it: below the client, beside it where the frame left
        // the vertical bar room.
        WINDOWINFO W{};
        W.cbSize = sizeof(W);
        GetWindowInfo(Wnd, &W);
        const int Thickness = GetSystemMetrics(SM_CXVSCROLL);
        const bool OnTheLeft = W.rcClient.left - W.rcWindow.left > W.rcWindow.right - W.rcClient.right;
        EXPECT_EQ(OnTheLeft, Layout.Mirrored);
        const RECT Box{OnTheLeft ? W.rcClient.left - Thickness : W.rcClient.right, W.rcClient.bottom,
                       OnTheLeft ? W.rcClient.left : W.rcClient.right + Thickness,
                       W.rcClient.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        const POINT Middle{(Box.left + Box.right) / 2, (Box.top + Box.bottom) / 2};
        EXPECT_EQ(SendMessageA(Wnd, WM_NCHITTEST, 0, MAKELPARAM(Middle.x, Middle.y)), Layout.Answer);
        POINT AtBox = Middle;
        ScreenToClient(Wnd, &AtBox);
        MoveTo(Wnd, AtBox);
        Pump();
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, Layout.Cursor));
        RestAway();

        // The grip's outer column at the box's bottom corner towards the form's, its inner
        // half beside it.
        const TPixels Shown = ScreenPixels(Wnd, TPrintArea::Window);
        const int Outer = (OnTheLeft ? Box.left : Box.right - 1) - W.rcWindow.left;
        const int Inner = Outer + (OnTheLeft ? 5 : -5);
        const int Bottom = Box.bottom - 1 - W.rcWindow.top;
        EXPECT_EQ(Shown.At(Outer, Bottom), PixelOf(GripCornerColor));
        EXPECT_EQ(Shown.At(Inner, Bottom), PixelOf(GripColor));
        EXPECT_EQ(PrintsDifferFromScreen(Wnd), "");
        Sub->Free();
        Memo->Free();
        Data->Free();
    }
}

namespace {
// A foreign edit whose "FocusColor" setter refuses the first colour it is given.
class TRefusingColourEdit : public TEdit {
    TARN_CLASS(TRefusingColourEdit, TEdit)
public:
    using TEdit::TEdit;
    int32_t FocusColor = static_cast<int32_t>(clYellow);
    bool Refused = false;
};
}

// The frame's paint swallows what the recolouring raises, and the window's later style
// changes still reach the subclass (a bar moved to the left is drawn there).
TEST(EditSubclass, AFramePaintWhoseRecolouringRaisesLeavesTheWindowsStyleChangesHeard)
{
    TOrdinalProperties::Register(TRefusingColourEdit::StaticClass(), "FocusColor",
                                 {[](const TObject* O) {
                                      return static_cast<const TRefusingColourEdit*>(O)->FocusColor;
                                  },
                                  [](TObject* O, int32_t V) {
                                      auto* Edit = static_cast<TRefusingColourEdit*>(O);
                                      if (!Edit->Refused) {
                                          Edit->Refused = true;
                                          throw Exception("the colour is refused");
                                      }
                                      Edit->FocusColor = V;
                                  }});
    TEditSkin Skin;
    TSkinnedControl<TRefusingColourEdit> Edit(Skin);
    Edit.Form->Show();
    auto* Sub = Edit.Subclass_<TskEditWnd>();
    ASSERT_FALSE(Sub->ParamsApplied);
    Edit.Data->BGChanged = true;
    const HWND Wnd = Edit.Control->Handle();
    LRESULT Result = -1;
    EXPECT_NO_THROW(Result = SendMessageA(Wnd, WM_NCPAINT, 1, 0));
    EXPECT_EQ(Result, 0);
    ASSERT_TRUE(Edit.Control->Refused);
    SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    EXPECT_TRUE(Sub->LeftScrollBar);
}
