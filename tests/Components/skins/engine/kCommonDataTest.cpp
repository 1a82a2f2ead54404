/*
 * Tests the per-control skin state (TkCommonData) by driving real forms and boxes and reading back
 * its fields, its answers to SMC_ commands sent with SendCommand, and the pixels it copies from
 * its cache bitmap. TBoxOnForm gives most tests a white form holding a red box whose window
 * already exists. TOneSectionSkin, made before the controls that should see it, supplies the skin
 * manager that states without a manager of their own follow. Tests without one rely on
 * DefaultSkinManager being empty. The globals SkinChangeInProgress and InvalidateSectionName are
 * shared with the state, so the test that sets them clears them before it ends.
 */
#include "Components/skins/engine/kCommonData.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "tests/Components/skins/SkinTestControls.h"

namespace {
// Edits live in a unit built on the skin state, which knows their class by name.
class TCustomEdit : public TSkinBox {
    // Only the class name differs from TSkinBox; the edit test below expects a control of this
    // name, without custom colours, to take the window colours when its skin is dropped.
    TARN_CLASS(TCustomEdit, TSkinBox)
public:
    using TSkinBox::TSkinBox;
};

// A form with one skinned box on it, the box red and its window made.
struct TBoxOnForm {
    // The colours are set before the window is made, so the plain path answers with clRed wherever
    // a background colour is asked for, and with white for the form behind a transparent section.
    TBoxOnForm()
    {
        Form = MakeForm(200, 120);
        Form->SetColor(clWhite);
        Box = Place<TSkinBox>(Form, 10, 10, 40, 30);
        Box->SetColor(clRed);
        // With its window made the box counts as a ready owner: section changes reach it as
        // recorded commands, while an orphan box with no parent, as in the section test, hears
        // none.
        Box->HandleNeeded();
    }
    // Only the form is freed; the box is left to go with it.
    ~TBoxOnForm() { Form->Free(); }
    TkCommonData* Data() const { return Box->SkinData(); }

    TForm* Form;
    TSkinBox* Box;
};

// A form with a form provider.
class TProvidedForm : public TForm {
    TARN_CLASS(TProvidedForm, TForm)
public:
    // The provider is made in the initializer with the form as its owner, so it exists as soon as
    // the constructor returns; the provider test reads its SkinData and expects section index 0
    // under a skin.
    explicit TProvidedForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
};

// A form whose skin state sees its messages first.
class TSkinForm : public TForm {
    TARN_CLASS(TSkinForm, TForm)
public:
    // The form owns its state through the unique_ptr below, and TObjectDeleter frees it when the
    // form goes.
    explicit TSkinForm(TComponent* AOwner) : TForm(AOwner), FCommonData(New<TkCommonData>(this, false)) {}
    TkCommonData* SkinData() const { return FCommonData.get(); }

protected:
    // CommonWndProc sees each message first; when it returns true the message counts as handled
    // and the inherited handler is skipped, otherwise both run in that order.
    void WndProc(TMessage& Message) override
    {
        if (!CommonWndProc(Message, FCommonData.get()))
            inherited::WndProc(Message);
    }

private:
    std::unique_ptr<TkCommonData, TObjectDeleter> FCommonData;
};

// A box placed while a form designer shows its owner.
class TDesignedBox : public TSkinBox {
    TARN_CLASS(TDesignedBox, TSkinBox)
public:
    // csDesigning is set in the constructor, so the box counts as designed from the start; the
    // tests expect the cache to be left out under such a box and no section to be taken inside a
    // frame.
    explicit TDesignedBox(TComponent* AOwner) : TSkinBox(AOwner) { IncludeState(csDesigning); }
};
}

// Each command in the table is sent to a fresh fixture with no skin manager. Most answer 0.
// SMC_ISSKINNED, SMC_GETUPDATING and SMC_GETPARTLYPAINTED answer 1. SMC_GETBGCOLOR answers the
// box's own red, SMC_GETAPPLICATION answers the Application pointer, and the unknown command 99
// answers 0.
TEST(CommonData, WithoutManagerEveryCommandIsAnsweredAsThePlainPathSays)
{
    struct TCase {
        uint16_t Command;
        intptr_t Expected;
    };
    // The expected answer is the Application object's address, cast to the same integer type that
    // SendCommand returns.
    const auto App = reinterpret_cast<intptr_t>(Application);
    const TCase Cases[] = {
        {SMC_SETNEWSKIN, 0},     {SMC_REMOVESKIN, 0},   {SMC_REFRESH, 0},         {SMC_GETPROVIDER, 0},
        {SMC_CHILDPAINTING, 0},  {SMC_PARENTPAINTED, 0}, {SMC_ISSKINNED, 1},      {SMC_SETUPDATING, 0},
        {SMC_SETKEEPCACHE, 0},   {SMC_GETUPDATING, 1},  {SMC_GETPARTLYPAINTED, 1}, {SMC_INVALIDATEIFTRANSPARENT, 0},
        {SMC_INVALIDATESECTION, 0}, {SMC_MENUBORDER, 0}, {SMC_STOPFADING, 0},     {SMC_INVALIDATECACHE, 0},
        {SMC_REPAINTNOW, 0},     {SMC_HASCOMPLEXBG, 0}, {SMC_PARENTCHANGED, 0},   {SMC_GETBGCOLOR, clRed},
        {SMC_SETPARTLYPAINTED, 0}, {SMC_PREPARECACHE, 0}, {SMC_DRAWFADEFRAME, 0}, {SMC_ADAPTCONTROL, 0},
        {SMC_GETSKININDEX, 0},   {SMC_GETSKINMANAGER, 0}, {SMC_MOUSEENTER, 0},    {SMC_MOUSELEAVE, 0},
        {SMC_BEGINUPDATE, 0},    {SMC_ENDUPDATE, 0},    {SMC_GETBG, 0},           {SMC_GETDISABLEDKIND, 0},
        {SMC_FLAGS, 0},          {SMC_BEFORESCROLL, 0}, {SMC_AFTERSCROLL, 0},     {SMC_GETAPPLICATION, App},
        {SMC_GETCLIENTOFFSET, 0}, {99, 0},
    };
    // A new fixture per case keeps commands that change state, such as SMC_SETUPDATING or
    // SMC_REMOVESKIN, from changing what later cases see.
    for (const TCase& Case : Cases) {
        TBoxOnForm Fixture;
        EXPECT_EQ(SendCommand(Fixture.Box, Case.Command), Case.Expected) << "command " << Case.Command;
    }
}

