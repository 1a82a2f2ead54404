// TXcBaseGraphicButton: the library's windowless push button. It keeps a button state
// (up, disabled, hot, down, pressed, menu showing, disabled and latched), latches in
// groups, opens a drop-down menu (from the whole button or from an arrow part at its
// right), repeats its click while held, answers its accelerator, and draws a glyph with
// an effect caption. The speed button paints it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/xc/XcBaseControl.h"
#include "platform/stdctrls/ActionClient.h"

class TBasicAction;
class TPopupMenu;
class TXcButtonLayout;
class TXcFxCaption;
class TXcGlyph;
class TXcTimer;

// Button states; the value is also the face state the button is painted in.
constexpr uint8_t gbUp = 0;
constexpr uint8_t gbDisabled = 1;
constexpr uint8_t gbHot = 2;
constexpr uint8_t gbDown = 3;
constexpr uint8_t gbPressed = 4;
constexpr uint8_t gbMenuShown = 6;
constexpr uint8_t gbDisabledDown = 7;

class TXcBaseGraphicButton : public TXcBaseControl {
    TARN_CLASS(TXcBaseGraphicButton, TXcBaseControl)
public:
    // The two timer slots.
    static constexpr int HotTimerSlot = 0;
    static constexpr int RepeatTimerSlot = 1;

    explicit TXcBaseGraphicButton(TComponent* AOwner);
    ~TXcBaseGraphicButton() override;

    void Loaded() override;
    bool IsSeeThrough() override { return FSeeThrough; }

    uint8_t State() const { return FState; }
    uint8_t PrevState() const { return FPrevState; }
    // Applies a state: repaints when the look changes and runs the hot timer while hot.
    void SetButtonState(uint8_t NewState, bool Force = false);

