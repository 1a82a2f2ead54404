#include "Components/skins/engine/kCommonData.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

std::string InvalidateSectionName;

namespace {
// Classes that live in units built on this one are recognised by name.
bool DescendsFrom(const TObject* Object, const char* ClassName)
{
    if (!Object)
        return false;
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::string(Class->Name) == ClassName)
            return true;
    return false;
}

bool IsFormProvider(const TObject* Object)
{
    return DescendsFrom(Object, "TkSkinProvider");
}

bool IsEdit(const TControl* Control)
{
    return DescendsFrom(Control, "TCustomEdit");
}

// Neither loading, reading nor being destroyed: the control can take commands.
bool TakesCommands(const TControl* Control)
{
    return !HasState(Control, csLoading) && !HasState(Control, csReading) && !IsDestroying(Control) &&
           !Control->ControlState().Contains(csReadingState);
}

int Transparency(const TkGeneralData& Section, int State)
{
    return std::clamp(State == 0 ? Section.Transparency : Section.HotTransparency, 0, 100);
}

TColor SectionColor(const TkGeneralData& Section, int State)
{
    return State == 0 ? Section.Color : Section.HotColor;
}

intptr_t ManagerParam(const TkSkinManager* Manager)
{
    return reinterpret_cast<intptr_t>(Manager);
}

void RedrawWithFrame(TControl* Control, UINT Flags)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    if (Windowed && Windowed->HandleAllocated())
        RedrawWindow(Windowed->Handle(), nullptr, nullptr, Flags);
}

// The background colour a parent offers a child: a skin-aware parent's answer, else its
// Color; a parent without a plain colour (TransparentColor) gives its Color. Without a
// parent the owner's own colour stands in.
TColor ParentColorFor(TControl* Owner)
{
    TWinControl* Parent = Owner->Parent();
    if (!Parent)
        return ColorToRGB(Owner->Color());
    TColor Color = GetControlColor(Parent);
    return Color == TransparentColor ? ColorToRGB(Parent->Color()) : Color;
}

bool AnswerHasComplexBg(TMessage& Message, const TkCommonData* Data)
{
    TkSkinManager* Manager = Data->GetSkinManager();
    if (Data->SkinIndex < 0 || !Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return false;
    const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
    bool Complex;
    if (Transparency(Section, 0) == 100 && Data->OwnerControl && Data->OwnerControl->Parent())
        Complex = ParentHasComplexBg(Data);
    else
        Complex = Section.GradientPercent + Section.ImagePercent > 0 || Data->PositionDependent();
    Message.LParam = Complex ? 1 : 0;
    Message.Result = Complex ? 1 : 0;
    return true;
}

void FocusChanged(TkCommonData* Data, bool Focused)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Data->OwnerControl);
    if (!Windowed)
        return;
    // A control hidden while focused loses the focus when it can no longer take it: its mark
    // goes all the same, or it would show the focused look when shown again.
    const bool LosesMark = !Focused && Data->Focused;
    if (!LosesMark && (!Windowed->CanFocus() || !Windowed->TabStop()))
        return;
    Data->BGChanged = true;
    Data->Focused = Focused;
    if (FocusFrameKinds.Contains(Data->ControlKind) && (Focused || Windowed->Visible()))
        RedrawWithFrame(Windowed, RDW_FRAME | RDW_INVALIDATE);
}

// Invalidates the corners of the window, as wide and high as the border image's widest
// margins, frame included: the same boxes at all four, so a mirrored window needs no care.
void RedrawCorners(HWND Wnd, const TkCommonData* Data)
{
    const TkMaskData& Mask = Data->GetSkinManager()->Images()[static_cast<size_t>(Data->BorderIndex)];
    const int CW = std::max<int>(Mask.WL, Mask.WR);
    const int CH = std::max<int>(Mask.WT, Mask.WB);
    RECT Own{};
    GetWindowRect(Wnd, &Own);
    const RECT Boxes[] = {{Own.left, Own.top, Own.left + CW, Own.top + CH},
                          {Own.right - CW, Own.top, Own.right, Own.top + CH},
                          {Own.left, Own.bottom - CH, Own.left + CW, Own.bottom},
                          {Own.right - CW, Own.bottom - CH, Own.right, Own.bottom}};
    HRGN Corners = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& Box : Boxes) {
        POINT Ends[2] = {{Box.left, Box.top}, {Box.right, Box.bottom}};
        MapWindowPoints(nullptr, Wnd, Ends, 2);
        HRGN One = CreateRectRgn(std::min(Ends[0].x, Ends[1].x), Ends[0].y, std::max(Ends[0].x, Ends[1].x), Ends[1].y);
        CombineRgn(Corners, Corners, One, RGN_OR);
        DeleteObject(One);
    }
    RedrawWindow(Wnd, nullptr, Corners, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN);
    DeleteObject(Corners);
}

// A glow drawn around the owner's old place or state is taken away.
void HideShownGlow(TkCommonData* Data)
{
    if (Data->GlowIndex < 0)
        return;
    HideGlow(Data->GlowIndex, Data->GlowRound);
    Data->GlowIndex = -1;
}

// Speed buttons, sliders and buttons light up in their own way.
bool ShowsGlow(int Kind)
{
    return !NoGlowKinds.Contains(Kind) && (Kind < 92 || Kind > 94);
}

void SizeChanged(TkCommonData* Data)
{
    if (!Data->Skinned())
        return;
    Data->BGChanged = true;
    auto* Windowed = dynamic_cast<TWinControl*>(Data->OwnerControl);
    TkSkinManager* Manager = Data->GetSkinManager();
    const bool Gradient = Manager->Sections()[static_cast<size_t>(Data->SkinIndex)].GradientPercent > 0;
    HideShownGlow(Data);
    if (!Windowed || !Gradient)
        return;
    // A gradient stretches over the new size; children pinned to the left and top see
    // other parts of it now.
    for (int I = 0; I < Windowed->ControlCount(); ++I) {
        TControl* Child = Windowed->Controls(I);
        TAnchors Anchors = Child->Anchors();
        if (!IsDestroying(Child) && !Anchors.Contains(akRight) && !Anchors.Contains(akBottom))
            Child->Perform(SM_SKINCMD, SkinCommandWParam(SMC_PARENTCHANGED, 1), 0);
    }
}

