/*
 * Measures and paints captions in layered 3D styles, and lays out a glyph, its caption and a
 * button's drop-down arrow inside a target rectangle. DrawGlyphText hands a bitmap's canvas to
 * DrawGlyphTextLayout. That function measures the text through MeasureCaptionText and the
 * replaceable CaptionTextMeasure, makes room for the arrow, arranges text and glyph into one block
 * and aligns it in the target. Unless gtMeasureOnly is set, it then draws through Draw3DText and
 * DrawImageRect. Draw3DText paints each style as a series of text layers, each offset from the
 * last. MeasureCaptionText stores a rotated FX caption's position, and Draw3DText reads it as an
 * offset, so such a caption must be measured before it is drawn.
 */
#include "Components/xc/XcCaptionText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcFXCaption.h"
#include "platform/Graphics.h"
#include "platform/core/Numbers.h"

// Measures on the screen DC. The font selection and the character extra are put back before the DC
// is released. R's incoming width is the wrap width DrawText uses with DT_CALCRECT.
std::function<void(TFont* Font, const std::string& Text, TRect& R, uint32_t Format, int Tracing)> CaptionTextMeasure =
    [](TFont* Font, const std::string& Text, TRect& R, uint32_t Format, int Tracing) {
        HDC DC = GetDC(nullptr);
        HGDIOBJ OldFont = SelectObject(DC, Font->Handle());
        const int OldExtra = SetTextCharacterExtra(DC, Tracing);
        RECT W{R.Left, R.Top, R.Right, R.Bottom};
        DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &W, Format | DT_CALCRECT);
        R = {W.left, W.top, W.right, W.bottom};
        SetTextCharacterExtra(DC, OldExtra);
        SelectObject(DC, OldFont);
        ReleaseDC(nullptr, DC);
    };

namespace {
constexpr double CaptionDegree = 3.14159265358979323846 / 180.0;

TXcFxCaption* FxCaptionOf(TXc3DCaption* Caption)
{
    return dynamic_cast<TXcFxCaption*>(Caption);
}

// A font of the canvas's description turned by Angle degrees; freed with the object.
class TRotatedCaptionFont {
public:
    // Copies the font's description and turns it. Escapement and orientation are in tenths of a
    // degree, so 45 degrees becomes 450.
    TRotatedCaptionFont(TFont* Font, int Angle)
    {
        LOGFONTA Description{};
        GetObjectA(Font->Handle(), sizeof(Description), &Description);
        Description.lfEscapement = Angle * 10;
        Description.lfOrientation = Angle * 10;
        FHandle = CreateFontIndirectA(&Description);
    }
    // The handle is deleted only here. Layer selects it and puts the old font back around each
    // TextOutA, so it is never deleted while selected.
    ~TRotatedCaptionFont() { DeleteObject(FHandle); }
    TRotatedCaptionFont(const TRotatedCaptionFont&) = delete;
    TRotatedCaptionFont& operator=(const TRotatedCaptionFont&) = delete;

