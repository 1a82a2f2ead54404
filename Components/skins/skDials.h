// The default skin manager's dialog hook: a thread hook that watches windows being
// created, the system dialogs it skins (each kept with its dialog provider) and the
// subclasses of the popup-menu windows it found. The manager installs the hook with its
// first skin and removes it, freeing every provider, when the skin goes; the broadcasts
// reach the visible hooked dialogs.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/ObjectModel.h"

// Skins one system dialog found by the hook; the list of hooked dialogs owns it.
class TskProvider : public TObject {
    TARN_CLASS(TskProvider, TObject)
public:
    explicit TskProvider(HWND Dialog) : FDialog(Dialog) {}

    HWND Dialog() const { return FDialog; }

private:
    HWND FDialog;
};

// The hooked dialogs, in the order the hook found them.
std::vector<std::unique_ptr<TskProvider, TObjectDeleter>>& HookedDialogs();
// The dialogs of the list whose window exists and is visible.
std::vector<HWND> VisibleHookedDialogs();

// The subclasses of the open popup-menu windows; an entry is nil once its window is gone
// (a subclass frees itself with its window).
class TskMnuWnd;
extern std::vector<TskMnuWnd*> TskMnuArray;
// Takes the remaining subclasses off their windows, frees them and empties the array.
void ClearMenuWindowArray();

// The WH_CBT procedure of the hook; every event goes on to the next hook first. A popup
// menu window ("#32768") being created gets the menu-window subclass, section "MAINMENU",
// unless desktop composition is on or the window is skinned already.
LRESULT CALLBACK CBTHookProc(int Code, WPARAM WParam, LPARAM LParam);