// The default manager's hot window is the window of Entered or of a control within it (a
// window of another toolkit counts as the control it lies in).
bool HotWindowWithin(const TControl* Entered)
{
    HWND Wnd = DefaultSkinManager->ActiveControl();
    while (Wnd && !FindControl(Wnd))
        Wnd = GetAncestor(Wnd, GA_PARENT);
    for (TControl* Control = Wnd ? FindControl(Wnd) : nullptr; Control; Control = Control->Parent())
        if (Control == Entered)
            return true;
    return false;
}

// False when a speed button told that the pointer left freed the control (and Data with it).
bool MouseEntered(TkCommonData* Data, const TControl* Entered)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Data->OwnerControl);
    if (!Windowed || !DefaultSkinManager) {
        if (!NoHotStateKinds.Contains(Data->ControlKind))
            Data->MouseAbove = true;
        return true;
    }
    if (!LeaveOtherHotSpeedButtons(Windowed, Entered))
        return false;
    if (!NoHotStateKinds.Contains(Data->ControlKind))
        Data->MouseAbove = true;
    // A speed button's OnMouseLeave may have freed the default manager. An enter that names
    // the control within that the pointer went on to (straight onto a button on a sheet)
    // leaves the hot window to a window of that control, which took it as the pointer moved
    // over it, before the crossing was told: taken here, the window under the pointer would
    // lose its hot look.
    if (Windowed->HandleAllocated() && DefaultSkinManager && !(Entered && HotWindowWithin(Entered)))
        DefaultSkinManager->SetActiveControl(Windowed->Handle());
    if (ShowsGlow(Data->ControlKind))
        Data->UpdateGlow(false, nullptr);
    if (FocusFrameKinds.Contains(Data->ControlKind)) {
        Data->BGChanged = true;
        RedrawWithFrame(Windowed, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
    }
    return true;
}

void MouseLeft(TkCommonData* Data)
{
    if (!NoHotStateKinds.Contains(Data->ControlKind))
        Data->MouseAbove = false;
    if (ShowsGlow(Data->ControlKind))
        HideAllGlows();
    TControl* Owner = Data->OwnerControl;
    if (Owner && Owner->Visible() && FocusFrameKinds.Contains(Data->ControlKind)) {
        Data->BGChanged = true;
        RedrawWithFrame(Owner, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
    }
}

// Without a skin the window keeps the application's visual style.
void RestoreWindowTheme(TkCommonData* Data)
{
    auto* Windowed = dynamic_cast<TWinControl*>(Data->OwnerControl);
    TSetWindowThemeProc SetWindowTheme = SetWindowThemeProc();
    if (Windowed && Windowed->HandleAllocated() && SetWindowTheme && ThemesInUse())
        SetWindowTheme(Windowed->Handle(), nullptr, nullptr);
}
}

// ---------------------------------------------------------------------------------------
// Construction and properties

TkCommonData::TkCommonData(TObject* Owner, bool CreateCacheBmp)
    : OwnerControl(dynamic_cast<TControl*>(Owner)), OwnerObject(Owner)
{
    if (CreateCacheBmp)
        CacheBmp.reset(CreateBmp24(0, 0));
}

TkCommonData::~TkCommonData()
{
    if (GlowIndex != -1)
        HideGlow(GlowIndex, GlowRound);
}

TkSkinManager* TkCommonData::GetSkinManager() const
{
    return FSkinManager ? FSkinManager : DefaultSkinManager;
}

void TkCommonData::SetSkinSection(const std::string& Value)
{
    // Compared as it would be stored, so that an empty name is stored as "UNKNOWN" once.
    std::string Stored = StoredSectionName(Value);
    if (Stored == FSkinSection)
        return;
    const bool WasSkinned = Skinned(true);
    FSkinSection = Stored;
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || Manager->Sections().empty())
        SkinIndex = -1;
    else
        UpdateIndexes();
    // A form's provider paints the whole window from one image, made anew for the section;
    // its form (even one placed on another control) takes no command from here. The
    // provider still hears when the form comes to be drawn plain or skinned: it took the
    // system menu and cut the window region, which a plain frame must have back.
    if (IsFormProvider(OwnerObject)) {
        BGChanged = true;
        CacheBmp.reset();
        if (Skinned(true) != WasSkinned)
            Fire(OnSkinnedChange, this);
        return;
    }
    if (OwnerControl && TakesCommands(OwnerControl) && OwnerControl->Parent())
        RefreshOrRemoveSkin(Manager);
}

void TkCommonData::SetSkinManager(TkSkinManager* Value)
{
    if (Value == FSkinManager)
        return;
    const bool WasSkinned = Skinned(true);
    FSkinManager = Value == DefaultSkinManager ? nullptr : Value;
    if (HasState(OwnerControl, csLoading))
        return;
    // Nil hands the state back to the default manager: its sections and its name go with
    // the refresh or removal, or the state would drop a skin its manager still shows and
    // ignore the removal named by nil.
    TkSkinManager* Manager = GetSkinManager();
    if (Manager && !Manager->Sections().empty())
        UpdateIndexes();
    else
        SkinIndex = -1;
    // A form's provider follows the new manager's skin through its broadcasts; whether its
    // form is drawn plain or skinned meanwhile it hears at once, as for a new section.
    if (IsFormProvider(OwnerObject)) {
        if (Skinned(true) != WasSkinned)
            Fire(OnSkinnedChange, this);
        return;
    }
    if (!OwnerControl || !OwnerControl->Parent() || IsDestroying(OwnerControl))
        return;
    // The owner's refresh must not break the setter. The silent exception goes on: a
    // handler freed the owner (and this) while the refresh made its window anew, and the
    // caller that gave the manager must not go on with it.
    try {
        RefreshOrRemoveSkin(Manager);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
    }
}

