/*
 * Keeps a bevel's settings and turns them into pixel insets and drawing. Every setter stores a
 * value only when it differs and then calls Changed, which recomputes FInsetLeftTop and
 * FInsetRightBottom before the owner is told. ClientRectOf and PaintBevel then read those cached
 * insets. The custom mode draws the outer bevel, the border band, the inner bevel and then the
 * inner band. The other modes draw one border and then the inner band. The two styles are linked
 * so that a shadow is always set on both.
 */
#include "Components/xc/XcBevel.h"

#include <algorithm>

#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"

namespace {
// Indexed by FMode, in the order bmCustom, bmStandard, bmEdge, bmWindows.
constexpr const char* BevelModeTexts[] = {"{Custom style}", "{Standard style}", "{Edged style}", "{Windows style}"};

bool IsFrameStyle(TXcBevelStyle Style)
{
    return Style == TXcBevelStyle::bvFrameLowered || Style == TXcBevelStyle::bvFrameRaised;
}

UINT EdgeKindOf(TXcEdgeStyle Style)
{
    // Indexed by the edge style, so the entries must follow TXcEdgeStyle's order.
    const UINT Kinds[] = {BDR_RAISEDINNER, BDR_RAISEDOUTER, BDR_SUNKENINNER, BDR_SUNKENOUTER,
                          EDGE_BUMP,       EDGE_ETCHED,     EDGE_RAISED,     EDGE_SUNKEN};
    return Kinds[Style];
}

template <class T>
bool StoreBevelValue(T& Field, T Value)
{
    // Reports whether the field changed, so that callers announce only real changes.
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}
}

void TXcBevel::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcBevel*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Assigning a bevel to itself changes nothing and sends no announcement.
    if (Other == this)
        return;
    FStyleInner = Other->FStyleInner;
    FStyleOuter = Other->FStyleOuter;
    FWidthInner = Other->FWidthInner;
    FWidthOuter = Other->FWidthOuter;
    FBorderColor = Other->FBorderColor;
    FBorderInnerWidth = Other->FBorderInnerWidth;
    FBorderWidth = Other->FBorderWidth;
    FBorderSides = Other->FBorderSides;
    FEdgeStyle = Other->FEdgeStyle;
    FLightColor = Other->FLightColor;
    FMode = Other->FMode;
    FShadowColor = Other->FShadowColor;
    FStandardStyle = Other->FStandardStyle;
    FOwnerDrawsFrame = Other->FOwnerDrawsFrame;
    Changed();
}

void TXcBevel::Changed()
{
    // The cached insets are updated before the inherited announcement, so an owner reading
    // InsetLeftTop or ClientRectOf in response sees the new values. Only a custom shadow gives the
    // right and bottom sides a different inset from the left and top.
    FInsetLeftTop = GetInset();
    FInsetRightBottom = FInsetLeftTop;
    if (FMode == bmCustom && FStyleOuter == TXcBevelStyle::bvShadow)
        FInsetRightBottom = FWidthInner + FWidthOuter + FBorderInnerWidth;
    inherited::Changed();
}

std::string TXcBevel::GetSummaryText() const
{
    return BevelModeTexts[FMode];
}

int TXcBevel::GetInset() const
{
    switch (FMode) {
    case bmCustom: {
        // Linked styles make a shadow set on both, so this case also covers the custom shadow. For
        // example, WidthInner 1, BorderInnerWidth 2 and WidthOuter 3 give 3 on the left and top
        // and 6 on the right and bottom.
        if (FStyleInner == TXcBevelStyle::bvShadow)
            return FWidthInner + FBorderInnerWidth;
        // Each frame style adds one pixel beyond its width. For example, BorderWidth 2,
        // BorderInnerWidth 1, and outer bvFrameRaised and inner bvFrameLowered each 1 wide give 3
        // + 2 + 2 = 7.
        int Inset = FBorderWidth + FBorderInnerWidth;
        if (FStyleInner == TXcBevelStyle::bvNone && FStyleOuter == TXcBevelStyle::bvNone)
            return Inset;
        if (FStyleOuter != TXcBevelStyle::bvNone)
            Inset += FWidthOuter + (IsFrameStyle(FStyleOuter) ? 1 : 0);
        if (FStyleInner != TXcBevelStyle::bvNone)
            Inset += FWidthInner + (IsFrameStyle(FStyleInner) ? 1 : 0);
        return Inset;
    }
    case bmStandard: return BorderStyleWidth(FStandardStyle) + FBorderInnerWidth;
    // The edges always take 2 pixels, however many sides are chosen; no side at all takes none.
    case bmEdge: return (FBorderSides.Empty() ? 0 : 2) + FBorderInnerWidth;
    // With OwnerDrawsFrame the inset is 0, so PaintBevel returns at its first test and draws
    // nothing.
    case bmWindows: return FOwnerDrawsFrame ? 0 : FBorderInnerWidth + 2;
    }
    return 0;
}

