// TXc3DCaption: the 3D text style of a caption (sunken, raised, shadowed, outlined,
// extruded) with its depths and colours.
#pragma once

#include <cstdint>
#include <string>

#include "Components/xc/core/XcObject.h"
#include "platform/core/Colors.h"

enum TXcThreeDStyle : uint8_t {
    tdNone,
    tdSunken,
    tdRaised,
    tdSunkenShadow,
    tdRaisedShadow,
    tdPColorSunken,
    tdPColorRaised,
    tdShadow,
    tdOutline,
    tdExtrude,
    tdExtrudeEnh,
};
enum TXcThreeDOrientation : uint8_t { toBottomLeft, toBottomRight, toTopLeft, toTopRight };
enum TXcDisabledStyle : uint8_t { dsAuto, dsStandard, ds3d, dsNone };

class TXc3DCaption : public TXcObject {
    TARN_CLASS(TXc3DCaption, TXcObject)
public:
    void Assign(TPersistent* Source) override;
    // The style in braces: "{sunken}", "{Disabled}" for tdNone.
    std::string GetSummaryText() const override;

    TXcThreeDStyle Style() const { return FStyle; }
    void SetStyle(TXcThreeDStyle Value);
    TXcDisabledStyle DisabledStyle() const { return FDisabledStyle; }
    void SetDisabledStyle(TXcDisabledStyle Value);
    uint8_t LightDepth() const { return FLightDepth; }
    void SetLightDepth(uint8_t Value);
    uint8_t ShadowDepth() const { return FShadowDepth; }
    void SetShadowDepth(uint8_t Value);
    TColor LightColor() const { return FLightColor; }
    void SetLightColor(TColor Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    TXcThreeDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TXcThreeDOrientation Value);
    // Extra pixels between characters.
    int Tracing() const { return FTracing; }
    void SetTracing(int Value);

    // Pixels the style adds to the text's width and height: LightDepth for sunken and
    // raised, both depths for the shadow and background-colour styles, ShadowDepth for
    // shadow, outline and extrusion.
    int StyleDepth(TXcThreeDStyle AStyle) const;
    int StyleDepth() const { return StyleDepth(FStyle); }

protected:
    // Copies the settings of Other without announcing them.
    void CopyCaption(const TXc3DCaption& Other);

private:
    TXcThreeDStyle FStyle = tdNone;
    TXcDisabledStyle FDisabledStyle = dsAuto;
    uint8_t FLightDepth = 1;
    uint8_t FShadowDepth = 1;
    TColor FLightColor = clBtnHighlight;
    TColor FShadowColor = clBtnShadow;
    TXcThreeDOrientation FOrientation = toTopLeft;
    int FTracing = 0;
};
