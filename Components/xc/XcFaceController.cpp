/*
 * Keeps a pool of setting objects and a list of state objects that refer to it, and answers what
 * look a control should take. GetStateObject turns the control's interface answers into flags,
 * maps them through FindState to one key and takes the first state object of that kind.
 * FindSetting searches that state's settings for the first object of a class, and the typed
 * getters cast its result. The Boolean and colour getters fall back to the control's own interface
 * when no such setting exists. Clients is a plain list that the controller never frees.
 */
#include "Components/xc/XcFaceController.h"

#include <algorithm>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcBackground.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcBitmapEffectObject.h"
#include "Components/xc/XcFillObject.h"
#include "platform/Graphics.h"
#include "platform/core/StringList.h"

// FPool is declared before FStates, so it is built first; the states need the pool at
// construction.
TXcFaceController::TXcFaceController(TComponent* AOwner)
    : TXcCustomComponent(AOwner), FPool(New<TXcCFCSettingObjects>(this)), FStates(New<TXcCFCStateObjects>(this, FPool))
{
    // When the pool removes a setting, the states drop their references to that name.
    FPool->OnSettingRemoving = [this](const std::string& Name) { FStates->ForgetSetting(Name); };
}

TXcFaceController::~TXcFaceController()
{
    FClients.clear();
    // The callback is cleared before anything is freed, because it calls into FStates, which goes
    // before the pool.
    FPool->OnSettingRemoving = nullptr;
    FStates.reset();
    FreeObject(FPool);
}

void TXcFaceController::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcFaceController*>(Source);
    if (!Other) {
        TXcCustomComponent::Assign(Source);
        return;
    }
    // The states are emptied and pointed at this pool again before copying, so the copies refer to
    // this controller's pool and not the source's.
    FStates->Clear();
    FPool->Assign(Other->FPool);
    FStates->SetPool(FPool);
    FStates->Assign(Other->FStates.get());
}

void TXcFaceController::Loaded()
{
    TXcCustomComponent::Loaded();
    FStates->ResolveAll();
}

void TXcFaceController::AddClient(TObject* Client)
{
    // Duplicates are kept; RemoveClient erases only the first match.
    FClients.push_back(Client);
}

void TXcFaceController::RemoveClient(TObject* Client)
{
    auto Found = std::find(FClients.begin(), FClients.end(), Client);
    if (Found != FClients.end())
        FClients.erase(Found);
}

TXcCFCStateObject* TXcFaceController::GetStateObject(TObject* Control) const
{
    TXcStateFlags Flags;
    if (auto Face = SupportsInterface<IXcFaceClient>(Control)) {
        Flags.Disabled = !Face->GetEnabledState();
        Flags.Focused = Face->GetFocusedState();
        Flags.Hot = Face->GetHotState();
    }
    if (auto Edit = SupportsInterface<IXcEditState>(Control)) {
        Flags.Error = Edit->GetErrorState();
        Flags.ReadOnly = Edit->GetReadOnlyState();
        Flags.Modified = Edit->GetModifiedState();
    }
    if (auto Pressed = SupportsInterface<IXcPressedState>(Control))
        Flags.Pressed = Pressed->GetPressedState();
    // The scan is linear and returns the first state object of the matching kind, or nullptr if
    // none has it.
    const TXcStateKey& Key = FindState(Flags);
    for (int I = 0; I < FStates->Count(); ++I)
        if (FStates->State(I)->Kind() == Key)
            return FStates->State(I);
    return nullptr;
}

TObject* TXcFaceController::FindSetting(TObject* Control, TClass Class) const
{
    TXcCFCStateObject* State = GetStateObject(Control);
    if (!State)
        return nullptr;
    TStringList* Settings = State->Settings();
    for (int I = 0; I < Settings->Count(); ++I) {
        TObject* Object = Settings->Objects(I);
        // Entries without an object are skipped, and list order decides when more than one entry
        // is of the class.
        if (Object && Object->InheritsFrom(Class))
            return Object;
    }
    return nullptr;
}

TFont* TXcFaceController::GetFont(TObject* Control) const
{
    return static_cast<TFont*>(FindSetting(Control, TFont::StaticClass()));
}

TXc3DCaption* TXcFaceController::GetCaption3D(TObject* Control) const
{
    return static_cast<TXc3DCaption*>(FindSetting(Control, TXc3DCaption::StaticClass()));
}

TXcFillObject* TXcFaceController::GetFill(TObject* Control) const
{
    return static_cast<TXcFillObject*>(FindSetting(Control, TXcFillObject::StaticClass()));
}

TXcBitmapEffectObject* TXcFaceController::GetBackFX(TObject* Control) const
{
    return static_cast<TXcBitmapEffectObject*>(FindSetting(Control, TXcBitmapEffectObject::StaticClass()));
}

TXcBevel* TXcFaceController::GetBevel(TObject* Control) const
{
    return static_cast<TXcBevel*>(FindSetting(Control, TXcBevel::StaticClass()));
}

bool TXcFaceController::GetTransparent(TObject* Control) const
{
    // A TXcCtlSettings entry wins even when its value is false; the control is asked only when the
    // state has no such entry.
    if (auto* Settings = static_cast<TXcCtlSettings*>(FindSetting(Control, TXcCtlSettings::StaticClass())))
        return Settings->Transparent();
    auto Face = SupportsInterface<IXcFaceClient>(Control);
    return Face && Face->GetTransparentState();
}

bool TXcFaceController::GetCtlXP(TObject* Control) const
{
    if (auto* Settings = static_cast<TXcCtlSettings*>(FindSetting(Control, TXcCtlSettings::StaticClass())))
        return Settings->CtlXP();
    auto Face = SupportsInterface<IXcFaceClient>(Control);
    return Face && Face->GetCtlXPState();
}

TColor TXcFaceController::GetColor(TObject* Control) const
{
    if (auto* Color = static_cast<TXcColorObject*>(FindSetting(Control, TXcColorObject::StaticClass())))
        return Color->Color();
    auto Face = SupportsInterface<IXcFaceClient>(Control);
    return Face ? Face->GetColorState() : clBackground;
}

bool TXcFaceController::GetThemeState(TObject* Control) const
{
    auto Face = SupportsInterface<IXcFaceClient>(Control);
    // Theme and Ctl3D come from the control alone, since no setting in the state can override
    // them.
    return Face && Face->GetThemeState();
}

bool TXcFaceController::GetCtl3D(TObject* Control) const
{
    auto Face = SupportsInterface<IXcFaceClient>(Control);
    return Face && Face->GetCtl3DState();
}

bool TXcFaceController::StoresSettings() const
{
    // It counts the pool's items, so a pool with settings is stored even if no state uses them.
    return FPool->Items()->Count() > 0;
}