TRect TXcBevel::ClientRectOf(const TRect& R) const
{
    TRect Client = R;
    // Same worked numbers as the shadow case in GetInset: WidthInner 1, BorderInnerWidth 2 and
    // WidthOuter 3 give 3 in from the left and top and 6 in from the right and bottom.
    if (FMode == bmCustom && FStyleOuter == TXcBevelStyle::bvShadow) {
        const int LeftTop = FWidthInner + FBorderInnerWidth;
        const int RightBottom = FWidthInner + FWidthOuter + FBorderInnerWidth;
        AddToRectSides(Client, LeftTop, LeftTop, -RightBottom, -RightBottom);
        return Client;
    }
    InflateRect(Client, -FInsetLeftTop, -FInsetLeftTop);
    return Client;
}

void TXcBevel::PaintBand(TCanvas* Canvas, TRect& R, int Width, bool NoFill)
{
    // The rectangle still shrinks by the band's width, so the inner rectangle matches the inset.
    if (NoFill) {
        InflateRect(R, -Width, -Width);
        return;
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FBorderColor);
    // One one-pixel frame per step of the width, each inside the last, so Width 0 paints nothing.
    for (int I = 0; I < Width; ++I) {
        Canvas->FrameRect(R);
        InflateRect(R, -1, -1);
    }
}

void TXcBevel::PaintEdges(TCanvas* Canvas, TRect& R, bool NoFill)
{
    if (FBorderSides.Empty())
        return;
    // Maps the chosen sides onto the DrawEdge flags.
    UINT Sides = 0;
    if (FBorderSides.Contains(fsBottom))
        Sides |= BF_BOTTOM;
    if (FBorderSides.Contains(fsTop))
        Sides |= BF_TOP;
    if (FBorderSides.Contains(fsRight))
        Sides |= BF_RIGHT;
    if (FBorderSides.Contains(fsLeft))
        Sides |= BF_LEFT;
    RECT Edge{R.Left, R.Top, R.Right, R.Bottom};
    DrawEdge(Canvas->Handle(), &Edge, EdgeKindOf(FEdgeStyle), Sides);
    if (!NoFill) {
        // The strips of the sides without an edge take the brush, so that the inner
        // rectangle lies 2 pixels in all round.
        TRect Kept = R;
        AddToRectSides(Kept, FBorderSides.Contains(fsLeft) ? 0 : 2, FBorderSides.Contains(fsTop) ? 0 : 2,
                       FBorderSides.Contains(fsRight) ? 0 : -2, FBorderSides.Contains(fsBottom) ? 0 : -2);
        // Clipped in the canvas's own coordinates, so that the strips stay in place on a
        // canvas whose origin is moved (a panel printed by its parent).
        TXcClipScope Clip(Canvas->Handle(), R);
        ExcludeClipRect(Canvas->Handle(), Kept.Left, Kept.Top, Kept.Right, Kept.Bottom);
        Canvas->FillRect(R);
    }
    // All four sides move in, those without an edge too: the inset counts 2 on every side,
    // and the panels align their children by it.
    InflateRect(R, -2, -2);
}

