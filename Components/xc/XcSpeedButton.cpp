/*
 * Paints a speed button in its button style, through a theme handle when themed. The handle is
 * opened for the style's theme class only while the parent has a window, and is reopened on each
 * parent, style or theme change. Paint fills the background or lets it show through, and splits
 * off the drop-down part when ComboActive. PaintFaces draws the faces, then the caption and glyph
 * follow. A combo-style button gets only an arrow.
 */
#include "Components/xc/XcSpeedButton.h"

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcGlyph.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {

// Every face is drawn rounded with a two-step border; PaintFaces adds the hot, theme and split
// flags on top.
constexpr uint16_t SpeedFaceFlags = bffRounded | bffTwoStepBorder;

bool IsSeeThroughStyle(TXcUserButtonStyle Style)
{
    return Style == ubsExplorer || Style == ubsExplorerColored || Style == ubsOfficeTransp;
}

bool IsGreyGlyphStyle(TXcUserButtonStyle Style)
{
    return Style == ubsFlatUnColored || Style == ubsNavigator || Style == ubsExplorer;
}

}  // namespace

TXcCustomSpeedButton::TXcCustomSpeedButton(TComponent* AOwner) : TXcBaseGraphicButton(AOwner)
{
    SetCtlXP(true);
    SetHotTrack(true);
    SetUseHitTest(false);
    // Starts opaque; a see-through style or a theme later removes csOpaque.
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
    // Keeps the position and gives the default 23 by 22 size.
    SetBounds(Left(), Top(), 23, 22);
}

TXcCustomSpeedButton::~TXcCustomSpeedButton()
{
    CloseThemes();
}

std::string TXcCustomSpeedButton::GetThemeClassName()
{
    switch (FButtonStyle) {
    case ubsWin31:
    case ubsWin40:
    case ubsIde:
    case ubsIntegrated:
    case ubsWin40Ext: return "BUTTON";
    case ubsCombo: return "COMBOBOX";
    default: return "TOOLBAR";
    }
}

void TXcCustomSpeedButton::SetButtonStyle(TXcUserButtonStyle Value)
{
    if (FButtonStyle == Value)
        return;
    // Closed before the style changes because the class name depends on it. Example: ubsWin40 to
    // ubsCombo reopens the theme as "COMBOBOX" instead of "BUTTON".
    CloseThemes();
    const TXcUserButtonStyle Old = FButtonStyle;
    FButtonStyle = Value;
    OpenThemes();
    ButtonGlyph()->SetStyle(IsGreyGlyphStyle(Value) ? 1 : 0);
    // Example: ubsExplorer to an unthemed ubsWin40 takes the else branch and becomes opaque again;
    // ubsWin40 to ubsWin31 unthemed changes neither.
    if (IsSeeThroughStyle(Value) || IsThemed()) {
        SetSeeThrough(true);
        ExcludeControlStyle(csOpaque);
    } else if (IsSeeThroughStyle(Old)) {
        // A button made see-through by its theme alone stays so.
        SetSeeThrough(false);
        IncludeControlStyle(csOpaque);
    }
    // One change notice covers the whole switch.
    SubObjectChanged(nullptr);
}

void TXcCustomSpeedButton::ReadLegacyStyle(const std::string& Name)
{
    // Themed starts from the current CtlXP, so a name that says nothing about theming leaves it as
    // it is.
    bool Themed = GetCtlXP();
    if (ReadButtonStyleIdent(Name, FButtonStyle, Themed) && Themed != GetCtlXP())
        SetCtlXP(Themed);
}

void TXcCustomSpeedButton::OpenThemes()
{
    // Opened for no window: a theme opened for the parent's window would become that window's
    // theme, and a system control standing there (a tool bar) would draw itself in the
    // button's class from then on.
    FThemeHandle = IsThemed() && Parent() && Parent()->HandleAllocated()
                       ? ThemeService().OpenThemeData(nullptr, GetThemeClassName())
                       : nullptr;
}

void TXcCustomSpeedButton::CloseThemes()
{
    // The handle is cleared even when the service is gone, so a second call does nothing.
    if (ThemeService().Available() && FThemeHandle)
        ThemeService().CloseThemeData(FThemeHandle);
    FThemeHandle = nullptr;
}

void TXcCustomSpeedButton::SetParent(TWinControl* AParent)
{
    // Reopened after the new parent is set, since OpenThemes needs that parent's window.
    TXcBaseGraphicButton::SetParent(AParent);
    CloseThemes();
    OpenThemes();
}

void TXcCustomSpeedButton::ThemeChanged()
{
    // The old handle belongs to the previous theme; it is replaced and the button repainted.
    TXcBaseGraphicButton::ThemeChanged();
    CloseThemes();
    OpenThemes();
    Invalidate();
}

bool TXcCustomSpeedButton::HasHotCheckedLook()
{
    // A down button in the office styles, or any themed one, is drawn hot only while the pointer
    // is over it (see PaintFaces).
    return State() == gbDown && (FButtonStyle == ubsOffice || FButtonStyle == ubsOfficeTransp || IsThemed());
}

bool TXcCustomSpeedButton::HasHotLook()
{
    return TXcBaseGraphicButton::HasHotLook() || IsThemed();
}