    HFONT Handle() const { return FHandle; }

private:
    HFONT FHandle = nullptr;
};

// The shift that keeps a rotated caption's effect layers centred.
int RotatedCaptionShift(const TXc3DCaption& Caption)
{
    // Examples: tdRaisedShadow with LD 2 and SD 4 gives (2 + 4) / 2 - 1 = 2. tdSunken with LD 1
    // gives 1 / 2 - 1 = -1, which the final max raises to 0.
    const int LD = Caption.LightDepth();
    const int SD = Caption.ShadowDepth();
    int Shift = 0;
    switch (Caption.Style()) {
    case tdSunken:
    case tdRaised: Shift = LD / 2 - 1; break;
    case tdSunkenShadow:
    case tdRaisedShadow:
    case tdPColorSunken:
    case tdPColorRaised: Shift = (LD + SD) / 2 - 1; break;
    case tdShadow:
    case tdExtrude:
    case tdExtrudeEnh: Shift = SD / 2 - 1; break;
    default: break;
    }
    return std::max(Shift, 0);
}

// Positions are unsigned 16-bit: a rounding step below 0 stays at 0 rather than wrapping
// the caption out of sight.
uint16_t CaptionPosition(int64_t Value)
{
    // For example, -3 becomes 0 and 70000 becomes 65535.
    return static_cast<uint16_t>(std::clamp<int64_t>(Value, 0, 0xFFFF));
}

uint32_t AlignmentTextFlags(TXcAlignment Alignment)
{
    // A value outside the nine listed gets 0, the same flags as top-left.
    switch (Alignment) {
    case agTopLeft: return 0;
    case agTopCenter: return DT_CENTER;
    case agTopRight: return DT_RIGHT;
    case agCenterLeft: return DT_VCENTER;
    case agCenter: return DT_VCENTER | DT_CENTER;
    case agCenterRight: return DT_VCENTER | DT_RIGHT;
    case agBottomLeft: return DT_BOTTOM;
    case agBottomCenter: return DT_BOTTOM | DT_CENTER;
    case agBottomRight: return DT_BOTTOM | DT_RIGHT;
    }
    return 0;
}

TRect UnionOf(const TRect& A, const TRect& B)
{
    TRect R;
    UnionRect(R, A, B);
    return R;
}

// The drop-down arrow of a button's layout: the room it takes beside the caption or the
// glyph, and its drawing there. A layout without an arrow takes no room and draws none.
struct TLayoutArrow {
    // A layout that is not a button layout leaves Button nil and Shown false, so every member
    // below does nothing.
    explicit TLayoutArrow(TXcGlyphTextLayout* Layout) : Button(dynamic_cast<TXcButtonLayout*>(Layout))
    {
        Shown = Button && Button->Arrow();
        if (!Shown)
            return;
        Size = Button->ArrowSize();
        Indent = Button->ArrowIndent();
        At = Button->ArrowPosition();
    }

    // The arrow's drawn width.
    int Width() const { return 2 * Size - 1; }

    void MakeRoom(TRect& Glyph, TRect& Text) const
    {
        if (!Shown)
            return;
        // The arrow's width plus its indent, for example Size 4 and Indent 3 give 10. This space
        // widens the glyph's rectangle for the glyph positions and the text's otherwise, so
        // ArrangeTextAndGlyph lays out the larger size.
        const int Room = 2 * Size + Indent - 1;
        if (At == apRightGlyph || At == apLeftGlyph)
            Glyph.Right += Room;
        else
            Text.Right += Room;
    }

    // The arrow beside the caption; an arrow left of the glyph moves the glyph instead.
    void DrawBesideText(TCanvas* Canvas, const TRect& Text, TRect& Glyph, bool MultiLine, bool Enabled) const
    {
        if (!Shown)
            return;
        // A left-of-text arrow sits Indent + Width() left of the text. DrawGlyphTextLayout moves
        // the text right by the same amount. A multi-line caption's right arrow sits Size + 1 in
        // from the right edge, a single-line one Width() + 1.
        if (At == apLeftText)
            Draw(Canvas, Text.Left - Indent - Width(), Text, Enabled);
        else if (At == apRightText)
            Draw(Canvas, MultiLine ? Text.Right - Size - 1 : Text.Right - Width() - 1, Text, Enabled);
        else if (At == apLeftGlyph)
            OffsetRect(Glyph, Indent + Width(), 0);
    }

    void DrawBesideGlyph(TCanvas* Canvas, const TRect& Glyph, bool Enabled) const
    {
        if (Shown && At == apRightGlyph)
            Draw(Canvas, Glyph.Right - Width(), Glyph, Enabled);
        else if (Shown && At == apLeftGlyph)
            Draw(Canvas, Glyph.Left - Indent - Width(), Glyph, Enabled);
    }

