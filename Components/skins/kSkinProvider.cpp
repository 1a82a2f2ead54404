#include "Components/skins/kSkinProvider.h"

#include "Components/skins/kGraphUtils.h"
#include "Components/skins/kKitUtils.h"
#include "Components/skins/kMessages.h"
#include "Components/skins/kSectionRules.h"
#include "Components/skins/kSkinManager.h"
#include "Components/skins/kSkinSystem.h"
#include "Components/skins/kStyleSimply.h"
#include "platform/Application.h"

namespace {
const char* const ProviderOnFrameWarning =
    "TkSkinProvider component must be used with forms only!\r\nFor frames skinning may be used TkFrameAdapter "
    "component.";

TSystemMetricProc ProviderMetricProc = nullptr;

int ProviderMetric(int Index)
{
    return ProviderMetricProc ? ProviderMetricProc(Index) : GetSystemMetrics(Index);
}

bool HoldsOtherProvider(const TCustomForm* Form, const TkSkinProvider* Provider)
{
    for (int I = 0; I < Form->ComponentCount(); ++I) {
        auto* Other = dynamic_cast<TkSkinProvider*>(Form->Components(I));
        if (Other && Other != Provider)
            return true;
    }
    return false;
}

// The MDI client window of an MDI parent form; nil for any other form.
HWND MdiClientOf(TCustomForm* Form)
{
    return Form->FormStyle() == fsMDIForm ? Form->ClientHandle() : nullptr;
}

int SystemMajorVersion()
{
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    return GetVersionExA(&Info) ? static_cast<int>(Info.dwMajorVersion) : 0;
}

// The composition library, loaded on first need and released at the end of the program.
class TDwmLibrary {
public:
    TDwmLibrary() : FModule(LoadLibraryA("DWMAPI.DLL"))
    {
        Support.MajorVersion = SystemMajorVersion();
        if (FModule)
            Support.IsCompositionEnabled = reinterpret_cast<TDwmIsCompositionEnabledProc>(
                reinterpret_cast<void*>(GetProcAddress(FModule, "DwmIsCompositionEnabled")));
    }
    ~TDwmLibrary()
    {
        if (FModule)
            FreeLibrary(FModule);
    }
    TDwmLibrary(const TDwmLibrary&) = delete;
    TDwmLibrary& operator=(const TDwmLibrary&) = delete;

    TDwmSupport Support;

private:
    HMODULE FModule;
};

const TDwmSupport& SystemDwmSupport()
{
    static TDwmLibrary Library;
    return Library.Support;
}

bool DwmSupportInjected = false;
TDwmSupport InjectedDwmSupport;
}

// ---------------------------------------------------------------------------------------
// Construction

TkSkinProvider::TkSkinProvider(TComponent* AOwner)
    : TComponent(AOwner), FSkinData(New<TkCommonData>(this, false)), FForm(GetOwnerForm(AOwner))
{
    if (dynamic_cast<TCustomFrame*>(AOwner))
        ShowWarningBox(ProviderOnFrameWarning);
    FSkinData->SetSkinSection("FORM");
    FSkinData->ControlKind = ckFormProvider;
    if (FForm && !FForm->ControlState().Empty())
        FSkinData->SetUpdating(true);
    // A second provider on the form stays inert.
    if (FForm && HoldsOtherProvider(FForm, this))
        FForm = nullptr;
    if (!FForm)
        return;
    FSkinData->OwnerControl = FForm;
    FForm->SetDoubleBuffered(false);
    // Hooked before the form has a window, while it is still being built.
    FSavedWndProc = FForm->WindowProc;
    FForm->WindowProc = [this](TMessage& Message) { FormWindowProc(Message); };
    RegisterSkinnedForm(FForm);
}

TkSkinProvider::~TkSkinProvider()
{
    if (!FForm)
        return;
    UnregisterSkinnedForm(FForm);
    // A form that is being destroyed has already lost its WindowProc with its control
    // part (its owned components go last); only a form that lives on gets it back.
    if (!IsDestroying(FForm))
        FForm->WindowProc = FSavedWndProc;
}

void TkSkinProvider::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    auto* Manager = dynamic_cast<TkSkinManager*>(AComponent);
    if (!Manager)
        return;
    if (Operation == opInsert && !FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(Manager);
    else if (Operation == opRemove && Manager == FSkinData->GetSkinManager())
        FSkinData->SetSkinManager(nullptr);
}

// ---------------------------------------------------------------------------------------
// Stored values

void TkSkinProvider::SetCaptionAlignment(TAlignment Value)
{
    if (Value == FCaptionAlignment)
        return;
    FCaptionAlignment = Value;
    CaptionLookChanged();
}

void TkSkinProvider::SetShowAppIcon(bool Value)
{
    if (Value == FShowAppIcon)
        return;
    FShowAppIcon = Value;
    CaptionLookChanged();
}

