// The team's test skin "Tarn" loaded by a manager (the default one while it lives), with
// the sections of testskin/Controls.dat and testskin/Menus.dat as its common sections, and
// small popup menus to paint with it.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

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

// Shows Menu at a screen point in the platform's menu loop; each time the loop waits for
// input, Look is handed the popup window and the number of its earlier calls, and answers
// whether the menu may close now. The number of calls made (0: the menu was not shown).
using TOpenMenuLook = std::function<bool(HWND Popup, int Call)>;

inline TOpenMenuLook OpenMenuLook;
inline int OpenMenuLooks = 0;
inline HHOOK OpenMenuHook = nullptr;

inline LRESULT CALLBACK LookAtIdleMenu(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (Code >= 0 && Sent->message == WM_ENTERIDLE && Sent->wParam == MSGF_MENU && OpenMenuLook &&
        OpenMenuLook(reinterpret_cast<HWND>(Sent->lParam), OpenMenuLooks++)) {
        OpenMenuLook = nullptr;
        EndMenu();
    }
    return CallNextHookEx(OpenMenuHook, Code, WParam, LParam);
}

inline int LookAtOpenMenu(TPopupMenu* Menu, TPoint At, TOpenMenuLook Look)
{
    OpenMenuLooks = 0;
    OpenMenuLook = std::move(Look);
    OpenMenuHook = SetWindowsHookExA(WH_CALLWNDPROC, LookAtIdleMenu, nullptr, GetCurrentThreadId());
    Menu->Popup(At.X, At.Y);
    UnhookWindowsHookEx(OpenMenuHook);
    OpenMenuLook = nullptr;
    return OpenMenuLooks;
}
}  // namespace skinmenus
