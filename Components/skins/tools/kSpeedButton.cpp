/*
 * A skinned speed button: the platform's speed button whose look, while its skin manager holds a
 * section for it, is built into a cached bitmap (parent background, section item, caption, glyph,
 * border mask, drop-down arrow part, disabled look, then the caller's OnPaint) and copied onto the
 * button's canvas; without a skin it paints a plain or themed face itself. Paint, RepaintFromCache
 * and RepaintForState rebuild that image only while BGChanged is set or the image is empty, so
 * setters and message handlers set BGChanged before asking for a paint. A state change can instead
 * fade from the old image to the new one through an animation timer. A press holds the
 * application's hints until its release, its cancellation or the end of its drop-down menu. While
 * the menu is up, the button is held in the globals DropDownButton, DropDownMenuOpen and
 * MenuDropDownLink.
 */
#include "Components/skins/tools/kSpeedButton.h"

#include <vssym32.h>

#include <algorithm>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kFade.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinMenus.h"
#include "Components/skins/tools/kToolBar.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/core/CounterGuard.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

// The button whose drop-down menu is up, or nil; cleared when the menu closes, by the menu link's
// callback, on a left release of a drop-down button, and by that button's destructor.
TkSpeedButton* DropDownButton = nullptr;
// True while a drop-down menu's Popup runs; DropDown returns early while it is set, so a second
// call opens no second menu.
bool DropDownMenuOpen = false;

namespace {
// HoldHints and ReleaseHints pair on this flag: repeated holds save ShowHint only once, and a
// release without a hold leaves it alone.
bool HintsAreHeld = false;
// The application's ShowHint as it was when the hold began; ReleaseHints puts it back.
bool HeldShowHint = true;

// A drop-down button's arrow part.
constexpr int DropDownArrowWidth = 16;

// Themed painting needs all three: themes available, a theme active, and the application themed;
// otherwise PaintPlain draws the classic face.
bool VisualStylesInUse()
{
    TThemeService& Themes = ThemeService();
    return Themes.Available() && Themes.IsThemeActive() && Themes.IsAppThemed();
}

// Installed as SpeedButtonLink.SkinStateOf so code holding a plain TControl can reach a speed
// button's skin state; nil for any control that is not a TkSpeedButton.
TkCommonData* SpeedButtonSkinState(TControl* Child)
{
    auto* Button = dynamic_cast<TkSpeedButton*>(Child);
    return Button ? Button->SkinData() : nullptr;
}
}

void HoldHints()
{
    if (HintsAreHeld || !Application)
        return;
    HeldShowHint = Application->ShowHint();
    Application->SetShowHint(false);
    HintsAreHeld = true;
}

// The flag is cleared first, so a second release does nothing; the saved value goes back only
// while an Application exists.
void ReleaseHints()
{
    if (!HintsAreHeld)
        return;
    HintsAreHeld = false;
    if (Application)
        Application->SetShowHint(HeldShowHint);
}

bool HintsHeld()
{
    return HintsAreHeld;
}

// Places the glyph. X0 and Y0 are the space left after glyph, spacing and text, halved, so
// centring adds X0 and right justification 2*X0; a negative Margin means no margin (MO 0), any
// other adds 3. Example: 80 x 24, a 16 x 16 glyph, a 40 x 14 caption, Spacing 4, no arrow, Margin
// -1, blGlyphLeft, taCenter: X0 = (80-16-4-40)/2 = 10, Y = (24-16)/2 = 4, giving (10,4)-(26,20).
TRect ButtonGlyphRect(const TkButtonLayoutInput& In)
{
    const int W = In.Width;
    const int H = In.Height;
    const int GW = In.GlyphWidth;
    const int GH = In.GlyphHeight;
    const int AW = In.ArrowWidth;
    const int S = In.Spacing;
    const int MO = In.Margin < 0 ? 0 : In.Margin + 3;
    // Spacing counts only when a glyph and a shown, non-empty caption share the button.
    const int C = In.ShowCaption && GW > 0 && In.HasCaption ? 1 : 0;
    const int X0 = (W - AW - GW - C * S - In.TextWidth) / 2 - MO;
    const int Y0 = (H - GH - C * S - In.TextHeight) / 2 - MO;
    int X = 0;
    // Left and right layouts centre the glyph vertically; top and bottom layouts replace Y below.
    int Y = (H - GH) / 2;
    switch (In.Layout) {
    case TButtonLayout::blGlyphLeft:
        X = In.Alignment == taLeftJustify ? MO : In.Alignment == taCenter ? MO + X0 : MO + 2 * X0;
        break;
    case TButtonLayout::blGlyphRight:
        X = In.Alignment == taLeftJustify ? W - AW - MO - 2 * X0 - C * S - GW
            : In.Alignment == taCenter   ? (W - AW - GW + C * S + In.TextWidth) / 2
                                         : W - AW - GW - MO;
        break;
    case TButtonLayout::blGlyphTop:
        X = (W - AW - GW) / 2 + 1;
        Y = Y0 + MO;
        break;
    case TButtonLayout::blGlyphBottom:
        X = (W - AW - GW) / 2 + 1;
        Y = H - MO - Y0 - GH;
        break;
    }
    // A pressed glyph moves one pixel right and down, as the caption rect does, so both shift
    // together.
    if (In.Pressed) {
        ++X;
        ++Y;
    }
    TRect R = Rect(X, Y, X + GW, Y + GH);
    // A reflected glyph is raised by a sixth of its width, 2 pixels for a 16-pixel glyph.
    if (In.Reflected)
        OffsetRect(R, 0, -(GW / 6));
    return R;
}