    TXcButtonLayout* Button;
    bool Shown = false;
    int Size = 0;
    int Indent = 0;
    TXcArrowPosition At = apRightText;

private:
    // Measuring only passes no canvas: nothing is drawn.
    void Draw(TCanvas* Canvas, int X, const TRect& Beside, bool Enabled) const
    {
        // The arrow's top is set so that it is vertically centred on the rectangle beside it.
        if (Canvas)
            DrawArrowGlyph(Canvas, X, Beside.Top + Beside.Height() / 2 - Size / 2, Size, Button->ArrowColor(), true,
                           Enabled);
    }
};

// Puts the caption and the glyph side by side or one above the other, as Arrange says,
// the smaller one centred on the other, both at the origin of the block they make.
TRect ArrangeTextAndGlyph(TXcTextArrange Arrange, int S, TRect& TextR, TRect& Glyph)
{
    const int TW = TextR.Width(), TH = TextR.Height();
    const int GW = Glyph.Width(), GH = Glyph.Height();
    // Both rectangles keep their size but move to the origin, so the block is built from sizes
    // alone.
    TextR = Rect(0, 0, TW, TH);
    Glyph = Rect(0, 0, GW, GH);
    TRect Block;
    // The arrangements up to taRightTop are side by side and the rest are stacked. Example: text
    // 50x14, glyph 16x16, S 4 gives a 70x16 block with the text moved down (16 - 14) / 2 = 1.
    if (Arrange <= taRightTop) {
        Block = Rect(0, 0, TW + S + GW, std::max(TH, GH));
        if (TH < GH)
            OffsetRect(TextR, 0, (GH - TH) / 2);
        else
            OffsetRect(Glyph, 0, (TH - GH) / 2);
    } else {
        Block = Rect(0, 0, std::max(TW, GW), TH + S + GH);
        if (TW < GW)
            OffsetRect(TextR, (GW - TW) / 2, 0);
        else
            OffsetRect(Glyph, (TW - GW) / 2, 0);
    }
    // Moves R to the given coordinates and keeps its size. A nullopt coordinate keeps the current
    // one.
    auto MoveTo = [](TRect& R, std::optional<int> X, std::optional<int> Y) {
        R = Bounds(X.value_or(R.Left), Y.value_or(R.Top), R.Width(), R.Height());
    };
    switch (Arrange) {
    // Here the text stays at the left and the glyph follows it at TW + S. The Top variants also
    // drop the centring on one axis, and taRightTop places the glyph at y 1.
    case taLeft: MoveTo(Glyph, TW + S, std::nullopt); break;
    case taLeftTop: MoveTo(Glyph, TW + S, 0); break;
    case taRight: MoveTo(TextR, GW + S, std::nullopt); break;
    case taRightTop:
        MoveTo(TextR, GW + S, std::nullopt);
        MoveTo(Glyph, std::nullopt, 1);
        break;
    case taTop: MoveTo(Glyph, std::nullopt, TH + S); break;
    case taTopLeft: MoveTo(Glyph, 0, TH + S); break;
    case taBottom: MoveTo(TextR, std::nullopt, GH + S); break;
    case taBottomLeft:
        MoveTo(TextR, std::nullopt, GH + S);
        MoveTo(Glyph, 0, std::nullopt);
        break;
    }
    return Block;
}

// The focus rectangle the flags ask for; without one, the target less a pixel.
TRect FocusRectOf(TXcGlyphTextFlags Flags, bool HasGlyph, const TRect& Glyph, const TRect& TextR, const TRect& Target)
{
    // The checks run in order, so when several focus flags are set the later one wins: gtFocusBoth
    // over gtFocusGlyph over gtFocusText. gtFocusGlyph counts only when a glyph is present.
    bool Focused = false;
    TRect Focus;
    if (Flags & gtFocusText) {
        Focus = TextR;
        InflateRect(Focus, 1, 1);
        Focused = true;
    }
    if ((Flags & gtFocusGlyph) && HasGlyph) {
        Focus = Glyph;
        Focused = true;
    }
    if (Flags & gtFocusBoth) {
        Focus = UnionOf(Glyph, TextR);
        InflateRect(Focus, 1, 1);
        Focused = true;
    }
    if (!Focused) {
        Focus = Target;
        InflateRect(Focus, -1, -1);
    }
    // Measuring adds one more pixel. With the gtFocusBoth that measuring forces, the union of
    // glyph and text grows by 2 on each side.
    if (Flags & gtMeasureOnly)
        InflateRect(Focus, 1, 1);
    return Focus;
}

// The style a caption is drawn in and the colour of its face: a disabled caption is grey
// and may be drawn sunken; the parent-colour styles take the brush's colour.
struct TCaptionInk {
    TXcThreeDStyle Style;
    TColor Color;
};

TCaptionInk CaptionInkOf(TCanvas* Canvas, const TXc3DCaption& Caption, TXcGlyphTextFlags Flags)
{
    TCaptionInk Ink{Caption.Style(), Canvas->Font()->Color()};
    const TXcDisabledStyle Disabled = Caption.DisabledStyle();
    // An enabled caption, or one with dsNone, keeps its style. For example, a disabled caption
    // with dsAuto but without gtAuto3D turns grey and keeps its style.
    if ((Flags & gtEnabled) || Disabled == dsNone) {
        if (Ink.Style == tdPColorSunken || Ink.Style == tdPColorRaised)
            Ink.Color = Canvas->Brush()->Color();
    } else {
        Ink.Color = clGrayText;
        if (Disabled == ds3d || (Disabled == dsAuto && (Flags & gtAuto3D)))
            Ink.Style = tdSunken;
    }
    return Ink;
}

// Draws a caption's text once per effect layer, each layer moved from the last one.
struct TCaptionLayers {
    TCanvas* Canvas;
    const std::string& Text;
    uint32_t TextFormat;
    TRotatedCaptionFont* RotatedFont;  // nil for an upright caption
    // Holds the running position. Each Layer offsets it from the previous layer, not from the
    // start. Text is a reference, so these layers must not outlive the string.
    TRect R;