void TXcBevel::PaintBevel(TCanvas* Canvas, const TRect& R, TRect& Inner, bool NoFill)
{
    Inner = R;
    // A drop shadow without a frame takes the right and bottom sides only.
    if (FInsetLeftTop == 0 && FInsetRightBottom == 0)
        return;
    TRect Work = R;
    switch (FMode) {
    case bmCustom:
        if (FStyleOuter == TXcBevelStyle::bvShadow) {
            DrawShadowFrame(Canvas, Work, FLightColor, FShadowColor, FBorderColor, FWidthOuter, FWidthInner, NoFill);
        } else {
            // The order makes the layers run from outside to inside: outer bevel, border band,
            // inner bevel. Each call shrinks Work by what it drew.
            DrawBevelFrame(Canvas, Work, FStyleOuter, FLightColor, FShadowColor, FWidthOuter);
            PaintBand(Canvas, Work, FBorderWidth, NoFill);
            DrawBevelFrame(Canvas, Work, FStyleInner, FLightColor, FShadowColor, FWidthInner);
        }
        break;
    case bmStandard: DrawBorderStyle(Canvas, Work, FStandardStyle, 0); break;
    case bmEdge: PaintEdges(Canvas, Work, NoFill); break;
    case bmWindows: DrawBorderStyle(Canvas, Work, lsLoweredExt, 0); break;
    }
    // The inner band comes last in every mode and lies directly around the client area.
    PaintBand(Canvas, Work, FBorderInnerWidth, NoFill);
    Inner = Work;
}

void TXcBevel::SetLinkedStyle(TXcBevelStyle& Field, TXcBevelStyle& Other, TXcBevelStyle Value)
{
    if (Field == Value)
        return;
    // Leaving a shadow resets the partner first, so no half shadow is left. Choosing a shadow then
    // sets both.
    if (Field == TXcBevelStyle::bvShadow)
        Other = TXcBevelStyle::bvNone;
    Field = Value;
    if (Value == TXcBevelStyle::bvShadow)
        Other = TXcBevelStyle::bvShadow;
    Changed();
}

void TXcBevel::SetStyleInner(TXcBevelStyle Value)
{
    SetLinkedStyle(FStyleInner, FStyleOuter, Value);
}

void TXcBevel::SetStyleOuter(TXcBevelStyle Value)
{
    SetLinkedStyle(FStyleOuter, FStyleInner, Value);
}

void TXcBevel::SetWidthInner(int Value)
{
    // Out-of-range values are clamped rather than rejected. For example, 80 becomes 50 and -3
    // becomes 0.
    if (StoreBevelValue(FWidthInner, static_cast<uint8_t>(std::clamp(Value, 0, 50))))
        Changed();
}

void TXcBevel::SetWidthOuter(int Value)
{
    if (StoreBevelValue(FWidthOuter, static_cast<uint8_t>(std::clamp(Value, 0, 50))))
        Changed();
}

void TXcBevel::SetBorderColor(TColor Value)
{
    if (StoreBevelValue(FBorderColor, Value))
        Changed();
}

void TXcBevel::SetBorderInnerWidth(int Value)
{
    if (StoreBevelValue(FBorderInnerWidth, static_cast<uint8_t>(std::clamp(Value, 0, 255))))
        Changed();
}

void TXcBevel::SetBorderWidth(int Value)
{
    if (StoreBevelValue(FBorderWidth, static_cast<uint8_t>(std::clamp(Value, 0, 255))))
        Changed();
}

void TXcBevel::SetBorderSides(TXcFrameSides Value)
{
    if (StoreBevelValue(FBorderSides, Value))
        Changed();
}

void TXcBevel::SetEdgeStyle(TXcEdgeStyle Value)
{
    if (StoreBevelValue(FEdgeStyle, Value))
        Changed();
}

void TXcBevel::SetLightColor(TColor Value)
{
    if (StoreBevelValue(FLightColor, Value))
        Changed();
}

void TXcBevel::SetMode(TXcBevelMode Value)
{
    if (StoreBevelValue(FMode, Value))
        Changed();
}

void TXcBevel::SetShadowColor(TColor Value)
{
    if (StoreBevelValue(FShadowColor, Value))
        Changed();
}

void TXcBevel::SetStandardStyle(TXcBorderStyle Value)
{
    // The style is stored in any mode but only announced in bmStandard, since it affects no inset
    // or drawing in the others.
    if (StoreBevelValue(FStandardStyle, Value) && FMode == bmStandard)
        Changed();
}