void TkCommonData::RefreshOrRemoveSkin(TkSkinManager* Manager)
{
    bool Valid = Manager && !Manager->Sections().empty() && Manager->IsValidSkinIndex(SkinIndex);
    OwnerControl->Perform(SM_SKINCMD, SkinCommandWParam(Valid ? SMC_REFRESH : SMC_REMOVESKIN), ManagerParam(Manager));
}

void TkCommonData::SetCustomColor(bool Value)
{
    if (Value == FCustomColor)
        return;
    FCustomColor = Value;
    if (Skinned() && IsEdit(OwnerControl) && !HasState(OwnerControl, csLoading))
        ApplySectionColors();
    Invalidate();
}

void TkCommonData::SetCustomFont(bool Value)
{
    if (Value == FCustomFont)
        return;
    FCustomFont = Value;
    Invalidate();
}

void TkCommonData::Loaded()
{
    SetDefaultSection();
    if (!Skinned() || !OwnerControl || !OwnerControl->Parent() || HasState(OwnerControl, csLoading))
        return;
    if (Is<TWinControl>(OwnerControl))
        AddToAdapter(OwnerControl);
    if (IsEdit(OwnerControl) || ControlKind == ckSectionColoured)
        ApplySectionColors();
}

void TkCommonData::ApplySectionColors()
{
    const TkGeneralData* Data = Section();
    if (!Data || !OwnerControl)
        return;
    if (!FCustomColor && OwnerControl->Color() != Data->Color)
        OwnerControl->SetColor(Data->Color);
    if (!FCustomFont && OwnerControl->Font()->Color() != Data->FontColor[0])
        OwnerControl->Font()->SetColor(Data->FontColor[0]);
}

// ---------------------------------------------------------------------------------------
// Section resolution

const TkGeneralData* TkCommonData::Section() const
{
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || !Manager->IsValidSkinIndex(SkinIndex))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(SkinIndex)];
}

void TkCommonData::SetDefaultSection()
{
    if (!FSkinSection.empty()) {
        UpdateIndexes();
        return;
    }
    if (const char* Default = DefaultSectionOfKind(ControlKind))
        SetSkinSection(Default);
    else
        SetSkinSection(OwnerObject ? AnsiUpperCase(OwnerObject->ClassName()) : std::string());
}

void TkCommonData::UpdateIndexes()
{
    // A designer shows a frame's controls plain: the frame is drawn by the form it is put on.
    auto* Component = dynamic_cast<TComponent*>(OwnerObject);
    if (HasState(Component, csDesigning) && GetOwnerFrame(Component)) {
        SkinIndex = -1;
        return;
    }
    BGChanged = true;
    TkSkinManager* Manager = GetSkinManager();
    SkinIndex = Manager ? Manager->GetSkinIndex(FSkinSection) : -1;
    UpdateGradientFlags();
    SkinStateFlags = 0;
    if (SkinIndex < 0) {
        TextureIndex = -1;
        HotTextureIndex = -1;
        return;
    }
    BorderIndex = Manager->Sections()[static_cast<size_t>(SkinIndex)].BorderIndex;
    TextureIndex = Manager->GetTextureIndex(SkinIndex, FSkinSection, "PATTERN");
    HotTextureIndex = Manager->GetTextureIndex(SkinIndex, FSkinSection, "HOTPATTERN");
    UpdateSimpleBgFlag(false);
}

void TkCommonData::UpdateGradientFlags()
{
    BgKindFlags = 0;
    const TkGeneralData* Data = Section();
    if (!Data)
        return;
    if (Data->ImagePercent != 0)
        BgKindFlags |= bkImage;
    if (Data->GradientPercent == 0 || Data->GradientArray.empty())
        return;
    switch (Data->GradientArray.front().Mode) {
    case 0: BgKindFlags |= 2; break;
    case 1: BgKindFlags |= 1; break;
    case 2: BgKindFlags |= 3; break;
    default: break;
    }
}

void TkCommonData::UpdateSimpleBgFlag(bool Recursive)
{
    SkinStateFlags &= static_cast<uint16_t>(~ssSimpleBg);
    if (!OwnerControl) {
        // A form's provider that has not taken its form as owner control yet stands for it.
        if (IsFormProvider(OwnerObject) && !HasComplexBg())
            SkinStateFlags |= ssSimpleBg;
        return;
    }
    bool Container = Is<TScrollingWinControl>(OwnerControl) || DescendsFrom(OwnerControl, "TPanel") ||
                     DescendsFrom(OwnerControl, "TPageControl");
    if (Container && !HasComplexBg())
        SkinStateFlags |= ssSimpleBg;
    auto* Windowed = dynamic_cast<TWinControl*>(OwnerControl);
    if (!Recursive || !Windowed)
        return;
    for (int I = 0; I < Windowed->ControlCount(); ++I)
        SendSkinCommand(Windowed->Controls(I), SMC_FLAGS, 1);
}

// ---------------------------------------------------------------------------------------
// Queries

bool TkCommonData::Skinned(bool CheckActive) const
{
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || SkinIndex < 0)
        return false;
    if (IsDestroying(dynamic_cast<const TComponent*>(OwnerObject)) || IsDestroying(Manager))
        return false;
    if (CheckActive && !Manager->SkinData()->Active)
        return false;
    return Manager->IsValidSkinIndex(SkinIndex);
}

bool TkCommonData::IsUpdating() const
{
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || HasState(Manager, csDesigning))
        return false;
    if (!ParentDependent())
        return Updating;
    if (!OwnerControl || IsDestroying(OwnerControl))
        return Updating;
    if (Updating || !OwnerControl->Parent())
        return true;
    return SendSkinCommand(OwnerControl->Parent(), SMC_GETUPDATING) != 0;
}

bool TkCommonData::ControlIsActive() const
{
    if (!OwnerControl || IsDestroying(OwnerControl) || !OwnerControl->Enabled() ||
        HasState(OwnerControl, csDesigning))
        return false;
    if (Focused)
        return true;
    if (auto* Windowed = dynamic_cast<TWinControl*>(OwnerControl); Windowed && Windowed->Focused())
        return true;
    return MouseAbove && !NoHotStateKinds.Contains(ControlKind);
}