    void Layer(int Dx, int Dy, TColor LayerColor)
    {
        OffsetRect(R, Dx, Dy);
        // A rotated layer is drawn with TextOutA at R's top-left, which ignores TextFormat.
        // Background mode, colour and font are restored afterwards.
        if (RotatedFont) {
            HDC Target = Canvas->Handle();
            const int OldMode = SetBkMode(Target, TRANSPARENT);
            const COLORREF OldColor = SetTextColor(Target, static_cast<COLORREF>(ColorToRGB(LayerColor)));
            HGDIOBJ OldFont = SelectObject(Target, RotatedFont->Handle());
            TextOutA(Target, R.Left, R.Top, Text.c_str(), static_cast<int>(Text.size()));
            SelectObject(Target, OldFont);
            SetTextColor(Target, OldColor);
            SetBkMode(Target, OldMode);
            return;
        }
        Canvas->Font()->SetColor(LayerColor);
        // Draws on a copy, so the canvas's DrawText cannot change the running position.
        TRect Layout = R;
        Canvas->DrawText(Text, Layout, TextFormat);
    }
};

// The text's outline only: its path stroked with a pen as wide as the shadow is deep.
void PaintOutlinedCaption(TCaptionLayers& Layers, int SD, TColor Color)
{
    HDC Target = Layers.Canvas->Handle();
    BeginPath(Target);
    // Inside the path bracket the text is recorded as outlines, not filled, then stroked with a
    // pen SD pixels wide. The text is moved by half the pen width first.
    Layers.Layer(SD / 2, SD / 2, Color);
    EndPath(Target);
    HPEN Pen = CreatePen(PS_SOLID, SD, static_cast<COLORREF>(ColorToRGB(Color)));
    HGDIOBJ OldPen = SelectObject(Target, Pen);
    StrokePath(Target);
    SelectObject(Target, OldPen);
    DeleteObject(Pen);
}

// One layer per pixel of depth towards the caption's orientation, then the face.
void PaintExtrudedCaption(TCaptionLayers& Layers, const TXc3DCaption& Caption, const TCaptionInk& Ink)
{
    const int SD = Caption.ShadowDepth();
    struct {
        TPoint Start, Step;
    } Way{};
    switch (Caption.Orientation()) {
    // Start and step per orientation. Example for toBottomRight with SD 3: the start (4,4) and
    // three steps of (-1,-1) give layers at (3,3), (2,2) and (1,1), and the face goes on the last
    // one. Any other orientation keeps zero steps, so every layer lands on one spot.
    case toBottomLeft: Way = {{0, SD + 1}, {1, -1}}; break;
    case toBottomRight: Way = {{SD + 1, SD + 1}, {-1, -1}}; break;
    case toTopLeft: Way = {{0, 0}, {1, 1}}; break;
    case toTopRight: Way = {{SD + 1, 0}, {-1, 1}}; break;
    }
    OffsetRect(Layers.R, Way.Start.X, Way.Start.Y);
    // tdExtrude draws every layer in the shadow colour. tdExtrudeEnh passes BlendColorStep a step
    // that runs from SD - 1 down to 0.
    for (int I = 0; I < SD; ++I)
        Layers.Layer(Way.Step.X, Way.Step.Y,
                     Ink.Style == tdExtrude
                         ? Caption.ShadowColor()
                         : BlendColorStep(Caption.ShadowColor(), Caption.LightColor(), SD - I - 1, SD));
    Layers.Layer(0, 0, Ink.Color);
}

void PaintCaptionLayers(TCaptionLayers& Layers, const TXc3DCaption& Caption, const TCaptionInk& Ink)
{
    // The offsets add up. For example, tdSunken with LD 1 puts the light layer at (1,1) and the
    // face back at (0,0). tdSunkenShadow ends its face at (SD,SD), and tdRaisedShadow ends its
    // face at (LD,LD).
    const int LD = Caption.LightDepth();
    const int SD = Caption.ShadowDepth();
    const TColor Color = Ink.Color;
    switch (Ink.Style) {
    case tdNone: Layers.Layer(0, 0, Color); break;
    case tdSunken:
        Layers.Layer(LD, LD, Caption.LightColor());
        Layers.Layer(-LD, -LD, Color);
        break;
    case tdRaised:
        Layers.Layer(0, 0, Caption.LightColor());
        Layers.Layer(LD, LD, Color);
        break;
    case tdSunkenShadow:
    case tdPColorSunken:
        Layers.Layer(0, 0, Caption.ShadowColor());
        Layers.Layer(LD + SD, LD + SD, Caption.LightColor());
        Layers.Layer(-LD, -LD, Color);
        break;
    case tdRaisedShadow:
    case tdPColorRaised:
        Layers.Layer(LD + SD, LD + SD, Caption.ShadowColor());
        Layers.Layer(-LD - SD, -LD - SD, Caption.LightColor());
        Layers.Layer(LD, LD, Color);
        break;
    case tdShadow:
        Layers.Layer(SD, SD, Caption.ShadowColor());
        Layers.Layer(-SD, -SD, Color);
        break;
    case tdOutline: PaintOutlinedCaption(Layers, SD, Color); break;
    case tdExtrude:
    case tdExtrudeEnh: PaintExtrudedCaption(Layers, Caption, Ink); break;
    }
}
}