TEST(CommonData, AFreshStateFindsNoManagerAndAnswersTheOwnersOwnLook)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    EXPECT_FALSE(Data->Updating);
    // Commands heard while the window was made are cleared, so only those caused by Loaded are
    // compared.
    Fixture.Box->Commands.clear();
    // Kind 3 is set before Loaded so that the default section it picks is EDIT, as in the section
    // table below.
    Data->ControlKind = 3;
    Data->Loaded();

    // Taking its section, the ready box was told to drop a skin it never had.
    EXPECT_EQ(Data->SkinSection(), "EDIT");
    EXPECT_EQ(Fixture.Box->Commands, (std::vector<THeardCommand>{{SMC_REMOVESKIN, 0, 0}}));
    // Dropping the skin leaves the state updating, and all five indices at -1.
    EXPECT_TRUE(Data->Updating);
    EXPECT_EQ(Data->GetSkinManager(), nullptr);
    EXPECT_EQ(Data->SkinIndex, -1);
    EXPECT_EQ(Data->BorderIndex, -1);
    EXPECT_EQ(Data->TextureIndex, -1);
    EXPECT_EQ(Data->HotTextureIndex, -1);
    EXPECT_EQ(Data->GlowIndex, -1);
    EXPECT_EQ(Data->OwnerControl, Fixture.Box);
    EXPECT_EQ(Data->OwnerObject, Fixture.Box);
    EXPECT_TRUE(Data->BGChanged);
    EXPECT_TRUE(Data->PartlyPainted);
    // The cache bitmap exists from the start but is 0 wide until something sizes it, in 24-bit
    // format.
    ASSERT_NE(Data->CacheBmp, nullptr);
    EXPECT_EQ(Data->CacheBmp->PixelFormat(), pf24bit);
    EXPECT_EQ(Data->CacheBmp->Width(), 0);

    EXPECT_FALSE(Data->Skinned());
    EXPECT_FALSE(Data->Skinned(true));
    EXPECT_FALSE(Data->IsUpdating());
    // Without a section both dependency checks answer true; the complex-background test expects
    // PositionDependent to be false once a skin section is found.
    EXPECT_TRUE(Data->PositionDependent());
    EXPECT_TRUE(Data->ParentDependent());
    EXPECT_FALSE(Data->HasComplexBg());
    EXPECT_FALSE(Data->IsTransparent());
    EXPECT_EQ(Data->MaxBorderWidth(), 0);
    // With no skin, either first argument gives the owner's own colour, red here.
    EXPECT_EQ(Data->GetBgColor(0, nullptr), clRed);
    EXPECT_EQ(Data->GetBgColor(1, nullptr), clRed);
    TskBackgroundInfo Info;
    EXPECT_TRUE(Data->FillBgInfo(Info, 0, nullptr));
    EXPECT_EQ(Info.BgType, bgColor);
    EXPECT_EQ(Info.Color, clRed);
    TskCacheInfo Cache;
    // The parent cache query succeeds but reports no ready cache, with the owner's colour as its
    // fill.
    EXPECT_TRUE(Data->GetParentCacheInfo(Cache));
    EXPECT_FALSE(Cache.Ready);
    EXPECT_EQ(Cache.FillColor, clRed);
}

// Freeing a control must delete its cache bitmap's GDI object. GetObjectType answers 0 for a
// handle that no longer names a GDI object, so that result is the check.
TEST(CommonData, TheStateOfADestroyedControlGoesWithItsCacheBitmap)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 10, 10, 40, 30);
    // InitCacheBmp sizes the cache to the box, 40 wide, which the assertion checks before the
    // handle is taken.
    Box->SkinData()->InitCacheBmp();
    ASSERT_EQ(Box->SkinData()->CacheBmp->Width(), 40);
    HBITMAP Cache = Box->SkinData()->CacheBmp->Handle();
    ASSERT_EQ(GetObjectType(Cache), static_cast<DWORD>(OBJ_BITMAP));

    Box->Free();
    EXPECT_EQ(GetObjectType(Cache), 0u);
    Form->Free();
}

// Kinds 3, 32, 51 and 226 have named sections. Kind 138 has none in the table, so the section
// falls back to the class name in upper case, "TSKINBOX". Each box has no owner and is freed at
// once.
TEST(CommonData, DefaultSectionsFollowTheKindElseTheClassName)
{
    struct TCase {
        int Kind;
        const char* Section;
    };
    const TCase Cases[] = {{3, "EDIT"}, {32, "CHECKBOX"}, {51, "PANEL"}, {226, "GROUPBOX"}, {138, "TSKINBOX"}};
    for (const TCase& Case : Cases) {
        auto* Box = New<TSkinBox>(nullptr);
        Box->SkinData()->ControlKind = Case.Kind;
        Box->SkinData()->SetDefaultSection();
        EXPECT_EQ(Box->SkinData()->SkinSection(), Case.Section) << Case.Kind;
        Box->Free();
    }
}

TEST(CommonData, ASectionIsStoredUpperCaseAndAReadyOwnerDropsItsSkinOncePerChange)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    // An empty name is stored as "UNKNOWN", which gives the later calls a known starting section.
    Data->SetSkinSection("");
    EXPECT_EQ(Data->SkinSection(), "UNKNOWN");
    Fixture.Box->Commands.clear();

    // "edit" and "EDIT" are the same name once upper-cased, so the second call changes nothing and
    // exactly one SMC_REMOVESKIN is heard.
    Data->SetSkinSection("edit");
    Data->SetSkinSection("EDIT");
    EXPECT_EQ(Data->SkinSection(), "EDIT");
    EXPECT_EQ(Fixture.Box->Commands, (std::vector<THeardCommand>{{SMC_REMOVESKIN, 0, 0}}));
    EXPECT_TRUE(Data->Updating);
    EXPECT_EQ(Data->SkinIndex, -1);

    // A box with no owner and no parent still stores the upper-cased name but is sent no command.
    auto* Orphan = New<TSkinBox>(nullptr);
    Orphan->SkinData()->SetSkinSection("panel");
    EXPECT_EQ(Orphan->SkinData()->SkinSection(), "PANEL");
    EXPECT_TRUE(Orphan->Commands.empty());
    Orphan->Free();
}

