// The menu painter of a skin manager and the manager's menu settings. The manager makes
// one painter and owns it: it resets the painter's skin border width at every new skin,
// lets it hook the application's menus while popups are skinned, and hands it the popup
// windows its main-window hook finds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kDCScopes.h"
#include "platform/Graphics.h"
#include "platform/core/Component.h"
#include "platform/ui/UiTypes.h"

class TControl;
class TkSkinManager;
class TMainMenu;
class TMenu;
class TMenuItem;

// Posted to the application window by the popup painting when it draws an item without
// finding its window (LParam the menu item), or with the popup window in LParam; the
// default manager's main-window hook answers them.
constexpr UINT SM_MENUPOPUPITEM = 0xBCB3;
constexpr UINT SM_MENUPOPUPWND = 0xBCB4;

// The two read in place. The item is only an address to look for among the program's
// menu items: the message may come from anywhere.
struct TSMMenuPopup {
    TMessage& Message;
    const void* Item() const { return reinterpret_cast<const void*>(Message.LParam); }
    HWND PopupWnd() const { return reinterpret_cast<HWND>(Message.LParam); }
};

// Asked for the extra line of a popup that is being opened, with its first item: the
// section to paint it from, the caption written along it, a glyph shown at its bottom
// (handed over to the painter) and whether the line shows at all.
using TskGetExtraLineData = std::function<void(TMenuItem* FirstItem, std::string& SkinSection, std::string& Caption,
                                               std::unique_ptr<TBitmap, TObjectDeleter>& Glyph, bool& LineVisible)>;

// The icon line and the extra line of skinned popup menus.
struct TskMenuSupport {
    // The section of the icon line; the manager makes it "ICOLINE" when it is empty.
    std::string IcoLineSkin;
    bool UseExtraLine = false;
    int ExtraLineWidth = 32;
    std::unique_ptr<TFont, TObjectDeleter> ExtraLineFont{New<TFont>()};
    TskGetExtraLineData OnGetMenuExtraLineData;
};

enum TkMenuItemType : uint8_t { smCaption, smDivider, smNormal, smTopLine };

// Called after an item is painted, with the canvas of the item's bitmap.
using TkMenuManagerDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, TkMenuItemType ItemType)>;

// The kind of the item last measured or drawn.
extern TkMenuItemType CurrentItemType;
// Set when a popup item is measured or drawn; the popup-window subclass paints only while
// it is.
extern bool PopupMenuOpen;
// Margin + the first item's glyph width + Spacing of the popup background last built:
// dividers start right of it.
extern int IconLineWidth;

// The font of skinned menu items in place of the screen's menu font, once a caller gives
// one; the painter keeps a copy. Nil gives the screen's menu font back.
TFont* SkinMenuFont();
void SetSkinMenuFont(TFont* Value);

// A device context that a mirrored (right-to-left) window hands over, turned unmirrored
// while the menu painter places everything itself, and mirrored again when it goes.
// Mirror maps a rectangle of the mirrored context to the unmirrored one.
class TUnmirroredDC {
public:
    // The context paints Wnd's client area, or the whole window for a window context;
    // without Wnd it is a memory context mirrored about its selected bitmap.
    TUnmirroredDC(HDC DC, HWND Wnd, bool WindowContext);
    TUnmirroredDC(const TUnmirroredDC&) = delete;
    TUnmirroredDC& operator=(const TUnmirroredDC&) = delete;

    bool Mirrored() const { return FLayout.WasMirrored(); }
    TRect Mirror(const TRect& R) const;

private:
    TLeftToRightDC FLayout;
    int FWidth;
};

// "-" is a divider; a longer caption that begins and ends with "-" is a caption item
// drawn as a title bar; anything else a normal item.
TkMenuItemType MenuItemTypeOf(const std::string& Caption);
// The Webdings character that stands for a system-menu command (SC_CLOSE "r", ...);
// empty for other commands.
std::string SystemMenuGlyph(intptr_t Command);
// The title of a caption item: the first run of characters between "-" signs.
std::string CaptionItemTitle(const std::string& Caption);

// The button whose drop-down menu is open. Such buttons sit above the skin engine: a
// button puts itself here while its menu shows, with what letting it go means to it.
struct TkMenuDropDownLink {
    TControl* Button = nullptr;
    // Gives back what the button holds for the press (the application's hints).
    std::function<void()> Release;
};
extern TkMenuDropDownLink MenuDropDownLink;
// The popup painter lets the button go when it draws an item: Release runs once and the
// button is told that the pointer left it, so that it drops its hot look.
void ReleaseMenuDropDownButton();