TXcGlyphTextFlags FocusStyleToFlags(TXcGlyphTextFocusStyle Style)
{
    switch (Style) {
    case TXcGlyphTextFocusStyle::fcText: return gtFocusText;
    case TXcGlyphTextFocusStyle::fcGlyph: return gtFocusGlyph;
    case TXcGlyphTextFocusStyle::fcGlyphText: return gtFocusBoth;
    // An unlisted style sets no focus flag, so FocusRectOf falls back to the target less a pixel.
    default: return 0;
    }
}

void Draw3DText(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, TRect TextRect, uint32_t TextFormat,
                TXcGlyphTextFlags Flags, const TRect* ClipRect)
{
    // An empty text or rectangle draws nothing and sets no clip or spacing.
    if (Text.empty() || IsRectEmpty(TextRect))
        return;
    if (!Caption) {
        Canvas->DrawText(Text, TextRect, TextFormat);
        return;
    }
    TXcFxCaption* Fx = FxCaptionOf(Caption);
    const bool Rotated = Fx && Fx->Angle() != 0;
    HDC DC = Canvas->Handle();
    // The clip scope is held for the whole call, so it covers every layer.
    std::optional<TXcClipScope> Clip;
    if (Flags & gtClipText)
        Clip.emplace(DC, ClipRect ? *ClipRect : TextRect);
    // OldExtra is taken only when Tracing is set, and it is put back under the same condition at
    // the end.
    const int OldExtra = Caption->Tracing() ? SetTextCharacterExtra(DC, Caption->Tracing()) : 0;
    const TCaptionInk Ink = CaptionInkOf(Canvas, *Caption, Flags);

    std::unique_ptr<TRotatedCaptionFont> RotatedFont;
    if (Rotated)
        RotatedFont = std::make_unique<TRotatedCaptionFont>(Canvas->Font(), Fx->Angle());
    // The offset is the position that MeasureCaptionText last stored: the centring one for a
    // rotated caption, or (0, 0) for an upright one.
    if (Fx)
        OffsetRect(TextRect, Fx->PosX(), Fx->PosY());
    Canvas->Brush()->SetStyle(bsClear);
    // The width is narrowed by the depth of the ink's style. This can differ from the caption's
    // own style when a disabled caption is drawn sunken.
    TextRect.Right -= Caption->StyleDepth(Ink.Style);

    // Layer sets a colour on the canvas font for each layer, so the font's colour is saved here
    // and restored after painting.
    const TColor FontColor = Canvas->Font()->Color();
    TCaptionLayers Layers{Canvas, Text, TextFormat, RotatedFont.get(), TextRect};
    PaintCaptionLayers(Layers, *Caption, Ink);
    Canvas->Font()->SetColor(FontColor);
    if (Caption->Tracing())
        SetTextCharacterExtra(Canvas->Handle(), OldExtra);
}

