#include "Components/skins/skDials.h"

#include "Components/skins/skMenuWnds.h"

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
        TskMainWnd* Main = Subclass;
        UninstallWndSubclass(Subclass ? Subclass->WndHandle : nullptr, true, false, Main);
    }
}

LRESULT CALLBACK CBTHookProc(int Code, WPARAM WParam, LPARAM LParam)
{
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}