// Places the caption with the same free-space arithmetic, T being the halved space beside the
// text. With the example of ButtonGlyphRect: T = 10, Top = (24-14)/2 = 5, Left = 16+0+10+4 = 30,
// Right = 80-0-10 = 70, so the text spans 30..70, four pixels after the glyph's 10..26; the final
// widening makes it 29..72.
TRect ButtonCaptionRect(const TkButtonLayoutInput& In)
{
    const int W = In.Width;
    const int H = In.Height;
    const int GW = In.GlyphWidth;
    const int GH = In.GlyphHeight;
    const int TW = In.TextWidth;
    const int TH = In.TextHeight;
    const int AW = In.ArrowWidth;
    const int S = In.Spacing;
    const int M = In.Margin;
    const int MO = M < 0 ? 0 : M + 3;
    TRect R;
    if (In.Layout == TButtonLayout::blGlyphLeft || In.Layout == TButtonLayout::blGlyphRight) {
        const int C = GW > 0 && In.HasCaption ? 1 : 0;
        const int T = (W - AW - GW - C * S - TW) / 2 - MO;
        const int G = GW > 0 ? S : 0;
        R.Top = (H - TH) / 2;
        R.Bottom = H - R.Top;
        if (In.Layout == TButtonLayout::blGlyphLeft) {
            switch (In.Alignment) {
            case taLeftJustify: R.Left = GW + M + G; R.Right = W - AW - MO - 2 * T; break;
            case taCenter: R.Left = GW + MO + T + G; R.Right = W - AW - MO - T; break;
            case taRightJustify: R.Left = MO + 2 * T + GW + G; R.Right = W - AW - MO; break;
            }
        } else {
            switch (In.Alignment) {
            case taLeftJustify: R.Left = MO; R.Right = MO + TW; break;
            case taCenter: R.Left = MO + T; R.Right = MO + T + TW; break;
            case taRightJustify: R.Left = MO + 2 * T; R.Right = MO + 2 * T + TW; break;
            }
        }
    } else {
        const int C = GH > 0 && In.HasCaption ? 1 : 0;
        const int E = (H - GH - C * S - TH) / 2 - MO;
        R.Left = (W - TW - AW) / 2;
        R.Right = W - (W - TW - AW) / 2 - AW;
        if (In.Layout == TButtonLayout::blGlyphTop) {
            R.Top = GH + MO + E + C * S;
            R.Bottom = H - E - MO;
        } else {
            R.Top = MO + E;
            R.Bottom = H - E - MO - GH - C * S;
        }
    }
    // The rect grows one pixel left and two right and moves by TextOffset, then one pixel right
    // and down while pressed, matching the glyph's shift.
    R = Rect(R.Left - 1 + In.TextOffset, R.Top, R.Right + 2 + In.TextOffset, R.Bottom);
    if (In.Pressed)
        OffsetRect(R, 1, 1);
    return R;
}

// The platform's glyph change handler is kept and chained: GlyphChanged fires it first, then marks
// the skin image stale; the destructor puts it back.
TkSpeedButton::TkSpeedButton(TComponent* AOwner)
    : TSpeedButton(AOwner), FSkin(this, {.Kind = ckSpeedButton, .CacheBmp = true})
{
    SpeedButtonLink.SkinStateOf = SpeedButtonSkinState;
    FPlatformGlyphChanged = Glyph()->OnChange;
    Glyph()->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

// Lets go of everything shown here that may refer to the button: the glyph handler, a running
// fade, the drop-down globals and a held hint state.
TkSpeedButton::~TkSpeedButton()
{
    Glyph()->OnChange = FPlatformGlyphChanged;
    StopAnimation();
    if (DropDownButton == this)
        DropDownButton = nullptr;
    if (MenuDropDownLink.Button == this)
        MenuDropDownLink = {};
    // A button freed mid-press gives the hints back.
    if (FHoldsHints)
        ReleaseHints();
}

// A skinned button copies its whole rectangle from its image, so it is marked opaque; the skin
// commands turn the style on and off later.
void TkSpeedButton::AfterConstruction()
{
    inherited::AfterConstruction();
    FSkin.AfterConstruction();
    if (SkinData()->Skinned())
        IncludeControlStyle(csOpaque);
}

// After streaming the button works with one glyph cell, and a glyph from an image list wins: the
// streamed bitmap is dropped.
void TkSpeedButton::Loaded()
{
    inherited::Loaded();
    FSkin.Loaded();
    SetNumGlyphs(1);
    if (SkinData()->Skinned())
        IncludeControlStyle(csOpaque);
    if (HasImage())
        Glyph()->Assign(nullptr);
}

// The cached image holds glyph and caption at their laid-out places, so a layout change since the
// last call forces a rebuild.
void TkSpeedButton::Invalidate()
{
    if (Layout() != FLastLayout) {
        FLastLayout = Layout();
        SkinData()->BGChanged = true;
    }
    inherited::Invalidate();
}

// While loading, destroying or creating, the skin image is left alone; it is made later or never.
void TkSpeedButton::GlyphChanged(TObject* Sender)
{
    Fire(FPlatformGlyphChanged, Sender);
    if (!HasState(this, csLoading) && !HasState(this, csDestroying) && !ControlState().Contains(csCreating))
        SkinData()->Invalidate();
}

bool TkSpeedButton::HasImage() const
{
    return FImages && FImageIndex >= 0 && FImageIndex < GetImageCount(FImages);
}

// The skin state index: 2 when down or exclusively down, 1 when the skin data reports the control
// active, else 0.
int TkSpeedButton::CurrentState() const
{
    if (FState == bsDown || FState == bsExclusive)
        return 2;
    return SkinData()->ControlIsActive() ? 1 : 0;
}

// One cell of the glyph strip; NumGlyphs is floored at 1 so a zero count divides nothing by zero.
// No image list and an empty bitmap give 0, which drops the spacing in both layouts.
int TkSpeedButton::GlyphWidth() const
{
    const int Cells = std::max(NumGlyphs(), 1);
    if (HasImage())
        return FImages->Width() / Cells;
    return Glyph()->Empty() ? 0 : Glyph()->Width() / Cells;
}

int TkSpeedButton::GlyphHeight() const
{
    if (HasImage())
        return FImages->Height();
    return Glyph()->Empty() ? 0 : Glyph()->Height();
}

// Measures the caption as it will wrap: the width left after the arrow part, both margins and the
// glyph with its spacing, e.g. 80 - 0 - 2*4 - (16+4) = 52 for Margin 4; DT_CALCRECT returns the
// wrapped height. A hidden or empty caption measures 0 x 0.
TSize TkSpeedButton::CaptionSize()
{
    const std::string Text = Caption();
    if (!FShowCaption || Text.empty())
        return TSize{0, 0};
    int MaxWidth = Width() - ArrowWidth() - 2 * Margin();
    if (GlyphWidth() > 0)
        MaxWidth -= GlyphWidth() + Spacing();
    TCanvas* C = SkinData()->CacheBmp->Canvas();
    C->SetFont(Font());
    RECT R{0, 0, MaxWidth, 0};
    DrawTextA(C->Handle(), Text.c_str(), int(Text.size()), &R, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    return TSize{R.right - R.left, R.bottom - R.top};
}

// Gathers every input of the two layout functions from the current state; the caption is measured
// anew on each call, so a new font or text needs no stored size.
TkButtonLayoutInput TkSpeedButton::LayoutInput()
{
    TkButtonLayoutInput In;
    In.Width = Width();
    In.Height = Height();
    In.GlyphWidth = GlyphWidth();
    In.GlyphHeight = GlyphHeight();
    const TSize Text = CaptionSize();
    In.TextWidth = int(Text.cx);
    In.TextHeight = int(Text.cy);
    In.Spacing = Spacing();
    In.Margin = Margin();
    In.ArrowWidth = ArrowWidth();
    In.TextOffset = FTextOffset;
    In.Layout = Layout();
    In.Alignment = FAlignment;
    In.ShowCaption = FShowCaption;
    In.HasCaption = !Caption().empty();
    In.Pressed = CurrentState() == 2;
    In.Reflected = FReflected;
    return In;
}

TRect TkSpeedButton::GlyphRect()
{
    return ButtonGlyphRect(LayoutInput());
}

TRect TkSpeedButton::CaptionRect()
{
    return ButtonCaptionRect(LayoutInput());
}

// A forced rebuild: the image is marked stale, then shown.
void TkSpeedButton::Repaint()
{
    SkinData()->BGChanged = true;
    RepaintFromCache();
}

// Rebuilds the image if stale or empty and copies it straight onto the button's canvas, without
// waiting for WM_PAINT. True when there is nothing to draw yet (creating, loading, destroying,
// hidden, no parent window), and an Invalidate unskinned or in the designer; false only when
// PrepareCache failed, for example because the caller's OnPaint freed the button.
bool TkSpeedButton::RepaintFromCache()
{
    if (ControlState().Contains(csCreating) || HasState(this, csDestroying) || HasState(this, csLoading) || !Parent() ||
        !Visible() || !Parent()->HandleAllocated())
        return true;
    TkCommonData* Data = SkinData();
    if (!Data->Skinned() || HasState(this, csDesigning)) {
        Invalidate();
        return true;
    }
    if ((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !PrepareCache())
        return false;
    // During a fade the timer's current frame is shown rather than the finished image.
    TBitmap* Image = Animating() ? FAnimTimer->TmpBmp.get() : Data->CacheBmp.get();
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), Image->Canvas()->Handle(), 0, 0, SRCCOPY);
    return true;
}

// A fade counts only while its timer runs and its frame still has the button's width, so a frame
// made before a resize is not shown.
bool TkSpeedButton::Animating() const
{
    return FAnimTimer && FAnimTimer->Enabled() && FAnimTimer->TmpBmp && FAnimTimer->TmpBmp->Width() == Width();
}

// Press gives the fade half the steps. A fade starts only when allowed, outside skin loading, for
// a section that fades and with no rebuild pending; otherwise any fade stops and the new look is
// drawn at once. Both paths mark the image stale so the new state's image is built.
void TkSpeedButton::RepaintForState(bool Press, bool Allowed)
{
    TkCommonData* Data = SkinData();
    const TkSkinManager* Manager = Data->GetSkinManager();
    const bool Fades = Manager && Data->Skinned() && Manager->IsValidSkinIndex(Data->SkinIndex) &&
                       Manager->Sections()[size_t(Data->SkinIndex)].FadingEnabled;
    // The new look runs the caller's OnPaint, which may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (Allowed && !SkinLoadingInProgress && Fades && !Data->BGChanged) {
        Data->BGChanged = true;
        StartAnimation(Press);
    } else {
        Data->BGChanged = true;
        StopAnimation();
        RepaintFromCache();
    }
    if (Alive())
        Data->UpdateGlow(false, nullptr);
}

