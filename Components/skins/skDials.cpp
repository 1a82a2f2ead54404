/*
 * Holds the hook's state: the array of menu-window subclasses and the list of dialog providers,
 * kept in a function-local static built on first use. The CBT procedure passes each event down the
 * chain first, then subclasses a newly created popup-menu window and records it in the array.
 * ClearMenuWindowArray later takes each recorded subclass off its window.
 */
#include "Components/skins/skDials.h"

#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSkinProvider.h"
#include "Components/skins/skMenuWnds.h"

#include <cstring>

std::vector<TskMnuWnd*> TskMnuArray;

std::vector<std::unique_ptr<TskProvider, TObjectDeleter>>& HookedDialogs()
{
    static std::vector<std::unique_ptr<TskProvider, TObjectDeleter>> Dialogs;
    return Dialogs;
}

std::vector<HWND> VisibleHookedDialogs()
{
    std::vector<HWND> Visible;
    for (const auto& Provider : HookedDialogs())
        if (IsWindow(Provider->Dialog()) && IsWindowVisible(Provider->Dialog()))
            Visible.push_back(Provider->Dialog());
    return Visible;
}

void ClearMenuWindowArray()
{
    // Taken out first: a subclass taken off a window never hears its destruction.
    std::vector<TskMnuWnd*> Open;
    Open.swap(TskMnuArray);
    for (TskMnuWnd* Subclass : Open) {
        // A nil entry passes a nil handle.
        TskMainWnd* Main = Subclass;
        UninstallWndSubclass(Subclass ? Subclass->WndHandle : nullptr, true, false, Main);
    }
}

namespace {
// With desktop composition the system draws the popup menus' frames itself.
void SubclassMenuWindow(HWND Wnd)
{
    char ClassName[128] = {};
    // The buffer is zero-filled, so the comparison reads a terminated string even when
    // GetClassNameA fails.
    GetClassNameA(Wnd, ClassName, sizeof ClassName);
    if (DwmCompositionOn() || std::strcmp(ClassName, "#32768") != 0 || WndAnswersSkinCommand(Wnd, SMC_ISSKINNED))
        return;
    TskMnuArray.push_back(New<TskMnuWnd>(Wnd, false, "MAINMENU", DefaultSkinManager, nullptr));
}
}  // namespace

LRESULT CALLBACK CBTHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    const LRESULT Result = CallNextHookEx(nullptr, Code, WParam, LParam);
    if (Code == HCBT_CREATEWND)
        SubclassMenuWindow(reinterpret_cast<HWND>(WParam));
    return Result;
}