TEST(CommonData, CommandsSetTheFlagsTheyName)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    TSkinBox* Box = Fixture.Box;

    // The last argument carries the flag value: 1 sets Updating and 0 clears it. SMC_SETKEEPCACHE
    // works the same way for KeepCache.
    SendCommand(Box, SMC_SETUPDATING, 0, 1);
    EXPECT_TRUE(Data->Updating);
    SendCommand(Box, SMC_SETUPDATING, 0, 0);
    EXPECT_FALSE(Data->Updating);
    SendCommand(Box, SMC_SETKEEPCACHE, 0, 1);
    EXPECT_TRUE(Data->KeepCache);

    // Both flags are cleared by hand so the queries below can show them at 0 and the commands can
    // be seen setting them again.
    Data->BGChanged = false;
    Data->PartlyPainted = false;
    EXPECT_EQ(SendCommand(Box, SMC_GETUPDATING), 0);
    EXPECT_EQ(SendCommand(Box, SMC_GETPARTLYPAINTED), 0);
    SendCommand(Box, SMC_SETPARTLYPAINTED);
    SendCommand(Box, SMC_INVALIDATECACHE);
    EXPECT_TRUE(Data->PartlyPainted);
    EXPECT_TRUE(Data->BGChanged);

    // A zero third argument reads the flags back unchanged. With 1 the flags are worked out again,
    // and for a plain box they come out as 0.
    Data->SkinStateFlags = ssSimpleBg;
    EXPECT_EQ(SendCommand(Box, SMC_FLAGS, 0), ssSimpleBg);
    SendCommand(Box, SMC_FLAGS, 1);
    EXPECT_EQ(Data->SkinStateFlags, 0) << "a box is no container";
}

TEST(CommonData, OnlyTheOwnManagersRemovalDropsTheSkin)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    // The cache is sized first, to 40 wide, so the test can see whether a removal empties it.
    Data->InitCacheBmp();

    // Another manager's command; its LParam is only compared, never followed.
    SendCommand(Fixture.Box, SMC_REMOVESKIN, 0x4242);
    EXPECT_FALSE(Data->Updating);
    EXPECT_EQ(Data->CacheBmp->Width(), 40);

    // An LParam of 0 matches this state's own manager, which is none, so the skin is dropped:
    // Updating is set and the cache goes back to 0 wide.
    SendCommand(Fixture.Box, SMC_REMOVESKIN, 0);
    EXPECT_TRUE(Data->Updating);
    EXPECT_EQ(Data->CacheBmp->Width(), 0);
    // SMC_REFRESH ends the update and marks the background stale.
    SendCommand(Fixture.Box, SMC_REFRESH, 0);
    EXPECT_FALSE(Data->Updating);
    EXPECT_TRUE(Data->BGChanged);
}

TEST(CommonData, AnEditWhoseSkinIsRemovedTakesTheWindowColoursUnlessItKeepsItsOwn)
{
    TForm* Form = MakeForm(200, 120);
    auto* Edit = Place<TCustomEdit>(Form, 10, 10, 60, 20);
    auto* Custom = Place<TCustomEdit>(Form, 10, 40, 60, 20);
    for (TCustomEdit* Each : {Edit, Custom}) {
        Each->SetColor(clYellow);
        Each->Font()->SetColor(clBlue);
    }
    // Custom colour and custom font make an edit keep the yellow and blue set above when its skin
    // is dropped.
    Custom->SkinData()->SetCustomColor(true);
    Custom->SkinData()->SetCustomFont(true);

    // Setting the section on each edit drops the skin, as in the tests above; only the edit
    // without custom colours changes.
    Edit->SkinData()->SetSkinSection("EDIT");
    Custom->SkinData()->SetSkinSection("EDIT");
    EXPECT_EQ(Edit->Color(), clWindow);
    EXPECT_EQ(Edit->Font()->Color(), clWindowText);
    EXPECT_EQ(Custom->Color(), clYellow);
    EXPECT_EQ(Custom->Font()->Color(), clBlue);
    Form->Free();
}

TEST(CommonData, AMoveMarksTheCacheStaleAndTellsTheChildrenTheirParentMoved)
{
    TBoxOnForm Fixture;
    // The child's window is made so it can hear commands; BGChanged and both command lists are
    // then reset, so only what the move causes is compared.
    auto* Child = Place<TSkinBox>(Fixture.Box, 2, 2, 10, 10);
    Child->HandleNeeded();
    Fixture.Data()->BGChanged = false;
    Fixture.Box->Commands.clear();
    Child->Commands.clear();

    // Moving the box marks its cache stale. The box records SMC_PARENTCHANGED with 1 and its child
    // records it with 0, each exactly once.
    Fixture.Box->SetBounds(20, 15, 40, 30);
    EXPECT_TRUE(Fixture.Data()->BGChanged);
    EXPECT_EQ(Fixture.Box->Commands, (std::vector<THeardCommand>{{SMC_PARENTCHANGED, 1, 0}}));
    EXPECT_EQ(Child->Commands, (std::vector<THeardCommand>{{SMC_PARENTCHANGED, 0, 0}}));
}

TEST(CommonData, HidingGivesTheCacheBackAndShowingMarksItStale)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    Data->InitCacheBmp();
    // Updating is forced on, so that showing the box again can be seen to clear it.
    Data->Updating = true;
    // Hiding gives the cache back, leaving it 0 wide, and leaves Updating set.
    Fixture.Box->SetVisible(false);
    EXPECT_EQ(Data->CacheBmp->Width(), 0);
    EXPECT_TRUE(Data->Updating);

    Data->BGChanged = false;
    Fixture.Box->SetVisible(true);
    EXPECT_FALSE(Data->Updating);
    EXPECT_TRUE(Data->BGChanged);
}

