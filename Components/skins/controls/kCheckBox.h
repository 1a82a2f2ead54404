// The skinned check box: the platform's check box with its skin state (kind ckCheckBox,
// section "CHECKBOX"), auto size on by default and a read-only mode. Without a skin it
// keeps the platform check box's look. While its skin manager holds its section it paints
// itself into a cached image: the section's item (state 1 while hot or focused), the
// caption in the section's font colours with a dotted focus frame, and the box glyph (a
// pair of custom glyph bitmaps, two images of Images, or the skin's BOXCHECKED,
// BOXUNCHECKED or BOXGRAYED image), each in a normal, hot and pressed cell; its state
// changes fade, and it toggles on its own mouse and key releases.
//
// A read-only box shows its state but the user cannot change it: neither a click, the
// space bar nor its accelerator toggles it, and it shows no pressed look; changes in code
// work as usual. Checked set while the box is being built is ignored (the build sets
// State).
#pragma once

#include <memory>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "Components/skins/engine/kFade.h"
#include "platform/stdctrls/StdCtrls.h"

class TCustomImageList;

class TkCheckBox : public TCustomCheckBox {
    TARN_CLASS(TkCheckBox, TCustomCheckBox)
public:
    explicit TkCheckBox(TComponent* AOwner);
    ~TkCheckBox() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetChecked(bool Value) override;

    // A skinned box paints as it prints, laid out as its window is.
    void PaintTo(HDC DC, int X, int Y) override;
    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    TkDisabledKind DisabledKind() const { return FSkin.DisabledKind(); }
    void SetDisabledKind(TkDisabledKind Value) { FSkin.SetDisabledKind(Value); }
    // Extra space between the box and the caption of a skinned box.
    int TextIndent() const { return FTextIndent; }
    void SetTextIndent(int Value);
    // A skinned box draws a dotted frame around its caption while focused.
    bool ShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool Value);
    // Space at the edges of a skinned box.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // A plain getter, not a virtual one: no box derived from this one (the field-bound box
    // neither) answers it otherwise. The glyph's side is the platform check box's
    // GetControlsAlignment, which already turns Alignment over for right-to-left reading.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // A press of the mouse button or the space bar is under way.
    bool Pressed() const { return FPressed; }
    // Custom glyphs: three state cells side by side (normal, hot, pressed), the image on
    // top and its mask below. Owned; empty by default.
    TBitmap* GlyphChecked() const { return FGlyphChecked.get(); }
    void SetGlyphChecked(TBitmap* Value);
    TBitmap* GlyphUnChecked() const { return FGlyphUnChecked.get(); }
    void SetGlyphUnChecked(TBitmap* Value);
    // Glyphs as two images of a list, laid out as the custom glyphs. Not owned.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ImgChecked() const { return FImgChecked; }
    void SetImgChecked(int Value);
    int ImgUnchecked() const { return FImgUnchecked; }
    void SetImgUnchecked(int Value);
    TskAnimatEvents AnimatEvents() const { return FAnimatEvents; }
    void SetAnimatEvents(TskAnimatEvents Value) { FAnimatEvents = Value; }
    // The running fade of a skinned box; nil when none runs.
    TkFadeTimer* FadeTimer() const { return FFadeTimer; }
    // Where the glyph of a skinned box lies.
    TRect GlyphRect();

protected:
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    // The caption's width + 20 and at least 20 pixels high.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    // The user's click; nothing while read-only.
    void Toggle() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // False when the box went while its parent's background was asked (its form's OnPaint,
    // run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    bool SkinnedWndProc(TMessage& Message);
    bool FollowFocusAndPointer(TMessage& Message);
    void FocusEntered(TMessage& Message);
    void EndPress();
    void FocusLeft(TMessage& Message);
    void PointerEntered();
    void PointerLeft();
    bool SpacePressed(TMessage& Message);
    bool KeyReleased(TMessage& Message);
    bool ButtonPressed(TMessage& Message);
    bool ButtonReleased(TMessage& Message);
    void ToggleIfPressed();
    void HideSystemLook();
    void PrintBox(TMessage& Message);
    void TextChanged();
    void StateChanged();
    void ParentPainted(TMessage& Message);
    bool UsableImages() const;
    void ImagesChanged();
    int GlyphCellState() const;
    int SkinGlyphIndex() const;
    TRect PlacedGlyph(int Width, int Height);
    void PaintCaption();
    // False as PrepareCache, and the two below.
    bool PaintGlyph();
    void CopyGlyph(TBitmap* Glyph);
    bool PaintToDC(HDC DC);
    void PaintShownFadeFrame(HDC DC);
    bool PaintHandler(HDC DC);
    void StopFade();
    void RepaintFading(TskAnimatEvent Event);
    bool DroppedWhilePlain(TMessage& Message);
    void LookChanged();

    TkSkinnedControlState FSkin;
    int FTextIndent = 0;
    bool FShowFocus = true;
    int FMargin = 2;
    bool FReadOnly = false;
    bool FPressed = false;
    // The mouse's press slid off the box, its button still held: brought back, it is pressed
    // again.
    bool FPressSlidOff = false;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyphChecked{New<TBitmap>()};
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyphUnChecked{New<TBitmap>()};
    TCustomImageList* FImages = nullptr;
    int FImgChecked = 0;
    int FImgUnchecked = 0;
    TskAnimatEvents FAnimatEvents{aeGlobalDef};
    TkFadeTimer* FFadeTimer = nullptr;
};