// The timer blends from BmpFrom, a copy of the current image, towards the newly built one.
// FadeLevel starts at the steps the old fade had left: reversed at level 4 of 10, Kept is 6 and
// the new fade starts at 6, so with equal lengths it takes as many steps back as the first took
// forward. A running timer is dropped even when no new fade can start.
void TkSpeedButton::StartAnimation(bool Half)
{
    if (HasState(this, csDesigning))
        return;
    // A fade that runs already hands its remaining steps to the new one.
    int Kept = 1;
    if (FAnimTimer) {
        Kept = std::max(FAnimTimer->Iterations - FAnimTimer->FadeLevel, 1);
        FAnimTimer.reset();
    }
    TkCommonData* Data = SkinData();
    const TkSkinManager* Manager = Data->GetSkinManager();
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex) ||
        !Manager->Sections()[size_t(Data->SkinIndex)].FadingEnabled || !Data->CacheBmp)
        return;
    FAnimTimer.reset(New<TkAnimTimer>(nullptr));
    // Kept off until the target image exists, so no frame is stepped from a half-made image.
    FAnimTimer->SetEnabled(false);
    FAnimTimer->BindToSkinData(Data);
    if (Half)
        FAnimTimer->Iterations /= 2;
    FAnimTimer->FadeLevel = std::min(Kept, std::max(FAnimTimer->Iterations, 1));
    FAnimTimer->BmpFrom->Assign(Data->CacheBmp.get());
    // Building the target runs the caller's OnPaint; on failure the timer stays disabled, so
    // Animating reports no fade.
    if (!PrepareCache() || !FillAllCorners(Data, 1))
        return;
    FAnimTimer->SetEnabled(true);
    FAnimTimer->StepAnimation();
}

// The timer is moved out first, so FAnimTimer is empty during the repaint (Animating is false
// there) and the timer is freed on return. A fade stopped mid-way is finished at once by
// rebuilding and showing the final image.
void TkSpeedButton::StopAnimation()
{
    if (!FAnimTimer || HasState(this, csDesigning))
        return;
    std::unique_ptr<TkAnimTimer, TObjectDeleter> Stopped = std::move(FAnimTimer);
    if (HasState(this, csDestroying) || IsDestroying(Stopped.get()))
        return;
    const bool MidWay = Stopped->Enabled() && Stopped->FadeLevel <= Stopped->Iterations;
    Stopped->SetEnabled(false);
    if (MidWay) {
        SkinData()->BGChanged = true;
        RepaintFromCache();
    } else {
        // The frames blend towards the image the fade began with; a change that came while
        // it ran (a new spacing or glyph count, seen only by a paint) shows at this paint.
        Invalidate();
    }
}

