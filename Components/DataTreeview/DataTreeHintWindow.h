// The hint window of the data trees: plain hints (the tree's, a column's or a node's
// hint text) and tooltips (the whole text of a cell that is cut off, in the cell's font,
// laid exactly over the cell). A tree names this class in its answer to the toolkit's
// hint request and hands over a TDTHintData; the toolkit then asks the window for its
// rectangle (CalcHintRect) and shows it (ActivateHint).
//
// The window draws its content off screen once per hint. It can fade in over the
// screen behind it or slide in, one step per tick of its own window timer, reading the
// program's clock; nothing waits while it animates.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "platform/Graphics.h"
#include "platform/ui/HintWindow.h"

namespace dtv {
// True stops a running hint animation. False while a tree hint window exists (and
// after one hid); set again when it is freed.
extern bool HintAnimationStop;

// The hint window's animation timer and the time between its steps.
constexpr UINT_PTR HintAnimationTimer = 1;
constexpr UINT HintAnimationInterval = 15;
}

class TDataTreeHintWindow : public THintWindow {
    TARN_CLASS(TDataTreeHintWindow, THintWindow)
public:
    explicit TDataTreeHintWindow(TComponent* AOwner);
    ~TDataTreeHintWindow() override;

    // Copies the tree's hint data and sizes the hint (top left at (0, 0)); an empty
    // rectangle means no hint.
    TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) override;
    // Shows the hint at Rect (screen coordinates) kept on the desktop, animated as the
    // tree asks; an empty Rect cancels the hint.
    void ActivateHint(TRect Rect, const std::string& AHint) override;
    // Keys and non-client mouse moves leave a tree hint showing.
    bool IsHintMsg(const MSG& Msg) override;

    const TDTHintData& HintData() const { return FHintData; }
    bool Animating() const { return FAnimation != hatNone; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;

private:
    bool IsTooltip() const;
    // Takes a copy of a tree's data and follows the tree's life.
    void TakeHintData(const TDTHintData& Data);
    void ReleaseHintData();
    void SelectHintFont(TCanvas* Canvas);
    TRect CalcTooltipRect();
    TRect CalcPlainRect(int MaxWidth);
    // Draws the framed hint into the draw buffer.
    void BuildContent();
    void CopyToWindow(TBitmap* Source);
    void FadeStep(int Step);
    void SlideStep(int Rows);
    void StartAnimation(TDTHintAnimationType Kind, int Duration, int Steps);
    void StopAnimation();
    void AnimationTick();
    void WMShowWindow(TMessage& Message);

    TDTHintData FHintData;
    std::unique_ptr<TBitmap, TObjectDeleter> FBackgroundBuffer;  // the screen under the window
    std::unique_ptr<TBitmap, TObjectDeleter> FDrawBuffer;        // the hint's content
    std::unique_ptr<TBitmap, TObjectDeleter> FTargetBuffer;      // a fade step's composition
    int FTextHeight = 0;
    bool FTextReplaced = false;  // the application gave a tooltip text of its own
    bool FActivating = false;

    TDTHintAnimationType FAnimation = hatNone;  // the running animation
    uint64_t FAnimationStart = 0;
    int FAnimationDuration = 0;
    int FAnimationSteps = 0;
};