bool TkCommonData::ParentDependent() const
{
    return FormAnimationRunning || (SkinStateFlags & ssSimpleBg) == 0 || ControlIsActive();
}

bool TkCommonData::PositionDependent() const
{
    if (KeepCache || !Skinned() || !OwnerControl || DescendsFrom(OwnerControl, "TkTabSheet"))
        return true;
    if (OwnerControl->ControlState().Contains(csCreating) || !OwnerControl->Visible())
        return true;
    const TkGeneralData* Data = Section();
    if (!Data)
        return false;
    if (!OwnerControl->Enabled() || Transparency(*Data, 0) > 0) {
        TWinControl* Parent = OwnerControl->Parent();
        if (Parent && Parent->HandleAllocated())
            return QuerySkinCommand(Parent, SMC_HASCOMPLEXBG) != 0;
        return true;
    }
    return false;
}

bool TkCommonData::HasComplexBg() const
{
    const TkGeneralData* Data = Section();
    if (!Data)
        return false;
    TkSkinManager* Manager = GetSkinManager();
    if (Manager->IsValidImgIndex(BorderIndex)) {
        const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(BorderIndex)];
        if (Mask.WL + Mask.WR > 30 || Mask.WT + Mask.WB > 30)
            return true;
    }
    int T = Transparency(*Data, 0);
    if (T == 100) {
        if (OwnerControl && OwnerControl->Parent())
            return (SendSkinCommand(OwnerControl->Parent(), SMC_FLAGS, 0) & ssSimpleBg) == 0;
        return true;
    }
    if (T > 0)
        return true;
    return Data->ImagePercent != 0 || Data->GradientPercent != 0;
}

bool TkCommonData::IsTransparent() const
{
    const TkGeneralData* Data = Section();
    return Data && Data->Transparency > 0;
}

int TkCommonData::MaxBorderWidth() const
{
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || !Manager->IsValidImgIndex(BorderIndex))
        return 0;
    const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(BorderIndex)];
    if (Mask.DrawMode & dmHotStatesOnly)
        return 0;
    return std::max({Mask.WL, Mask.WT, Mask.WR, Mask.WB});
}

TColor TkCommonData::FallbackColor() const
{
    return OwnerControl ? OwnerControl->Color() : clBtnFace;
}

TColor TkCommonData::GetBgColor(int State, HWND Wnd) const
{
    if (!Skinned())
        return FallbackColor();
    const TkGeneralData& Data = *Section();
    int T = Transparency(Data, State);
    TColor Color = SectionColor(Data, State);
    if (T == 0)
        return FCustomColor ? FallbackColor() : Color;
    if (T == 100) {
        if (OwnerControl)
            return GetControlColor(OwnerControl->Parent());
        if (Wnd)
            return GetWndBgColor(GetParent(Wnd));
        return clBtnFace;
    }
    if (!OwnerControl)
        return 0;
    // T per cent of the parent shows through, as the section's background is painted over
    // the parent's (PaintBlendedOverParent): weighting the section's colour by T instead
    // would hand children a colour other than the one painted under them, the more so the
    // further T is from 50.
    return MixByTransparency(ColorToRGB(Color), GetControlColor(OwnerControl->Parent()), T);
}

TColor TkCommonData::AnswerBgColor() const
{
    if (!Skinned())
        return ColorToRGB(OwnerControl->Color());
    const TkGeneralData& Data = *Section();
    int T = Transparency(Data, 0);
    if (T == 0)
        return Data.Color;
    TColor Parent = ParentColorFor(OwnerControl);
    if (T == 100)
        return Parent;
    // Mixed by the percentage, as GetBgColor mixes: the other rule, a percentage divided by
    // 256, would answer a colour near the section's own (49 for half of 255) instead of the
    // one half-way to the parent's that the child then paints over.
    return MixByTransparency(ColorToRGB(Data.Color), Parent, T);
}

bool TkCommonData::FillBgInfo(TskBackgroundInfo& Info, int State, HWND Wnd) const
{
    if (!Skinned() || FCustomColor) {
        Info.BgType = bgColor;
        if (OwnerControl)
            Info.Color = OwnerControl->Color();
        return true;
    }
    const TkGeneralData& Data = *Section();
    int T = Transparency(Data, State);
    int Gradient = State == 0 ? Data.GradientPercent : Data.HotGradientPercent;
    int Image = State == 0 ? Data.ImagePercent : Data.HotImagePercent;
    TkSkinManager* Manager = GetSkinManager();
    if (T == 0 && Gradient <= 0 && Image <= 0) {
        Info.BgType = bgColor;
        Info.Bmp = CacheBmp.get();
        Info.Color = GetBgColor(State, nullptr);
        if (Info.PleaseDraw)
            FillDC(Info.DrawDC, Info.R, Info.Color);
        return true;
    }
    if (T == 100) {
        bool SmallMargins = true;
        if (Manager->IsValidImgIndex(BorderIndex)) {
            const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(BorderIndex)];
            SmallMargins = Mask.WL + Mask.WR <= 24 && Mask.WT + Mask.WB <= 24;
        }
        if (SmallMargins) {
            // The border leaves the parent's background showing: the parent answers.
            // The parent's answer may build its form's image, whose OnPaint may free the form,
            // the owner (and this) with it.
            if (OwnerControl && OwnerControl->Parent()) {
                const TLifeFlag::TWatch Alive = OwnerControl->LifeWatch();
                const bool Answered = GetBgInfo(Info, OwnerControl->Parent(), Info.PleaseDraw);
                if (!Alive())
                    return false;
                if (Answered && Info.BgType == bgCachedImage) {
                    Info.OffsetX += OwnerControl->Left();
                    Info.OffsetY += OwnerControl->Top();
                }
            } else if (Wnd) {
                GetBgInfoOfWnd(Info, GetParent(Wnd), Info.PleaseDraw);
                return IsWindow(Wnd) != FALSE;
            } else {
                Info.BgType = bgColor;
                Info.Color = DefaultSkinManager ? DefaultSkinManager->GetGlobalColor() : ColorToRGB(clBtnFace);
            }
            return true;
        }
        if (!CacheBmp) {
            Info.BgType = bgColor;
            if (OwnerControl && OwnerControl->Parent())
                Info.Color = GetControlColor(OwnerControl->Parent());
            else
                Info.Color = Manager->GetGlobalColor();
            return true;
        }
    } else if (!CacheBmp) {
        Info.BgType = bgColor;
        Info.Color = TransparentColor;
        return true;
    }
    Info.BgType = bgCachedImage;
    if (Info.PleaseDraw) {
        BitBlt(Info.DrawDC, Info.R.Left, Info.R.Top, Info.R.Width(), Info.R.Height(), CacheBmp->Canvas()->Handle(),
               Info.OffsetX, Info.OffsetY, SRCCOPY);
        return true;
    }
    Info.Bmp = CacheBmp.get();
    Info.OffsetX = 0;
    Info.OffsetY = 0;
    return true;
}

