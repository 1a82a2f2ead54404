/*
 * A graphic control that shows one serial-port signal as an on or off glyph. It attaches its
 * TSerLink to the port, and SetLedSignal routes exactly one of the link's callbacks into
 * SignalChanged or RingSeen. Those callbacks and the ring timer's timeout all end in ApplyState,
 * which stores the state, fires OnChange and repaints. Built-in kinds draw their glyphs through
 * DrawLedGlyph, lazily at paint; the custom kind takes bitmaps from the application. The unit also
 * owns a shared font between InitSerPortCtl and DoneSerPortCtl.
 */
#include "Components/serialport/SerPortCtl.h"

#include <algorithm>

#include "Components/serialport/SerLedGlyphs.h"
#include "platform/ControlMessages.h"

namespace {

struct TLedGlyphNames {
    const char* On;
    const char* Off;
};

// Rows follow the built-in TLedKind values; LoadGlyphs returns for lkCustom before indexing, so
// that kind needs no row.
constexpr TLedGlyphNames LedGlyphNames[] = {
    {"LEDREDON", "LEDREDOFF"},       {"LEDGREENON", "LEDGREENOFF"},   {"LEDBLUEON", "LEDBLUEOFF"},
    {"LEDYELLOWON", "LEDYELLOWOFF"}, {"LEDPURPLEON", "LEDPURPLEOFF"}, {"LEDBULBON", "LEDBULBOFF"},
};

void MakeTransparent(TBitmap* Bitmap)
{
    // With tmAuto the transparent colour comes from the bitmap itself, which for the drawn glyphs
    // is the background in the bottom-left pixel.
    Bitmap->SetTransparent(true);
    Bitmap->SetTransparentMode(tmAuto);
}

}

TSerLed::TSerLed(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FLink(New<TSerLink>()),
      FGlyphOff(New<TBitmap>()),
      FGlyphOn(New<TBitmap>()),
      FRingTimer(New<TTimer>(nullptr))
{
    ExcludeControlStyle(csSetCaption);
    // Keeps the position and sets 25 x 25, leaving room around the 15-pixel glyph that GlyphOrigin
    // centres.
    SetBounds(Left(), Top(), 25, 25);
    // Until SetLedSignal picks another signal, the link reports the connection state.
    FLink->ConnSignal = [this](TObject* Sender, bool OnOff) { SignalChanged(Sender, OnOff); };
    MakeTransparent(FGlyphOff.get());
    MakeTransparent(FGlyphOn.get());
    FRingTimer->SetEnabled(false);
    FRingTimer->OnTimer = [this](TObject* Sender) { RingTimeout(Sender); };
}

// The port must not reach this LED through its link once the timer, glyphs and link go.
TSerLed::~TSerLed()
{
    Detach();
}

void TSerLed::Detach()
{
    if (!FSerPort)
        return;
    // A ring seen on the old port must not end in a state that no longer follows it.
    FRingTimer->SetEnabled(false);
    // A port that is being freed has let go of its links already.
    if (!IsDestroying(FSerPort))
        FSerPort->DetachLink(FLink.get());
    SetReference(FSerPort, static_cast<TCustomSerPort*>(nullptr));
}

void TSerLed::SetSerPort(TCustomSerPort* Value)
{
    // Setting the same port again neither re-attaches the link nor fires OnChange.
    if (Value == FSerPort)
        return;
    Detach();
    if (!Value) {
        // Removing the port always shows off and fires OnChange.
        ApplyState(lsOff);
        return;
    }
    SetReference(FSerPort, Value);
    FSerPort->AttachLink(FLink.get());
    // While designing or loading, the state is left as it is instead of being read from the port.
    if (HasState(this, csDesigning) || HasState(this, csLoading))
        return;
    // A closed port has no signal: a lit LED would stay lit until the port opens, and the
    // application can no longer turn it off.
    ApplyState(FSerPort->Connected() ? SignalActive() : lsOff);
}

void TSerLed::SetLedSignal(TSerLedSignal Value)
{
    if (Value == FLedSignal)
        return;
    FLedSignal = Value;
    TSerLink& L = *FLink;
    // Clearing every callback first leaves exactly one following the port. The current state is
    // not re-read here, so the LED shows the old signal until the next event.
    L.ConnSignal = L.CtsSignal = L.DsrSignal = L.RlsdSignal = L.TxSignal = L.RxSignal = nullptr;
    L.RingHandler = nullptr;
    auto Follow = [this](TObject* Sender, bool OnOff) { SignalChanged(Sender, OnOff); };
    switch (Value) {
    case lsConn: L.ConnSignal = Follow; break;
    case lsCTS: L.CtsSignal = Follow; break;
    case lsDSR: L.DsrSignal = Follow; break;
    case lsRLSD: L.RlsdSignal = Follow; break;
    case lsRx: L.RxSignal = Follow; break;
    case lsTx: L.TxSignal = Follow; break;
    // A ring has no off event: RingSeen lights the LED and enables the timer, and RingTimeout
    // turns it off.
    case lsRing: L.RingHandler = [this](TObject* Sender) { RingSeen(Sender); }; break;
    }
}

void TSerLed::SetKind(TLedKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    LoadGlyphs(Value);
    Repaint();
}

void TSerLed::SetState(TLedState Value)
{
    // While a port drives the LED, setting the state by hand raises ESerPort.
    if (FSerPort)
        throw ESerPort(spLedState);
    ApplyState(Value);
}

void TSerLed::SetGlyphOn(TBitmap* Value)
{
    SetGlyph(FGlyphOn.get(), Value);
}

void TSerLed::SetGlyphOff(TBitmap* Value)
{
    SetGlyph(FGlyphOff.get(), Value);
}

void TSerLed::SetGlyph(TBitmap* Glyph, TBitmap* Value)
{
    // Built-in kinds ignore glyph assignment; Kind must be lkCustom first. Switching to lkCustom
    // keeps the glyphs drawn for the previous kind until they are replaced.
    if (FKind != lkCustom)
        return;
    // Nil empties the glyph.
    if (Value)
        MakeTransparent(Value);
    Glyph->Assign(Value);
    MakeTransparent(Glyph);
    Repaint();
}

// Every call fires OnChange, changed or not; its handler may free the LED. The repaint is
// synchronous and of this control alone: processing the application's messages here could
// re-enter the port.
void TSerLed::ApplyState(TLedState Value)
{
    FState = Value;
    // The watch is taken before OnChange so that a handler freeing the LED stops the Repaint that
    // would touch it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!HasState(this, csLoading))
        EmitChange(Value);
    if (Alive())
        Repaint();
}

void TSerLed::EmitChange(TLedState AState)
{
    Fire(OnChange, this, AState);
}

void TSerLed::SignalChanged(TObject*, bool OnOff)
{
    ApplyState(OnOff ? lsOn : lsOff);
}

void TSerLed::RingSeen(TObject*)
{
    FRingTimer->SetEnabled(true);
    ApplyState(lsOn);
}

void TSerLed::RingTimeout(TObject*)
{
    FRingTimer->SetEnabled(false);
    ApplyState(lsOff);
}

TLedState TSerLed::SignalActive()
{
    // Reads the port's signal set on each call.
    auto Bit = [this](TSerSignal S) { return FSerPort->ReadSignals().Contains(S) ? lsOn : lsOff; };
    switch (FLedSignal) {
    case lsConn: return FSerPort && FSerPort->Connected() ? lsOn : lsOff;
    case lsCTS: return Bit(ssCTS);
    case lsDSR: return Bit(ssDSR);
    case lsRLSD: return Bit(ssRLSD);
    default: return lsOff;
    }
}

void TSerLed::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSerPort)
        SetSerPort(nullptr);
}

