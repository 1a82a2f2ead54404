// The subclass of a foreign dialog window (class "#32770" or a message form) that the
// dialog hook skins: caption, borders and client background come from the skin's
// "DIALOG" and "FORMTITLE" sections, the caption buttons are drawn and hit-tested here,
// the window region follows the skin's border masks, and the system menu is replaced by
// a skinned popup menu. The dialog's provider owns the subclass and calls Start once the
// children are subclassed:
//
//   auto* Dialog = New<TskDialogWnd>(Wnd, false, "DIALOG", Manager, nullptr);
//   Dialog->Provider = this;
//   Dialog->Start();              // styles, icon, caption font; WS_SYSMENU taken off
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skScrollBars.h"
#include "platform/Graphics.h"
#include "platform/core/LifeFlag.h"
#include "platform/stdctrls/Menus.h"

class TskDialogWnd;
class TskProvider;

// The dialog's system menu: Restore, Move, Size, Minimize, Maximize, a line and Close
// (Alt+F4); each item sends its command to the dialog.
class TskSystemMenu : public TPopupMenu {
    TARN_CLASS(TskSystemMenu, TPopupMenu)
public:
    TskSystemMenu(TComponent* AOwner, TskDialogWnd* Dialog);
    // Shows and enables the items by the dialog's border kind, styles and window state.
    void UpdateItems();

    TskDialogWnd* Dialog;

private:
    void AddItem(const char* Name, const char* Caption, UINT Command, bool UpdateAfter);
    void SetItem(const char* Name, bool Visible, bool Enabled);
};

// One caption button: 0 normal, 1 hot, 2 pressed; its image and place in the window.
struct TskDialogButton {
    int State = 0;
    int ImageIndex = -1;
    TRect Bounds;
    bool BigIcons = false;
    int GlowIndex = -1;
    unsigned GlowRound = 0;  // the round of the glow list GlowIndex was given in
};

// The ways a dialog is framed, read from its style at Start.
enum TskDialogBorder : uint8_t { dbModalFrame = 0, dbUnstarted = 1, dbPopup = 2, dbSizeable = 3 };

class TskDialogWnd : public TskScrollWnd {
    TARN_CLASS(TskDialogWnd, TskScrollWnd)
public:
    TskDialogWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                 TkCommonData* Data);
    ~TskDialogWnd() override;

    void WndProc(TMessage& Message) override;
    // A started dialog gets its system menu style back and loses the skin's region.
    void RestoreDefaults() override;
    // Reads the styles, the icon and the caption font, then takes WS_SYSMENU off the
    // window: the subclass draws and handles the system menu itself.
    void Start();
    bool Started() const { return BorderKind != dbUnstarted; }

    // Frame metrics in pixels.
    int BorderWidth() const;
    int BorderHeight() const;
    int CaptionHeight() const;
    // One of the frame's metrics as the window's style asks for it.
    int FrameMetric(int Thick, int Dialog, int Thin) const;
    // The client area's place in the window.
    int ClientOffsetX() const;
    int ClientOffsetY() const;
    // The client's place in the picture lent to the children, which SMC_GETCLIENTOFFSET
    // answers with ClientOffsetY: a mirrored dialog shows its picture left to right, as its
    // frame does, and lends it mirrored, its client counted from the right edge, so that a
    // mirrored child, which shows its part flipped again, shows what lies beneath it.
    int LentClientX() const;
    // The height of the frame above the client area.
    int NonClientTop() const;
    int FrameBelowClient() const;
    int HorzBarHeight() const;
    int ButtonsWidth() const;
    bool HasSysMenu() const { return (Style & WS_SYSMENU) != 0; }
    bool HasMaxBox() const { return (Style & WS_MAXIMIZEBOX) != 0; }
    bool HasMinBox() const { return (Style & WS_MINIMIZEBOX) != 0; }
    bool HasHelp() const { return (ExStyle & WS_EX_CONTEXTHELP) != 0; }
    bool IsMaximized() const { return IsZoomed(WndHandle) != FALSE; }
    bool IsMinimized() const { return IsIconic(WndHandle) != FALSE; }
    // Maximize and minimize as their system-menu items allow.
    bool CanMaximize() const;
    bool CanMinimize() const;

    // The hit-test answer for a point in window coordinates; 0 leaves it to the dialog.
    int HitTest(TPoint P);
    void SetHotButton(int Code, bool Repaint);
    void PressButton(int Code);
    // The button of a hit-test code; nil for any other code.
    TskDialogButton* Button(int Code);
    // The images of the caption buttons from the skin's GLOBALINFO section.
    void ChooseButtonImages();
    // Rebuilds the window image when it is stale.
    void PrepareCache();

    TskDialogButton BtnMin, BtnMax, BtnClose, BtnHelp;
    int HotButton = 0;
    bool Active = true;
    bool ControlsAdded = false;
    TskDialogBorder BorderKind = dbUnstarted;
    LONG_PTR Style = 0;
    LONG_PTR ExStyle = 0;
    HICON Icon = nullptr;
    // The icon drawn at the small icon size over the key colour; nil without an icon.
    std::unique_ptr<TBitmap, TObjectDeleter> IconBitmap;
    std::unique_ptr<TFont, TObjectDeleter> CaptionFont;
    // The composition frame's policy was applied at the first paint.
    bool FramePolicyDone = false;
    // The caption strip of the window image, taken while the skin gives the dialog a
    // border image; nil before.
    std::unique_ptr<TBitmap, TObjectDeleter> TitleCopy;
    bool RegionChanged = true;
    TAOR CornerRects;
    std::unique_ptr<TskSystemMenu, TObjectDeleter> SystemMenu;
    // The system menu is being tracked: the subclass and its menu must outlive the
    // tracking, even when the dialog is destroyed meanwhile.
    bool SystemMenuShown = false;
    TskProvider* Provider = nullptr;
    // The one brush of WM_CTLCOLORDLG, deleted with the subclass: a new brush at each
    // message would never be deleted, as the dialog does not own what it is given.
    HBRUSH DialogBrush = nullptr;

