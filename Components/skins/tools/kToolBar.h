// The skinned tool bar, and what other controls use of its unit: the glyph painter of the
// skinned speed buttons (and so of the combo edits' buttons and the page control's close
// button), the image count of a list, the alpha of a key-coloured glyph, and the two entry
// points the skin engine calls after skin changes.
//
// Without an active skin the tool bar is the platform's flat tool bar, and the custom-draw
// handlers a program assigns run as usual. While a skin is on, the skin's handlers take
// their place; when it goes, the program's come back. Skinned, the bar paints its
// background from its cached image of its section, every button itself from the
// "TOOLBUTTON" section (0 normal, 1 hot, 2 pressed) with its image, caption and the
// skin's down arrow, and its separators from the "DIVIDER" section; a non-flat bar
// tracks its hot button itself. Popup menus inserted into the bar's owner while it is
// skinned (its drop-down menus among them) are painted by the skin's menu painter, and
// leave it when they are removed; a drop-down menu made with the owner named (it joins
// before it is whole) is handed over when it drops down.
#pragma once

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ToolWin.h"
#include "platform/ui/Controls.h"

class TCustomImageList;
class TkSpeedButton;

// Draws Button's glyph (its Glyph bitmap, else image ImageIndex of Images) at its glyph
// rectangle; a nil Canvas means the button's cached image. Any other object is ignored.
void PaintButtonGlyph(TObject* Button, TCanvas* Canvas);
// 0 for nil.
int GetImageCount(TCustomImageList* Images);
// A 32-bit bitmap whose bottom-left colour becomes transparent and every other pixel
// opaque.
void MakeAlphaFromKeyColor(TBitmap* Bitmap);
// Takes nothing and does nothing: a change of the skin manager's directory, name or
// active state leaves nothing for this unit to do. The manager, a layer below, does not
// call it: a call of nothing would change nothing.
void skSkinChangedNoOp();
// Asked before a broadcast recurses into a windowed child that does not answer
// SMC_ISSKINNED: such children are always recursed into.
bool skAlwaysFalse(TControl* Control);

class TkToolBar : public TToolBar {
    TARN_CLASS(TkToolBar, TToolBar)
public:
    explicit TkToolBar(TComponent* AOwner);
    ~TkToolBar() override;

    void AfterConstruction() override;
    void Loaded() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    // How a disabled or indeterminate button looks while skinned.
    TkDisabledKind BtnDisabledKind() const { return FBtnDisabledKind; }
    void SetBtnDisabledKind(TkDisabledKind Value);
    // The button under the mouse on a non-flat skinned bar; -1 for none.
    int HotButtonIndex() const { return FHotButtonIndex; }
    // The button whose drop-down menu is open; nil otherwise.
    TToolButton* DroppedButton() const { return FDroppedButton; }

    TRect GetButtonRect(int Index);
    // The index of the button whose rectangle holds P (client coordinates) when it is a
    // button, check or drop-down button; -1 for a separator there or for no button.
    int ButtonAtPos(TPoint P);
    // Puts the skin's custom-draw handlers in place while skinned, the program's otherwise.
    // The program's are kept, not cleared: cleared at construction and load, a handler a form
    // gave the bar would never run on a bar that no skin ever reaches.
    void UpdateCustomDrawHooks();
    // Paints the button now (a visible one of an index of 0 or more).
    void RepaintButton(int Index);
    // The widths of the edges left of and above the client area while skinned.
    int LeftBorderWidth();
    int TopBorderWidth();
    // While skinned, what its print gives: the skinned frame too, which the platform's
    // painting leaves out.
    void PaintTo(HDC DC, int X, int Y) override;

protected:
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;

private:
    void SkinDropdownMenu(TPopupMenu* Menu);
    bool HandleOwnSkinCommand(TMessage& Message);
    // False when the bar went while its parent's background was asked (its form's OnPaint,
    // run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();
    void SkinCustomDraw(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw);
    void SkinCustomDrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                              TTBCustomDrawFlags& Flags, bool& DefaultDraw);
    void PaintButtonContent(TToolButton* Button, TBitmap* Work, int State, TCustomDrawState DrawState,
                            TskCacheInfo& CI);
    void PaintButtonImage(TToolButton* Button, TBitmap* Work, TPoint P, TCustomDrawState DrawState);
    void PaintDividers(HDC DC);
    void PaintDividersOverClient(HDC DC);
    // False as PrepareCache.
    bool PaintBorderStrips(HDC DC);
    void PrintSkinned(TMessage& Message);
    bool SkinnedPrePass(TMessage& Message);
    // The skinned bar's handling of a message: its own before and after the platform's.
    void SkinnedWndProc(TMessage& Message);
    void SkinnedPostPass(TMessage& Message);
    void TrackHotButton(int Index);
    void ForgetHotButton();

    TkSkinnedControlState FSkin;
    TkDisabledKind FBtnDisabledKind{dkBlended};
    int FHotButtonIndex = -1;
    TToolButton* FDroppedButton = nullptr;
    // The program's own handlers, kept while the skin's are in place.
    bool FSkinHooksOn = false;
    TTBAdvancedCustomDrawEvent FProgramDraw;
    TTBAdvancedCustomDrawBtnEvent FProgramDrawButton;
};
