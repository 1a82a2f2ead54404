#include "Components/skins/controls/kLabel.h"

#include <cmath>

#include "Components/skins/controls/kBoundLabel.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"

bool LabelFontUpdating = false;

namespace {
// The default manager while its skin is active, else nil.
TkSkinManager* ActiveManager()
{
    if (!DefaultSkinManager || !DefaultSkinManager->SkinData()->Active)
        return nullptr;
    return DefaultSkinManager;
}

const TkGeneralData* SectionAt(TkSkinManager* Manager, int Index)
{
    if (!Manager->IsValidSkinIndex(Index))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(Index)];
}

// Each colour byte Factor of the way from B to A, rounded; A's high byte is kept.
TColor MixColors(TColor A, TColor B, double Factor)
{
    TColor Result = A & 0xFF000000;
    for (int Shift = 0; Shift < 24; Shift += 8) {
        const double Mixed = Factor * ((A >> Shift) & 0xFF) + (1 - Factor) * ((B >> Shift) & 0xFF);
        Result |= static_cast<TColor>(std::nearbyint(Mixed)) << Shift;
    }
    return Result;
}

uint32_t EllipsisFlag(TEllipsisPosition Position)
{
    switch (Position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
    }
}

// The skin was removed: the text goes back to the window text colour.
void TakeWindowTextColor(TFont* Font)
{
    if (Font->Color() != clWindowText)
        Font->SetColor(clWindowText);
}
}

// ---------------------------------------------------------------------------------------
// TkCustomLabel

TkCustomLabel::TkCustomLabel(TComponent* AOwner) : TCustomLabel(AOwner)
{
    SetTransparent(true);
}

void TkCustomLabel::SetSkinSection(const std::string& Value)
{
    if (FSkinSection == Value)
        return;
    FSkinSection = Value;
    Repaint();
}

TFont* TkCustomLabel::SkinFont()
{
    if (TkSkinManager* Manager = ActiveManager()) {
        const TkGeneralData* Section = SectionAt(Manager, GetFontIndexFromParent(this, -1, Manager));
        const TColor Color = Section ? Section->FontColor[0] : Manager->GetGlobalFontColor();
        if (Color != TransparentColor && Color != Font()->Color())
            Font()->SetColor(Color);
    }
    return Font();
}

void TkCustomLabel::Paint()
{
    if (!LabelFontUpdating) {
        LabelFontUpdating = true;
        try {
            SkinFont();
            TkSkinManager* Manager = ActiveManager();
            const int Index = Manager && !FSkinSection.empty() ? Manager->GetSkinIndex(FSkinSection) : -1;
            if (const TkGeneralData* Own = Index > 0 ? SectionAt(Manager, Index) : nullptr;
                Own && Own->FontColor[0] != Font()->Color())
                Font()->SetColor(Own->FontColor[0]);
        } catch (...) {
            LabelFontUpdating = false;
            throw;
        }
        LabelFontUpdating = false;
    }
    if (PaintSectionBackground())
        inherited::Paint();
}

bool TkCustomLabel::PaintSectionBackground()
{
    TkSkinManager* Manager = ActiveManager();
    const int Index = Manager && !FSkinSection.empty() ? Manager->GetSkinIndex(FSkinSection) : -1;
    if (Index <= 0 || !Parent())
        return true;
    const TLifeFlag::TWatch Alive = LifeWatch();
    TskBackgroundInfo Background;
    GetBgInfo(Background, Parent(), false);
    if (!Alive())
        return false;
    PaintSkinItemToDC(Index, FSkinSection, BgInfoToCacheInfo(Background), true, 0, Rect(0, 0, Width(), Height()),
                      TPoint{Left(), Top()}, Canvas()->Handle(), Manager);
    return true;
}

// The label's text is the platform label's, on a mirrored form too: it goes through the
// parent's mirrored context as any label's does, so a label reads and stands as the platform's
// labels beside it do. The skinned controls' mirrored writer (each line at the mirror place of
// its left-to-right look) is not used here: for a cut line, blanks at a line's end or a tab the
// two places differ, and a label is a platform label that only takes the skin's colours.
void TkCustomLabel::DoDrawText(TRect& Rect, uint32_t Flags)
{
    if (Enabled() || !ActiveManager()) {
        inherited::DoDrawText(Rect, Flags);
        return;
    }
    // Disabled under a skin: the text fades into the parent's colour.
    std::string Text = GetLabelText();
    if ((Flags & DT_CALCRECT) && (Text.empty() || (ShowAccelChar() && Text == "&")))
        Text += ' ';
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    if (UseRightToLeftReading())
        Flags |= DT_RTLREADING;
    // A text that does not fit is shortened as the enabled label shortens it, else the label
    // would lose its ellipsis while disabled.
    if (!(Flags & DT_CALCRECT) && !WordWrap())
        Flags |= EllipsisFlag(EllipsisPosition());
    TCanvas* C = Canvas();
    C->SetFont(Font());
    C->Font()->SetColor(MixColors(ColorToRGB(Font()->Color()), GetControlColor(Parent()), 0.4));
    C->DrawText(Text, Rect, Flags);
}

void TkCustomLabel::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_FONTCHANGED:
        if (LabelFontUpdating || IsDestroying(this))
            return;
        if (AutoSize())
            AdjustBounds();
        Invalidate();
        return;
    case CM_MOUSEENTER: {
        // The handler may free the label.
        const TLifeFlag::TWatch Alive = LifeWatch();
        Fire(OnMouseEnter, this);
        if (!Alive())
            return;
        break;
    }
    default: break;
    }
    inherited::WndProc(Message);
    if (IsSkinCommand(Message, SMC_REMOVESKIN) && TSMSkinCmd{Message}.Names(DefaultSkinManager) && !IsDestroying(this))
        TakeWindowTextColor(Font());
    else if (IsSkinCommand(Message, SMC_REFRESH) && HasState(this, csDesigning))
        Invalidate();
    else if (Message.Msg == CM_MOUSELEAVE)
        Fire(OnMouseLeave, this);
}

// ---------------------------------------------------------------------------------------
// TkLabel

TkLabel::TkLabel(TComponent* AOwner) : TkCustomLabel(AOwner) {}

bool TkLabel::FollowsSkinColor()
{
    // A frame being designed keeps the colours its designer gave its labels.
    return !IsDestroying(this) && FUseSkinColor && !(HasState(this, csDesigning) && GetOwnerFrame(this));
}

TFont* TkLabel::SkinFont()
{
    if (!FollowsSkinColor())
        return Font();
    return inherited::SkinFont();
}

void TkLabel::WndProc(TMessage& Message)
{
    if (!IsSkinCommand(Message, SMC_REMOVESKIN)) {
        inherited::WndProc(Message);
        return;
    }
    if (FollowsSkinColor() && TSMSkinCmd{Message}.Names(DefaultSkinManager))
        TakeWindowTextColor(Font());
}

// ---------------------------------------------------------------------------------------
// TkEditLabel

TkEditLabel::TkEditLabel(TComponent* AOwner, TkBoundLabel* BoundLabel) : TkLabel(AOwner), FOwnerBoundLabel(BoundLabel)
{
}

TkEditLabel::~TkEditLabel()
{
    if (FOwnerBoundLabel)
        FOwnerBoundLabel->LabelGone(this);
}
