// TXcSpinButton: a windowless control with up to four arrow buttons (up, down, left,
// right) in one rectangle. Each button fires its own click event, again and again while
// the mouse button is held on it. Faces are drawn into a bitmap (four states a button)
// and copied through a region per button, so an up/down pair may split along the
// diagonal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <windows.h>

#include <uxtheme.h>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcGraphicControl.h"
#include "platform/core/Sets.h"

class TBitmap;
class TXcTimer;

enum TXcSpinButtonKind : uint8_t { sbUp, sbDown, sbLeft, sbRight };
using TXcSpinButtons = TSet<TXcSpinButtonKind>;

// Face states of a button.
constexpr uint8_t SpinNormal = 0;
constexpr uint8_t SpinHot = 1;
constexpr uint8_t SpinPressed = 2;
constexpr uint8_t SpinDisabled = 3;

class TXcSpinButton : public TXcGraphicControl {
    TARN_CLASS(TXcSpinButton, TXcGraphicControl)
public:
    explicit TXcSpinButton(TComponent* AOwner);
    ~TXcSpinButton() override;

    TXcSpinButtons Buttons() const { return FButtons; }
    void SetButtons(TXcSpinButtons Value);
    // 0: the spin look; 1: the scroll bar's arrows (themed only).
    uint8_t SpinStyle() const { return FSpinStyle; }
    void SetSpinStyle(uint8_t Value);
    // An up/down pair split along the diagonal.
    bool Diagonal() const { return FDiagonal; }
    void SetDiagonal(bool Value);
    TXcBorderStyle FrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TXcBorderStyle Value);
    // Milliseconds between repeated clicks; the first repeat waits 200 more.
    uint16_t Interval() const { return FInterval; }
    void SetInterval(uint16_t Value) { FInterval = Value; }
    TColor HotColor() const { return FHotColor; }
    void SetHotColor(TColor Value);

    // The theme handles are opened for the new parent's window.
    void SetParent(TWinControl* AParent) override;
    bool ThemeSupported() override { return true; }
    // An up/down pair cut in two halves: themed, or the spin look without the diagonal.
    bool HalfMode();
    uint8_t ButtonState(TXcSpinButtonKind Kind) const { return FStates[Kind]; }
    // The bounding box of the button's hit area in the parent's coordinates; empty for
    // a button that cannot be clicked.
    TRect ButtonBox(TXcSpinButtonKind Kind);
    // Every enabled button back to normal (the owner's mouse left the control).
    void ClearHover();
    // Nil until the first press.
    TXcTimer* RepeatTimer() const { return FTimer.get(); }

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;
    TNotifyEvent OnLeftClick;
    TNotifyEvent OnRightClick;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void ThemeChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoMouseEnter() override;
    void DoMouseExit() override;

private:
    void BuildRegions();
    void DeleteRegions();
    void BuildFaces();
    void DrawFullFace(TCanvas* Canvas, TXcSpinButtonKind Kind, uint8_t State, const TRect& Cell);
    void DrawHalfFace(TCanvas* Canvas, TXcSpinButtonKind Kind, uint8_t State, const TRect& Cell);
    bool IsThemedPainting();
    void OpenThemes();
    void CloseThemes();
    // New states for the mouse at (X, Y); True when any changed. Changed gets each.
    bool UpdateStates(bool LeftHeld, int X, int Y, std::array<bool, 4>& Changed);
    void FireButton(TXcSpinButtonKind Kind);
    // Clicks every pressed button; false when a click's handler freed the spin button.
    bool FireHeldButtons();
    // A press that ends without its release (cancelled, or the capture went elsewhere):
    // the repetition stops and no button stays pressed.
    void EndPress();
    void RepeatTick();
    int ColumnOf(TXcSpinButtonKind Kind) const;

    TXcSpinButtons FButtons{sbUp};
    uint8_t FSpinStyle = 0;
    bool FDiagonal = true;
    TXcBorderStyle FFrameStyle = lsSingleRaised;
    uint16_t FInterval = 100;
    TColor FHotColor = static_cast<TColor>(0x808000);
    std::array<uint8_t, 4> FStates{};
    std::array<HRGN, 4> FRegions{};
    std::unique_ptr<TBitmap, TObjectDeleter> FFaces;
    std::unique_ptr<TXcTimer, TObjectDeleter> FTimer;
    HTHEME FScrollTheme = nullptr;
    HTHEME FSpinTheme = nullptr;
    // The handles were asked for this parent's window and theme (either may have been refused).
    bool FThemesOpened = false;
};