// The background of one open popup, as large as its window with the border: client point
// (x, y) is point (x + 3, y + 3) of Bmp.
struct TkMenuBgInfo {
    TMenuItem* FirstItem = nullptr;  // the first item of the popup's parent item
    std::shared_ptr<TBitmap> Bmp;
    HWND Wnd = nullptr;
    bool ExtraLineVisible = false;
};

// Where a popup's client area starts in its window, and so in its background: past the
// window's border, or at the window's corner where the system draws the popup's frame
// inside the client area (the items then start past that frame). Without a window, the
// border's width.
TPoint PopupClientOrigin(HWND Wnd);

// The extra line runs along the start of the items: the left edge of a popup, the right
// edge of a right-to-left one, as the glyph column does. (The system draws a sub-menu's
// arrow at the far end of its item, the left end right to left, where it would cross the
// line.) The left edge of a strip Width wide that lies Inset in from that edge of a popup
// or an item Whole wide.
int FromItemsStart(bool RightToLeft, int Whole, int Inset, int Width);
// The items of the popup whose background Info is are placed from the right.
bool IsRightToLeftPopup(const TkMenuBgInfo& Info);

// The backgrounds of the open popups in the order they were built.
const std::vector<TkMenuBgInfo>& MenuBgCacheEntries();
// Frees every background: a popup window or its subclass went.
void ClearMenuBgCache();

class TkSkinableMenus : public TPersistent {
    TARN_CLASS(TkSkinableMenus, TPersistent)
public:
    explicit TkSkinableMenus(TkSkinManager* Manager);
    ~TkSkinableMenus() override;

    // The inner margin of an item; enters its height and width.
    int Margin = 2;
    // Horizontal alignment of popup captions.
    TAlignment Alignment = taLeftJustify;
    // Kept for the skin's settings; nothing paints with it.
    int BevelWidth = 0;
    // Width of the popup border strips copied from the popup background.
    int BorderWidth = 3;
    // Gap between the glyph column and the caption.
    int Spacing = 6;
    TFont* CaptionFont() const { return FCaptionFont.get(); }
    void SetCaptionFont(TFont* Value);
    TkMenuManagerDrawItemEvent OnDrawItem;
    // The border corners that the popup window's region leaves out.
    std::vector<TRect> BorderRects;
    // Guards against re-entry while a popup window's region is being set.
    bool SettingRegion = false;
    // Written along the extra line of popups, without its accelerator marks, unless the
    // manager's extra-line event gives another caption.
    std::string ExtraLineCaption = "Use OnGetExtraLineData event";

    TkSkinManager* Manager() const { return FManager; }
    // The width of the skin's menu border. A negative value (the manager sets -1 at every
    // new skin) is replaced on the next read by the border width of MAINMENU's own
    // BORDERSMASK, 3 when that is 0 or less, and 0 without that image.
    int SkinBorderWidth();
    void SetSkinBorderWidth(int Value) { FSkinBorderWidth = Value; }
    // The skin's handlers are installed on the application's menus.
    bool HooksActive() const { return FHooksActive; }
    // Installs (or takes off) the popup handlers on every popup menu and popup item that
    // Application owns, through owned components; a manager being designed hooks nothing.
    void HookAllMenus(bool Value);
    void SetActive(bool Value);
    // HooksActive follows the manager's loaded skin.
    void SyncActive();
    // Owner drawing of Menu and the handlers on its items, where the application set
    // none of its own (Value), or the skin's handlers taken off (not Value).
    void InitMenu(TMenu* Menu, bool Value);
    // The same for the sub-items of Item, recursively.
    void InitItems(TMenuItem* Item, bool Value);
    // The top-line handlers on the top items of a main menu (replacing the application's)
    // while a skin is active and popups are skinned, or taken off; then its owner drawing.
    void InitMainMenu(TMainMenu* Menu, bool Value);
    // A single item added to a menu: its menu's owner drawing and its handlers.
    void HookItem(TMenuItem* Item, bool Value);

    static bool IsCaptionItem(const TMenuItem* Item);
    // A top item of a main menu: drawn in the menu line of its skinned form.
    static bool IsTopLineItem(const TMenuItem* Item);
    // The glyph size of an item: its own bitmap's; else (0 x 0 with OwnOnly) the parent's
    // sub-menu images', the menu's images', or 16 x 16.
    static TSize GetMenuGlyphSize(const TMenuItem* Item, bool OwnOnly);
    // Some visible item from the first of the parent up to Item, inclusive, starts a new
    // column: Item is not in the popup's first column.
    static bool ItemInLaterColumn(const TMenuItem* Item);
    static bool IsFirstVisibleItem(const TMenuItem* Item);
    static bool IsLastVisibleItem(const TMenuItem* Item);

