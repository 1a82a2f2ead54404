// TXcGradient: a gradient description that keeps its colour ramp (and, on request, a
// logical palette of it) ready for painting; rebuilt on every change.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcObject.h"

class TStream;

class TXcGradient : public TXcObject {
    TARN_CLASS(TXcGradient, TXcObject)
public:
    TXcGradient();
    ~TXcGradient() override;

    void Assign(TPersistent* Source) override;
    // Rebuilds the ramp before telling the owner, also while updates are locked.
    void Changed() override;
    std::string GetSummaryText() const override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    TXcGradientStyle Style() const { return FStyle; }
    void SetStyle(TXcGradientStyle Value);
    // 2..236; other values are brought into that range.
    int ColorCount() const { return FColorCount; }
    void SetColorCount(int Value);
    bool PaletteRealize() const { return FPaletteRealize; }
    void SetPaletteRealize(bool Value);
    // True: the ramp runs from Color to EndColor; False: through the colour list.
    bool TwoColors() const { return FTwoColors; }
    void SetTwoColors(bool Value);
    // The stops of the multi-colour ramp.
    const std::vector<TColor>& ColorList() const { return FColorList; }
    void SetColorList(const std::vector<TColor>& Value);

    const TXcColorRamp& Ramp() const { return FRamp; }
    // nullptr unless PaletteRealize; owned by the gradient.
    HPALETTE Palette() const { return FPalette; }

    // The stored form of the colour list ("ColorList"): written only when the list is
    // not empty, as the form stream's list of integers.
    bool StoresColorList() const { return !FColorList.empty(); }
    void WriteColorList(TStream* Stream) const;
    // Replaces the list; a malformed list raises EReadError.
    void ReadColorList(TStream* Stream);

private:
    void Rebuild();
    void DeletePalette();

    TColor FColor = clBlue;
    TColor FEndColor = clBlack;
    TXcGradientStyle FStyle = gstVertical;
    int FColorCount = 16;
    bool FPaletteRealize = false;
    bool FTwoColors = true;
    std::vector<TColor> FColorList;
    TXcColorRamp FRamp;
    HPALETTE FPalette = nullptr;
};