// The skin state flag ssGlyphQuiet suppresses glyph-only repaints.
void TkSpeedButton::RepaintGlyph()
{
    if (!(SkinData()->SkinStateFlags & ssGlyphQuiet))
        Repaint();
}

void TkSpeedButton::SetDisabledGlyphKind(TkDisabledGlyphKind Value)
{
    if (FDisabledGlyphKind == Value)
        return;
    FDisabledGlyphKind = Value;
    Repaint();
}

void TkSpeedButton::SetGrayed(bool Value)
{
    if (FGrayed == Value)
        return;
    FGrayed = Value;
    RepaintGlyph();
}

// Kept within 0..100: 150 is stored as 100, and an unchanged value repaints nothing.
void TkSpeedButton::SetBlend(int Value)
{
    Value = std::clamp(Value, 0, 100);
    if (FBlend == Value)
        return;
    FBlend = Value;
    RepaintGlyph();
}

void TkSpeedButton::SetTextOffset(int Value)
{
    if (FTextOffset == Value)
        return;
    FTextOffset = Value;
    Repaint();
}

void TkSpeedButton::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    RepaintGlyph();
}

void TkSpeedButton::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    RepaintGlyph();
}

void TkSpeedButton::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    UpdateCaption();
    Repaint();
}

// With ShowCaption off the text waits in FSavedCaption and Caption is empty: "Open" is stored and
// "" set, and turning it on sets "Open" again. An empty Caption does not overwrite the saved text,
// so a hidden caption survives repeated calls.
void TkSpeedButton::UpdateCaption()
{
    if (!Caption().empty())
        FSavedCaption = Caption();
    SetCaption(FShowCaption ? FSavedCaption : std::string());
}

void TkSpeedButton::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Repaint();
}

void TkSpeedButton::SetTextAlignment(TAlignment Value)
{
    if (FTextAlignment == Value)
        return;
    FTextAlignment = Value;
    Repaint();
}

// A drop-down button is 16 pixels wider for its arrow part, 23 becoming 39 and back; only a change
// made after loading resizes, since a streamed width includes it already.
void TkSpeedButton::SetButtonStyle(TToolButtonStyle Value)
{
    if (FButtonStyle == Value)
        return;
    if (!HasState(this, csLoading)) {
        if (Value == tbsDropDown)
            SetWidth(Width() + DropDownArrowWidth);
        else if (FButtonStyle == tbsDropDown)
            SetWidth(Width() - DropDownArrowWidth);
    }
    FButtonStyle = Value;
    Repaint();
}

// Free notification lets Notification clear this reference if the menu is freed first; the menu
// changes nothing drawn, so no repaint.
void TkSpeedButton::SetDropdownMenu(TPopupMenu* Value)
{
    if (FDropdownMenu == Value)
        return;
    if (FDropdownMenu)
        FDropdownMenu->RemoveFreeNotification(this);
    FDropdownMenu = Value;
    if (FDropdownMenu)
        FDropdownMenu->FreeNotification(this);
}

void TkSpeedButton::SetDrawOverBorder(bool Value)
{
    if (FDrawOverBorder == Value)
        return;
    FDrawOverBorder = Value;
    Repaint();
}

void TkSpeedButton::SetReflected(bool Value)
{
    if (FReflected == Value)
        return;
    FReflected = Value;
    Repaint();
}

// A freed image list repaints the glyph only while the button itself is not being destroyed.
void TkSpeedButton::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages) {
        FImages = nullptr;
        // The glyph shown came from the list.
        if (!IsDestroying(this))
            RepaintGlyph();
    }
    if (AComponent == FDropdownMenu)
        FDropdownMenu = nullptr;
}

// A linked action supplies its list's images and its image index; UpdateCaption then hides again a
// caption the action set while ShowCaption is off.
void TkSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults)
{
    inherited::ActionChange(Sender, CheckDefaults);
    if (auto* Action = dynamic_cast<TCustomAction*>(Sender)) {
        SetImages(Action->ActionList() ? Action->ActionList()->Images() : nullptr);
        SetImageIndex(Action->ImageIndex());
    }
    UpdateCaption();
    SkinData()->BGChanged = true;
    if (!HasState(this, csLoading) && !HasState(this, csDestroying))
        Invalidate();
}

// The linked action's later changes reach the button as its first did (ActionChange): its new
// image, and a new caption, kept hidden while ShowCaption is off. A caption or an image the
// button was given of its own since stays, as with every other link.
class TkSpeedButtonActionLink : public TSpeedButtonActionLink {
public:
    explicit TkSpeedButtonActionLink(TkSpeedButton* Client) : TSpeedButtonActionLink(Client), FButton(Client) {}

    // Compares the action's caption with what the button holds: the visible caption, or the saved
    // one while hidden, so a hidden caption still counts as linked.
    bool IsCaptionLinked() const override
    {
        auto* A = dynamic_cast<TCustomAction*>(FAction);
        return A && (FButton->FShowCaption ? FButton->Caption() : FButton->FSavedCaption) == A->Caption();
    }
    bool IsImageIndexLinked() const override
    {
        auto* A = dynamic_cast<TCustomAction*>(FAction);
        return A && FButton->FImageIndex == A->ImageIndex();
    }
    // A new action caption is saved even while hidden, so it shows once ShowCaption is on; an
    // empty value keeps the saved text.
    void SetCaption(const std::string& Value) override
    {
        if (!IsCaptionLinked())
            return;
        if (!Value.empty())
            FButton->FSavedCaption = Value;
        if (FButton->FShowCaption)
            FButton->SetCaption(Value);
    }
    void SetImageIndex(int Value) override
    {
        if (IsImageIndexLinked())
            FButton->SetImageIndex(Value);
    }

private:
    TkSpeedButton* FButton;
};

TActionLink* TkSpeedButton::CreateActionLink()
{
    return new TkSpeedButtonActionLink(this);
}

