// TParameterFilter: the bar above the browser's tree that picks parameter groups and a
// display mode. Two skinned tool bars on a skinned cool bar: the group buttons (Focus,
// Color, Beam, Pattern, Extra, and one that selects them all) and the display buttons
// (Auto, Value, Palette, Dynamic, Time, Delay, Compressed), one of them down at a time.
// Every change of either calls the change hook, which the browser frame sets.
#pragma once

#include <cstdint>

#include "platform/core/Events.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

class TkCoolBar;
class TkToolBar;
class TToolButton;

// Bit n stands for group n: 1 Focus, 2 Color, 3 Beam, 4 Pattern, 5 Extra.
constexpr uint8_t AllParamGroups = 63;

enum TParamDisplayMode : uint8_t {
    pdAuto = 0,
    pdValue = 1,
    pdPalette = 2,
    pdDynamic = 3,
    pdTime = 4,
    pdDelay = 5,
    pdCompressed = 6,
};

class TParameterFilter : public TFrame {
    TARN_CLASS(TParameterFilter, TFrame)
public:
    explicit TParameterFilter(TComponent* AOwner);

    void Loaded() override;

    TkCoolBar* kCoolBar = nullptr;
    TkToolBar* FilterBar1 = nullptr;
    TToolButton* FocusButton = nullptr;
    TToolButton* ColorButton = nullptr;
    TToolButton* BeamButton = nullptr;
    TToolButton* PatternButton = nullptr;
    TToolButton* ExtraButton = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TkToolBar* ParamsBar = nullptr;
    TToolButton* AutoButton = nullptr;
    TToolButton* CompressedButton = nullptr;
    TToolButton* ValueButton = nullptr;
    TToolButton* PaletteButton = nullptr;
    TToolButton* DynamicButton = nullptr;
    TToolButton* DelayButton = nullptr;
    TToolButton* TimeButton = nullptr;

    uint8_t Groups() const { return FGroups; }
    // A change calls the hook; the group buttons show the bits in every case.
    void SetGroups(uint8_t Value);
    uint8_t DisplayMode() const { return FDisplayMode; }
    // A change presses the mode's button and calls the hook.
    void SetMode(uint8_t Value);
    void SetChangeHook(TNotifyEvent Hook) { FChangeHook = std::move(Hook); }

    // Every display button's click: its tag is its mode.
    void DelayButtonClick(TObject* Sender);
    // Every group button's release: with Shift the button's group is toggled, otherwise
    // it becomes the only one.
    void FocusButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // A group button's click as a caller gives it: the button's group is toggled (the bar
    // itself acts on the release).
    void FocusButtonClick(TObject* Sender);
    void ToolButton1Click(TObject* Sender);
    void kCoolBarResize(TObject* Sender);

private:
    TToolButton* AddButton(TkToolBar* Bar, int ImageIndex);
    TToolButton* AddGroupButton(int Group, int ImageIndex);
    TToolButton* AddDisplayButton(int ImageIndex, const char* Hint = nullptr);
    TToolButton* ButtonOfMode(uint8_t Mode) const;

    uint8_t FGroups = 0;
    uint8_t FDisplayMode = pdAuto;
    TNotifyEvent FChangeHook;
};
