#include "Components/xc/XcGradient.h"

#include <algorithm>

#include "platform/core/Streams.h"

namespace {
// Value tags of the form stream's integer lists.
constexpr uint8_t GradientListStart = 1;
constexpr uint8_t GradientListEnd = 0;
constexpr uint8_t GradientInt8 = 2;
constexpr uint8_t GradientInt16 = 3;
constexpr uint8_t GradientInt32 = 4;

template <class T>
void WriteGradientValue(TStream* Stream, uint8_t Tag, T Value)
{
    Stream->WriteBuffer(&Tag, 1);
    Stream->WriteBuffer(&Value, sizeof(Value));
}

template <class T>
int32_t ReadGradientValue(TStream* Stream)
{
    T Value{};
    Stream->ReadBuffer(&Value, sizeof(Value));
    return Value;
}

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

void TXcGradient::SetColorList(const std::vector<TColor>& Value)
{
    FColorList = Value;
    Changed();
}

void TXcGradient::WriteColorList(TStream* Stream) const
{
    Stream->WriteBuffer(&GradientListStart, 1);
    for (TColor Color : FColorList) {
        const int32_t Value = static_cast<int32_t>(Color);
        if (Value >= INT8_MIN && Value <= INT8_MAX)
            WriteGradientValue(Stream, GradientInt8, static_cast<int8_t>(Value));
        else if (Value >= INT16_MIN && Value <= INT16_MAX)
            WriteGradientValue(Stream, GradientInt16, static_cast<int16_t>(Value));
        else
            WriteGradientValue(Stream, GradientInt32, Value);
    }
    Stream->WriteBuffer(&GradientListEnd, 1);
}

void TXcGradient::ReadColorList(TStream* Stream)
{
    uint8_t Tag = 0;
    Stream->ReadBuffer(&Tag, 1);
    if (Tag != GradientListStart)
        throw EReadError("Invalid property value");
    std::vector<TColor> List;
    for (;;) {
        Stream->ReadBuffer(&Tag, 1);
        if (Tag == GradientListEnd)
            break;
        int32_t Value = 0;
        switch (Tag) {
        case GradientInt8: Value = ReadGradientValue<int8_t>(Stream); break;
        case GradientInt16: Value = ReadGradientValue<int16_t>(Stream); break;
        case GradientInt32: Value = ReadGradientValue<int32_t>(Stream); break;
        default: throw EReadError("Invalid property value");
        }
        List.push_back(static_cast<TColor>(Value));
    }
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
    FPalette = nullptr;
}