void TkSpeedButton::Paint()
{
    TkCommonData* Data = SkinData();
    TkSkinManager* Manager = Data->GetSkinManager();
    // Read whether the manager's skin is on or off: a skin switched off leaves the manager
    // no sections (its removal clears them), so the look-up finds none and the button stays
    // plain; while a new skin is announced (off until every control has heard of it) its
    // sections are already the ones to read.
    if (Manager && Data->SkinIndex <= 0)
        Data->UpdateIndexes();
    // A button with no area has nothing to copy into.
    if (Width() <= 0 || Height() <= 0)
        return;
    if (!Data->Skinned()) {
        PaintPlain(true);
        return;
    }
    TBitmap* Image = nullptr;
    if (Animating()) {
        Image = FAnimTimer->TmpBmp.get();
    } else {
        // Any state but normal, a change of Down, or a position-dependent section rebuilds:
        // PartlyPainted is set for such a section on each paint, so its next paint rebuilds too.
        // KeepCache holds the existing image even when stale.
        if (CurrentState() > 0 || Down() != FLastDown || Data->PartlyPainted)
            Data->BGChanged = true;
        FLastDown = Down();
        Data->PartlyPainted = Data->PositionDependent();
        if (NumGlyphs() != FLastNumGlyphs || Spacing() != FLastSpacing)
            Data->BGChanged = true;
        FLastNumGlyphs = NumGlyphs();
        FLastSpacing = Spacing();
        if (((Data->BGChanged || !Data->CacheBmp || Data->CacheBmp->Empty()) && !Data->KeepCache && !PrepareCache()) ||
            !FillAllCorners(Data, CurrentState()))
            return;
        Image = Data->CacheBmp.get();
    }
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), Image->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Builds the whole look into CacheBmp in layers. With DrawOverBorder the section item, border
// included, goes first and caption and glyph over it; otherwise background, caption and glyph,
// then the border mask over them. The arrow part, the disabled look and the caller's OnPaint
// follow; BGChanged is cleared only when all of them got through.
bool TkSpeedButton::PrepareCache()
{
    TkCommonData* Data = SkinData();
    Data->InitCacheBmp();
    TBitmap* Cache = Data->CacheBmp.get();
    Cache->Canvas()->SetFont(Font());
    TskCacheInfo CI;
    // Without the parent's background information nothing is built and the image stays stale.
    if (!Data->GetParentCacheInfo(CI))
        return false;
    // The parent has no picture yet: the image stays stale for the next paint to make.
    if (CI.Ready && CI.Bmp && CI.Bmp->Width() == 0)
        return true;
    const TPoint Offset{Left(), Top()};
    if (FButtonStyle == tbsSeparator || FButtonStyle == tbsDivider) {
        PaintDividerCache(CI);
        Data->BGChanged = false;
        return true;
    }
    // The body leaves out the drop-down arrow strip, which PaintArrowPart paints as its own item.
    const TRect Body = Rect(0, 0, Width() - ArrowWidth(), Height());
    if (FDrawOverBorder) {
        PaintControlItem(Data, CI, true, CurrentState(), Body, Offset, Cache, true);
        if (!FillAllCorners(Data, CurrentState()))
            return false;
        PaintCaption();
        PaintGlyph();
    } else {
        PaintControlBg(Data, CI, CurrentState(), Body, Offset, Cache);
        PaintCaption();
        PaintGlyph();
        if (TkSkinManager* Manager = Data->GetSkinManager(); Manager && Manager->IsValidImgIndex(Data->BorderIndex))
            PaintSkinMask(Cache, Body, false, CI, Manager->Images()[size_t(Data->BorderIndex)], CurrentState(), true);
    }
    if (FButtonStyle == tbsDropDown)
        PaintArrowPart(CI);
    if (!Enabled())
        PaintDisabledLook(Cache, DisabledKind(), Parent(), CI, Offset);
    if (OnPaint) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        OnPaint(this, Cache);
        if (!Alive())
            return false;
    }
    Data->BGChanged = false;
    return true;
}

// Separators and dividers show only the parent's background, copied from the parent's image at the
// button's place or filled with its colour. A divider adds one cell of the DIVIDER section's
// border mask, centred: Width 9 with a 2-pixel cell spans 3..5.
void TkSpeedButton::PaintDividerCache(const TskCacheInfo& CI)
{
    TkCommonData* Data = SkinData();
    TBitmap* Cache = Data->CacheBmp.get();
    if (CI.Ready && CI.Bmp)
        BitBlt(Cache->Canvas()->Handle(), 0, 0, Width(), Height(), CI.Bmp->Canvas()->Handle(), CI.X + Left(),
               CI.Y + Top(), SRCCOPY);
    else
        FillDC(Cache->Canvas()->Handle(), Rect(0, 0, Width(), Height()), CI.FillColor);
    if (FButtonStyle != tbsDivider)
        return;
    TkSkinManager* Manager = Data->GetSkinManager();
    const int Mask = Manager ? Manager->GetMaskIndex(Manager->GetSkinIndex("DIVIDER"), "DIVIDER", "BORDERSMASK") : -1;
    if (!Manager || !Manager->IsValidImgIndex(Mask))
        return;
    const TkMaskData& Line = Manager->Images()[size_t(Mask)];
    const int LineWidth = (Line.R.Right - Line.R.Left) / std::max<int>(Line.ImageCount, 1);
    PaintSkinMask(Cache, Rect((Width() - LineWidth) / 2, 0, (Width() + LineWidth) / 2, Height()), true, CI, Line, 0,
                  true);
}

// The arrow strip is painted as the section's item at its own offset in the parent, so its
// background lines up with the body's; it shows pressed while the menu is showing or the button is
// down. The combo box glyph is centred in it, one cell wide and one of MaskType + 1 rows high.
void TkSpeedButton::PaintArrowPart(TskCacheInfo& CI)
{
    TkCommonData* Data = SkinData();
    TBitmap* Cache = Data->CacheBmp.get();
    const int BodyWidth = Width() - ArrowWidth();
    const int ArrowState = FMenuShowing || Down() || FState == bsDown ? 2 : Data->ControlIsActive() ? 1 : 0;
    PaintControlItem(Data, CI, true, ArrowState, Rect(BodyWidth, 0, Width(), Height()),
                     TPoint{Left() + BodyWidth, Top()}, Cache, true);
    TkSkinManager* Manager = Data->GetSkinManager();
    const int Arrow = Manager ? Manager->CommonIndexes().ComboBoxGlyph : -1;
    if (!Manager || !Manager->IsValidImgIndex(Arrow))
        return;
    const TkMaskData& Glyph = Manager->Images()[size_t(Arrow)];
    const int CellWidth = (Glyph.R.Right - Glyph.R.Left) / std::max<int>(Glyph.ImageCount, 1);
    const int CellHeight = (Glyph.R.Bottom - Glyph.R.Top) / (Glyph.MaskType + 1);
    PaintGlyphMask(Cache, TPoint{(ArrowWidth() - CellWidth) / 2 + BodyWidth + 1, (Height() - CellHeight) / 2},
                   ArrowState, 1, Glyph, CI);
}

