// The skinned flat button: a glyph (its Glyph bitmap or an image of Images) and a caption
// placed as a block by Layout, Alignment and Margin, an optional drop-down arrow part that
// opens DropdownMenu, and a glyph that can be blended, greyed or reflected. Without a skin
// manager it paints the platform's button face (themed when visual styles are in use),
// then its own caption and glyph.
//
// Hints are held back from a press of any mouse button: they come back at the release,
// when a drop-down menu returns, when the button loses the capture and when it is freed.
#pragma once

#include <memory>
#include <string>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "Components/skins/engine/kFade.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/ToolWin.h"
#include "platform/ui/UiTypes.h"

class TCustomImageList;

// What places a speed button's glyph and caption, as plain values.
struct TkButtonLayoutInput {
    int Width = 0;
    int Height = 0;
    int GlyphWidth = 0;
    int GlyphHeight = 0;
    int TextWidth = 0;
    int TextHeight = 0;
    int Spacing = 4;
    int Margin = -1;          // -1: glyph and caption centred as a block
    int ArrowWidth = 0;       // 16 for a drop-down button
    int TextOffset = 0;
    TButtonLayout Layout = TButtonLayout::blGlyphLeft;
    TAlignment Alignment = taCenter;
    bool ShowCaption = true;
    bool HasCaption = false;
    bool Pressed = false;
    bool Reflected = false;   // a reflected glyph sits higher, leaving room for its mirror
};
TRect ButtonGlyphRect(const TkButtonLayoutInput& In);
TRect ButtonCaptionRect(const TkButtonLayoutInput& In);

// Bit of SkinStateFlags: the glyph setters (Blend, Grayed, ImageIndex, Images) store
// without repainting, while a combo edit lends its glyph to its button.
constexpr uint16_t ssGlyphQuiet = 0x0800;

class TkSpeedButton : public TSpeedButton {
    TARN_CLASS(TkSpeedButton, TSpeedButton)
public:
    explicit TkSpeedButton(TComponent* AOwner);
    ~TkSpeedButton() override;

    void AfterConstruction() override;
    void Loaded() override;
    // A changed Layout makes the cached image stale.
    void Invalidate() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }
    TkDisabledGlyphKind DisabledGlyphKind() const { return FDisabledGlyphKind; }
    void SetDisabledGlyphKind(TkDisabledGlyphKind Value);
    // Glyph drawn grey while the button is not hot.
    bool Grayed() const { return FGrayed; }
    void SetGrayed(bool Value);
    // Per cent of blending of the glyph, 0..100.
    int Blend() const { return FBlend; }
    void SetBlend(int Value);
    int TextOffset() const { return FTextOffset; }
    void SetTextOffset(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // Not owned; cleared when the list is freed.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // Without it the caption is kept aside and the button shows none.
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    // Placement of glyph and caption as a block.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Alignment of the caption inside its rectangle.
    TAlignment TextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TAlignment Value);
    // tbsDropDown adds a 16-pixel arrow part at the right.
    TToolButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TToolButtonStyle Value);
    // Not owned; cleared when the menu is freed.
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    bool DrawOverBorder() const { return FDrawOverBorder; }
    void SetDrawOverBorder(bool Value);
    bool Reflected() const { return FReflected; }
    void SetReflected(bool Value);
    bool MenuShowing() const { return FMenuShowing; }
    // The mouse events that fade between looks; aeGlobalDef follows the skin manager.
    TskAnimatEvents AnimatEvents() const { return FAnimatEvents; }
    void SetAnimatEvents(TskAnimatEvents Value) { FAnimatEvents = Value; }
    // The running fade between two looks; nil when none runs.
    TkAnimTimer* AnimTimer() const { return FAnimTimer.get(); }

    bool HasImage() const;
    int ArrowWidth() const { return FButtonStyle == tbsDropDown ? 16 : 0; }
    // 0 normal, 1 hot, 2 pressed.
    virtual int CurrentState() const;
    virtual int GlyphWidth() const;
    virtual int GlyphHeight() const;
    virtual TRect GlyphRect();
    virtual TRect CaptionRect();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TBmpPaintEvent OnPaint;

    // Rebuilds a stale cached image and shows it (or the current fade frame) at once;
    // unskinned, the platform's repaint. False when OnPaint freed the button.
    bool RepaintFromCache();

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TActionLink* CreateActionLink() override;

    virtual void PaintPlain(bool DrawFace);
    // The skinned look into the cached image: the section's item in the current state over
    // the parent's background, the caption, the glyph, the arrow part, the disabled look,
    // then OnPaint over them. False when OnPaint freed the button.
    virtual bool PrepareCache();
    virtual void PaintCaption();
    virtual void PaintGlyph();
    virtual void DrawCaption(TRect R, uint32_t Flags);
    virtual TSize CaptionSize();

    // The arrow part of a drop-down button, the section's item in its own state and the
    // skin's combo arrow over it.
    void PaintArrowPart(TskCacheInfo& CI);
    // The parent's own picture under R (the button's coordinates), erased and painted as the
    // parent does it, for a face that visual styles draw partly see-through. The button
    // shares its parent's window, so no call of the visual styles can ask the parent: they
    // paint the parent of the window they are given.
    void PaintParentBackground(const TRect& R);
    // A state change: fades from the old look when the event may animate, else repaints.
    void RepaintForState(bool Press, bool Allowed);
    void StartAnimation(bool Half);
    void StopAnimation();
    bool Animating() const;

