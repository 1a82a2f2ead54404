// The subclass of a toolkit tool bar that knows nothing of skins, and the tool-button face
// that it shares with the engine's own skinned tool bar.
//
// While the skin is on, the subclass paints the bar's border and background from its
// cached image and every button from the "TOOLBUTTON" section, through the bar's two
// advanced custom-draw events. It holds those events for as long as it sits on the
// window; the handlers a form had put there come back when it leaves. An owner that is
// not a toolkit tool bar gets no tool-bar handling, only the base subclass's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "Components/skins/engine/skSBUtils.h"
#include "platform/stdctrls/ToolWin.h"

class TBitmap;
struct TskCacheInfo;

// The state of a tool button's skin images: 2 marked, indeterminate, selected or checked;
// 0 normal or only disabled; else 1 (hot).
int ToolButtonStateIndex(const TToolButton* Button, TCustomDrawState State);
// The state its image is drawn in, from the drawing state alone: 0 empty or only
// disabled, 2 selected or checked, else 1.
int ToolButtonImageState(TCustomDrawState State);
// The list a tool button's image is drawn from in that state: the hot list when the state is
// not 0 and that list holds the image, else the bar's images.
TCustomImageList* ToolButtonImageList(TToolBar* Bar, TToolButton* Button, TCustomDrawState State);

// What a tool button's face is painted from.
struct TToolButtonFace {
    TToolBar* Bar = nullptr;
    TToolButton* Button = nullptr;
    std::string Caption;
    int State = 0;  // ToolButtonStateIndex
    TCustomDrawState DrawState;
    bool ImagePressed = false;  // the image moves by (1, 1)
    bool Dropped = false;       // the button's drop-down menu is open
    int TextHeight = 0;         // of "A" in the bar's font
    TkSkinManager* Manager = nullptr;
    // Work goes to a mirrored DC (a right-to-left window's own), which mirrors it: the
    // caption is written as its mirror image, so that it reads right there.
    bool MirroredCaption = false;
    // Draws the button's image at P; nil: PaintToolButtonImage.
    std::function<void(TBitmap* Work, TPoint P)> PaintImage;
};

// Paints the button's section, border, caption, image and drop-down arrow into Work (the
// button's size) over the bar's background CI, which then lies at the button's place. A
// skin without the "TOOLBUTTON" section leaves the bar's background under the button.
void PaintToolButtonFace(const TToolButtonFace& Face, TBitmap* Work, TskCacheInfo& CI);
// The button's image, of HotImages when its image state is not 0 and that list holds it,
// copied through the list's background colour (magenta when it has none).
void PaintToolButtonImage(TToolBar* Bar, TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState);
// Paints a skinned bar's background into ARect of its canvas from Data's cached image,
// which the caller has made ready. Graphic and opaque children are left out of the copy
// and painted over it, so that the background never covers them; windowed children hear
// that their parent painted, and a bar with a frame has its frame painted again. A graphic
// child's OnPaint may free the bar (its form): false then, and nothing of it is touched.
bool PaintToolBarBackground(TToolBar* Bar, TkCommonData* Data, const TRect& ARect);

// Asks the system to tell a tool bar's window (WM_MOUSELEAVE) when the pointer leaves it, as
// a button goes hot: a pointer that goes from the button onto a window within the bar is
// still in the bar, so the platform tells the bar nothing.
void TrackToolBarLeave(HWND Bar);

class TskToolBarKitWnd : public TskMainWnd {
    TARN_CLASS(TskToolBarKitWnd, TskMainWnd)
public:
    TskToolBarKitWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                     TkCommonData* Data);
    // Gives the form's custom-draw handlers back: the ones taken point at this object, and
    // left on the bar they would call it after it went with the skin.
    void RestoreDefaults() override;
    void WndProc(TMessage& Message) override;

    // False when the subclass, or the bar, went while the cache asked the parent's background
    // (its form's OnPaint, run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();
    // The index of the first button whose rectangle holds P (client coordinates) when it is
    // a button, check or drop-down button; -1 over a separator or over no button.
    int ToolButtonAtPoint(TPoint P) const;
    void RepaintToolButton(int Index);
    // The common control's text of the button, its length asked first.
    std::string ButtonText(int Index) const;

    // The owner when it is a toolkit tool bar, else nil.
    TToolBar* ToolBar = nullptr;
    TToolButton* DroppedButton = nullptr;
    int HotButtonIndex = -1;

private:
    void TakeCustomDraw();
    // False as PrepareCache.
    bool PrepareStaleCache();
    void AdvancedCustomDraw(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw);
    void AdvancedCustomDrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                                  TTBCustomDrawFlags& Flags, bool& DefaultDraw);
    bool HandleOwnSkinCommand(TMessage& Message);
    bool SkinnedPrePass(TMessage& Message);
    void SkinnedPostPass(const TMessage& Message);
    void TrackHotButton(int Index);
    void ForgetHotButton();
    void CopyBorderStrips(HDC DC);
    void PaintBorder();
    void Print(HDC DC);

    bool FHoldsCustomDraw = false;
    TTBAdvancedCustomDrawEvent FFormDraw;
    TTBAdvancedCustomDrawBtnEvent FFormDrawButton;
};