void TkCommonData::LendCacheMirrored(TskBackgroundInfo& Info, int ClientX)
{
    if (Info.BgType != bgCachedImage || !CacheBmp || Info.Bmp != CacheBmp.get())
        return;
    const int W = CacheBmp->Width();
    const int H = CacheBmp->Height();
    if (!MirroredCacheBmp) {
        MirroredCacheBmp.reset(CreateBmp24(W, H));
        FMirroredStale = true;
    } else if (MirroredCacheBmp->Width() != W || MirroredCacheBmp->Height() != H) {
        MirroredCacheBmp->SetSize(W, H);
        FMirroredStale = true;
    }
    // Flipped once for each picture: every child of a form asks at each paint, and the whole
    // picture flipped each time would cost as much as the form's own paint, once per child.
    if (FMirroredStale) {
        StretchBlt(MirroredCacheBmp->Canvas()->Handle(), W - 1, 0, -W, H, CacheBmp->Canvas()->Handle(), 0, 0, W, H,
                   SRCCOPY);
        FMirroredStale = false;
    }
    Info.Bmp = MirroredCacheBmp.get();
    Info.OffsetX = ClientX;
}

bool TkCommonData::DrawCacheMirrored(TskBackgroundInfo& Info, int State, int ClientX, int ClientY)
{
    TskBackgroundInfo Lent;
    if (!FillBgInfo(Lent, State, nullptr))
        return false;
    LendCacheMirrored(Lent, ClientX);
    if (Lent.Bmp != MirroredCacheBmp.get() || !Lent.Bmp)
        return false;
    Info.BgType = bgCachedImage;
    BitBlt(Info.DrawDC, Info.R.Left, Info.R.Top, Info.R.Width(), Info.R.Height(), Lent.Bmp->Canvas()->Handle(),
           ClientX + Info.OffsetX, ClientY + Info.OffsetY, SRCCOPY);
    return true;
}

bool TkCommonData::GetParentCacheInfo(TskCacheInfo& Info) const
{
    if (Skinned() && OwnerControl && OwnerControl->Parent()) {
        const TLifeFlag::TWatch Alive = OwnerControl->LifeWatch();
        TskBackgroundInfo Background;
        GetBgInfo(Background, OwnerControl->Parent(), false);
        Info = BgInfoToCacheInfo(Background);
        return Alive();
    }
    Info.FillColor = GetBgColor(0, nullptr);
    Info.Ready = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Actions

void TkCommonData::Invalidate()
{
    if (!OwnerControl || HasState(OwnerControl, csLoading) || IsDestroying(OwnerControl))
        return;
    BGChanged = true;
    if (ControlIsReady(OwnerControl))
        OwnerControl->Invalidate();
}

void TkCommonData::BeginUpdate()
{
    Updating = true;
    if (OwnerControl)
        OwnerControl->Perform(SM_SKINCMD, SkinCommandWParam(SMC_BEGINUPDATE), 0);
}

void TkCommonData::EndUpdate()
{
    Updating = false;
    if (OwnerControl)
        OwnerControl->Perform(SM_SKINCMD, SkinCommandWParam(SMC_ENDUPDATE), 0);
}

void TkCommonData::InitCacheBmp()
{
    if (!CacheBmp)
        CacheBmp.reset(CreateBmp24(0, 0));
    if (CacheBmp->PixelFormat() != pf24bit)
        CacheBmp->SetPixelFormat(pf24bit);
    if (OwnerControl && (CacheBmp->Width() != OwnerControl->Width() || CacheBmp->Height() != OwnerControl->Height()))
        CacheBmp->SetSize(OwnerControl->Width(), OwnerControl->Height());
}

namespace {
// A DC of a window laid out right to left counts its clip box from the window's right edge;
// the glow takes the visible part counted from the control's left edge on the screen.
TRect ClipFromTheLeft(HDC DC, const RECT& Clip, int Width)
{
    if (IsMirroredDC(DC))
        return Rect(Width - Clip.right, Clip.top, Width - Clip.left, Clip.bottom);
    return Rect(Clip.left, Clip.top, Clip.right, Clip.bottom);
}

// The screen rectangle of a control and the part of it that is visible, in its own
// coordinates.
void VisibleGeometry(TControl* Control, TRect& R, TRect& Visible)
{
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control)) {
        HWND Wnd = Windowed->Handle();
        RECT Window;
        GetWindowRect(Wnd, &Window);
        R = Rect(Window.left, Window.top, Window.right, Window.bottom);
        HDC DC = GetWindowDC(Wnd);
        RECT Clip;
        GetClipBox(DC, &Clip);
        Visible = ClipFromTheLeft(DC, Clip, R.Width());
        ReleaseDC(Wnd, DC);
        return;
    }
    // Its place on the screen as its parent maps it: in a parent laid out right to left the
    // client origin is the control's right edge, and the control reaches leftwards from it.
    const TPoint Origin = Control->ClientToScreen(TPoint{0, 0});
    const TPoint Far = Control->ClientToScreen(TPoint{Control->Width(), Control->Height()});
    R = Rect(std::min(Origin.X, Far.X), std::min(Origin.Y, Far.Y), std::max(Origin.X, Far.X),
             std::max(Origin.Y, Far.Y));
    Visible = Rect(0, 0, Control->Width(), Control->Height());
    TWinControl* Parent = Control->Parent();
    if (!Parent || !Parent->HandleAllocated())
        return;
    HDC DC = GetDC(Parent->Handle());
    RECT Clip;
    GetClipBox(DC, &Clip);
    TRect Inside;
    TRect Shown = Rect(Clip.left, Clip.top, Clip.right, Clip.bottom);
    OffsetRect(Shown, -Control->Left(), -Control->Top());
    RECT Part{Shown.Left, Shown.Top, Shown.Right, Shown.Bottom};
    Shown = ClipFromTheLeft(DC, Part, Control->Width());
    ReleaseDC(Parent->Handle(), DC);
    if (IntersectRect(Inside, Visible, Shown))
        Visible = Inside;
}
}

