/*
 * Keeps a gradient's colours, style and colour count, with a colour ramp that follows them. Every
 * setter that changes a value goes through Changed, which runs Rebuild before the inherited
 * notification. Rebuild drops the old ramp and palette and refills the ramp from the two colours
 * or from the colour list. It creates a palette only when PaletteRealize is set.
 */
#include "Components/xc/XcGradient.h"

#include <algorithm>

#include "platform/core/FormValues.h"

namespace {
// Indexed by FStyle in GetSummaryText to name the style.
const char* const GradientStyleTexts[] = {"horizontal",    "vertical",      "square",      "elliptic",
                                          "top left",      "top right",     "bottom left", "bottom right",
                                          "top left diag", "top right diag"};
}

TXcGradient::TXcGradient()
{
    Rebuild();
}

TXcGradient::~TXcGradient()
{
    DeletePalette();
}

void TXcGradient::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcGradient*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    LockUpdate();
    FColorCount = Other->FColorCount;
    FColor = Other->FColor;
    FStyle = Other->FStyle;
    FEndColor = Other->FEndColor;
    FPaletteRealize = Other->FPaletteRealize;
    FTwoColors = Other->FTwoColors;
    FColorList = Other->FColorList;
    UnlockUpdate(true);
}

void TXcGradient::Changed()
{
    Rebuild();
    inherited::Changed();
}

std::string TXcGradient::GetSummaryText() const
{
    return std::string(GradientStyleTexts[FStyle]) + ", Col: " + std::to_string(FColorCount) +
           (FTwoColors ? ", 2 col mode" : ", mult. col mode");
}

void TXcGradient::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TXcGradient::SetEndColor(TColor Value)
{
    if (Value == FEndColor)
        return;
    FEndColor = Value;
    Changed();
}

void TXcGradient::SetStyle(TXcGradientStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TXcGradient::SetColorCount(int Value)
{
    // Clamped before the comparison: 300 becomes 236 and 0 becomes 2, and a clamped value equal to
    // the current one announces nothing.
    Value = std::clamp(Value, 2, 236);
    if (Value == FColorCount)
        return;
    FColorCount = Value;
    Changed();
}

void TXcGradient::SetPaletteRealize(bool Value)
{
    if (Value == FPaletteRealize)
        return;
    FPaletteRealize = Value;
    Changed();
}

void TXcGradient::SetTwoColors(bool Value)
{
    if (Value == FTwoColors)
        return;
    FTwoColors = Value;
    Changed();
}

// The list is not compared with the current one, so every call rebuilds.
void TXcGradient::SetColorList(const std::vector<TColor>& Value)
{
    FColorList = Value;
    Changed();
}

void TXcGradient::WriteColorList(TStream* Stream) const
{
    WriteListStart(Stream);
    for (TColor Color : FColorList)
        WriteIntegerValue(Stream, static_cast<int32_t>(Color));
    WriteListEnd(Stream);
}

void TXcGradient::ReadColorList(TStream* Stream)
{
    ReadListStart(Stream);
    // Read into a local list first, so a read error leaves FColorList as it was.
    std::vector<TColor> List;
    while (!ReadListEnd(Stream))
        List.push_back(static_cast<TColor>(ReadIntegerValue(Stream)));
    LockUpdate();
    FColorList = std::move(List);
    UnlockUpdate(true);
}

void TXcGradient::Rebuild()
{
    DeletePalette();
    FRamp.clear();
    if (FTwoColors) {
        BuildColorRamp(FColor, FEndColor, FColorCount, &FRamp, true);
    } else if (FColorList.size() >= 2) {
        // Each pair of neighbouring stops gets an equal share of the count, and only the first
        // call passes true. With 16 colours and 3 stops, Segment is 5 and two segments of 5 are
        // asked for. With fewer than two stops the ramp stays empty.
        const int Segment = FColorCount / static_cast<int>(FColorList.size());
        BuildColorRamp(FColorList[0], FColorList[1], Segment, &FRamp, true);
        for (size_t I = 1; I + 1 < FColorList.size(); ++I)
            BuildColorRamp(FColorList[I], FColorList[I + 1], Segment, &FRamp, false);
    }
    if (FPaletteRealize)
        FPalette = CreateRampPalette(&FRamp);
}

void TXcGradient::DeletePalette()
{
    if (FPalette)
        DeleteObject(FPalette);
    // Reset after deleting, so a later Rebuild or the destructor does not delete the same palette
    // again.
    FPalette = nullptr;
}
