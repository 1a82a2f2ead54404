#include "Components/skins/engine/kFade.h"

#include <algorithm>
#include <cstdint>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/ui/Controls.h"

namespace {
void NoTimerEvent(TObject*) {}

const TkGeneralData* FadeSection(const TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
}

TControl* FadedControl(const TkCommonData* Data)
{
    TControl* Control = Data ? Data->OwnerControl : nullptr;
    return Control && !IsDestroying(Control) ? Control : nullptr;
}

bool ApplicationTerminating()
{
    return Application && Application->Terminated();
}

intptr_t PerformSkinCommand(TControl* Control, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0)
{
    return Control->Perform(SM_SKINCMD, SkinCommandWParam(Command, Low), LParam);
}

// A 24-bit copy of From blended with the control's cache at Level.
TBitmap* BlendedFrame(TBitmap* From, TBitmap* Cache, int Level)
{
    TBitmap* Frame = CreateBmp24(From->Width(), From->Height());
    BitBlt(Frame->Canvas()->Handle(), 0, 0, From->Width(), From->Height(), From->Canvas()->Handle(), 0, 0, SRCCOPY);
    if (Cache)
        SumBitmaps(Frame, Cache, static_cast<uint8_t>(Level));
    return Frame;
}
}

int FadeFrameLevel(int K, int N)
{
    // Counted in 64 bits: K x 256 leaves int from frame 8,388,608 of a long fade on.
    const int64_t Level = 255 - static_cast<int64_t>(K) * 256 / N;
    return static_cast<int>(std::clamp<int64_t>(Level, 0, 255));
}

TkFadeTimer::TkFadeTimer(TComponent* AOwner) : TTimer(AOwner), BmpFrom(CreateBmp24(0, 0))
{
    SetEnabled(false);
    OnTimer = NoTimerEvent;
}

void TkFadeTimer::SetDirection(uint8_t Value)
{
    Direction = Value;
    if (FadeLevel < 0)
        FadeLevel = 1;
    SetEnabled(Value != 0);
}

void TkFadeTimer::BindToSkinData(TkCommonData* SkinData)
{
    OwnerData = SkinData;
    if (SkinData && SkinData->CacheBmp)
        BmpFrom->Assign(SkinData->CacheBmp.get());
    SetInterval(10);
    const TkGeneralData* Section = FadeSection(SkinData);
    const int Full = Section ? Section->FadingIterations : 0;
    Iterations = Full;
    // A running fade counts its new steps from where it stands.
    if (Direction == 1)
        Iterations = FadeLevel;
    else if (Direction == 2)
        Iterations = Full - FadeLevel;
}

void TkFadeTimer::StepFade()
{
    TControl* Control = FadedControl(OwnerData);
    if (!Control || Iterations == 0)
        return;
    if (!Control->Enabled()) {
        SetEnabled(false);
        Iterations = 0;
        OwnerData->Invalidate();
        // A control leaves its painting to a running fade, and a stopped timer never ticks
        // to its end: without being told the fade is over, the control would keep showing
        // this half-blended frame instead of its final look. It usually frees this timer.
        PerformSkinCommand(Control, SMC_STOPFADING);
        return;
    }
    const int Level = FadeFrameLevel(FadeLevel, Iterations);
    // The frame counts as painted even when painting it failed.
    ++FadeLevel;
    LastFrame.reset(BlendedFrame(BmpFrom.get(), OwnerData->CacheBmp.get(), Level));
    TBitmap* Frame = LastFrame.get();
    if (PerformSkinCommand(Control, SMC_DRAWFADEFRAME, reinterpret_cast<intptr_t>(Frame)) != 0)
        return;
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (!Windowed || !Windowed->HandleAllocated())
        return;
    HWND Wnd = Windowed->Handle();
    HDC DC = GetWindowDC(Wnd);
    const int Saved = SaveDC(DC);
    BitBlt(DC, 0, 0, Frame->Width(), Frame->Height(), Frame->Canvas()->Handle(), 0, 0, SRCCOPY);
    RestoreDC(DC, Saved);
    ReleaseDC(Wnd, DC);
}