void TkCommonData::UpdateGlow(bool HideOnly, HWND Wnd)
{
    TkSkinManager* Manager = GetSkinManager();
    if (!Manager || !Manager->AllowGlowing() || !Manager->IsValidSkinIndex(SkinIndex) ||
        Manager->Sections()[static_cast<size_t>(SkinIndex)].Glow < 1)
        return;
    const TkGeneralData& Data = Manager->Sections()[static_cast<size_t>(SkinIndex)];
    TRect R;
    TRect Visible;
    HWND ParentWnd = nullptr;
    if (OwnerControl) {
        const bool ButtonDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
        if (!MouseAbove || ButtonDown || (HideOnly && GlowIndex >= 0)) {
            HideGlow(GlowIndex, GlowRound);
            GlowIndex = -1;
            return;
        }
        TCustomForm* Form = GetParentForm(OwnerControl);
        if (!Form)
            return;
        VisibleGeometry(OwnerControl, R, Visible);
        ParentWnd = Form->Handle();
    } else {
        if (!Wnd)
            return;
        RECT Window;
        GetWindowRect(Wnd, &Window);
        R = Rect(Window.left, Window.top, Window.right, Window.bottom);
        HDC DC = GetWindowDC(Wnd);
        RECT Clip;
        GetClipBox(DC, &Clip);
        ReleaseDC(Wnd, DC);
        Visible = Rect(Clip.left, Clip.top, Clip.right, Clip.bottom);
        ParentWnd = GetAncestor(Wnd, GA_ROOT);
    }
    // A control shows one glow at a time.
    HideGlow(GlowIndex, GlowRound);
    GlowIndex = ShowGlow(R, Visible, FSkinSection, "GLOW", Data.GlowMargin, ParentWnd, Manager);
    GlowRound = CurrentGlowRound();
}

void TkCommonData::RemoveSkin()
{
    if (FSkinManager && IsDestroying(FSkinManager))
        FSkinManager = nullptr;
    BorderIndex = -1;
    SkinIndex = -1;
    TextureIndex = -1;
    HotTextureIndex = -1;
    Updating = true;
    if (CacheBmp)
        CacheBmp->SetSize(0, 0);
    if (!IsEdit(OwnerControl))
        return;
    if (!FCustomColor)
        OwnerControl->SetColor(clWindow);
    if (!FCustomFont)
        OwnerControl->Font()->SetColor(clWindowText);
    RedrawWithFrame(OwnerControl, RDW_FRAME | RDW_INVALIDATE);
}

void TkCommonData::Refresh()
{
    BGChanged = true;
    Updating = false;
    if (Skinned()) {
        if (IsEdit(OwnerControl)) {
            ApplySectionColors();
            RedrawWithFrame(OwnerControl, RDW_FRAME | RDW_INVALIDATE);
        }
        if (Is<TWinControl>(OwnerControl))
            AddToAdapter(OwnerControl);
    }
    UpdateSimpleBgFlag(false);
}