void TSerLed::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_ENABLEDCHANGED)
        Repaint();
    inherited::Dispatch(Message);
}

void TSerLed::EnsureGlyphs()
{
    // If either glyph is empty, both are redrawn; for lkCustom nothing is drawn, so an empty
    // custom glyph stays empty.
    if (FGlyphOn->Empty() || FGlyphOff->Empty())
        LoadGlyphs(FKind);
}

void TSerLed::LoadGlyphs(TLedKind AKind)
{
    if (AKind == lkCustom)
        return;
    DrawLedGlyph(LedGlyphNames[AKind].On, FGlyphOn.get());
    DrawLedGlyph(LedGlyphNames[AKind].Off, FGlyphOff.get());
}

TBitmap* TSerLed::CurrentGlyph() const
{
    // A disabled LED always shows the off glyph; Dispatch repaints when Enabled changes.
    return Enabled() && FState == lsOn ? FGlyphOn.get() : FGlyphOff.get();
}

TPoint TSerLed::GlyphOrigin()
{
    const TRect R = ClientRect();
    // Centring follows the glyph of FState, not of Enabled. For a 25-wide client and a 15-wide
    // glyph the offset is (25 - 15) / 2 = 5, and a glyph wider than the client is pinned to the
    // left edge.
    const TBitmap* Glyph = FState == lsOn ? FGlyphOn.get() : FGlyphOff.get();
    return TPoint{R.Left + std::max(0, (R.Width() - Glyph->Width()) / 2),
                  R.Top + std::max(0, (R.Height() - Glyph->Height()) / 2)};
}

void TSerLed::Paint()
{
    EnsureGlyphs();
    const TPoint At = GlyphOrigin();
    Canvas()->Draw(At.X, At.Y, CurrentGlyph());
}

namespace {
std::unique_ptr<TFont, TObjectDeleter> UnitFont;
}

void InitSerPortCtl()
{
    // SerPortCtlFont answers nil before this call and after DoneSerPortCtl.
    UnitFont.reset(New<TFont>());
    UnitFont->SetName("Fixedsys");
    UnitFont->SetColor(clWhite);
    UnitFont->SetSize(9);
}

void DoneSerPortCtl()
{
    UnitFont.reset();
}

TFont* SerPortCtlFont()
{
    return UnitFont.get();
}
