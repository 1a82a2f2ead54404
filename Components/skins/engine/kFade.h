// Fades between two looks of a skinned control. When its state changes and its section
// has FADINGENABLED, the old cached image is kept, the cache is rebuilt for the new state,
// and a timer paints FADINGITERATIONS frames 10 ms apart, each a blend of the old image
// over the new one; the last frame is the new image exactly. Check boxes use the fade
// timer, which paints each frame itself unless the control does (SMC_DRAWFADEFRAME);
// speed buttons use the animation timer, which leaves each frame for the button.
#pragma once

#include <cstdint>
#include <memory>

#include "Components/skins/engine/kConst.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

class TkCommonData;
class TkSkinManager;

// The blend level of frame K of N: Level/255 of the old image stays.
int FadeFrameLevel(int K, int N);

class TkFadeTimer : public TTimer {
    TARN_CLASS(TkFadeTimer, TTimer)
public:
    // Disabled, with an empty event handler (the platform timer runs only with one).
    explicit TkFadeTimer(TComponent* AOwner);

    // 0 stops; 1 and 2 run. A negative FadeLevel becomes 1.
    void SetDirection(uint8_t Value);
    // Takes a copy of the control's cached image as the old look and the section's full
    // frame count; a running fade counts FadeLevel (direction 1) or the rest of the full
    // count (direction 2).
    void BindToSkinData(TkCommonData* SkinData);
    // Paints frame FadeLevel; a disabled control stops the fade (SMC_STOPFADING, which
    // usually frees this timer) and repaints as it is.
    void StepFade();
    // True once the last frame was painted and SMC_STOPFADING told the control.
    bool CheckDone();
    // The 10 ms tick.
    void Timer() override;
    // The look the control shows while the fade runs: the frame painted last, or the old
    // look until the first one is painted.
    TBitmap* ShownFrame() const { return LastFrame ? LastFrame.get() : BmpFrom.get(); }

    uint8_t Direction = 0;
    TkCommonData* OwnerData = nullptr;
    int Iterations = 0;
    int FadeLevel = 0;          // the next frame, 1 first
    std::unique_ptr<TBitmap, TObjectDeleter> BmpFrom;
    std::unique_ptr<TBitmap, TObjectDeleter> LastFrame;
};

class TkAnimTimer : public TTimer {
    TARN_CLASS(TkAnimTimer, TTimer)
public:
    explicit TkAnimTimer(TComponent* AOwner);

    void BindToSkinData(TkCommonData* SkinData);
    // Blends the next frame into TmpBmp and has the control repaint with it.
    void StepAnimation();
    // Clears the control's Updating and repaints it now.
    void RepaintOwner();
    bool CheckDone();
    void Timer() override;

    TkCommonData* OwnerData = nullptr;
    int Iterations = 0;
    int FadeLevel = 0;
    std::unique_ptr<TBitmap, TObjectDeleter> BmpFrom;   // filled by the button
    std::unique_ptr<TBitmap, TObjectDeleter> TmpBmp;    // the current frame
    bool FadeInProcess = false;                          // the repaint may process messages
};

// Event is in Events, or Events follows the global setting (aeGlobalDef) and the manager
// (nil: the default one) animates the matching button event.
bool AnimEventAllowed(TskAnimatEvent Event, TskAnimatEvents Events, TkSkinManager* Manager);
// A check box's reaction to a state change: a fade when allowed and possible, else an
// immediate repaint without fade; the glow follows either way. Nothing when unskinned.
// Both build the control's new look, which may free it: the change then ends there.
void RepaintWithFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Short, uint8_t Direction, bool Allowed);
// Starts (or restarts from frame 1) a fade of the section's full frame count, halved when
// Short, from the current cached image to the one SMC_PREPARECACHE rebuilds. False when
// the control was freed meanwhile (see RepaintWithFade).
bool StartFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Short, uint8_t Direction);
void StopFadeTimer(TkFadeTimer*& Timer, TkCommonData* SkinData);