void MeasureCaptionText(const std::string& Text, TXc3DCaption* Caption, TRect& R, TFont* Font, bool MultiLine,
                        bool ShowAccelChar, int Margin, uint32_t TextFormat)
{
    TXcFxCaption* Fx = FxCaptionOf(Caption);
    const int Tracing = Caption ? Caption->Tracing() : 0;
    // A rotated caption is measured as one unformatted line. MultiLine, ShowAccelChar, TextFormat
    // and R's incoming width play no part.
    if (Fx && Fx->Angle() != 0) {
        TRect Extent;
        CaptionTextMeasure(Font, Text, Extent, DT_SINGLELINE | DT_NOPREFIX, Tracing);
        const int W = Extent.Width();
        const int H = Extent.Height();
        const int Depth = Fx->StyleDepth();
        R = Rect(0, 0, W + Depth, H + Depth);
        RotatedRectBounds(R, Fx->Angle());
        const TPoint Centre = CenterPoint(R);
        const double Phi = Fx->Angle() * CaptionDegree;
        const int A = W / 2;
        const int B = H / 2;
        const int Shift = RotatedCaptionShift(*Fx);
        // Centre less the turned half extents, less the style shift, clamped. Example: angle 90
        // with W 40, H 10 and a centre of (10,25) gives X 10 - 5 = 5 and Y 20 + 25 = 45, each
        // before the shift is taken off.
        Fx->SetPos(CaptionPosition(Round(Centre.X - A * std::cos(Phi) - B * std::sin(Phi)) - Shift),
                   CaptionPosition(Round(A * std::sin(Phi) + Centre.Y - B * std::cos(Phi)) - Shift));
    } else {
        if (Fx)
            Fx->SetPos(0, 0);
        uint32_t Format = TextFormat | DT_CALCRECT | DT_EXPANDTABS;
        if (MultiLine)
            Format |= DT_WORDBREAK;
        if (!ShowAccelChar)
            Format |= DT_NOPREFIX;
        // An empty text, or a lone "&" that shows nothing as a prefix, is measured as a space, so
        // the caption still gets one line's height.
        const bool Blank = Text.empty() || (ShowAccelChar && Text == "&");
        CaptionTextMeasure(Font, Blank ? std::string(" ") : Text, R, Format, Tracing);
        if (Caption) {
            R.Right += Caption->StyleDepth();
            R.Bottom += Caption->StyleDepth();
        }
    }
    // The margin counts on both sides plus one pixel each. Margin 0 adds 2 to the width and to the
    // height.
    R.Right += 2 * (Margin + 1);
    R.Bottom += 2 * (Margin + 1);
}

TRect GetAlignedCaptionRect(TXcAlignment Alignment, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                            TFont* Font, bool MultiLine, bool ShowAccelChar, uint32_t TextFormat)
{
    // Target's width less one is the wrap width. The zero height is grown by the measurement.
    TRect R = Rect(0, 0, Target.Width() - 1, 0);
    MeasureCaptionText(Text, Caption, R, Font, MultiLine, ShowAccelChar, 0, TextFormat);
    return AlignRectIn(Alignment, R, Target);
}