TEST(CommonData, FocusAndMouseSetTheHotStateExceptForKindsWithoutOne)
{
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    Fixture.Box->SetTabStop(true);
    HWND Handle = Fixture.Box->Handle();

    // Focus messages are sent straight to the window, so Focused follows WM_SETFOCUS and
    // WM_KILLFOCUS without the form being shown.
    SendMessageA(Handle, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(Data->Focused);
    SendMessageA(Handle, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(Data->Focused);

    struct TCase {
        int Kind;
        bool HotWhileAbove;
    };
    // Entering with the mouse sets MouseAbove for kind 3 only; kinds 51 and 19 stay cold. Leaving
    // clears it for every kind.
    for (TCase Case : {TCase{3, true}, TCase{51, false}, TCase{19, false}}) {
        Data->ControlKind = Case.Kind;
        Fixture.Box->Perform(CM_MOUSEENTER, 0, 0);
        EXPECT_EQ(Data->MouseAbove, Case.HotWhileAbove) << Case.Kind;
        Fixture.Box->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(Data->MouseAbove) << Case.Kind;
    }
}

TEST(CommonData, AControlThatLosesTheFocusWhileHiddenOrDisabledShowsNoFocusWhenBack)
{
    for (bool Hide : {true, false}) {
        SCOPED_TRACE(Hide ? "hidden" : "disabled");
        TBoxOnForm Fixture;
        auto* Other = Place<TSkinBox>(Fixture.Form, 60, 10, 40, 30);
        Other->SetTabStop(true);
        Fixture.Box->SetTabStop(true);
        // The form is shown so that SetFocus really moves the Windows focus, which the first
        // assertion checks.
        Fixture.Form->Show();
        Fixture.Box->SetFocus();
        ASSERT_EQ(GetFocus(), Fixture.Box->Handle());
        ASSERT_TRUE(Fixture.Data()->Focused);
        if (Hide)
            Fixture.Box->SetVisible(false);
        else
            Fixture.Box->SetEnabled(false);
        // The focus leaves while the box is hidden or disabled. Focused must still be cleared
        // then, and must stay clear once the box is visible and enabled again.
        Other->SetFocus();
        EXPECT_NE(GetFocus(), Fixture.Box->Handle());
        EXPECT_FALSE(Fixture.Data()->Focused);
        Fixture.Box->SetVisible(true);
        Fixture.Box->SetEnabled(true);
        EXPECT_FALSE(Fixture.Data()->Focused);
        EXPECT_FALSE(Fixture.Data()->ControlIsActive()) << "no hot look while another control has the focus";
    }
}

TEST(CommonData, ABackgroundRecordIsFilledOnlyWhenThisProcessLentIt)
{
    TBoxOnForm Fixture;
    TskBackgroundInfo Foreign;
    Foreign.Color = 0x123456;
    // The address of a record made here was not lent through GetBgInfo, so the state writes
    // nothing: BgType keeps its bgNotAnswered value and Color keeps 0x123456.
    EXPECT_EQ(SendCommand(Fixture.Box, SMC_GETBG, reinterpret_cast<intptr_t>(&Foreign)), 0);
    EXPECT_EQ(Foreign.BgType, bgNotAnswered);
    EXPECT_EQ(Foreign.Color, 0x123456);
    // An address nobody lent is never written through, whatever it is.
    EXPECT_EQ(SendCommand(Fixture.Box, SMC_GETBG, 0x10), 0);

    TskBackgroundInfo Lent;
    // GetBgInfo lends its record to the state, so this time it is filled with the plain answer,
    // the box's red.
    EXPECT_TRUE(GetBgInfo(Lent, Fixture.Box, false));
    EXPECT_EQ(Lent.BgType, bgColor);
    EXPECT_EQ(Lent.Color, clRed);
}

TEST(CommonData, WithASkinBothBackgroundColourAnswersMixTheParentByItsPercentage)
{
    struct TCase {
        int Transparency;
        TColor Expected;
    };
    // A black section over the white form. The expected values match 255 × percentage / 100
    // rounded to the nearest: 25 gives 63.75, so 0x40; 50 gives 127.5, so 0x80; 99 gives 252.45,
    // so 0xFC.
    const TCase Cases[] = {{0, 0x000000}, {25, 0x404040}, {50, 0x808080}, {99, 0xFCFCFC}, {100, 0xFFFFFF}};
    for (const TCase& Case : Cases) {
        // The skin is made before the fixture, so the box finds the PANEL section when its section
        // is set.
        TOneSectionSkin Skin("PANEL");
        Skin.Section().Color = clBlack;
        Skin.Section().Transparency = Case.Transparency;
        TBoxOnForm Fixture;
        TkCommonData* Data = Fixture.Data();
        Data->SetSkinSection("PANEL");

        ASSERT_TRUE(Data->Skinned());
        // The command answers 1 for this one-section skin.
        EXPECT_EQ(SendCommand(Fixture.Box, SMC_GETSKININDEX), 1);
        EXPECT_EQ(Data->IsTransparent(), Case.Transparency > 0);
        EXPECT_EQ(Data->GetBgColor(0, nullptr), Case.Expected) << Case.Transparency;
        EXPECT_EQ(SendCommand(Fixture.Box, SMC_GETBGCOLOR), Case.Expected) << Case.Transparency;
    }
}

TEST(CommonData, AStateFollowsTheDefaultManagerAndRefreshesWhenItIsNamed)
{
    TOneSectionSkin Skin("PANEL");
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    Data->SetSkinSection("PANEL");
    // Without a manager of its own the state follows the skin's manager and finds PANEL at index
    // 0.
    EXPECT_EQ(Data->GetSkinManager(), Skin.Manager);
    EXPECT_EQ(Data->SkinIndex, 0);

    Fixture.Box->Commands.clear();
    // Naming the manager it already follows still sends SMC_REFRESH, with the manager's address as
    // the last value.
    Data->SetSkinManager(Skin.Manager);
    const auto Manager = reinterpret_cast<intptr_t>(Skin.Manager);
    EXPECT_EQ(Fixture.Box->Commands, (std::vector<THeardCommand>{{SMC_REFRESH, 0, Manager}}));
    EXPECT_EQ(Data->GetSkinManager(), Skin.Manager);
}

// Its own manager taken away, a state follows the default manager again, skinned by it.
TEST(CommonData, AStateWhoseManagerIsTakenAwayFollowsTheDefaultManagersSkin)
{
    TOneSectionSkin Skin("PANEL");
    auto* Other = New<TkSkinManager>(nullptr);
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    Data->SetSkinSection("PANEL");
    // The other manager holds no sections, so PANEL is not found and the index drops to -1.
    Data->SetSkinManager(Other);
    ASSERT_EQ(Data->SkinIndex, -1);

    Fixture.Box->Commands.clear();
    // With nullptr the state follows the default manager again, finds PANEL at 0, and hears one
    // refresh that carries Skin.Param().
    Data->SetSkinManager(nullptr);
    EXPECT_EQ(Data->GetSkinManager(), Skin.Manager);
    EXPECT_EQ(Data->SkinIndex, 0);
    EXPECT_TRUE(Data->Skinned());
    EXPECT_EQ(Fixture.Box->Commands, (std::vector<THeardCommand>{{SMC_REFRESH, 0, Skin.Param()}}));
    Other->Free();
}

namespace {
// The state's cache is replaced by a filled 24-bit bitmap of the given size. The returned pointer
// stays owned by the state.
TBitmap* CacheOfColour(TkCommonData* Data, int Width, int Height, TColor Color)
{
    Data->CacheBmp.reset(CreateBmp24(Width, Height));
    Data->CacheBmp->Canvas()->Brush()->SetColor(Color);
    Data->CacheBmp->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return Data->CacheBmp.get();
}

// The bitmap stands for the screen. The caller owns it and must free it.
TBitmap* ScreenOfColour(int Width, int Height, TColor Color)
{
    TBitmap* Bmp = CreateBmp24(Width, Height);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(Rect(0, 0, Width, Height));
    return Bmp;
}
}

TEST(CommonData, TheCacheIsCopiedAroundGraphicChildren)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 60, 40);
    auto* Shape = New<TTestShape>(Box);
    Shape->SetParent(Box);
    // The shape covers 10..20 on both axes and the windowed child covers 30..40 across. The target
    // rectangle ends at 50, so pixel 55 is left alone.
    Shape->SetBounds(10, 10, 10, 10);
    auto* Inner = Place<TPlainBox>(Box, 30, 10, 10, 10);
    CacheOfColour(Box->SkinData(), 60, 40, clRed);
    TBitmap* Screen = ScreenOfColour(60, 40, clBlack);
    // The copy is expected to skip the graphic child's area, leaving black there, while it paints
    // over the windowed child's area with red.
    CopyCacheExcludingChildren(Box, Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false, Screen->Canvas()->Handle(),
                               Rect(0, 0, 50, 40));
    EXPECT_EQ(Screen->Canvas()->Pixels(5, 5), clRed);
    EXPECT_EQ(Screen->Canvas()->Pixels(15, 15), clBlack);   // the graphic child
    EXPECT_EQ(Screen->Canvas()->Pixels(35, 15), clRed);     // a windowed child clips itself
    EXPECT_EQ(Screen->Canvas()->Pixels(55, 15), clBlack);   // outside the target rectangle
    Inner->Free();
    Screen->Free();
    Form->Free();
}