private:
    TLifeFlag FLife;

    void HandleSkinCommand(TMessage& Message);
    bool HandleSkinned(TMessage& Message);
    // Passes Message on to the old procedure; whether the subclass still stands on its window
    // afterwards. The dialog's own code runs there and may destroy the dialog, which takes the
    // subclass off its window and may free it.
    bool PassOnStaying(TMessage& Message);
    void DefaultHandling(TMessage& Message);
    void Resized(TMessage& Message);
    bool CaptionChanged(TMessage& Message);
    void DrawItem(TMessage& Message);
    void PositionChanged(TMessage& Message);
    void NcHitTest(TMessage& Message);
    bool NcPaint(TMessage& Message);
    bool NcActivate(TMessage& Message);
    void FirstPaint();
    void CopyTitle(TBitmap* Cache);
    bool LButtonUp(TMessage& Message);
    void LetPressGo();
    bool OnCaptionOrIcon(TMessage& Message);
    bool NcRButtonUp(TMessage& Message);
    void AnswerDialogBrush(TMessage& Message);
    void MouseMoved(TMessage& Message);
    void FollowHeldPress(TPoint Client);
    // A screen point counted from the window's top-left corner.
    TPoint WindowPoint(POINT Screen) const;
    void ReSubclassed(TMessage& Message);
    void AddChildControls();
    void EraseBackground(TMessage& Message);
    void PaintNonClient();
    void CopyFrame(HDC DC);
    void CopyClient(HDC DC);
    void Print(TMessage& Message);
    void UpdateRegion();
    void PaintTitle(TBitmap* Cache);
    void PlaceButtons();
    void PaintButtons(TBitmap* Cache);
    void RedrawButton(int Code);
    void UpdateButtonGlow(int Code, TskDialogButton& Btn);
    int ButtonImageFor(int Code) const;
    bool ButtonEnabled(int Code) const;
    int ButtonCellWidth(int Image) const;
    int ButtonCellHeight(int Image) const;
    void ShowSystemMenu(int X, int Y);
    void ShowSystemMenuBelowIcon();
    bool KeyMenu(TMessage& Message);
    void NcLButtonDown(TMessage& Message);
    void ButtonUp(TMessage& Message);
    void NcLButtonDblClk(TMessage& Message);
    void SysCommand(UINT Command);

    std::unique_ptr<TBitmap, TObjectDeleter> FButtonArea;
    int FButtonAreaLeft = 0;
};