private:
    friend class TkSpeedButtonActionLink;

    TkButtonLayoutInput LayoutInput();
    void Repaint();
    void RepaintGlyph();
    void UpdateCaption();
    void DropDown();
    void GiveHintsBack();
    void PressTakenAway(TMessage& Message);
    void PaintFace(const TRect& Body);
    void PaintThemedFace(const TRect& Body);
    void PaintDividerCache(const TskCacheInfo& CI);
    void GlyphChanged(TObject* Sender);
    // The parent's window is mirrored, and with it every picture of the button.
    bool ParentLaidOutRightToLeft() const;
    void DoMouseEnter();
    void DoMouseLeave();
    bool HandleSkinCommandMessage(TMessage& Message);
    void HandleSkinnedMessage(TMessage& Message);

    TkSkinnedControlState FSkin;
    TkDisabledGlyphKind FDisabledGlyphKind{dgBlended};
    bool FGrayed = false;
    int FBlend = 0;
    int FTextOffset = 0;
    int FImageIndex = -1;
    TCustomImageList* FImages = nullptr;
    bool FShowCaption = true;
    TAlignment FAlignment = taCenter;
    TAlignment FTextAlignment = taCenter;
    TToolButtonStyle FButtonStyle = tbsButton;
    TPopupMenu* FDropdownMenu = nullptr;
    bool FDrawOverBorder = true;
    bool FReflected = false;
    bool FMenuShowing = false;
    bool FHoldsHints = false;
    // The parent paints under the button; the button's own part of that picture is left out.
    bool FPaintingParent = false;
    TskAnimatEvents FAnimatEvents{aeGlobalDef};
    std::unique_ptr<TkAnimTimer, TObjectDeleter> FAnimTimer;
    // What the cached image was last painted with.
    bool FLastDown = false;
    int FLastNumGlyphs = 1;
    int FLastSpacing = 4;
    TButtonLayout FLastLayout = TButtonLayout::blGlyphLeft;
    // The glyph bitmap's handler before the button's own.
    TNotifyEvent FPlatformGlyphChanged;
    std::string FSavedCaption;
};

// The button whose drop-down menu is open; nil otherwise.
extern TkSpeedButton* DropDownButton;
extern bool DropDownMenuOpen;

// Hints switched off while a press is under way (speed button, splitter): HoldHints keeps
// Application's ShowHint and switches it off, once; ReleaseHints gives it back.
void HoldHints();
void ReleaseHints();
bool HintsHeld();