TEST(CommonData, TheCacheOfAWindowIsCopiedAroundItsChildWindows)
{
    TForm* Form = MakeForm(200, 120);
    auto* Box = Place<TSkinBox>(Form, 0, 0, 60, 40);
    auto* Inner = Place<TPlainBox>(Box, 30, 10, 10, 10);
    // The child window and the shown form are needed because this copy works from real child
    // windows, not from the control list.
    Inner->HandleNeeded();
    Form->Show();
    CacheOfColour(Box->SkinData(), 60, 40, clRed);
    TBitmap* Screen = ScreenOfColour(60, 40, clBlack);
    CopyCacheExcludingChildWnds(Box->Handle(), Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false,
                                Screen->Canvas()->Handle(), Rect(0, 0, 60, 40));
    EXPECT_EQ(Screen->Canvas()->Pixels(5, 5), clRed);
    // The child window covers 30..40, so pixel 35 stays black while 45, past it, turns red.
    EXPECT_EQ(Screen->Canvas()->Pixels(35, 15), clBlack);
    EXPECT_EQ(Screen->Canvas()->Pixels(45, 15), clRed);
    Screen->Free();
    Form->Free();
}

// The cache is left out under a child only where the child would not paint over it: a
// graphic child, an opaque one, one placed at design time; never under a hidden child.
// Without a cache nothing is copied.
TEST(CommonData, TheCacheIsLeftOutOnlyUnderChildrenThatPaintThemselvesInIt)
{
    const struct {
        const char* Name;
        std::function<TControl*(TWinControl*)> Place;
        TColor Under;
    } Cases[] = {
        {"a graphic child", [](TWinControl* Box) { return Place<TTestShape>(Box, 10, 10, 10, 10); }, clBlack},
        {"a hidden graphic child",
         [](TWinControl* Box) {
             TControl* Child = Place<TTestShape>(Box, 10, 10, 10, 10);
             Child->SetVisible(false);
             return Child;
         },
         clRed},
        {"a windowed child", [](TWinControl* Box) { return Place<TPlainBox>(Box, 10, 10, 10, 10); }, clRed},
        {"an opaque windowed child",
         [](TWinControl* Box) {
             TControl* Child = Place<TPlainBox>(Box, 10, 10, 10, 10);
             TControlStyle Style = Child->ControlStyle();
             Style.Include(csOpaque);
             Child->SetControlStyle(Style);
             return Child;
         },
         clBlack},
        {"a windowed child placed at design time",
         [](TWinControl* Box) { return Place<TDesignedBox>(Box, 10, 10, 10, 10); }, clBlack},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TSkinBox>(Form, 0, 0, 60, 40);
        // The child is placed before either copy, so the first copy, made while the cache is still
        // empty, can show that nothing is copied at all.
        Case.Place(Box);
        std::unique_ptr<TBitmap, TObjectDeleter> Screen(ScreenOfColour(60, 40, clBlack));
        CopyCacheExcludingChildren(Box, Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false, Screen->Canvas()->Handle(),
                                   Rect(0, 0, 60, 40));
        EXPECT_EQ(Screen->Canvas()->Pixels(5, 5), clBlack) << "no cache yet";
        // The cache now exists, so the second copy paints red everywhere except, in some cases,
        // under the child at 15,15.
        CacheOfColour(Box->SkinData(), 60, 40, clRed);
        CopyCacheExcludingChildren(Box, Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false, Screen->Canvas()->Handle(),
                                   Rect(0, 0, 60, 40));
        EXPECT_EQ(Screen->Canvas()->Pixels(5, 5), clRed);
        EXPECT_EQ(Screen->Canvas()->Pixels(15, 15), Case.Under);
        Form->Free();
    }
}