void DrawGlyphTextLayout(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target,
                         TCanvas* GlyphCanvas, TRect& GlyphRect, TBitmap* Mask, TColor TransparentColor,
                         TXcGlyphTextLayout* Layout, bool MultiLine, bool ShowAccelChar, bool Transparent,
                         TXcGlyphTextFlags Flags, uint32_t TextFormat, TXcGlyphTextParts& Parts)
{
    // Measuring always forces gtFocusBoth, so GlyphRect returns the union of the glyph and text
    // rectangles.
    if (Flags & gtMeasureOnly)
        Flags |= gtFocusBoth;
    // A glyph counts only with a source canvas, or with gtReserveGlyph, and only with a non-empty
    // source rectangle.
    const bool HasGlyph = (GlyphCanvas || (Flags & gtReserveGlyph)) && !IsRectEmpty(GlyphRect);
    const bool HasText = !Text.empty();
    TRect Glyph = HasGlyph ? Rect(0, 0, GlyphRect.Width(), GlyphRect.Height()) : TRect{};
    // Spacing applies only when text and glyph are both present or both absent. Text alone or a
    // glyph alone gets 0.
    const int S = HasText == HasGlyph ? Layout->Spacing() : 0;

    TRect TextR;
    if (HasText) {
        // The text may wrap within the target's width less the spacing and the glyph.
        TextR = Rect(0, 0, std::abs(Target.Width()) - S - std::abs(Glyph.Width()), 0);
        MeasureCaptionText(Text, Caption, TextR, Canvas->Font(), MultiLine, ShowAccelChar, 0, TextFormat);
    }
    const TLayoutArrow Arrow(Layout);
    Arrow.MakeRoom(Glyph, TextR);
    const TRect Block = ArrangeTextAndGlyph(Layout->AlignText2Glyph(), S, TextR, Glyph);
    // With gtRelative the rectangles stay relative to the block's top-left, and no left-text arrow
    // shift is made.
    if (!(Flags & gtRelative)) {
        const TRect Placed = AlignRectIn(Layout->Alignment(), Block, Target);
        // The text is placed one pixel right and down of the block's corner. The glyph sits
        // exactly at the corner.
        OffsetRect(TextR, Placed.Left + 1, Placed.Top + 1);
        OffsetRect(Glyph, Placed.Left, Placed.Top);
        if (Arrow.Shown && Arrow.At == apLeftText)
            OffsetRect(TextR, Arrow.Indent + Arrow.Width(), 0);
    }

    uint32_t Format = TextFormat | DT_EXPANDTABS;
    // The alignment flags go only into the drawing format. The measurement above did not use them.
    if (MultiLine)
        Format |= DT_WORDBREAK | AlignmentTextFlags(Layout->Alignment());
    // The layout's offsets apply after alignment, and with gtRelative too.
    OffsetRect(TextR, Layout->OffsetX(), Layout->OffsetY());
    OffsetRect(Glyph, Layout->OffsetX(), Layout->OffsetY());
    // Measurement includes the style depth and margin, so clamping can cut the drawn text.
    if (Flags & gtLimitText) {
        TextR.Right = std::min(TextR.Right, Target.Right);
        TextR.Bottom = std::min(TextR.Bottom, Target.Bottom);
    }

    const bool Draws = !(Flags & gtMeasureOnly);
    if (Draws) {
        Canvas->Brush()->SetStyle(bsClear);
        Draw3DText(Canvas, Text, Caption, TextR, Format, Flags, nullptr);
    }
    const bool Enabled = Flags & gtEnabled;
    TCanvas* ArrowCanvas = Draws ? Canvas : nullptr;
    // The arrow calls run even when measuring, with no canvas. This way apLeftGlyph's glyph shift
    // still reaches Parts and the focus rectangle.
    Arrow.DrawBesideText(ArrowCanvas, TextR, Glyph, MultiLine, Enabled);
    if (Draws && HasGlyph && GlyphCanvas) {
        TXcDrawFlags ImageFlags = 0;
        if (Transparent)
            ImageFlags = Mask ? xdMask : xdMaskByColor;
        TRect Drawn;
        DrawImageRect(Canvas, Glyph, GlyphCanvas, GlyphRect, ImageFlags, TransparentColor, nullptr, Mask, Drawn);
    }
    Arrow.DrawBesideGlyph(ArrowCanvas, Glyph, Enabled);

    // Unused is always left empty here.
    Parts = {UnionOf(Glyph, TextR), TextR, Glyph, TRect{}};
    // The caller's source rectangle is overwritten with the focus rectangle.
    GlyphRect = FocusRectOf(Flags, HasGlyph, Glyph, TextR, Target);
}

void DrawGlyphText(TCanvas* Canvas, const std::string& Text, TXc3DCaption* Caption, const TRect& Target, TBitmap* Glyph,
                   TBitmap* Mask, TXcGlyphTextLayout* Layout, bool MultiLine, bool ShowAccelChar, bool Transparent,
                   TXcGlyphTextFlags Flags, uint32_t TextFormat)
{
    const bool HasGlyph = Glyph && !Glyph->Empty();
    // The whole bitmap is the source. The focus rectangle and Parts written back into these locals
    // are dropped on return.
    TRect GlyphRect = HasGlyph ? Rect(0, 0, Glyph->Width(), Glyph->Height()) : TRect{};
    TXcGlyphTextParts Parts;
    DrawGlyphTextLayout(Canvas, Text, Caption, Target, HasGlyph ? Glyph->Canvas() : nullptr, GlyphRect, Mask,
                        HasGlyph ? Glyph->TransparentColor() : clNone, Layout, MultiLine, ShowAccelChar, Transparent,
                        Flags, TextFormat, Parts);
}