bool TkFadeTimer::CheckDone()
{
    TControl* Control = FadedControl(OwnerData);
    if (!Control || ApplicationTerminating()) {
        Direction = 0;
        return false;
    }
    if (FadeLevel >= 0 && FadeLevel <= Iterations)
        return false;
    // The control usually frees this timer while it handles the command.
    try {
        PerformSkinCommand(Control, SMC_STOPFADING);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void TkFadeTimer::Timer()
{
    if (!OwnerData || IsDestroying(this))
        return;
    if (!CheckDone() && (Direction == 1 || Direction == 2))
        StepFade();
}

TkAnimTimer::TkAnimTimer(TComponent* AOwner)
    : TTimer(AOwner), BmpFrom(CreateBmp24(0, 0)), TmpBmp(CreateBmp24(0, 0))
{
    SetEnabled(false);
    OnTimer = NoTimerEvent;
}

void TkAnimTimer::BindToSkinData(TkCommonData* SkinData)
{
    OwnerData = SkinData;
    SetInterval(10);
    const TkGeneralData* Section = FadeSection(SkinData);
    Iterations = Section ? Section->FadingIterations : 0;
}

void TkAnimTimer::StepAnimation()
{
    TControl* Control = FadedControl(OwnerData);
    if (FadeInProcess || !Control || Iterations == 0 || FadeLevel < 0) {
        ++FadeLevel;
        return;
    }
    const int Level = FadeFrameLevel(FadeLevel, Iterations);
    ++FadeLevel;
    // Cleared again also when the frame failed (left set, it would turn every later frame
    // away), but not once the repaint freed this timer: a look made again runs the control's
    // paint handler, which may free the control, and the timer with it.
    const TRestoreWhileAlive InProcess(FadeInProcess, true, LifeWatch());
    TmpBmp.reset(BlendedFrame(BmpFrom.get(), OwnerData->CacheBmp.get(), Level));
    RepaintOwner();
}

void TkAnimTimer::RepaintOwner()
{
    TControl* Control = FadedControl(OwnerData);
    if (!Control)
        return;
    PerformSkinCommand(Control, SMC_SETUPDATING, 0, 0);
    PerformSkinCommand(Control, SMC_REPAINTNOW);
}

bool TkAnimTimer::CheckDone()
{
    TControl* Control = FadedControl(OwnerData);
    if (IsDestroying(this) || !Control || ApplicationTerminating())
        return true;
    if (FadeLevel >= 0 && FadeLevel <= Iterations)
        return false;
    PerformSkinCommand(Control, SMC_STOPFADING);
    return true;
}

void TkAnimTimer::Timer()
{
    if (IsDestroying(this))
        return;
    if (!CheckDone())
        StepAnimation();
}

bool AnimEventAllowed(TskAnimatEvent Event, TskAnimatEvents Events, TkSkinManager* Manager)
{
    if (Events.Contains(Event))
        return true;
    if (!Events.Contains(aeGlobalDef))
        return false;
    TkSkinManager* Owner = Manager ? Manager : DefaultSkinManager;
    if (!Owner)
        return false;
    static constexpr TskBtnEvent Mapped[] = {beMouseEnter, beMouseLeave, beMouseDown, beMouseUp, beMouseUp};
    return Owner->AnimEffects().Buttons.Events.Contains(Mapped[Event]);
}

void StopFadeTimer(TkFadeTimer*& Timer, TkCommonData*)
{
    if (!Timer || IsDestroying(Timer))
        return;
    TkFadeTimer* Stopped = Timer;
    Timer = nullptr;
    Stopped->SetEnabled(false);
    Stopped->Direction = 0;
    Stopped->Free();
}

bool StartFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Short, uint8_t Direction)
{
    const TkGeneralData* Section = FadeSection(SkinData);
    TControl* Control = FadedControl(SkinData);
    if (!Section || !Section->FadingEnabled || !Control)
        return true;
    if (Timer) {
        Timer->FadeLevel = Section->FadingIterations;
    } else {
        Timer = New<TkFadeTimer>(Control);
        Timer->FadeLevel = 1;
    }
    Timer->BindToSkinData(SkinData);
    if (Short)
        Timer->Iterations /= 2;
    if (Timer->FadeLevel >= Timer->Iterations || Timer->FadeLevel <= 0)
        Timer->FadeLevel = 1;
    // The new image is built as the control's cache is: its parent is asked for the
    // background, which may build the form's image and run the form's OnPaint. A handler
    // that frees the form frees the control, and this timer, with it.
    const TLifeFlag::TWatch Alive = Control->LifeWatch();
    PerformSkinCommand(Control, SMC_PREPARECACHE);
    if (!Alive())
        return false;
    Timer->SetDirection(Direction);
    return true;
}

void RepaintWithFade(TkFadeTimer*& Timer, TkCommonData* SkinData, bool Short, uint8_t Direction, bool Allowed)
{
    if (!SkinData || !SkinData->Skinned())
        return;
    const TkGeneralData* Section = FadeSection(SkinData);
    const bool CacheReady = SkinData->CacheBmp && !SkinData->CacheBmp->Empty() && !SkinData->BGChanged;
    SkinData->BGChanged = true;
    if (Allowed && !SkinLoadingInProgress && Section && Section->FadingEnabled && CacheReady) {
        if (!StartFade(Timer, SkinData, Short, Direction))
            return;
    } else {
        StopFadeTimer(Timer, SkinData);
        if (TControl* Control = FadedControl(SkinData)) {
            // The repaint builds the new look as StartFade does, and may free the control.
            const TLifeFlag::TWatch Alive = Control->LifeWatch();
            Control->Repaint();
            if (!Alive())
                return;
        }
    }
    SkinData->UpdateGlow(Short, nullptr);
}
