// The team's test skin "Tarn" loaded by a manager (the default one while it lives), with
// the sections of testskin/Controls.dat and testskin/Menus.dat as its common sections, and
// small popup menus to paint with it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/TestSkinFolder.h"

namespace skinmenus {
// The test skin with the menu sections added to the controls' common sections, and
// further sections a test names.
struct TSkinnedMenus {
    explicit TSkinnedMenus(const std::string& MoreSections = {})
        : Owned(New<TkSkinManager>(nullptr)), Manager(Owned.get())
    {
        Skins.AddFolder("Tarn", testskin::TarnItems(Skins.Scratch()));
        Manager->SetSkinDirectory(Skins.Root);
        std::string Text;
        for (const char* Name : {"Controls.dat", "Menus.dat"}) {
            const testskin::TBytes Bytes = testskin::ReadBytes(std::string(TARN_TEST_SKIN) + Name);
            Text += std::string(Bytes.begin(), Bytes.end()) + "\n";
        }
        std::unique_ptr<TStringList, TObjectDeleter> Sections(New<TStringList>());
        Sections->SetText(Text + MoreSections);
        Manager->SetCommonSections(Sections.get());
        Manager->SetSkinName("Tarn");
        Menus()->SetSkinBorderWidth(-1);
    }
    ~TSkinnedMenus() { ClearMenuBgCache(); }
    TSkinnedMenus(const TSkinnedMenus&) = delete;
    TSkinnedMenus& operator=(const TSkinnedMenus&) = delete;

    TkSkinableMenus* Menus() const { return Manager->SkinableMenus(); }

    testskin::TSkinFolder Skins;
    std::unique_ptr<TkSkinManager, TObjectDeleter> Owned;
    TkSkinManager* Manager;
};

// A popup menu with the given captions.
struct TTestPopup {
    explicit TTestPopup(std::initializer_list<const char*> Captions) : Menu(New<TPopupMenu>(nullptr))
    {
        for (const char* Caption : Captions) {
            auto* Item = New<TMenuItem>(Menu.get());
            Item->SetCaption(Caption);
            Menu->Items()->Add(Item);
        }
    }
    TMenuItem* Item(int Index) const { return Menu->Items()->Items(Index); }

    std::unique_ptr<TPopupMenu, TObjectDeleter> Menu;
};
}  // namespace skinmenus
