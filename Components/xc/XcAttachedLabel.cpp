/*
 * Keeps a label beside its control and stores the label's placement as "SubLabel". The control
 * passes its events here. Place puts the label above, below, left or right at FSpacing pixels,
 * using the control's size when Fit is set. The control's free notification on the label clears
 * FLabel when the label goes, so every method first checks for a label.
 */
#include "Components/xc/XcAttachedLabel.h"

#include "Components/xc/core/XcStreams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"

// The free notification moves from the old label to the new one before the label is placed at the
// current position.
void TXcAttachedLabel::SetLabel(TControl* Value)
{
    if (FLabel == Value)
        return;
    FControl->RemoveFreeNotification(FLabel);
    FLabel = Value;
    FControl->FreeNotification(FLabel);
    Place();
}

// Position is stored even when placing is skipped. A later Place() then uses it once loading has
// finished and the control's bounds are final. Example: a control at (10,50) with a 40x13 label
// and Spacing 3 gives, for lpAbove, bounds (10,34,40,13). For lpLeft with Fit and a control 21
// high, it gives (-33,50,40,21).
void TXcAttachedLabel::Place(TXcLabelPosition Position)
{
    FPosition = Position;
    if (!FLabel || HasState(FControl, csLoading) || HasState(FControl, csReading))
        return;
    TWinControl* C = FControl;
    int W = FLabel->Width();
    int H = FLabel->Height();
    if (FFit) {
        if (Position == lpLeft || Position == lpRight)
            H = C->Height();
        else
            W = C->Width();
    }
    switch (Position) {
    case lpAbove: FLabel->SetBounds(C->Left(), C->Top() - H - FSpacing, W, H); break;
    case lpBelow: FLabel->SetBounds(C->Left(), C->Top() + C->Height() + FSpacing, W, H); break;
    case lpLeft: FLabel->SetBounds(C->Left() - W - FSpacing, C->Top(), W, H); break;
    case lpRight: FLabel->SetBounds(C->Left() + C->Width() + FSpacing, C->Top(), W, H); break;
    }
}

// "SubLabel": position byte, spacing (32-bit), fit byte (0 or 1), the label's width and
// height (32-bit each), then its caption as a short text.
void TXcAttachedLabel::WriteSubLabel(TStream* Stream) const
{
    // Without a label, a zero size and an empty caption are written, so the value still has the
    // layout that ReadSubLabel expects.
    WriteByteValue(Stream, FPosition);
    WriteInt32(Stream, FSpacing);
    WriteByteValue(Stream, FFit ? 1 : 0);
    WriteInt32(Stream, FLabel ? FLabel->Width() : 0);
    WriteInt32(Stream, FLabel ? FLabel->Height() : 0);
    WriteShortText(Stream, FLabel ? FLabel->Caption() : std::string());
}

void TXcAttachedLabel::ReadSubLabel(TStream* Stream)
{
    uint8_t Position, Fit;
    int32_t Spacing, Width, Height;
    std::string Caption;
    // Every field is read before any check, so the stream moves past the whole value even when the
    // value is then ignored. A short value throws EReadError and changes nothing.
    try {
        Position = ReadByteValue(Stream);
        Spacing = ReadInt32(Stream);
        Fit = ReadByteValue(Stream);
        Width = ReadInt32(Stream);
        Height = ReadInt32(Stream);
        Caption = ReadShortText(Stream);
    } catch (const EReadError&) {
        return;
    }
    // Position must be lpAbove..lpRight (0..3), Fit must be 0 or 1, and the sizes must not be
    // negative. Otherwise nothing is taken.
    if (!FReadsLabel || !FLabel || Position > lpRight || Fit > 1 || Width < 0 || Height < 0)
        return;
    FLabel->SetCaption(Caption);
    // The label keeps its own left and top; Place, below, moves it next to the control.
    FLabel->SetBounds(FLabel->Left(), FLabel->Top(), Width, Height);
    // Spacing and Fit are set before Place, which uses them.
    FSpacing = Spacing;
    FFit = Fit == 1;
    Place(static_cast<TXcLabelPosition>(Position));
}

void TXcAttachedLabel::CopyState()
{
    if (!FLabel)
        return;
    FLabel->SetVisible(FControl->Visible());
    FLabel->SetEnabled(FControl->Enabled());
    FLabel->SetBiDiMode(FControl->BiDiMode());
}

void TXcAttachedLabel::ParentChanged()
{
    if (!FLabel)
        return;
    FLabel->SetParent(FControl->Parent());
    FLabel->SetVisible(true);
}

void TXcAttachedLabel::Renamed(const std::string& OldName, const std::string& NewName)
{
    if (!FLabel || !HasState(FControl, csDesigning))
        return;
    const std::string Caption = FLabel->Caption();
    // CompareText ignores case. Example: a rename from Edit1 to NameEdit turns caption "edit1" or
    // "" into "NameEdit", but leaves "Name:" alone.
    if (Caption.empty() || CompareText(Caption, OldName) == 0)
        FLabel->SetCaption(NewName);
}

void TXcAttachedLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    // Only the reference is dropped; the label's placement and the stored settings stay.
    if (Operation == opRemove && AComponent == FLabel)
        FLabel = nullptr;
}
