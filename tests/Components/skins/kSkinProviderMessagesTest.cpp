// The skinned form's menus and the window messages that reach the skin engine through it:
// the form's menus follow the skin as it comes, is refreshed and goes; tab pages, new
// children and control messages bring the adapter and the children along.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSkinMenus.h"
#include "Components/skins/kSkinProvider.h"
#include "platform/ControlMessages.h"
#include "platform/Menus.h"
#include "tests/Components/skins/SkinnedFrameFixture.h"

namespace {
using skinframe::TFrameFixture;

// A main menu "File" > "Open" and a popup menu "Cut", all owned by the form.
struct TFormMenus {
    explicit TFormMenus(TForm* Form)
        : Main(New<TMainMenu>(Form)), File(New<TMenuItem>(Form)), Open(New<TMenuItem>(Form)),
          Popup(New<TPopupMenu>(Form)), Cut(New<TMenuItem>(Form))
    {
        File->SetCaption("File");
        Open->SetCaption("Open");
        Cut->SetCaption("Cut");
        Main->Items()->Add(File);
        File->Add(Open);
        Popup->Items()->Add(Cut);
        Form->SetMenu(Main);
    }
    // The top item draws through the skin's top-line painter, the others through its popup
    // painter, and both menus are drawn by their owner.
    bool TopLineSkinned() const { return Main->OwnerDraw() && File->OnAdvancedDrawItem && File->OnMeasureItem; }
    bool PopupsSkinned() const { return Popup->OwnerDraw() && Open->OnDrawItem && Cut->OnDrawItem; }
    bool NothingSkinned() const
    {
        return !Main->OwnerDraw() && !Popup->OwnerDraw() && !File->OnAdvancedDrawItem && !File->OnMeasureItem &&
               !Open->OnDrawItem && !Cut->OnDrawItem;
    }

    TMainMenu* Main;
    TMenuItem* File;
    TMenuItem* Open;
    TPopupMenu* Popup;
    TMenuItem* Cut;
};

LRESULT SendCommand(TForm* Form, int Command, TkSkinManager* Manager)
{
    return SendMessageA(Form->Handle(), SM_SKINCMD, SkinCommandWParam(Command), reinterpret_cast<LPARAM>(Manager));
}
}  // namespace

TEST(SkinProviderMessages, TheFormsMenusTakeTheSkinAtEachWayItReachesThemAndLetItGoWithIt)
{
    struct TCase {
        const char* Name;
        std::function<void(TFrameFixture&)> Reach;
    } Cases[] = {
        {"attach", [](TFrameFixture& F) { F.Form->Provider->AttachSkin(); }},
        {"refresh", [](TFrameFixture& F) { SendCommand(F.Form, SMC_REFRESH, F.Manager); }},
        {"activation", [](TFrameFixture& F) { SendMessageA(F.Form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0); }},
        {"frame activation", [](TFrameFixture& F) { SendMessageA(F.Form->Handle(), WM_NCACTIVATE, 1, 0); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFrameFixture Fixture;
        Fixture.Show();
        // Made after the skin came: nothing has reached them yet.
        TFormMenus Menus(Fixture.Form);
        ASSERT_TRUE(Menus.NothingSkinned());
        Case.Reach(Fixture);
        EXPECT_TRUE(Menus.TopLineSkinned());
        EXPECT_TRUE(Menus.PopupsSkinned());

        SendCommand(Fixture.Form, SMC_REMOVESKIN, Fixture.Manager);
        EXPECT_TRUE(Menus.NothingSkinned());
    }
}

TEST(SkinProviderMessages, WithoutSkinnedPopupsOrFromAnotherManagerTheMenusKeepTheirPlainLook)
{
    {
        SCOPED_TRACE("popups not skinned");
        TFrameFixture Fixture;
        Fixture.Manager->SetSkinnedPopups(false);
        TFormMenus Menus(Fixture.Form);
        SendCommand(Fixture.Form, SMC_REFRESH, Fixture.Manager);
        EXPECT_TRUE(Menus.NothingSkinned());
    }
    {
        SCOPED_TRACE("the provider's manager is not the default one");
        TFrameFixture Fixture;
        TkSkinManager* Other = New<TkSkinManager>(nullptr);
        ASSERT_NE(DefaultSkinManager, Other);
        Fixture.Form->Provider->SkinData()->SetSkinManager(Other);
        TFormMenus Menus(Fixture.Form);
        Fixture.Form->Provider->SetupMenus(true);
        EXPECT_TRUE(Menus.NothingSkinned());
        Fixture.Form->Provider->SkinData()->SetSkinManager(Fixture.Manager);
        Other->Free();
    }
}

TEST(SkinProviderMessages, TheMenuBarIsBuiltAgainOnlyWhenTheFormHasMenuItems)
{
    TFrameFixture Fixture;
    TkSkinProvider* Provider = Fixture.Form->Provider;
    EXPECT_FALSE(Provider->RefreshMenuBar()) << "no main menu";
    auto* Empty = New<TMainMenu>(Fixture.Form);
    Fixture.Form->SetMenu(Empty);
    EXPECT_FALSE(Provider->RefreshMenuBar()) << "a main menu without items";
    TFormMenus Menus(Fixture.Form);
    // The bar is built from the items as they are now.
    Menus.File->SetCaption("Files");
    EXPECT_TRUE(Provider->RefreshMenuBar());
    char Text[32] = {};
    GetMenuStringA(GetMenu(Fixture.Form->Handle()), 0, Text, sizeof(Text), MF_BYPOSITION);
    EXPECT_EQ(std::string(Text), "Files");
}