// The platform's button takes up its state again as it is enabled (down as its Down says), so
// a disabled state reaches this only while the button is disabled. A Down button whose group
// was taken away (GroupIndex 0) therefore looks down again once enabled, as it did before,
// rather than up while its Down says otherwise.
void TkSpeedButton::PaintPlain(bool DrawFace)
{
    if (!Enabled())
        FState = bsDisabled;
    else if (FState == bsDisabled)
        FState = Down() && GroupIndex() != 0 ? bsExclusive : bsUp;
    Canvas()->SetFont(Font());
    if (DrawFace) {
        const TRect Body = Rect(0, 0, Width() - ArrowWidth(), Height());
        if (VisualStylesInUse())
            PaintThemedFace(Body);
        else
            PaintFace(Body);
    }
    PaintCaption();
    PaintGlyph();
}

// BF_ADJUST and DFCS_ADJUSTRECT shrink R to the inside of the edge drawn, so the checked pattern
// below fills only the face. A flat face has an edge only when pressed or under the pointer and
// not disabled, or in the designer; an idle, non-transparent flat face is filled with Color.
void TkSpeedButton::PaintFace(const TRect& Body)
{
    TCanvas* C = Canvas();
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    RECT R{Body.Left, Body.Top, Body.Right, Body.Bottom};
    if (Flat()) {
        if (((Pressed || MouseInControl()) && FState != bsDisabled) || HasState(this, csDesigning)) {
            // The checked pattern below fills inside the edge, as inside the pushed frame.
            DrawEdge(C->Handle(), &R, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                     BF_RECT | BF_ADJUST | (Transparent() ? 0 : BF_MIDDLE));
        } else if (!Transparent()) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Color());
            C->FillRect(Body);
        }
    } else {
        DrawFrameControl(C->Handle(), &R, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Pressed ? DFCS_PUSHED : 0));
    }
    // Skipped on a flat button under the pointer. The brush and its bitmap are made and deleted on
    // each paint, and the DC's text and background colours, which colour a monochrome pattern, are
    // put back.
    if (FState == bsExclusive && (!Flat() || !MouseInControl())) {
        // The checked look: a pattern of face and highlight.
        static const WORD Pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP Bits = CreateBitmap(8, 8, 1, 1, Pattern);
        HBRUSH Brush = CreatePatternBrush(Bits);
        const COLORREF OldText = SetTextColor(C->Handle(), ColorToRGB(clBtnFace));
        const COLORREF OldBack = SetBkColor(C->Handle(), ColorToRGB(clBtnHighlight));
        FillRect(C->Handle(), &R, Brush);
        SetTextColor(C->Handle(), OldText);
        SetBkColor(C->Handle(), OldBack);
        DeleteObject(Brush);
        DeleteObject(Bits);
    }
}

// The parent's background goes first, under the themed part. Flat buttons use the tool bar's
// button part and states, others the push button's. A flat drop-down button gets a second tool bar
// part over the arrow strip and a 5-pixel triangle centred in it: in a 16-pixel strip it starts 5
// pixels in, 6 while pressed.
void TkSpeedButton::PaintThemedFace(const TRect& Body)
{
    TThemeService& Themes = ThemeService();
    TCanvas* C = Canvas();
    PaintParentBackground(Body);
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    // Opened for no window: a theme opened for the parent's window would become that window's
    // theme, and a system control standing there (a tool bar) would draw itself in it.
    HTHEME Theme = Themes.OpenThemeData(nullptr, Flat() ? "TOOLBAR" : "BUTTON");
    int State = 0;
    if (Flat())
        State = FState == bsDisabled ? TS_DISABLED : Pressed ? TS_PRESSED : MouseInControl() ? TS_HOT : TS_NORMAL;
    else
        State = FState == bsDisabled ? PBS_DISABLED : Pressed ? PBS_PRESSED : MouseInControl() ? PBS_HOT : PBS_NORMAL;
    Themes.DrawThemeBackground(Theme, C->Handle(), Flat() ? int(TP_BUTTON) : int(BP_PUSHBUTTON), State, Body, nullptr);
    if (FButtonStyle == tbsDropDown && Flat()) {
        const TRect Arrow = Rect(Body.Right, Body.Top, Width(), Body.Bottom);
        Themes.DrawThemeBackground(Theme, C->Handle(), TP_BUTTON, State, Arrow, nullptr);
        const int X = (Arrow.Right - Arrow.Left - 5) / 2 + Arrow.Left + (Pressed ? 1 : 0);
        const int Y = (Arrow.Bottom - Arrow.Top - 5) / 2 + Arrow.Top + (Pressed ? 1 : 0);
        const POINT Corners[3] = {{X, Y}, {X + 5, Y}, {X + 2, Y + 5}};
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clBtnText);
        C->Pen()->SetColor(clBtnText);
        Polygon(C->Handle(), Corners, 3);
    }
    Themes.CloseThemeData(Theme);
    if (Pressed && Flat())
        C->Font()->SetColor(clHighlightText);
}

// The parent erases and prints its client into the button's DC: moving the window origin by Left
// and Top maps the parent's coordinates onto the button, and the clip keeps the drawing to R.
// FPaintingParent stops re-entry here and makes Dispatch drop WM_PAINT meanwhile. The opaque style
// comes back even when the parent throws.
void TkSpeedButton::PaintParentBackground(const TRect& R)
{
    TWinControl* Owner = Parent();
    if (!Owner || !Owner->HandleAllocated() || FPaintingParent)
        return;
    HDC DC = Canvas()->Handle();
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    OffsetWindowOrgEx(DC, Left(), Top(), nullptr);
    // A parent leaves the place of an opaque child out of its own picture; that place is
    // the one wanted here.
    const bool Opaque = ControlStyle().Contains(csOpaque);
    const auto PutBack = [this, Opaque] {
        if (Opaque)
            IncludeControlStyle(csOpaque);
    };
    ExcludeControlStyle(csOpaque);
    try {
        TFlagGuard Painting(FPaintingParent);
        Owner->Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(DC), reinterpret_cast<intptr_t>(DC));
        Owner->Perform(WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(DC), PRF_CLIENT);
    } catch (...) {
        PutBack();
        throw;
    }
    PutBack();
    RestoreDC(DC, Saved);
}

