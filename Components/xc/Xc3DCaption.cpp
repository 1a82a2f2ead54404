/*
 * Holds a caption's 3D text settings and announces a change only when a value actually differs.
 * Each setter stores its value through StoreCaptionValue and calls Changed only if that reports a
 * difference. Assign copies every setting silently through CopyCaption, then calls Changed once.
 * StyleDepth turns the style into the extra pixels it adds to the text.
 */
#include "Components/xc/Xc3DCaption.h"

namespace {
// Indexed by the TXcThreeDStyle value, so this order must follow the enum. For example, tdNone (0)
// gives "Disabled" and tdSunken (1) gives "sunken".
const char* const CaptionStyleTexts[] = {"Disabled",      "sunken",        "raised",     "sunken shadow",
                                         "raised shadow", "PColor sunken", "",           "shadow",
                                         "outline",       "extrude",       "extrude enh"};

// Returns true only when Value differs from Field, so setting an equal value raises no Changed.
template <class T>
bool StoreCaptionValue(T& Field, T Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}
}

// A source of another class goes to the inherited Assign unchanged.
void TXc3DCaption::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXc3DCaption*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // All settings are copied without notices, then one Changed covers them all.
    CopyCaption(*Other);
    Changed();
}

void TXc3DCaption::CopyCaption(const TXc3DCaption& Other)
{
    FDisabledStyle = Other.FDisabledStyle;
    FLightDepth = Other.FLightDepth;
    FShadowDepth = Other.FShadowDepth;
    FLightColor = Other.FLightColor;
    FShadowColor = Other.FShadowColor;
    FStyle = Other.FStyle;
    FTracing = Other.FTracing;
    // Copied too: a control's caption set from another one must extrude the same way.
    FOrientation = Other.FOrientation;
}

std::string TXc3DCaption::GetSummaryText() const
{
    return std::string("{") + CaptionStyleTexts[FStyle] + "}";
}

// Example: with LightDepth 1 and ShadowDepth 2, tdRaisedShadow gives 3, tdOutline gives 2,
// tdRaised gives 1 and tdNone gives 0.
int TXc3DCaption::StyleDepth(TXcThreeDStyle AStyle) const
{
    switch (AStyle) {
    case tdSunken:
    case tdRaised: return FLightDepth;
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    case tdPColorRaised: return FLightDepth + FShadowDepth;
    case tdShadow:
    case tdOutline:
    case tdExtrude:
    case tdExtrudeEnh: return FShadowDepth;
    case tdNone: break;
    }
    return 0;
}

void TXc3DCaption::SetStyle(TXcThreeDStyle Value)
{
    if (StoreCaptionValue(FStyle, Value))
        Changed();
}

void TXc3DCaption::SetDisabledStyle(TXcDisabledStyle Value)
{
    if (StoreCaptionValue(FDisabledStyle, Value))
        Changed();
}

void TXc3DCaption::SetLightDepth(uint8_t Value)
{
    if (StoreCaptionValue(FLightDepth, Value))
        Changed();
}

void TXc3DCaption::SetShadowDepth(uint8_t Value)
{
    if (StoreCaptionValue(FShadowDepth, Value))
        Changed();
}

void TXc3DCaption::SetLightColor(TColor Value)
{
    if (StoreCaptionValue(FLightColor, Value))
        Changed();
}

void TXc3DCaption::SetShadowColor(TColor Value)
{
    if (StoreCaptionValue(FShadowColor, Value))
        Changed();
}

void TXc3DCaption::SetOrientation(TXcThreeDOrientation Value)
{
    if (StoreCaptionValue(FOrientation, Value))
        Changed();
}

void TXc3DCaption::SetTracing(int Value)
{
    if (StoreCaptionValue(FTracing, Value))
        Changed();
}
