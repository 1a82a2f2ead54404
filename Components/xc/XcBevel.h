// TXcBevel: the frame of the library's bevelled controls in one of four modes (custom
// bevels with plain bands, a standard border style, platform edges on chosen sides, or the
// Windows client edge), the pixels it takes on each side, and its painting.
#pragma once

#include <cstdint>
#include <string>

#include "Components/xc/XcDrawing.h"
#include "Components/xc/core/XcObject.h"
#include "platform/core/Sets.h"

class TCanvas;

using TXcFrameSides = TSet<TXcFrameSide>;

class TXcBevel : public TXcObject {
    TARN_CLASS(TXcBevel, TXcObject)
public:
    // Copies every setting (OwnerDrawsFrame too) from another bevel and announces once.
    void Assign(TPersistent* Source) override;
    // Recomputes the insets, also while locked, before telling the owner.
    void Changed() override;
    // "{Custom style}", "{Standard style}", "{Edged style}" or "{Windows style}".
    std::string GetSummaryText() const override;

    // The frame's width on the left and top sides, from the current settings.
    int GetInset() const;
    // What remains of R inside the frame.
    TRect ClientRectOf(const TRect& R) const;
    // Draws the frame into R and answers the rectangle inside it; NoFill leaves the plain
    // bands unpainted (the rectangle still shrinks).
    void PaintBevel(TCanvas* Canvas, const TRect& R, TRect& Inner, bool NoFill);

    // Setting either style to bvShadow sets the other to bvShadow; leaving bvShadow sets
    // the other to bvNone.
    TXcBevelStyle StyleInner() const { return FStyleInner; }
    void SetStyleInner(TXcBevelStyle Value);
    TXcBevelStyle StyleOuter() const { return FStyleOuter; }
    void SetStyleOuter(TXcBevelStyle Value);
    // 0..50.
    int WidthInner() const { return FWidthInner; }
    void SetWidthInner(int Value);
    int WidthOuter() const { return FWidthOuter; }
    void SetWidthOuter(int Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    // 0..255.
    int BorderInnerWidth() const { return FBorderInnerWidth; }
    void SetBorderInnerWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TXcFrameSides BorderSides() const { return FBorderSides; }
    void SetBorderSides(TXcFrameSides Value);
    TXcEdgeStyle EdgeStyle() const { return FEdgeStyle; }
    void SetEdgeStyle(TXcEdgeStyle Value);
    TColor LightColor() const { return FLightColor; }
    void SetLightColor(TColor Value);
    TXcBevelMode Mode() const { return FMode; }
    void SetMode(TXcBevelMode Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    // Announced only while Mode is bmStandard.
    TXcBorderStyle StandardStyle() const { return FStandardStyle; }
    void SetStandardStyle(TXcBorderStyle Value);
    // Set by an owner that shows the Windows-style frame as its own window border.
    bool OwnerDrawsFrame() const { return FOwnerDrawsFrame; }
    void SetOwnerDrawsFrame(bool Value) { FOwnerDrawsFrame = Value; }

    int InsetLeftTop() const { return FInsetLeftTop; }
    int InsetRightBottom() const { return FInsetRightBottom; }

private:
    void SetLinkedStyle(TXcBevelStyle& Field, TXcBevelStyle& Other, TXcBevelStyle Value);
    void PaintBand(TCanvas* Canvas, TRect& R, int Width, bool NoFill);
    void PaintEdges(TCanvas* Canvas, TRect& R, bool NoFill);

    TXcBevelStyle FStyleInner = TXcBevelStyle::bvNone;
    TXcBevelStyle FStyleOuter = TXcBevelStyle::bvNone;
    uint8_t FWidthInner = 1;
    uint8_t FWidthOuter = 1;
    TColor FBorderColor = clBtnFace;
    uint8_t FBorderInnerWidth = 0;
    uint8_t FBorderWidth = 0;
    TXcFrameSides FBorderSides{fsBottom, fsLeft, fsRight, fsTop};
    TXcEdgeStyle FEdgeStyle = etEtched;
    int32_t FInsetLeftTop = 0;
    int32_t FInsetRightBottom = 0;
    TColor FLightColor = clBtnHighlight;
    TXcBevelMode FMode = bmCustom;
    TColor FShadowColor = clBtnShadow;
    TXcBorderStyle FStandardStyle = lsSingleLowered;
    bool FOwnerDrawsFrame = false;
};