// A window's cache is left out under each child window it shows; a group box, without a
// skin to give its frame, or drawn with a sunken edge, is left out whole.
TEST(CommonData, TheCacheOfAWindowIsLeftOutUnderEachShownChildWindow)
{
    const struct {
        const char* Name;
        DWORD Style;
        DWORD ExStyle;
        TColor Under;
    } Cases[] = {{"a shown child", WS_VISIBLE, 0, clBlack},
                 {"a hidden child", 0, 0, clRed},
                 {"a group box", WS_VISIBLE | BS_GROUPBOX, 0, clBlack},
                 {"a sunken group box", WS_VISIBLE | BS_GROUPBOX, WS_EX_CLIENTEDGE, clBlack}};
    // With no default manager the group box has no skin to give its frame, so it is left out whole
    // even with a sunken edge.
    ASSERT_EQ(DefaultSkinManager, nullptr);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TSkinBox>(Form, 0, 0, 60, 40);
        Box->HandleNeeded();
        // A raw Win32 button child of the box; it goes when the box's window is destroyed with the
        // form. Without WS_VISIBLE it is hidden, and the cache is copied over it.
        CreateWindowExA(Case.ExStyle, "BUTTON", "", WS_CHILD | Case.Style, 10, 10, 20, 20, Box->Handle(), nullptr,
                        GetModuleHandleA(nullptr), nullptr);
        Form->Show();
        CacheOfColour(Box->SkinData(), 60, 40, clRed);
        std::unique_ptr<TBitmap, TObjectDeleter> Screen(ScreenOfColour(60, 40, clBlack));
        CopyCacheExcludingChildWnds(Box->Handle(), Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false,
                                    Screen->Canvas()->Handle(), Rect(0, 0, 60, 40));
        EXPECT_EQ(Screen->Canvas()->Pixels(5, 5), clRed);
        EXPECT_EQ(Screen->Canvas()->Pixels(20, 20), Case.Under);
        Form->Free();
    }
}

