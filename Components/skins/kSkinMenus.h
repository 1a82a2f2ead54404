// The menu painter of a skin manager and the manager's menu settings. The manager makes
// one painter and owns it: it resets the painter's skin border width at every new skin,
// lets it hook the application's menus while popups are skinned, and hands it the popup
// windows its main-window hook finds.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Graphics.h"

class TkSkinManager;

// Posted to the application window by the popup painting when it draws an item without
// finding its window (LParam the menu item), or with the popup window in LParam; the
// default manager's main-window hook answers them.
constexpr UINT SM_MENUPOPUPITEM = 0xBCB3;
constexpr UINT SM_MENUPOPUPWND = 0xBCB4;

// The icon line and the extra line of skinned popup menus.
struct TskMenuSupport {
    // The section of the icon line; the manager makes it "ICOLINE" when it is empty.
    std::string IcoLineSkin;
    bool UseExtraLine = false;
    int ExtraLineWidth = 32;
    std::unique_ptr<TFont, TObjectDeleter> ExtraLineFont{New<TFont>()};
};

class TkSkinableMenus : public TPersistent {
    TARN_CLASS(TkSkinableMenus, TPersistent)
public:
    explicit TkSkinableMenus(TkSkinManager* Manager) : FManager(Manager) {}

    TkSkinManager* Manager() const { return FManager; }
    // The width of the skin's menu border. A negative value (the manager sets -1 at every
    // new skin) is replaced on the next read by the border width of MAINMENU's own
    // BORDERSMASK, 3 when that is 0 or less, and 0 without that image.
    int SkinBorderWidth();
    void SetSkinBorderWidth(int Value) { FSkinBorderWidth = Value; }
    // The skin's handlers are installed on the application's menus.
    bool HooksActive() const { return FHooksActive; }
    void HookAllMenus(bool Value) { FHooksActive = Value; }
    // Paints the popup background built for the menu window and cuts its region; false
    // when the window has none.
    bool PaintPopupBackground(HWND MenuWnd);

private:
    TkSkinManager* FManager;
    int FSkinBorderWidth = 0;
    bool FHooksActive = false;
};