void TkCommonData::ParentChanged(bool Redraw)
{
    bool Dependent = PositionDependent();
    BGChanged = BGChanged || Dependent;
    auto* Windowed = dynamic_cast<TWinControl*>(OwnerControl);
    if (!Windowed)
        return;
    if (Redraw && Windowed->HandleAllocated())
        RedrawWindow(Windowed->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_ALLCHILDREN);
    if (!Dependent)
        return;
    // A child may go away while it is told: the count is read each step.
    for (int I = 0; I < Windowed->ControlCount(); ++I) {
        TControl* Child = Windowed->Controls(I);
        if (!IsDestroying(Child))
            SendSkinCommand(Child, SMC_PARENTCHANGED, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Messages

bool HandleSkinCommand(TMessage& Message, TkCommonData* Data)
{
    if (!Data || Message.Msg != SM_SKINCMD)
        return false;
    const TSMSkinCmd Cmd{Message};
    const uint16_t Low = Cmd.Low();
    switch (Cmd.Command()) {
    case SMC_SETNEWSKIN:
        if (Cmd.Names(Data->GetSkinManager())) {
            Data->UpdateIndexes();
            Data->UpdateSimpleBgFlag(false);
            SkinChangeInProgress = false;
        }
        return false;
    case SMC_REMOVESKIN:
        if (Cmd.Names(Data->GetSkinManager()))
            Data->RemoveSkin();
        return false;
    case SMC_REFRESH:
        if (Cmd.Names(Data->GetSkinManager()))
            Data->Refresh();
        return false;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_SETUPDATING: Data->Updating = Low == 1; return false;
    case SMC_SETKEEPCACHE: Data->KeepCache = Low == 1; return false;
    case SMC_GETUPDATING: Message.Result = Data->BGChanged || Data->Updating ? 1 : 0; return true;
    case SMC_GETPARTLYPAINTED: Message.Result = Data->PartlyPainted ? 1 : 0; return true;
    case SMC_INVALIDATEIFTRANSPARENT:
        if (Low == 1 && Data->IsTransparent())
            Data->BGChanged = true;
        return false;
    case SMC_INVALIDATESECTION:
        if (Data->SkinSection() == InvalidateSectionName) {
            SkinChangeInProgress = false;
            Data->Invalidate();
        }
        return false;
    case SMC_INVALIDATECACHE: Data->BGChanged = true; return false;
    case SMC_HASCOMPLEXBG: return AnswerHasComplexBg(Message, Data);
    case SMC_PARENTCHANGED: Data->ParentChanged(Low == 1); return false;
    case SMC_GETBGCOLOR:
        if (!Data->OwnerControl)
            return false;
        Message.Result = Data->AnswerBgColor();
        return true;
    case SMC_SETPARTLYPAINTED: Data->PartlyPainted = true; return false;
    case SMC_GETSKININDEX: Message.Result = Data->SkinIndex + 1; return true;
    case SMC_GETBG:
        if (auto* Info = Cmd.Lent<TskBackgroundInfo>(); Info && !Data->FillBgInfo(*Info, 0, nullptr))
            return true;
        return false;
    case SMC_FLAGS:
        if (Cmd.Param() == 1)
            Data->UpdateSimpleBgFlag(true);
        else
            Message.Result = Data->SkinStateFlags;
        return true;
    // Handled, so that the owner's default handling does not overwrite the answer.
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    default: return false;
    }
}

bool HandleSkinAwareCommand(TMessage& Message, TkCommonData* Data, const std::function<void(uint16_t)>& Redraw)
{
    const TSMSkinCmd Cmd{Message};
    const uint16_t Command = Cmd.Command();
    switch (Command) {
    case SMC_SETNEWSKIN:
    case SMC_REMOVESKIN:
    case SMC_REFRESH:
        if (!Cmd.Names(Data->GetSkinManager()))
            return false;
        CommonWndProc(Message, Data);
        Redraw(Command);
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    default: return false;
    }
}

bool CommonWndProc(TMessage& Message, TkCommonData* Data)
{
    if (!Data)
        return false;
    switch (Message.Msg) {
    case SM_SKINCMD: return HandleSkinCommand(Message, Data);
    case WM_MOVE:
        // The glow is a window of its own at the control's old place on the screen: it goes
        // with every move, not only with one that changes the control's image.
        HideShownGlow(Data);
        if (Data->PositionDependent()) {
            Data->BGChanged = true;
            if (Data->OwnerControl)
                Data->OwnerControl->Perform(SM_SKINCMD, SkinCommandWParam(SMC_PARENTCHANGED, 1), 0);
        } else if (CornersFollowParent(Data)) {
            // The system moved the old pixels along: the corners that show the parent are
            // painted again, the rest keeps its image.
            RedrawCorners(static_cast<TWinControl*>(Data->OwnerControl)->Handle(), Data);
        }
        return false;
    case WM_SIZE: SizeChanged(Data); return false;
    case WM_SETFOCUS: FocusChanged(Data, true); return false;
    case WM_KILLFOCUS: FocusChanged(Data, false); return false;
    case WM_FONTCHANGE:
    case CM_ENABLEDCHANGED:
        Data->MouseAbove = false;
        Data->Focused = false;
        if (Data->OwnerControl && !Data->OwnerControl->Enabled())
            HideShownGlow(Data);
        return false;
    case WM_UPDATEUISTATE:
        if (Data->Skinned())
            return true;
        RestoreWindowTheme(Data);
        return false;
    case WM_PARENTNOTIFY:
        if (Is<TWinControl>(Data->OwnerControl) && TWMParentNotify{Message}.Event() == WM_CREATE)
            AddToAdapter(Data->OwnerControl);
        return false;
    case CM_VISIBLECHANGED:
        if (!Data->CacheBmp)
            return false;
        if (Message.WParam != 0) {
            Data->Updating = false;
            Data->BGChanged = true;
        } else {
            Data->CacheBmp->SetSize(0, 0);
        }
        return false;
    case CM_BIDIMODECHANGED:
        // The image was laid out for the other reading order (sides of buttons, text).
        Data->BGChanged = true;
        return false;
    case CM_PARENTCOLORCHANGED:
    case CM_SYSCOLORCHANGE:
        // The image holds the parent's background where the section lets it show (corners,
        // see-through parts): a parent in a new colour leaves it stale, frame included. So do
        // new system colours, which the image took for the parent's face, texts, selections
        // and the disabled look's blend.
        if (Data->Skinned() && ControlIsReady(Data->OwnerControl)) {
            Data->BGChanged = true;
            RedrawWithFrame(Data->OwnerControl, RDW_FRAME | RDW_INVALIDATE);
        }
        return false;
    case CM_MOUSEENTER:
        // A control gone is done with the message: its own handling must not follow.
        return !HasState(Data->OwnerControl, csDesigning) && !MouseEntered(Data, TCMMouseEnter{Message}.Control());
    case CM_MOUSELEAVE:
        if (!HasState(Data->OwnerControl, csDesigning))
            MouseLeft(Data);
        return false;
    default: return false;
    }
}

bool CornersFollowParent(TkCommonData* Data)
{
    auto* Windowed = Data ? dynamic_cast<TWinControl*>(Data->OwnerControl) : nullptr;
    return Windowed && Windowed->HandleAllocated() && Data->Skinned() && !Data->PositionDependent() &&
           ParentHasComplexBg(Data) && CornersShowParent(Data, 0);
}

bool ParentHasComplexBg(const TkCommonData* Data)
{
    if (!Data || !Data->OwnerControl)
        return false;
    TWinControl* Parent = Data->OwnerControl->Parent();
    if (!Parent || !Parent->HandleAllocated())
        return false;
    return QuerySkinCommand(Parent, SMC_HASCOMPLEXBG) != 0;
}

int GetFontIndexFromParent(TControl* Control, int DefaultIndex, TkSkinManager* Manager)
{
    if (!Control || !Manager)
        return DefaultIndex;
    for (TWinControl* Parent = Control->Parent(); Parent; Parent = Parent->Parent()) {
        int Index = static_cast<int>(QuerySkinCommand(Parent, SMC_GETSKININDEX)) - 1;
        // A parent following another manager may answer an index this one does not hold.
        if (Index < 0 || !Manager->IsValidSkinIndex(Index))
            return DefaultIndex;
        const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(Index)];
        // The label shows through a mostly transparent section: the font is looked for
        // further up, and with nothing further up the default serves.
        if (Section.Transparency > 50) {
            if (!Parent->Parent())
                return DefaultIndex;
            continue;
        }
        return Section.GiveOwnFont ? Index : DefaultIndex;
    }
    return DefaultIndex;
}

void InitCacheBmpOf(TkCommonData* Data)
{
    if (Data)
        Data->InitCacheBmp();
}

bool GetParentCacheInfoOfWnd(HWND Wnd, TskCacheInfo& Info)
{
    Info.Ready = false;
    HWND Parent = Wnd ? GetParent(Wnd) : nullptr;
    if (!Parent)
        return true;
    TskBackgroundInfo Background;
    GetBgInfoOfWnd(Background, Parent, false);
    Info = BgInfoToCacheInfo(Background);
    return IsWindow(Wnd) != FALSE;
}

namespace {
void CopyCacheInto(TkCommonData* Data, const TRect& SrcRect, HDC DC, const TRect& DstRect)
{
    BitBlt(DC, DstRect.Left, DstRect.Top, DstRect.Width(), DstRect.Height(), Data->CacheBmp->Canvas()->Handle(),
           SrcRect.Left, SrcRect.Top, SRCCOPY);
}

void ExcludeShifted(HDC DC, TRect R, int DX, int DY)
{
    OffsetRect(R, DX, DY);
    ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
}

// A group box is left out along its frame only: the caption strip and the margins of the
// skin's group box border. The box shows its frame as its own DC lays it out: a mirrored
// box its left margin at its right on the screen. R is counted as DC counts, from the right
// edge when DC is mirrored: the margins change sides when one of the two is mirrored.
void ExcludeGroupBoxFrame(HDC DC, HWND Child, const TRect& R)
{
    TkSkinManager* Manager = DefaultSkinManager;
    const int Border = Manager->GetMaskIndex(Manager->GetSkinIndex("GROUPBOX"), "GROUPBOX", "BORDERSMASK");
    const auto Caption = static_cast<int>(SendMessageA(Child, SM_SKINCMD, SkinCommandWParam(SMC_GETSKINMANAGER), 0));
    int Left = Manager->MaskMarginLeft(Border);
    int Right = Manager->MaskMarginRight(Border);
    const bool BoxMirrored = IsMirroredWindow(Child);
    if (IsMirroredDC(DC) != BoxMirrored)
        std::swap(Left, Right);
    const int Bottom = Manager->MaskMarginBottom(Border);
    ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Top + Caption);
    ExcludeClipRect(DC, R.Left, R.Top, R.Left + Left, R.Bottom);
    ExcludeClipRect(DC, R.Right - Right, R.Top, R.Right, R.Bottom);
    ExcludeClipRect(DC, R.Left, R.Bottom - Bottom, R.Right, R.Bottom);
}
}

bool CopyCacheExcludingChildren(TWinControl* Control, TkCommonData* Data, const TRect& SrcRect, int OffsetX,
                                int OffsetY, bool FillCorners, HDC DC, const TRect& DstRect)
{
    if (!Data || !Data->CacheBmp || !DC)
        return true;
    if (FillCorners && !FillAllCorners(Data, 0))
        return false;
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, DstRect.Left, DstRect.Top, DstRect.Right, DstRect.Bottom);
    for (int I = 0; Control && I < Control->ControlCount(); ++I) {
        TControl* Child = Control->Controls(I);
        TRect Overlap;
        if (!Child->Visible() || DescendsFrom(Child, "TkSplitter") ||
            !IntersectRect(Overlap, Child->BoundsRect(), DstRect))
            continue;
        if (dynamic_cast<TGraphicControl*>(Child) || Child->ControlStyle().Contains(csOpaque) ||
            HasState(Child, csDesigning))
            ExcludeShifted(DC, Child->BoundsRect(), OffsetX, OffsetY);
    }
    CopyCacheInto(Data, SrcRect, DC, DstRect);
    RestoreDC(DC, Saved);
    return true;
}