// A group box shows its skinned frame as its own DC lays it out: a mirrored box (one made in
// a right-to-left window) its left margin at its right on the screen, a box kept left to
// right at its left. The window's cache leaves that frame out where the box shows it,
// whether the DC it is copied to is mirrored (the window's own) or not.
TEST(CommonData, AGroupBoxIsLeftOutAlongItsFrameWhereItShowsIt)
{
    TOneSectionSkin Skin("GROUPBOX");
    TkMaskData Border;
    Border.ClassName = "GROUPBOX";
    Border.PropertyName = "BORDERSMASK";
    // The border mask gives a 2-pixel left margin, an 8-pixel right margin and a 3-pixel bottom
    // for the GROUPBOX section.
    Border.R = Rect(0, 0, 36, 12);
    Border.ImageCount = 3;
    Border.WL = 2;
    Border.WR = 8;
    Border.WB = 3;
    Border.Manager = Skin.Manager;
    Skin.Manager->Images().push_back(Border);
    struct TCase {
        const char* Name;
        bool BoxMirrored;
        // The frame's width at the box's left and right on the screen.
        int OnTheLeft;
        int OnTheRight;
    };
    const TCase Cases[] = {{"a mirrored box", true, 8, 2}, {"a box kept left to right", false, 2, 8}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Form = MakeForm(200, 120);
        Form->HandleNeeded();
        // The form is made right to left before the box and group are made, so windows made inside
        // it are mirrored unless the flag is taken off, as the next step does for the second case.
        SetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE,
                          GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        auto* Box = Place<TSkinBox>(Form, 0, 0, 60, 40);
        Box->HandleNeeded();
        // At 10 from the mirrored window's right edge: 20 to 50 from its left on the screen.
        HWND Group = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 5, 30, 30, Box->Handle(),
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!Case.BoxMirrored)
            SetWindowLongPtrA(Group, GWL_EXSTYLE, GetWindowLongPtrA(Group, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
        ASSERT_EQ((GetWindowLongPtrA(Group, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Case.BoxMirrored);
        Form->Show();
        for (DWORD Layout : {DWORD(LAYOUT_RTL), DWORD(0)}) {
            SCOPED_TRACE(Layout ? "mirrored DC" : "unmirrored DC");
            CacheOfColour(Box->SkinData(), 60, 40, clRed);
            std::unique_ptr<TBitmap, TObjectDeleter> Screen(ScreenOfColour(60, 40, clBlack));
            HDC DC = Screen->Canvas()->Handle();
            // The DC layout is set only for the copy and reset before reading, so Pixels always
            // reads in left-to-right screen positions.
            SetLayout(DC, Layout);
            CopyCacheExcludingChildWnds(Box->Handle(), Box->SkinData(), Rect(0, 0, 60, 40), 0, 0, false, DC,
                                        Rect(0, 0, 60, 40));
            SetLayout(DC, 0);
            // The box spans 20..50 on the screen. For the mirrored box the left margin is 8, so
            // pixel 27 stays black and 28 is red; the right margin is 2, so pixel 47 is red and 48
            // black.
            EXPECT_EQ(Screen->Canvas()->Pixels(20 + Case.OnTheLeft - 1, 20), clBlack) << "the frame at the left";
            EXPECT_EQ(Screen->Canvas()->Pixels(20 + Case.OnTheLeft, 20), clRed) << "inside the box";
            EXPECT_EQ(Screen->Canvas()->Pixels(50 - Case.OnTheRight - 1, 20), clRed) << "inside the box";
            EXPECT_EQ(Screen->Canvas()->Pixels(50 - Case.OnTheRight, 20), clBlack) << "the frame at the right";
            EXPECT_EQ(Screen->Canvas()->Pixels(15, 20), clRed) << "beside the box";
        }
        Form->Free();
    }
}

TEST(CommonData, ATransparentSectionWithANarrowBorderPassesTheBackgroundOnToItsParentAndAWideOneAnswersItself)
{
    struct TCase {
        int16_t Left;
        int16_t Right;
        bool OwnImage;
    };
    // The cases differ only in the right border width, 12 or 13; the first is expected to pass the
    // request to the parent and the second to answer from the box's own cache.
    const TCase Cases[] = {{12, 12, false}, {12, 13, true}};
    for (const TCase& Case : Cases) {
        TOneSectionSkin Skin("PANEL");
        Skin.Section().Transparency = 100;
        TkGeneralData Outer;
        Outer.ClassName = "OUTER";
        // OUTER has a full gradient, so the parent has an image of its own to answer with.
        Outer.GradientPercent = 100;
        Skin.Manager->Sections().push_back(Outer);
        TkMaskData Border;
        Border.WL = Case.Left;
        Border.WR = Case.Right;
        Skin.Manager->Images().push_back(Border);
        Skin.Section().BorderIndex = 0;

        TForm* Form = MakeForm(200, 120);
        auto* Parent = Place<TSkinBox>(Form, 0, 0, 150, 100);
        Parent->SkinData()->SetSkinSection("OUTER");
        auto* Box = Place<TSkinBox>(Parent, 20, 30, 40, 30);
        Box->SkinData()->SetSkinSection("PANEL");
        ASSERT_EQ(Box->SkinData()->BorderIndex, 0);

        TskBackgroundInfo Info;
        // The offsets passed in are replaced, not added to: the parent's answer gives the box's
        // place in it, 20,30, and the box's own answer gives 0,0.
        Info.OffsetX = 5;
        Info.OffsetY = 6;
        EXPECT_TRUE(Box->SkinData()->FillBgInfo(Info, 0, nullptr));
        EXPECT_EQ(Info.BgType, bgCachedImage) << Case.Right;
        if (Case.OwnImage) {
            EXPECT_EQ(Info.Bmp, Box->SkinData()->CacheBmp.get());
            EXPECT_EQ(Info.OffsetX, 0);
            EXPECT_EQ(Info.OffsetY, 0);
        } else {
            // The parent answers from its own image, at the box's place in it.
            EXPECT_EQ(Info.Bmp, Parent->SkinData()->CacheBmp.get());
            EXPECT_EQ(Info.OffsetX, 20);
            EXPECT_EQ(Info.OffsetY, 30);
        }
        Form->Free();
    }
}

TEST(CommonData, ALabelTakesItsFontFromTheFirstParentSectionGivingItsOwnPastMostlyTransparentOnes)
{
    struct TCase {
        int MiddleTransparency;
        bool MiddleGivesFont;
        bool OuterGivesFont;
        int Expected;  // 0 middle, 1 outer, -1 the default
    };
    // MIDDLE is section 0 and OUTER section 1. Transparency above 50 passes the question to the
    // parent: at 51 the outer section's font wins, or the default when it gives none. At 40 or 50
    // the middle section answers for itself, its own font or else the default.
    const TCase Cases[] = {
        {0, true, true, 0}, {40, false, true, -1}, {51, false, true, 1}, {51, true, false, -1}, {50, true, true, 0},
    };
    for (const TCase& Case : Cases) {
        TOneSectionSkin Skin("MIDDLE");
        Skin.Section().Transparency = Case.MiddleTransparency;
        Skin.Section().GiveOwnFont = Case.MiddleGivesFont;
        TkGeneralData Outer;
        Outer.ClassName = "OUTER";
        Outer.GiveOwnFont = Case.OuterGivesFont;
        Skin.Manager->Sections().push_back(Outer);

        TForm* Form = MakeForm(200, 120);
        auto* OuterBox = Place<TSkinBox>(Form, 0, 0, 150, 100);
        OuterBox->SkinData()->SetSkinSection("OUTER");
        auto* Middle = Place<TSkinBox>(OuterBox, 10, 10, 100, 60);
        Middle->SkinData()->SetSkinSection("MIDDLE");
        auto* Label = Place<TPlainBox>(Middle, 5, 5, 40, 20);
        Label->HandleNeeded();

        // A negative expectation means the default passed in, 7.
        const int Expected = Case.Expected < 0 ? 7 : Case.Expected;
        EXPECT_EQ(GetFontIndexFromParent(Label, 7, Skin.Manager), Expected)
            << Case.MiddleTransparency << " " << Case.MiddleGivesFont << " " << Case.OuterGivesFont;
        Form->Free();
    }
    // With no label and no manager the default comes straight back.
    EXPECT_EQ(GetFontIndexFromParent(nullptr, 7, nullptr), 7);
}

// Past a mostly transparent section the label looks further up; with nothing further up it
// takes the default, even from a section giving its own font.
TEST(CommonData, ALabelOnAMostlyTransparentSectionWithNothingUnderItTakesTheDefaultFont)
{
    struct TCase {
        int Transparency;
        int Expected;
    };
    for (const TCase& Case : {TCase{51, 7}, TCase{50, 0}}) {
        TOneSectionSkin Skin("TOP");
        Skin.Section().Transparency = Case.Transparency;
        Skin.Section().GiveOwnFont = true;
        // The form is top level, so past a mostly transparent section there is no parent left to
        // ask.
        auto* Top = MakeForm<TSkinForm>(120, 80);
        Top->SkinData()->SetSkinSection("TOP");
        auto* Label = Place<TPlainBox>(Top, 5, 5, 40, 20);
        Label->HandleNeeded();
        EXPECT_EQ(GetFontIndexFromParent(Label, 7, Skin.Manager), Case.Expected) << Case.Transparency;
        Top->Free();
    }
}

TEST(CommonData,
     ASectionNeedsAComplexBackgroundForAWideBorderTransparencyAGradientOrAnImageButTellsChildrenOnlyOfTheLastTwo)
{
    struct TCase {
        const char* What;
        int16_t BorderLeft;
        int Transparency;
        int GradientPercent;
        int GradientMode;
        int ImagePercent;
        bool Complex;
        uint16_t KindFlags;
        intptr_t Answer;  // to SMC_HASCOMPLEXBG: gradient or image, else the parent's or the place's say
    };
    // A border of 31 makes the background complex, one of 30 does not; transparency does too. Only
    // gradients and images answer 1 to SMC_HASCOMPLEXBG. Gradient modes 0, 1 and 2 give kind flags
    // 2, 1 and 3, mode 5 gives none, and an image gives bkImage.
    const TCase Cases[] = {
        {"plain", 0, 0, 0, 0, 0, false, 0, 0},
        {"border of 31", 31, 0, 0, 0, 0, true, 0, 0},
        {"border of 30", 30, 0, 0, 0, 0, false, 0, 0},
        {"half transparent", 0, 50, 0, 0, 0, true, 0, 0},
        {"transparent over an unskinned form", 0, 100, 0, 0, 0, true, 0, 0},
        {"vertical gradient", 0, 0, 40, 0, 0, true, 2, 1},
        {"horizontal gradient", 0, 0, 40, 1, 0, true, 1, 1},
        {"triangles", 0, 0, 40, 2, 0, true, 3, 1},
        {"other gradient", 0, 0, 40, 5, 0, true, 0, 1},
        {"image", 0, 0, 0, 0, 30, true, bkImage, 1},
    };
    for (const TCase& Case : Cases) {
        TOneSectionSkin Skin("PANEL");
        TkGeneralData& Section = Skin.Section();
        Section.Transparency = Case.Transparency;
        Section.GradientPercent = Case.GradientPercent;
        // Each case adds one full-width black-to-white band whose mode is the case's GradientMode.
        Section.GradientArray.push_back(TkGradBand{clBlack, clWhite, 100, Case.GradientMode});
        Section.ImagePercent = Case.ImagePercent;
        TkMaskData Border;
        Border.WL = Case.BorderLeft;
        Skin.Manager->Images().push_back(Border);
        Section.BorderIndex = 0;
        TBoxOnForm Fixture;
        TkCommonData* Data = Fixture.Data();
        Data->SetSkinSection("PANEL");

        EXPECT_EQ(Data->HasComplexBg(), Case.Complex) << Case.What;
        EXPECT_EQ(Data->BgKindFlags, Case.KindFlags) << Case.What;
        EXPECT_EQ(SendCommand(Fixture.Box, SMC_HASCOMPLEXBG), Case.Answer) << Case.What;
        // With a section found, no case depends on the position.
        EXPECT_FALSE(Data->PositionDependent()) << Case.What;
    }
}

TEST(CommonData, ResizingAGradientTellsTheChildrenPinnedToTheLeftAndTopThatTheirParentChanged)
{
    struct TCase {
        int GradientPercent;
        TAnchors Anchors;
        bool Told;
    };
    // Only a child pinned to left and top alone, under a gradient, is told; a right or bottom
    // anchor, or no gradient, means no such command.
    const TCase Cases[] = {
        {40, TAnchors{akLeft, akTop}, true},
        {40, TAnchors{akLeft, akTop, akRight}, false},
        {40, TAnchors{akLeft, akBottom}, false},
        {0, TAnchors{akLeft, akTop}, false},
    };
    for (const TCase& Case : Cases) {
        TOneSectionSkin Skin("PANEL");
        Skin.Section().GradientPercent = Case.GradientPercent;
        TBoxOnForm Fixture;
        Fixture.Data()->SetSkinSection("PANEL");
        auto* Child = Place<TPlainBox>(Fixture.Box, 2, 2, 10, 10);
        Child->SetAnchors(Case.Anchors);
        Child->HandleNeeded();
        Fixture.Data()->BGChanged = false;
        Child->Commands.clear();

        Fixture.Box->SetBounds(10, 10, 60, 50);
        EXPECT_TRUE(Fixture.Data()->BGChanged);
        const THeardCommand Redraw{SMC_PARENTCHANGED, 1, 0};
        // Exactly one SMC_PARENTCHANGED with 1 must be heard, not merely at least one.
        EXPECT_EQ(std::count(Child->Commands.begin(), Child->Commands.end(), Redraw), Case.Told ? 1 : 0)
            << Case.GradientPercent;
    }
}

TEST(CommonData, ANewSkinOfItsOwnManagerReReadsTheSectionAndANamedSectionOrTransparencyMarksTheCacheStale)
{
    TOneSectionSkin Skin("OTHER");
    Skin.Section().Transparency = 30;
    TBoxOnForm Fixture;
    TkCommonData* Data = Fixture.Data();
    Data->SetSkinSection("PANEL");
    // The skin holds only OTHER, so PANEL is not found at first.
    ASSERT_EQ(Data->SkinIndex, -1);

    // The skin now holds the section; another manager's announcement changes nothing.
    Skin.Section().ClassName = "PANEL";
    auto* Other = New<TkSkinManager>(nullptr);
    // The flag is set by hand so the test can see which announcement clears it.
    SkinChangeInProgress = true;
    SendCommand(Fixture.Box, SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Other));
    EXPECT_EQ(Data->SkinIndex, -1);
    EXPECT_TRUE(SkinChangeInProgress);
    // Only its own manager's announcement makes the state read its section again, finding PANEL at
    // 0 and clearing SkinChangeInProgress.
    SendCommand(Fixture.Box, SMC_SETNEWSKIN, Skin.Param());
    EXPECT_EQ(Data->SkinIndex, 0);
    EXPECT_FALSE(SkinChangeInProgress);
    Other->Free();

    Data->BGChanged = false;
    // The section is 30% transparent; the command marks the cache stale only when its last value
    // is non-zero.
    SendCommand(Fixture.Box, SMC_INVALIDATEIFTRANSPARENT, 0, 0);
    EXPECT_FALSE(Data->BGChanged);
    SendCommand(Fixture.Box, SMC_INVALIDATEIFTRANSPARENT, 0, 1);
    EXPECT_TRUE(Data->BGChanged);

    Data->BGChanged = false;
    SkinChangeInProgress = true;
    // A name other than the state's section changes nothing; the matching name marks the cache
    // stale and clears SkinChangeInProgress.
    InvalidateSectionName = "EDIT";
    SendCommand(Fixture.Box, SMC_INVALIDATESECTION);
    EXPECT_FALSE(Data->BGChanged);
    EXPECT_TRUE(SkinChangeInProgress);
    InvalidateSectionName = "PANEL";
    SendCommand(Fixture.Box, SMC_INVALIDATESECTION);
    EXPECT_TRUE(Data->BGChanged);
    EXPECT_FALSE(SkinChangeInProgress);
    // The global name is cleared so later tests see it empty.
    InvalidateSectionName.clear();
}

// The provider reads its section as it is made, before it takes its form as owner control.
TEST(CommonData, AFormProviderMadeUnderASkinTellsChildrenAPlainSectionIsASimpleBackground)
{
    struct TCase {
        int GradientPercent;
        uint16_t Flags;
    };
    // A section without a gradient gives ssSimpleBg; a 40% gradient gives no flags.
    for (const TCase& Case : {TCase{0, ssSimpleBg}, TCase{40, 0}}) {
        TOneSectionSkin Skin("FORM");
        Skin.Section().GradientPercent = Case.GradientPercent;
        auto* Provided = MakeForm<TProvidedForm>(120, 80);
        TkCommonData* Data = Provided->Provider->SkinData();
        ASSERT_EQ(Data->SkinIndex, 0);
        EXPECT_EQ(Data->SkinStateFlags, Case.Flags) << Case.GradientPercent;
        Provided->Free();
    }
}

TEST(CommonData, AControlDesignedInsideAFrameTakesNoSection)
{
    TOneSectionSkin Skin("PANEL");
    TForm* Form = MakeForm(200, 120);
    auto* Frame = Place<TFrame>(Form, 0, 0, 150, 100);
    struct TCase {
        const char* What;
        TSkinBox* Box;
        int SkinIndex;
    };
    // Only a box designed inside a frame ends without a section; designed on a form, or running
    // inside a frame, it finds PANEL at 0.
    const TCase Cases[] = {
        {"designed in a frame", Place<TDesignedBox>(Frame, 10, 10, 40, 30), -1},
        {"designed on a form", Place<TDesignedBox>(Form, 10, 10, 40, 30), 0},
        {"running in a frame", Place<TSkinBox>(Frame, 60, 10, 40, 30), 0},
    };
    for (const TCase& Case : Cases) {
        Case.Box->SkinData()->SetSkinSection("PANEL");
        EXPECT_EQ(Case.Box->SkinData()->SkinIndex, Case.SkinIndex) << Case.What;
    }
    Form->Free();
}