    bool Pressed() const { return FPressed; }
    // Only a group member latches; a latched one is released only with AllowAllUp or by
    // another member of its group.
    void SetPressed(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    // Tells the other buttons of the group (through the parent) that this one changed.
    void NotifyGroup();

    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool UseHitTest() const { return FUseHitTest; }
    void SetUseHitTest(bool Value) { FUseHitTest = Value; }
    bool HideHint() const { return FHideHint; }
    void SetHideHint(bool Value) { FHideHint = Value; }
    bool UseGlobalTimer() const { return FUseGlobalTimer; }
    void SetUseGlobalTimer(bool Value) { FUseGlobalTimer = Value; }
    bool MouseTracking() const { return FMouseTracking; }
    bool SeeThrough() const { return FSeeThrough; }

    bool RepeatedClick() const { return FRepeatedClick; }
    void SetRepeatedClick(bool Value) { FRepeatedClick = Value; }
    uint16_t RepeatingDelay() const { return FRepeatingDelay; }
    void SetRepeatingDelay(uint16_t Value) { FRepeatingDelay = Value; }
    uint16_t RepeatingInterval() const { return FRepeatingInterval; }
    void SetRepeatingInterval(uint16_t Value) { FRepeatingInterval = Value; }

    TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    // The menu has its own arrow part, DropDownComboWidth wide, at the button's right.
    bool DropDownCombo() const { return FDropDownCombo; }
    void SetDropDownCombo(bool Value);
    int DropDownComboWidth() const { return FDropDownComboWidth; }
    void SetDropDownComboWidth(int Value);
    int DropDownIndent() const { return FDropDownIndent; }
    void SetDropDownIndent(int Value);
    bool DropDownRight() const { return FDropDownRight; }
    void SetDropDownRight(bool Value);
    // A drop-down menu with its own arrow part.
    bool ComboActive() const { return FComboActive; }
    // Shows the menu below the button (beside it with DropDownRight) and waits for it.
    void DropDown();

    TColor EnterColor() const { return FEnterColor; }
    void SetEnterColor(TColor Value);
    bool EnterColorChange() const { return FEnterColorChange; }
    void SetEnterColorChange(bool Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    bool UseCaption() const { return FUseCaption; }
    void SetUseCaption(bool Value);
    std::string GetCaptionText() { return FUseCaption ? Caption() : std::string(); }

    TXcButtonLayout* ButtonLayout() const { return FButtonLayout.get(); }
    void SetButtonLayout(TXcButtonLayout* Value);
    TXcFxCaption* FontFX() const { return FFontFX.get(); }
    void SetFontFX(TXcFxCaption* Value);
    TXcGlyph* ButtonGlyph() const { return FButtonGlyph.get(); }
    TBitmap* Glyph() const;
    // The glyph's palette.
    HPALETTE GetPalette() override;
    // Outside loading the image list goes: the bitmap is the glyph now.
    void SetGlyph(TBitmap* Value);
    int NumGlyphs() const;
    void SetNumGlyphs(int Value);
    // The union of glyph and caption as they would be laid out in R.
    virtual void MeasureContent(TRect& R);

    // The action lends the button its caption, enabled state, hint and image; a click
    // runs it instead of OnClick.
    TBasicAction* Action() const { return FActionClient.Action(); }
    void SetAction(TBasicAction* Value) { FActionClient.SetAction(Value); }

    TXcTimer* HotTimer() const { return FTimers[HotTimerSlot].get(); }
    TXcTimer* RepeatTimer() const { return FTimers[RepeatTimerSlot].get(); }

    // Before the menu shows.
    TNotifyEvent OnDropDown;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // Runs the linked action, else fires OnClick.
    void Click() override;
    void DoMouseEnter() override;
    void DoMouseExit() override;
    bool NeedsParentBackground() override { return HasBackgroundImage(); }
    void ImageChanged(TObject* Sender) override;

    // The action's image (from its list) over magenta becomes the glyph; an action
    // without one clears it.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual bool IsGlyphStored() { return true; }
    virtual bool HasHotCheckedLook() { return false; }
    // A grey glyph shows its colours only while hot.
    virtual bool HasHotLook();
    virtual bool HasHotFace() { return false; }
    virtual bool UsesActionImage() { return true; }
    virtual void RepeatClick();
    virtual void DrawCaptionAndGlyph(TCanvas* Canvas, const TRect& R);
    // 0 <= X < Width and 0 <= Y < Height: the column at Width is the neighbour's.
    virtual bool PointInButton(int X, int Y);
    // While hot: leaves the hot state once the pointer is outside.
    virtual void HotTimerCheck();

    // Only a TrueType font draws rotated.
    virtual bool CanvasFontRotates();
    using TXcBaseControl::FontChanged;
    // A rotated caption needs a TrueType font: a new Font drops the rotation, any other
    // change switches the font to Arial.
    void FontChanged(TObject* Sender);
    void CreateTimer(int Index, uint16_t Interval, std::function<void()> Handler);
    void FreeTimer(int Index);
    void SetSeeThrough(bool Value) { FSeeThrough = Value; }
    // The client-rectangle test, the same rule as PointInButton.
    bool Inside(int X, int Y);

private:
    void UpdateComboActive();
    // The state of a button nothing acts on: latched or not, enabled or not (0, 3, 1, 7).
    uint8_t RestingState() const;
    // Makes or frees the hot timer after a change of the state.
    void HotTimerFollowsState();
    // After the drop-down menu closed: the button shows up (hot) again unless disabled.
    void EndDropDown();
    // Ends a press without a click.
    void EndPress();
    void AfterClickCheck(uint8_t N, bool Skipped);
    void ButtonPressed(TMessage& Message);
    void DialogChar(TMessage& Message);

    bool FRepeatedClick = false;
    bool FHotTrack = false;
    std::unique_ptr<TXcButtonLayout, TObjectDeleter> FButtonLayout;
    std::unique_ptr<TXcFxCaption, TObjectDeleter> FFontFX;
    uint16_t FRepeatingDelay = 500;
    uint16_t FRepeatingInterval = 100;
    bool FDropDownCombo = false;
    int FDropDownComboWidth = 12;
    bool FHideHint = true;
    bool FUseCaption = true;
    TPopupMenu* FDropDownMenu = nullptr;
    TColor FEnterColor = clCaptionText;
    int FDropDownIndent = 0;
    int FGroupIndex = 0;
    bool FDropDownRight = false;
    bool FEnterColorChange = false;
    bool FMultiLine = false;
    bool FPressed = false;
    bool FMouseTracking = false;
    // OnMouseEnter fired and no OnMouseExit since.
    bool FMouseEntered = false;
    std::array<std::unique_ptr<TXcTimer, TObjectDeleter>, 2> FTimers;
    // Timers freed from inside a tick stay, stopped, until no tick runs.
    std::vector<std::unique_ptr<TXcTimer, TObjectDeleter>> FStoppedTimers;
    int FTicking = 0;
    bool FRechecking = false;
    bool FUseGlobalTimer = false;
    uint8_t FState = gbUp;
    uint8_t FPrevState = gbUp;
    bool FAllowAllUp = false;
    bool FUseHitTest = true;
    bool FComboActive = false;
    bool FSeeThrough = false;
    std::unique_ptr<TXcGlyph, TObjectDeleter> FButtonGlyph;
    TActionClient FActionClient;
};