void TkSpeedButton::PaintCaption()
{
    if (!FShowCaption)
        return;
    // Unskinned, the canvas took Font as the painting began; a pressed flat face with visual
    // styles has turned its colour since.
    TCanvas* C = Canvas();
    if (SkinData()->Skinned()) {
        C = SkinData()->CacheBmp->Canvas();
        C->SetFont(Font());
    }
    C->Brush()->SetStyle(bsClear);
    DrawCaption(CaptionRect(), DrawTextFlagsFor(this, FTextAlignment) | DT_EXPANDTABS | DT_WORDBREAK);
}

// Single-line is taken out so DT_WORDBREAK wraps, as CaptionSize measured. Skinned, the text goes
// into the cached image with state 1 for any state but normal.
void TkSpeedButton::DrawCaption(TRect R, uint32_t Flags)
{
    Flags &= ~uint32_t(DT_SINGLELINE);
    const std::string Text = Caption();
    if (SkinData()->Skinned()) {
        const int State = CurrentState() != 0 ? 1 : 0;
        // The cached image reaches the screen through the parent's DC, mirrored on a mirrored form.
        WriteCachedControlText(SkinData()->CacheBmp.get(), ParentLaidOutRightToLeft(), Text, true, R, Flags, SkinData(),
                               State);
        return;
    }
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsClear);
    // A disabled plain caption is embossed: in highlight one pixel right and down, then in shadow
    // at R over it.
    if (!Enabled()) {
        TRect Shifted = R;
        OffsetRect(Shifted, 1, 1);
        C->Font()->SetColor(clBtnHighlight);
        C->DrawText(Text, Shifted, Flags);
        C->Font()->SetColor(clBtnShadow);
    }
    C->DrawText(Text, R, Flags);
}

bool TkSpeedButton::ParentLaidOutRightToLeft() const
{
    return Parent() && Parent()->HandleAllocated() && IsMirroredWindow(Parent()->Handle());
}

void TkSpeedButton::PaintGlyph()
{
    PaintButtonGlyph(this, SkinData()->Skinned() ? nullptr : Canvas());
}

// Each press holds the hints; MouseUp, a cancelled press or the menu's end gives them back. The
// arrow part is the last 16 pixels: X 45 to 59 on a 60-pixel button. A drop-down button without
// OnClick opens its menu from anywhere, and the platform never sees that press.
void TkSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    HoldHints();
    FHoldsHints = true;
    const bool OnArrow = X > Width() - DropDownArrowWidth;
    // A press that drops the menu down is over here: the menu's loop takes the mouse, so no
    // press is left to slide off the button and back.
    if (Button == mbLeft && Enabled() && FButtonStyle == tbsDropDown && FDropdownMenu && (OnArrow || !OnClick)) {
        DropDown();
        return;
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

// DropDownMenuOpen keeps a second call from opening another menu while one runs. Without OnClick
// the whole button shows down; with it only the arrow part does (FMenuShowing). The pressed look
// is drawn before Popup, which returns once the menu closes, and state, globals and hints are then
// put back.
void TkSpeedButton::DropDown()
{
    DropDownButton = this;
    StopAnimation();
    if (DropDownMenuOpen)
        return;
    DropDownMenuOpen = true;
    FMenuShowing = true;
    SkinData()->BGChanged = true;
    if (!OnClick)
        FState = bsDown;
    // The pressed look runs the caller's OnPaint, which may free the button.
    if (!RepaintFromCache()) {
        DropDownMenuOpen = false;
        return;
    }
    FDropdownMenu->SetPopupComponent(this);
    // The skinned popup painter lets the button go once its menu shows.
    MenuDropDownLink = {this, [this] {
                            DropDownButton = nullptr;
                            GiveHintsBack();
                        }};
    // The menu opens one pixel below the button's bottom left corner, in screen coordinates.
    const TPoint Below = ClientToScreen(TPoint{0, Height() + 1});
    // The chosen item may free the button; its destructor lets go of the menu link, the
    // drop-down button and the hints it held.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FDropdownMenu->Popup(Below.X, Below.Y);
    DropDownMenuOpen = false;
    if (!Alive())
        return;
    if (MenuDropDownLink.Button == this)
        MenuDropDownLink = {};
    FMenuShowing = false;
    DropDownButton = nullptr;
    // The menu took the release of the press.
    GiveHintsBack();
    // The pointer may have left while the menu ran without the platform seeing it; a leave is sent
    // so MouseAbove and the hot look are dropped.
    POINT Mouse{};
    GetCursorPos(&Mouse);
    if (!PtInRect(ClientToScreenRect(ClientRect()), TPoint{Mouse.x, Mouse.y}))
        Perform(CM_MOUSELEAVE, 0, 0);
    if (!OnClick)
        FState = bsUp;
    SkinData()->BGChanged = true;
    RepaintFromCache();
}

void TkSpeedButton::GiveHintsBack()
{
    FHoldsHints = false;
    ReleaseHints();
}

// Cancel mode or another window taking the mouse ends a press as its release would: the
// hints it held come back.
void TkSpeedButton::PressTakenAway(TMessage& Message)
{
    if (FHoldsHints && PressCancelled(Message))
        GiveHintsBack();
}

// A held press slid back onto the button is down again (the platform's move says so): the
// skinned look is cached, so it is built anew for that state.
void TkSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    const TButtonState Was = FState;
    // OnMouseMove may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::MouseMove(Shift, X, Y);
    // Only a real change of state repaints, at once and without a fade.
    if (Alive() && FState != Was && SkinData()->Skinned())
        RepaintForState(FState == bsDown, false);
}

void TkSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    GiveHintsBack();
    // A left release on a drop-down button also clears its menu flag and the global drop-down
    // button.
    if (Button == mbLeft && Enabled() && FButtonStyle == tbsDropDown) {
        FMenuShowing = false;
        DropDownButton = nullptr;
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

// The skin commands of both paths; true when the message is handled.
bool TkSpeedButton::HandleSkinCommandMessage(TMessage& Message)
{
    // The common skin handling calls back: a new skin makes a skinned button opaque and needs no
    // repaint here; a removed skin stops any fade and drops the opaque style before the repaint;
    // any other command it handles repaints.
    const bool Handled = FSkin.SkinAwareCommand(Message, [this](uint16_t Command) {
        if (Command == SMC_SETNEWSKIN) {
            if (SkinData()->Skinned())
                IncludeControlStyle(csOpaque);
            return;
        }
        if (Command == SMC_REMOVESKIN) {
            StopAnimation();
            ExcludeControlStyle(csOpaque);
        }
        Repaint();
    });
    if (Handled)
        return true;
    TkCommonData* Data = SkinData();
    // The end of a parent's update shows the image, rebuilding it if stale.
    if (FSkin.EndsParentUpdate(Message)) {
        RepaintFromCache();
        return true;
    }
    // SMC_REPAINTNOW goes on to the common handling after repainting, unless PrepareCache failed;
    // the other three answer only while skinned.
    switch (TSMSkinCmd{Message}.Command()) {
    case SMC_REPAINTNOW:
        Data->Updating = false;
        if (!RepaintFromCache())
            return true;
        break;
    case SMC_GETUPDATING:
        if (!Data->Skinned())
            break;
        Message.Result = Data->Updating ? 1 : 0;
        return true;
    case SMC_INVALIDATESECTION:
        if (!Data->Skinned())
            break;
        RepaintFromCache();
        return true;
    case SMC_STOPFADING:
        if (!Data->Skinned())
            break;
        StopAnimation();
        return true;
    }
    return CommonWndProc(Message, Data);
}

// OnMouseEnter fires on each call, the hot look only once per arrival: MouseAbove is set before
// the repaint, so a repeated enter draws nothing.
void TkSpeedButton::DoMouseEnter()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnMouseEnter, this);
    if (!Alive())
        return;
    TkCommonData* Data = SkinData();
    if (Data->MouseAbove)
        return;
    Data->MouseAbove = true;
    RepaintForState(false, AnimEventAllowed(aeMouseEnter, FAnimatEvents, Data->GetSkinManager()));
}

// Checked before the event, so OnMouseLeave fires only for a button that saw the pointer arrive. A
// button held down as the pointer leaves shows up again.
void TkSpeedButton::DoMouseLeave()
{
    TkCommonData* Data = SkinData();
    if (!Data->MouseAbove)
        return;
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnMouseLeave, this);
    if (!Alive())
        return;
    Data->MouseAbove = false;
    if (FState == bsDown)
        FState = bsUp;
    if (Visible())
        RepaintForState(false, AnimEventAllowed(aeMouseLeave, FAnimatEvents, Data->GetSkinManager()));
}

// Three steps: what must happen before the platform sees the message, then the common skin
// handling, which may take it, then the platform and the repaints for the new state.
void TkSpeedButton::HandleSkinnedMessage(TMessage& Message)
{
    // The pointer's handlers, and the click or the menu that a press, a release or a key
    // runs, may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TkCommonData* Data = SkinData();
    const bool Designing = HasState(this, csDesigning);
    switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        if (Visible())
            Data->BGChanged = true;
        break;
    // The button paints its whole rectangle from its image, so no erase is needed.
    case WM_ERASEBKGND: return;
    case WM_LBUTTONUP:
        // A release during a fade stops it and shows the finished image at once; the release's own
        // repaint below then starts the next look.
        if (!Designing && Animating()) {
            StopAnimation();
            if (PrepareCache())
                RepaintFromCache();
        }
        break;
    case CM_TEXTCHANGED:
        if (FShowCaption) {
            Data->BGChanged = true;
            RepaintFromCache();
            return;
        }
        break;
    // The caption is written into the cached image: the platform's repaint for a new font
    // (the button's own or its parent's) would show the old one from there.
    case CM_FONTCHANGED: Data->BGChanged = true; break;
    case CM_MOUSEENTER:
        if (Enabled() && !MouseInControl() && !Designing)
            DoMouseEnter();
        break;
    case CM_MOUSELEAVE:
        if (Enabled())
            DoMouseLeave();
        break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: PressTakenAway(Message); break;
    }
    if (!Alive() || CommonWndProc(Message, Data))
        return;
    inherited::Dispatch(Message);
    if (!Alive())
        return;
    TkSkinManager* Manager = Data->GetSkinManager();
    // A move or a size needs no repaint of its own at design time: the platform's SetBounds
    // invalidates the old place and the new one, and at design time a repaint from the
    // cache only invalidates too.
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!Designing)
            RepaintForState(true, AnimEventAllowed(aeMouseDown, FAnimatEvents, Manager));
        break;
    case WM_LBUTTONUP:
        if (Designing || HasState(this, csDestroying))
            Message.Result = 1;
        else
            RepaintForState(false, AnimEventAllowed(aeMouseUp, FAnimatEvents, Manager));
        break;
    case CM_VISIBLECHANGED: Data->MouseAbove = false; break;
    case CM_ENABLEDCHANGED:
        // The common handling forgets the pointer at every change; a button enabled again
        // under the resting pointer hears of no new arrival (the platform never saw it
        // leave), so it would show itself plain until the pointer left and came back.
        if (Enabled() && MouseInControl() && !Designing)
            Data->MouseAbove = true;
        if (Visible() || Designing) {
            if (Visible())
                Data->BGChanged = true;
            RepaintFromCache();
        }
        break;
    case CM_BUTTONPRESSED:
        Data->BGChanged = true;
        RepaintFromCache();
        break;
    }
}

void TkSpeedButton::Dispatch(TMessage& Message)
{
    // While PaintParentBackground has the parent paint into this button's DC, a paint reaching the
    // button itself is dropped.
    if (Message.Msg == WM_PAINT && FPaintingParent)
        return;
    if (Message.Msg == SM_SKINCMD && HandleSkinCommandMessage(Message))
        return;
    if (ControlIsReady(this) && SkinData()->Skinned()) {
        HandleSkinnedMessage(Message);
        return;
    }
    // The pointer's handlers may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // Plain buttons keep MouseAbove too, and a leave while held down releases the press look, as
    // DoMouseLeave does when skinned.
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        if (Enabled() && !HasState(this, csDesigning)) {
            SkinData()->MouseAbove = true;
            Fire(OnMouseEnter, this);
        }
        break;
    case CM_MOUSELEAVE:
        if (Enabled() && !HasState(this, csDesigning)) {
            SkinData()->MouseAbove = false;
            Fire(OnMouseLeave, this);
            if (Alive() && FState == bsDown)
                FState = bsUp;
        }
        break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: PressTakenAway(Message); break;
    }
    if (!Alive())
        return;
    inherited::Dispatch(Message);
    // The glyph's cell, blend and grey follow MouseAbove, but the platform's button repaints
    // for the mouse only a flat face.
    const bool Crossed = Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE;
    if (Crossed && Alive() && !Flat() && Enabled() && !HasState(this, csDesigning))
        Invalidate();
}