bool TXcCustomSpeedButton::HasHotFace()
{
    // The range ubsIdeFlat through ubsExplorerColored relies on the declaration order of the
    // styles.
    const bool HotStyle = (FButtonStyle >= ubsIdeFlat && FButtonStyle <= ubsExplorerColored) ||
                          FButtonStyle == ubsOffice || FButtonStyle == ubsOfficeTransp || FButtonStyle == ubsWin40Ext;
    return HotStyle || IsThemed();
}

bool TXcCustomSpeedButton::UnderCursor()
{
    if (!Parent())
        return false;
    // The button counts as under the cursor only if it is the control the parent finds at that
    // point.
    const TPoint P = Parent()->ScreenToClient(Mouse->CursorPos());
    return Parent()->ControlAtPos(P, false, false) == this;
}

void TXcCustomSpeedButton::PaintFaces(const TRect& Main, const TRect& Arrow)
{
    uint16_t Flags = SpeedFaceFlags | (State() == gbHot ? bffHot : 0);
    if (IsThemed()) {
        // The handle is still missing if the parent had no window when the style or parent was
        // set.
        if (!FThemeHandle)
            OpenThemes();
        Flags |= bffUseTheme;
    }
    TCanvas* C = Canvas();
    const bool Flat = IsFlatButtonStyle(FButtonStyle);
    auto Face = [&](const TRect& Part, bool Hot, int FaceState, uint16_t FaceFlags) {
        TRect R = Part;
        DrawThemedButtonFace(Parent(), C, Hot, R, FButtonStyle, FaceState, FaceFlags, Color(), FThemeHandle);
    };
    // In the designer both parts are drawn hot whatever the state.
    if (HasState(this, csDesigning)) {
        Face(Main, State() == gbHot, gbHot, Flags);
        if (ComboActive())
            Face(Arrow, State() == gbHot, gbHot, Flags | bffSplit | bffSplitDropDown);
        return;
    }
    if (!ComboActive()) {
        Face(Main, HasHotCheckedLook() ? UnderCursor() : State() == gbHot, State(), Flags);
        return;
    }
    // The menu showing presses the arrow part only; a press shows on the main part only.
    const int MainState = State() == gbMenuShown ? (Flat ? gbHot : gbUp) : State();
    Face(Main, MainState == gbHot || State() == gbHot, MainState, Flags | bffSplit);
    // Example: a flat style with the menu shown draws the main part hot and the arrow as
    // gbMenuShown. While pressed, the main part is gbPressed and the arrow is hot.
    const int ArrowState = State() == gbPressed ? (Flat ? gbHot : gbUp) : State();
    Face(Arrow, ArrowState == gbHot, ArrowState, Flags | bffSplit | bffSplitDropDown);
}

void TXcCustomSpeedButton::Paint()
{
    if (ControlState().Contains(csCreating) || HasState(this, csLoading) || !Visible())
        return;
    TCanvas* C = Canvas();
    const int Border = ButtonStyleBorderWidth(FButtonStyle);
    const TRect R = ClientRect();
    // A see-through button copies the parent's background only when NeedsParentBackground;
    // otherwise nothing is filled.
    if (!SeeThrough()) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    } else if (NeedsParentBackground()) {
        DrawBackgroundPart(C, R, 0, TPoint{0, 0});
    }
    TRect Main = R;
    TRect Arrow{};
    if (ComboActive()) {
        Arrow = TRect{R.Right - DropDownComboWidth(), R.Top, R.Right, R.Bottom};
        // Example: client right 60 and drop-down width 12 give Arrow.Left 48. The main part then
        // ends at 49 with a border of 2, or at 48 with a border of 1.
        Main.Right = Border > 1 ? Arrow.Left + 1 : Arrow.Left;
    }
    PaintFaces(Main, Arrow);
    const bool Themed = IsThemed();
    // The arrow is drawn here except for the combo style and themed flat styles. With drop-down
    // width 12 and Arrow.Left 48, its x is 48 + 4 = 52.
    if (ComboActive() && FButtonStyle != ubsCombo && !(Themed && IsFlatButtonStyle(FButtonStyle)))
        DrawArrowGlyph(C, Arrow.Left + (DropDownComboWidth() - 3) / 2, (Height() - 3) / 2, 3, clBlack, true,
                       Enabled());

    TRect Content{Main.Left + Border, Main.Top + Border, Main.Right - Border, Main.Bottom - Border};
    // A press moves the content one pixel right and down. A shown menu does so only without a
    // drop-down part, since with one the arrow part shows it.
    if (State() == gbDown || State() == gbPressed || (State() == gbMenuShown && !ComboActive()))
        Content = TRect{Content.Left + 1, Content.Top + 1, Content.Right + 1, Content.Bottom + 1};
    if (FButtonStyle != ubsCombo) {
        DrawCaptionAndGlyph(C, Content);
        return;
    }
    // A themed combo face is left as the theme drew it.
    if (Themed)
        return;
    // A combo-style button shows only its drop-down arrow, never its caption.
    std::unique_ptr<TXcButtonLayout, TObjectDeleter> ArrowOnly(New<TXcButtonLayout>());
    ArrowOnly->SetArrow(true);
    ArrowOnly->SetArrowSize(4);
    ArrowOnly->SetArrowIndent(-1);
    // An empty caption with an arrow-only layout draws just the arrow inside the content box.
    DrawGlyphText(C, "", FontFX(), Content, nullptr, nullptr, ArrowOnly.get(), false, true, true,
                  gtAuto3D | (Enabled() ? gtEnabled : 0), 0);
}