bool CopyCacheExcludingChildWnds(HWND Wnd, TkCommonData* Data, const TRect& SrcRect, int OffsetX, int OffsetY,
                                 bool FillCorners, HDC DC, const TRect& DstRect)
{
    if (!Data || !Data->CacheBmp || !DC)
        return true;
    if (FillCorners && !FillAllCorners(Data, 0))
        return false;
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, DstRect.Left, DstRect.Top, DstRect.Right, DstRect.Bottom);
    RECT Own;
    GetWindowRect(Wnd, &Own);
    // A child is left out where it stands on the screen.
    const bool Mirrored = IsMirroredDC(DC);
    for (HWND Child = GetWindow(Wnd, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(Child))
            continue;
        RECT Window;
        GetWindowRect(Child, &Window);
        const int Left = Mirrored ? Own.right - Window.right : Window.left - Own.left;
        TRect R = Rect(Left, Window.top - Own.top, Left + Window.right - Window.left, Window.bottom - Own.top);
        OffsetRect(R, -OffsetX, -OffsetY);
        const auto Style = GetWindowLongPtrA(Child, GWL_STYLE);
        const auto ExStyle = GetWindowLongPtrA(Child, GWL_EXSTYLE);
        if ((Style & 7) == BS_GROUPBOX && !(ExStyle & WS_EX_CLIENTEDGE) && DefaultSkinManager)
            ExcludeGroupBoxFrame(DC, Child, R);
        else
            ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    }
    CopyCacheInto(Data, SrcRect, DC, DstRect);
    RestoreDC(DC, Saved);
    return true;
}
