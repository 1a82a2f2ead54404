// The subclass of a popup-menu window (class "#32768") while popup menus are skinned: it
// paints the window's background and frame from the skin, answers the popup painting's
// questions about its border, and on the window's destruction clears the popup
// backgrounds and redraws the other open popups. The dialog hook creates one per popup
// window and keeps it in TskMnuArray; the subclass frees itself with its window, and
// RemoveDialogHook or the end of the program takes the remaining ones off and frees them.
#pragma once

#include "Components/skins/engine/skScrollBars.h"

class TskMnuWnd : public TskScrollWnd {
    TARN_CLASS(TskMnuWnd, TskScrollWnd)
public:
    TskMnuWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
              TkCommonData* Data);

    void WndProc(TMessage& Message) override;
    // The cached image: the section's skin item of the window's size, rebuilt when stale;
    // false when the subclass went meanwhile (see FillTransparentCorners).
    virtual bool PrepareCache();

    // The skinned border has been applied since the last background erase.
    bool BorderPainted = false;

private:
    // The popup's items were drawn on a skinned background made for this window.
    bool HasItemsBackground();
    void PaintBackground(HDC DC);
    // The border strips into DC, a context of the whole window; false when the subclass
    // went meanwhile.
    bool PaintBorderStrips(HDC DC);
    // The extra line from the popup's background into DC, a context of the whole window:
    // the items leave it whole beside them on the screen, over what the system draws there.
    void PaintExtraLine(HDC DC);
    // The window's print, with the border strips the screen shows over it.
    void PrintWithBorder(TMessage& Message);
    // Leaves the window and the menu-window array, redraws the other open popups and
    // frees the subclass.
    void FinishOnDestroy(TMessage& Message);
};