    // Sizes with the menu font on Canvas: an item's height, and the popup's height and
    // width when its window is not known. An item with a Break starts a new column: the
    // popup is as high as its tallest column, and as wide as its columns with a 4-pixel
    // gap before each break.
    int MenuItemHeight(TCanvas* Canvas, const TMenuItem* Item);
    // An item's height from the height of "W" in the menu font: a quarter more, rounded
    // to the nearest with halves to even, and the margins; normal items are at least as
    // high as their glyph.
    int ItemHeightOfLetter(TkMenuItemType Type, int LetterHeight, int GlyphHeight) const;
    int PopupHeight(TCanvas* Canvas, const TMenuItem* Item);
    int PopupWidth(TCanvas* Canvas, const TMenuItem* Item);

    // ExtraLineWidth when the manager uses the extra line and the popup shows it, else 0.
    int ExtraWidth(const TkMenuBgInfo& Info) const;
    // The room the extra line takes at the start of the first column's items: its width,
    // and the part of a skin border wider than the popup's 3-pixel frame, since the line
    // stands inside that border while the items start past the frame. (Put past the frame
    // by the line's width alone, an item would cover the line's last columns.)
    int ExtraRoom(const TkMenuBgInfo& Info);
    // The background of Item's popup (or, without Item, of the window Wnd), built with a
    // Width other than 0 when missing.
    void GetPopupBackground(TMenuItem* Item, int Width, TkMenuBgInfo& Info, HWND Wnd, int Height);
    // Paints, caches and, with a window, applies a popup's background.
    void BuildPopupBackground(TMenuItem* FirstItem, int Width, HWND Wnd, int Height);
    // Keeps the system from painting the popup's background and frame, and cuts the
    // border corners out of its region once until its skinned border is painted again.
    // The program takes its messages meanwhile; false when one of them freed the manager,
    // and this painter with it.
    bool SetPopupRegion(HWND Wnd, TBitmap* Bmp);

    // The handlers installed on popup items.
    void MeasurePopupItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
    virtual void DrawPopupItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State);
    // The handlers installed on top-line items. ARect is in window coordinates, whether
    // the system draws the item on the window or the form's provider into its image.
    void MeasureTopLineItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
    virtual void DrawTopLineItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State);
    // Asks the manager's extra-line event about the popup of FirstItem (not while it is
    // already being asked); false when the line does not show. The skin chooser's popup
    // never shows it and does not ask.
    bool FetchExtraLineData(TMenuItem* FirstItem);
    // Paints the popup background built for the menu window and cuts its region; false
    // when the window has none, or when the manager went while the region was set.
    bool PaintPopupBackground(HWND MenuWnd);

private:
    void WriteExtraLineCaption(TBitmap* Line, TColor Color, int TextOffset);
    void PaintExtraLine(TBitmap* Bmp, int Left, int Height, int Border);
    void SetTopLineHandlers(TMenuItem* Item, bool Value);
    // The popup background below the last item of a column and in the gap left of a column.
    // Origin is where the client area starts in the background (PopupClientOrigin).
    void PaintColumnBackground(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg, TPoint Origin);
    // Extra is the width of the extra line beside the item: 0 in later columns and when
    // the popup does not show the line.
    void PaintDivider(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg, TPoint Origin, int Extra);
    void PaintCaptionItem(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TBitmap* Bg, TPoint Origin, int Extra);
    void PaintItemGlyph(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, bool Hot);
    int PaintTopLineGlyph(TMenuItem* Item, TBitmap* ItemBmp);
    RECT PopupWindowRect(HWND Wnd, TCanvas* ACanvas, TMenuItem* Item);
    void ShowPopupBorder(TMenuItem* Item, HWND Wnd, TBitmap* B, const TRect& ARect, TPoint Origin, int Extra);
    void PaintItemCheck(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, bool Hot);
    void PaintItemTexts(TMenuItem* Item, TOwnerDrawState State, TBitmap* ItemBmp, int ItemSection, bool Hot);
    void PaintPopupItem(TMenuItem* Item, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);
    void SetHandlers(TMenuItem* Item, bool Value);

    TkSkinManager* FManager;
    std::unique_ptr<TFont, TObjectDeleter> FCaptionFont;
    int FSkinBorderWidth = 0;
    bool FHooksActive = false;
    // What the extra-line event left for the popup being opened.
    std::string FLineSection = "EXTRALINE";
    std::string FLineCaption;
    std::unique_ptr<TBitmap, TObjectDeleter> FLineGlyph;
    bool FInExtraLineEvent = false;
};
