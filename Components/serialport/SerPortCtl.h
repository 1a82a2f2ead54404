// TSerLed: an LED picture in one of two states. It follows one signal of an attached
// serial port through a link, or, with no port, shows the State the application sets.
#pragma once

#include <functional>
#include <memory>

#include "Components/serialport/SerPortUnit.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"
#include "platform/ui/Controls.h"

enum TLedState : uint8_t { lsOff, lsOn };
enum TLedKind : uint8_t { lkRedLight, lkGreenLight, lkBlueLight, lkYellowLight, lkPurpleLight, lkBulb, lkCustom };
enum TSerLedSignal : uint8_t { lsConn, lsCTS, lsDSR, lsRLSD, lsRing, lsRx, lsTx };

using TLedStateEvent = std::function<void(TObject* Sender, TLedState AState)>;

class TSerLed : public TGraphicControl {
    TARN_CLASS(TSerLed, TGraphicControl)
public:
    explicit TSerLed(TComponent* AOwner);
    ~TSerLed() override;

    TCustomSerPort* SerPort() const { return FSerPort; }
    void SetSerPort(TCustomSerPort* Value);
    TSerLedSignal LedSignal() const { return FLedSignal; }
    void SetLedSignal(TSerLedSignal Value);
    TLedKind Kind() const { return FKind; }
    void SetKind(TLedKind Value);
    TLedState State() const { return FState; }
    // Raises ESerPort 19 while a port is attached: the port drives the state then.
    void SetState(TLedState Value);
    TBitmap* GlyphOn() const { return FGlyphOn.get(); }
    TBitmap* GlyphOff() const { return FGlyphOff.get(); }
    // Taken only for lkCustom; otherwise ignored.
    void SetGlyphOn(TBitmap* Value);
    void SetGlyphOff(TBitmap* Value);
    uint32_t RingDuration() const { return FRingTimer->Interval(); }
    void SetRingDuration(uint32_t Value) { FRingTimer->SetInterval(Value); }
    // Ends a ring: its tick turns the LED off.
    TTimer* RingTimer() const { return FRingTimer.get(); }

    TLedStateEvent OnChange;

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(TMessage& Message) override;
    virtual void EmitChange(TLedState AState);

private:
    void ApplyState(TLedState Value);
    void SignalChanged(TObject* Sender, bool OnOff);
    void RingSeen(TObject* Sender);
    void RingTimeout(TObject* Sender);
    TLedState SignalActive();
    void EnsureGlyphs();
    void LoadGlyphs(TLedKind AKind);
    TBitmap* CurrentGlyph() const;
    TPoint GlyphOrigin();
    void SetGlyph(TBitmap* Glyph, TBitmap* Value);
    void Detach();

    TCustomSerPort* FSerPort = nullptr;
    TSerLedSignal FLedSignal = lsConn;
    TLedKind FKind = lkRedLight;
    TLedState FState = lsOff;
    // Declared so that they are freed timer first, link last.
    std::unique_ptr<TSerLink, TObjectDeleter> FLink;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyphOff;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyphOn;
    std::unique_ptr<TTimer, TObjectDeleter> FRingTimer;
};

// The unit's own font ("Fixedsys", white, 9 points), made at the program's start-up and
// freed at its end; no LED draws with it.
void InitSerPortCtl();
void DoneSerPortCtl();
// The font between start-up and shut-down; nil before and after.
TFont* SerPortCtlFont();