void TkSkinProvider::SetTitleSkin(const std::string& Value)
{
    if (Value == FTitleSkin)
        return;
    FTitleSkin = Value;
    CaptionLookChanged();
}

std::string TkSkinProvider::TitleSection() const
{
    return FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin;
}

void TkSkinProvider::SetUseGlobalColor(bool Value)
{
    if (Value == FUseGlobalColor)
        return;
    FUseGlobalColor = Value;
    if (!FForm)
        return;
    if (Value && FSkinData->Skinned() && !FSkinData->CustomColor())
        FForm->SetColor(FSkinData->GetSkinManager()->GetGlobalColor());
    else
        FForm->SetColor(clBtnFace);
}

void TkSkinProvider::CaptionLookChanged()
{
    FSkinData->BGChanged = true;
    if (FForm && FForm->Visible() && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

// ---------------------------------------------------------------------------------------
// The window procedure

void TkSkinProvider::FormWindowProc(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD && AnswerInEveryState(Message))
        return;
    PassUnskinned(Message);
}

// The commands the provider answers whatever the skin; true when the command is done.
bool TkSkinProvider::AnswerInEveryState(TMessage& Message)
{
    switch (SkinCommandOf(Message.WParam)) {
    case SMC_REMOVESKIN:
        if (IsOwnManager(Message.LParam))
            RemoveOwnSkin(Message);
        else
            BroadcastToChildControls(FForm, Message);
        return true;
    case SMC_ISSKINNED: Message.Result = 1; return true;
    case SMC_GETBG: AnswerBackground(Message); return true;
    case SMC_FLAGS: Message.Result = FSkinData->SkinStateFlags; return true;
    case SMC_GETAPPLICATION: Message.Result = reinterpret_cast<intptr_t>(Application); return true;
    case SMC_GETCLIENTOFFSET:
        Message.Result = static_cast<intptr_t>(MAKELONG(ClientOffsetX(), ClientOffsetY()));
        return true;
    default: return false;
    }
}

// Unskinned the form answers with its own colour; no window image is built for it.
void TkSkinProvider::AnswerBackground(TMessage& Message)
{
    // Another process may send the command with any address.
    if (!IsLentRecord(SMC_GETBG, Message.LParam))
        return;
    auto& Info = *reinterpret_cast<TskBackgroundInfo*>(Message.LParam);
    if (Info.PleaseDraw) {
        Info.OffsetX += ClientOffsetX();
        Info.OffsetY += ClientOffsetY();
    }
    FSkinData->FillBgInfo(Info, FFormActive ? 1 : 0, nullptr);
}

void TkSkinProvider::RemoveOwnSkin(TMessage& Message)
{
    HandleSkinCommand(Message, FSkinData.get());
    FMenuLineCount = -1;
    BroadcastToChildControls(FForm, Message);
    if (IsDestroying(FForm))
        return;
    if (FSkinData->GetSkinManager()) {
        if (HasFrame() && !FInMenuLoop && FForm->HandleAllocated())
            SetWindowRgn(FForm->Handle(), nullptr, TRUE);
        RedrawAfterSkinRemoved();
    }
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(clBtnFace);
    FSkinData->CacheBmp.reset();
}

// The MDI client when the form has one, else the form with its children; never the
// desktop, which a form without MDI client would otherwise name.
void TkSkinProvider::RedrawAfterSkinRemoved()
{
    if (!FForm->HandleAllocated())
        return;
    HWND MdiClient = MdiClientOf(FForm);
    RedrawWindow(MdiClient ? MdiClient : FForm->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void TkSkinProvider::PassUnskinned(TMessage& Message)
{
    if (Message.Msg == SM_SKINCMD) {
        switch (SkinCommandOf(Message.WParam)) {
        case SMC_SETNEWSKIN:
            if (IsDestroying(FForm))
                break;
            // Another manager's skin is none of the form's business.
            if (IsOwnManager(Message.LParam))
                TakeNewSkin();
            return;
        case SMC_GETPROVIDER: Message.Result = reinterpret_cast<intptr_t>(this); return;
        default: break;
        }
    }
    FSavedWndProc(Message);
}

void TkSkinProvider::TakeNewSkin()
{
    FSkinData->UpdateIndexes();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!Manager)
        return;
    FSkinData->BGChanged = true;
    FMenuLineCount = -1;
    if (FUseGlobalColor && !FSkinData->CustomColor())
        FForm->SetColor(Manager->GetGlobalColor());
}

bool TkSkinProvider::IsOwnManager(intptr_t LParam) const
{
    return LParam == reinterpret_cast<intptr_t>(FSkinData->GetSkinManager());
}

// ---------------------------------------------------------------------------------------
// Geometry

bool TkSkinProvider::FormIsIconic() const
{
    return FForm && FForm->HandleAllocated() && IsIconic(FForm->Handle());
}

uint32_t TkSkinProvider::FormStyleBits() const
{
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    return static_cast<uint32_t>(GetWindowLongA(FForm->Handle(), GWL_STYLE));
}

int TkSkinProvider::FormWidth() const
{
    if (!FForm)
        return 0;
    if (!FormIsIconic())
        return FForm->Width();
    RECT R{};
    GetWindowRect(FForm->Handle(), &R);
    return R.right - R.left;
}

bool TkSkinProvider::HasFrame() const
{
    return FForm && (FForm->BorderStyle() != bsNone || FForm->FormStyle() == fsMDIChild);
}

int TkSkinProvider::TitleBarHeight() const
{
    bool Caption = HasFrame() && (FormStyleBits() & WS_CAPTION) == WS_CAPTION;
    if (!FormIsIconic() && !Caption)
        return 0;
    TFormBorderStyle Border = FForm->BorderStyle();
    bool Tool = Border == bsToolWindow || Border == bsSizeToolWin;
    return ProviderMetric(Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The fixed (dialog) frame or the sizing frame; an MDI child's dialog border counts as
// sizing.
bool TkSkinProvider::HasDialogFrame() const
{
    TFormBorderStyle Border = FForm->BorderStyle();
    if (Border == bsSingle || Border == bsToolWindow)
        return true;
    return Border == bsDialog && FForm->FormStyle() != fsMDIChild;
}

int TkSkinProvider::FrameThicknessX() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CXDLGFRAME : SM_CXFRAME);
}

int TkSkinProvider::FrameThicknessY() const
{
    if (!HasFrame())
        return 0;
    return ProviderMetric(HasDialogFrame() ? SM_CYDLGFRAME : SM_CYFRAME);
}

int TkSkinProvider::FullFrameX() const
{
    return FrameThicknessX() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::FullFrameY() const
{
    return FrameThicknessY() + (FForm ? FForm->BorderWidth() : 0);
}

int TkSkinProvider::ClientOffsetX() const
{
    if (!FForm)
        return 0;
    return (FForm->Width() - FForm->ClientWidth()) / 2;
}

int TkSkinProvider::ClientOffsetY() const
{
    if (!FForm)
        return 0;
    int BottomFrame = TitleBarHeight() > 0 ? FullFrameY() : 0;
    return FForm->Height() - FForm->ClientHeight() - BottomFrame;
}

// ---------------------------------------------------------------------------------------
// Window region

void TkSkinProvider::UpdateFrameAreas()
{
    FFrameAreas.clear();
    TkSkinManager* Manager = FSkinData->GetSkinManager();
    if (!FForm || !Manager)
        return;
    const int Width = FormWidth();
    if (Manager->IsValidImgIndex(FSkinData->BorderIndex)) {
        const TkMaskData& Border = Manager->Images()[static_cast<size_t>(FSkinData->BorderIndex)];
        AddMaskRegionParts(FFrameAreas, Width, Border, 0, false);
        AddMaskRegionParts(FFrameAreas, Width, Border, FForm->Height() - Border.WB, true);
    }
    const std::string Title = TitleSection();
    const int TitleBorder = Manager->GetMaskIndex(Manager->GetSkinIndex(Title), Title, "BORDERSMASK");
    if (Manager->IsValidImgIndex(TitleBorder))
        AddMaskRegionParts(FFrameAreas, Width, Manager->Images()[static_cast<size_t>(TitleBorder)], 0, false);
}

void TkSkinProvider::UpdateWindowRegion()
{
    if (!FDrawNonClientArea || !FForm || !FForm->HandleAllocated())
        return;
    SetWindowRgn(FForm->Handle(), MakeWindowRegion(0, 0), TRUE);
}

HRGN TkSkinProvider::MakeWindowRegion(int X, int Y) const
{
    const int Width = FForm ? FormWidth() : 0;
    const int Height = FForm ? FForm->Height() : 0;
    HRGN Region = CreateRectRgn(X, Y, X + Width, Y + Height);
    for (const TRect& Area : FFrameAreas) {
        HRGN Part = CreateRectRgn(X + Area.Left, Y + Area.Top, X + Area.Right, Y + Area.Bottom);
        CombineRgn(Region, Region, Part, RGN_DIFF);
        DeleteObject(Part);
    }
    return Region;
}

// ---------------------------------------------------------------------------------------
// Free routines

void SetSystemMetricProc(TSystemMetricProc Proc)
{
    ProviderMetricProc = Proc;
}

bool DwmCompositionOn()
{
    const TDwmSupport& Support = DwmSupportInjected ? InjectedDwmSupport : SystemDwmSupport();
    if (Support.MajorVersion < 6 || !Support.IsCompositionEnabled)
        return false;
    BOOL Enabled = FALSE;
    return SUCCEEDED(Support.IsCompositionEnabled(&Enabled)) && Enabled;
}

void SetDwmSupport(const TDwmSupport& Support)
{
    InjectedDwmSupport = Support;
    DwmSupportInjected = true;
}

void ResetDwmSupport()
{
    DwmSupportInjected = false;
}
