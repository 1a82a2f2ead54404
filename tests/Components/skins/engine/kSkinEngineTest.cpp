/*
 * Checks the engine's start-up and shut-down pair. Starting twice initialises OLE once and loads
 * the program's two icons. Shutting down releases OLE and frees the icons. It also empties the
 * skinned-form list, the section name to invalidate, the popup background cache, the menu-window
 * objects with their subclasses and the hooked dialogs' providers. The engine's state is global,
 * so a fixture shuts it down after each test. The last test shows the packed-skin convertor raises
 * its warning box only while the engine runs.
 */
#include "Components/skins/engine/kSkinEngine.h"

#include <ole2.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/engine/skMenuWnds.h"
#include "Components/skins/files/skSkinPack.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// Whether OLE is set up for this thread: a further initialisation then answers S_FALSE.
// The probe undoes its own initialisation.
bool OleIsInitialized()
{
    HRESULT Result = OleInitialize(nullptr);
    if (SUCCEEDED(Result))
        OleUninitialize();
    return Result == S_FALSE;
}

// Every test ends with the engine shut down, as the test program runs without it.
struct SkinEngineTest : testing::Test {
    ~SkinEngineTest() override { FinalizeSkinEngine(); }
};
}

TEST_F(SkinEngineTest, StartUpInitialisesOleOnceAndShutDownUndoesIt)
{
    // OLE must be off before start-up, or the check after shut-down could not tell the engine's
    // release apart from a state left by someone else.
    ASSERT_FALSE(OleIsInitialized());
    InitializeSkinEngine();
    // The second start-up must not add a second OLE initialisation, since the single shut-down
    // below is expected to leave OLE uninitialised.
    InitializeSkinEngine();
    EXPECT_TRUE(SkinEngineInitialized());
    EXPECT_TRUE(OleIsInitialized());

    FinalizeSkinEngine();
    EXPECT_FALSE(SkinEngineInitialized());
    EXPECT_FALSE(OleIsInitialized());
    // A second shut-down with nothing left to undo must not unbalance OLE either.
    FinalizeSkinEngine();
    EXPECT_FALSE(OleIsInitialized());
}

TEST_F(SkinEngineTest, StartUpLoadsTheProgramIconsAndShutDownFreesThem)
{
    EXPECT_EQ(AppIconSmall, nullptr);
    InitializeSkinEngine();
    ASSERT_NE(AppIconSmall, nullptr);
    ASSERT_NE(AppIconLarge, nullptr);
    EXPECT_TRUE(AppIconSmall->HandleAllocated());
    EXPECT_TRUE(AppIconLarge->HandleAllocated());
    FinalizeSkinEngine();
    EXPECT_EQ(AppIconSmall, nullptr);
    EXPECT_EQ(AppIconLarge, nullptr);
}

TEST_F(SkinEngineTest, ShutDownEmptiesTheFormListAndForgetsTheSectionToInvalidate)
{
    InitializeSkinEngine();
    TForm* Form = MakeForm(10, 10);
    RegisterSkinnedForm(Form);
    InvalidateSectionName = "BUTTON";

    FinalizeSkinEngine();
    EXPECT_TRUE(SkinnedForms().empty());
    EXPECT_TRUE(InvalidateSectionName.empty());
    // The list no longer follows the form.
    Form->Free();

    // The engine must start again cleanly after a shut-down that emptied its lists.
    InitializeSkinEngine();
    EXPECT_TRUE(SkinEngineInitialized());
    EXPECT_TRUE(OleIsInitialized());
}

TEST_F(SkinEngineTest, ShutDownDropsThePopupBackgroundsAndTheMenuWindowsSubclasses)
{
    InitializeSkinEngine();
    auto* Manager = New<TkSkinManager>(nullptr);
    auto* Menu = New<TPopupMenu>(nullptr);
    auto* Item = New<TMenuItem>(Menu);
    Menu->Items()->Add(Item);
    TkMenuBgInfo Info;
    // Asking for one item's popup background fills exactly one cache entry, which shut-down must
    // then drop.
    Manager->SkinableMenus()->GetPopupBackground(Item, 40, Info, nullptr, 30);
    ASSERT_EQ(MenuBgCacheEntries().size(), 1u);
    TForm* Popup = MakeForm(40, 30);
    // Building a menu-window object on the popup's handle subclasses that window. Shut-down must
    // both empty the array and take the subclass off, so the form can be freed afterwards.
    TskMnuArray.push_back(New<TskMnuWnd>(Popup->Handle(), false, "MAINMENU", Manager, nullptr));
    ASSERT_NE(GetWndSubclass(Popup->Handle()), nullptr);

    FinalizeSkinEngine();
    EXPECT_TRUE(MenuBgCacheEntries().empty());
    EXPECT_TRUE(TskMnuArray.empty());
    EXPECT_EQ(GetWndSubclass(Popup->Handle()), nullptr);
    Popup->Free();
    Menu->Free();
    Manager->Free();
}

TEST_F(SkinEngineTest, ShutDownFreesTheProvidersOfTheHookedDialogs)
{
    InitializeSkinEngine();
    TForm* Form = MakeForm(40, 30);
    const int Owned = Form->ComponentCount();
    HookedDialogs().emplace_back(New<TskProvider>(Form->Handle(), Form));
    HookedDialogs().emplace_back(New<TskProvider>(nullptr));
    // Only the provider given the form as owner raises its component count. The provider with a
    // null handle adds nothing to it.
    ASSERT_EQ(Form->ComponentCount(), Owned + 1);

    FinalizeSkinEngine();
    EXPECT_TRUE(HookedDialogs().empty());
    // Freeing that provider removes it from its owner's components, and this is how the test sees
    // it freed.
    EXPECT_EQ(Form->ComponentCount(), Owned);
    Form->Free();
}

TEST_F(SkinEngineTest, APackedSkinsWrongMagicShowsOneWarningBoxWhileTheEngineRuns)
{
    TMemoryStream NotPacked;
    NotPacked.WriteBuffer("SKZF\1\0\0\0", 8);
    std::unique_ptr<TskSkinConvertor, TObjectDeleter> Convertor(New<TskSkinConvertor>());
    Convertor->SetPackedData(&NotPacked);
    Convertor->Load();
    // Before start-up the convertor rejects the data without showing any box.
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());

    InitializeSkinEngine();
    // One OK answer is scripted for the single box expected while the engine runs.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    Convertor->SetPackedData(&NotPacked);
    Convertor->Load();
    const std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "Loaded data is not packed skin file");
    EXPECT_EQ(Calls[0].Caption, "Warning");
    EXPECT_EQ(Calls[0].Flags & MB_ICONMASK, UINT(MB_ICONWARNING));
}
