#include "Components/skins/engine/kCtrlAdapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kThirdParty.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skDataTreeWnd.h"
#include "Components/skins/engine/skEditWnds.h"
#include "Components/skins/engine/skListWnds.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skStatusBarWnd.h"
#include "Components/skins/engine/skTabWnds.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {
// A nested AdaptAll runs while this is clear; see AdaptAll.
bool AdaptingNow = false;
bool ClearingItems = false;

constexpr int AdapterItemKind = 227;

// The skinned labels live in a library built on this one, so they are known by name.
bool IsSkinnedLabelClass(const TObject* Object)
{
    for (TClass Class = Object->ClassType(); Class; Class = Class->Parent)
        if (std::strcmp(Class->Name, "TkCustomLabel") == 0)
            return true;
    return false;
}

// The first list (in index order) naming the class; -1 when none does.
int ListOfClass(TkSkinManager* Manager, const std::string& ClassName)
{
    for (int List = 0; List < ThirdPartyCategoryCount; ++List) {
        const TStringList* Names = Manager->ThirdPartyNames(List);
        for (int I = 0; Names && I < Names->Count(); ++I)
            if (Names->Strings(I) == ClassName)
                return List;
    }
    return -1;
}

bool AnswersSkinned(TControl* Control)
{
    return QuerySkinCommand(Control, SMC_ISSKINNED) != 0;
}

// The section a list's subclass takes for itself; nil for the lists whose subclass keeps
// the section the control was added with.
const char* OwnSectionOfList(int List)
{
    switch (List) {
    case 1:
    case 2: return "BUTTON";
    case 3: return "CHECKBOX";
    case 6: return "GROUPBOX";
    case 8: return "PANEL";
    case 13:
    case 14: return "PAGECONTROL";
    case 15: return "TOOLBAR";
    case 16: return "STATUSBAR";
    default: return nullptr;
    }
}

// The subclass of a list, on the control's window; Skin is the item's state, which takes
// the list's own section first. Nil for the lists whose subclass this library does not
// hold.
TskMainWnd* MakeListSubclass(int List, TWinControl* Control, TkSkinManager* Manager, TkCommonData* Skin)
{
    if (const char* Own = OwnSectionOfList(List))
        Skin->SetSkinSection(Own);
    HWND Wnd = Control->Handle();
    // The control's window stands already, with the system's frame and bars: the subclass
    // takes its frame anew at once, or they would show until something else recalculated
    // it.
    constexpr bool NewFrame = true;
    switch (List) {
    case 0: return New<TskEditWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 1: return New<TskBtnWnd>(Wnd, NewFrame, "BUTTON", Manager, Skin);
    case 2: return New<TskBitBtnWnd>(Wnd, NewFrame, "BUTTON", Manager, Skin);
    case 3: return New<TskCheckBoxWnd>(Wnd, NewFrame, "", Manager, Skin);
    case 4: return New<TskComboBoxWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 5: return New<TskGridWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 6: return New<TskGroupBoxWnd>(Wnd, NewFrame, "", Manager, Skin);
    case 7: return New<TskListViewWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 8: return New<TskPanelWnd>(Wnd, NewFrame, "PANEL", Manager, Skin);
    case 9: return New<TskTreeViewWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 10: return New<TskWWComboBoxWnd>(Control, NewFrame, "EDIT", Manager, Skin);
    case 11: return New<TskGridEhWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 12: return New<TskDataTreeViewWnd>(Wnd, NewFrame, "EDIT", Manager, Skin);
    case 13: return New<TskPageControlWnd>(Wnd, NewFrame, "PAGECONTROL", Manager, Skin);
    case 14: return New<TskTabControlWnd>(Wnd, NewFrame, "PAGECONTROL", Manager, Skin);
    case 15: return New<TskToolBarKitWnd>(Wnd, NewFrame, "TOOLBAR", Manager, Skin);
    case 16: return New<TskStatusBarWnd>(Wnd, NewFrame, "STATUSBAR", Manager, Skin);
    default: return nullptr;
    }
}
}  // namespace

TskAdapterItem::TskAdapterItem() : ItemSkin(New<TkCommonData>(this, true))
{
    ItemSkin->ControlKind = AdapterItemKind;
}

TskAdapterItem::~TskAdapterItem()
{
    HookObject.reset();
    ItemSkin.reset();
}

bool TskAdapterItem::HookLive() const
{
    return HookObject && !HookObject->Detached;
}

void TskAdapterItem::DoHook(TWinControl* Control)
{
    if (!Control->HandleAllocated() || (Control->Parent() && AnswersSkinned(Control)))
        return;
    WinCtrl = Control;
    ItemSkin->OwnerControl = Control;
    ItemSkin->OwnerObject = Control;
    if (!Control->Parent())
        return;
    TkSkinManager* Manager = OwnerAdapter->OwnerProvider->SkinData()->GetSkinManager();
    if (!Manager)
        return;
    const int List = ListOfClass(Manager, Control->ClassName());
    if (List < 0)
        return;
    HookObject.reset(MakeListSubclass(List, Control, Manager, ItemSkin.get()));
    if (HookObject)
        ThirdPartyList = List;
}

TskCtrlAdapter::TskCtrlAdapter(TkSkinProvider* Provider) : OwnerProvider(Provider) {}

TskCtrlAdapter::~TskCtrlAdapter()
{
    Purge();
    Clear();
}

TskAdapterItem* TskCtrlAdapter::GetItem(int Index) const
{
    return Index >= 0 && Index < Count() ? FEntries[static_cast<size_t>(Index)].get() : nullptr;
}

bool TskCtrlAdapter::IsAdaptable(TControl* Control)
{
    if (Control->Tag() == AdapterSentinelTag)
        return false;
    if (auto* Windowed = dynamic_cast<TWinControl*>(Control))
        if (!Windowed->HandleAllocated() || AnswersSkinned(Control))
            return false;
    if (Is<TCustomLabel>(Control) || Is<TCustomFrame>(Control)) {
        bool CanBeAdded = true;
        std::string Section;
        const TLifeFlag::TWatch Alive = FLife.Watch();
        const TLifeFlag::TWatch ControlAlive = Control->LifeWatch();
        if (OwnerProvider->OnSkinItem)
            OwnerProvider->OnSkinItem(Control, CanBeAdded, Section);
        // A handler that freed the control, or the form with this adapter, leaves nothing
        // to take.
        return CanBeAdded && Alive() && ControlAlive();
    }
    if (Is<TGraphicControl>(Control))
        return false;
    TkSkinManager* Manager = OwnerProvider->SkinData()->GetSkinManager();
    return Manager && ListOfClass(Manager, Control->ClassName()) >= 0;
}

void TskCtrlAdapter::AdaptChild(TComponent* Child, bool FromControls)
{
    auto* Control = dynamic_cast<TControl*>(Child);
    if (!Control)
        return;
    auto* Windowed = dynamic_cast<TWinControl*>(Control);
    // The caller's handlers asked about the control may free it, or the form with this
    // adapter.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    const TLifeFlag::TWatch ControlAlive = Control->LifeWatch();
    const bool Adaptable = IsAdaptable(Control);
    if (!Alive() || !ControlAlive())
        return;
    if (Adaptable) {
        if (Windowed) {
            AddControlAs(Windowed, AdapterPassSection);
            if (!Alive() || !ControlAlive())
                return;
        } else if (auto* Label = dynamic_cast<TCustomLabel*>(Control);
                   Label && (FromControls ? Is<TLabel>(Control) : !IsSkinnedLabelClass(Control))) {
            Label->SetTransparent(true);
            if (DefaultSkinManager)
                Label->Font()->SetColor(DefaultSkinManager->GetGlobalFontColor());
        }
    }
    if (Windowed && Windowed->HandleAllocated() && Windowed->Parent()) {
        AdaptingNow = false;
        AdaptAll(Windowed);
    }
}

void TskCtrlAdapter::AdaptAll(TWinControl* Container)
{
    TkSkinManager* Manager = OwnerProvider->SkinData()->GetSkinManager();
    if (AdaptingNow || !Manager || !Manager->SkinningRules().Contains(srThirdParty))
        return;
    const TFlagGuard Adapting(AdaptingNow);
    if (!Container)
        Container = OwnerProvider->Form();
    if (!Container)
        return;
    Purge();
    // A caller's handler asked about one child may free it, another child, the container,
    // or the form with this adapter: each pass walks the children it found at its start
    // that still live, and ends once the container or the adapter is gone.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    const TLifeFlag::TWatch ContainerAlive = Container->LifeWatch();
    for (const bool FromControls : {false, true}) {
        std::vector<std::pair<TComponent*, TLifeFlag::TWatch>> Children;
        const int Count = FromControls ? Container->ControlCount() : Container->ComponentCount();
        for (int I = 0; I < Count; ++I) {
            TComponent* Child =
                FromControls ? static_cast<TComponent*>(Container->Controls(I)) : Container->Components(I);
            Children.emplace_back(Child, Child->LifeWatch());
        }
        for (const auto& [Child, ChildAlive] : Children) {
            if (!Alive() || !ContainerAlive())
                return;
            if (ChildAlive())
                AdaptChild(Child, FromControls);
        }
    }
}

void TskCtrlAdapter::AddControlAs(TComponent* Control, const std::string& Section)
{
    auto* AsControl = dynamic_cast<TControl*>(Control);
    if (!AsControl || AsControl->Tag() == AdapterSentinelTag || !AsControl->Parent() || AnswersSkinned(AsControl))
        return;
    bool CanBeAdded = true;
    std::string ItemSection = Section;
    // The caller's handler may free the control, or the form with this adapter.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    const TLifeFlag::TWatch ControlAlive = AsControl->LifeWatch();
    if (OwnerProvider->OnSkinItem)
        OwnerProvider->OnSkinItem(Control, CanBeAdded, ItemSection);
    if (!CanBeAdded || !Alive() || !ControlAlive())
        return;
    if (Is<TCustomFrame>(AsControl)) {
        New<TkFrameAdapter>(Control)->SkinData()->SetSkinSection("GROUPBOX");
        return;
    }
    auto* Windowed = dynamic_cast<TWinControl*>(AsControl);
    if (!Windowed)
        return;
    for (auto It = FEntries.begin(); It != FEntries.end(); ++It) {
        TskAdapterItem* Item = It->get();
        if (Item->WinCtrl != Windowed)
            continue;
        // A subclass that took its list's section keeps it on every later pass: a pass adds
        // every control as an edit, so a button or a panel would be drawn as an edit from
        // the first refresh on. Only the others follow the section the control is added
        // with now.
        const char* Own = OwnSectionOfList(Item->ThirdPartyList);
        Item->ItemSkin->SetSkinSection(Own ? Own : ItemSection);
        if (Item->HookObject && Item->HookObject->Detached) {
            const size_t Place = static_cast<size_t>(It - FEntries.begin());
            std::unique_ptr<TskAdapterItem, TObjectDeleter> Taken = std::move(*It);
            FEntries.erase(It);
            Taken->HookObject.reset();
            JoinHooked(std::move(Taken), Windowed, Place);
        }
        return;
    }
    std::unique_ptr<TskAdapterItem, TObjectDeleter> Made(New<TskAdapterItem>());
    TskAdapterItem* Item = Made.get();
    Item->OwnerAdapter = this;
    Item->WinCtrl = Windowed;
    Item->ItemSkin->SetSkinSection(ItemSection);
    if (JoinHooked(std::move(Made), Windowed, FEntries.size()) && OwnerProvider->OnSetSkinPropsEvent)
        OwnerProvider->OnSetSkinPropsEvent(Windowed, Item->ItemSkin.get());
}

// Hooking gives the control a new frame, whose handling is the control's own and may have the
// form's controls taken again in a pass of their own (the guard is clear once a pass went
// into a container, and outside a pass): the item is hooked out of the list and joins it, at
// Place or the end, only once hooked, so that such a pass neither purges it from under this
// one nor finds it half made.
bool TskCtrlAdapter::JoinHooked(std::unique_ptr<TskAdapterItem, TObjectDeleter> Item, TWinControl* Control,
                                size_t Place)
{
    const TLifeFlag::TWatch Alive = FLife.Watch();
    Item->DoHook(Control);
    if (!Alive() || !Item->HookObject)
        return false;
    FEntries.insert(FEntries.begin() + static_cast<ptrdiff_t>(std::min(Place, FEntries.size())), std::move(Item));
    return true;
}

void TskCtrlAdapter::Remove(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    FEntries[static_cast<size_t>(Index)] = std::move(FEntries.back());
    FEntries.pop_back();
}

TskAdapterItem* TskCtrlAdapter::LiveItemOf(const TWinControl* Control) const
{
    for (const auto& Item : FEntries)
        if (Item->WinCtrl == Control && Item->HookLive())
            return Item.get();
    return nullptr;
}

void TskCtrlAdapter::Broadcast(TMessage& Message)
{
    // A control that hears the message may have the form's controls taken again (a skinned
    // page control does on a refresh), which purges and adds items meanwhile: the
    // controls are listed first, and each hears it only while its subclass still stands.
    std::vector<TWinControl*> Hearers;
    for (const auto& Item : FEntries)
        if (Item->HookLive() && Item->WinCtrl->Parent())
            Hearers.push_back(Item->WinCtrl);
    std::optional<TFlagGuard> TellingRemoval;
    if (IsSkinCommand(Message, SMC_REMOVESKIN))
        TellingRemoval.emplace(AdapterTellingRemoval);
    // A hearer's handling may free the form, and this adapter with its items: the walk ends
    // there rather than look for the next control among freed items.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    try {
        for (TWinControl* Control : Hearers) {
            if (!Alive())
                break;
            if (LiveItemOf(Control) && Control->Parent())
                SendMessageA(Control->Handle(), Message.Msg, Message.WParam, Message.LParam);
        }
    } catch (...) {
        // A control's own failure never gets here: its window procedure hands it to the
        // application, which shows it, and the others still hear the message. A failure of
        // the walk itself ends it silently; the skin change goes on.
    }
}

// Every dead item goes in one walk: one skipped for having moved into a freed place would
// keep naming a control whose window went until a later pass.
void TskCtrlAdapter::Purge()
{
    std::erase_if(FEntries, [](const auto& Item) { return !Item->HookLive(); });
}

void TskCtrlAdapter::Clear()
{
    if (ClearingItems)
        return;
    ClearingItems = true;
    while (!FEntries.empty())
        FEntries.pop_back();
    ClearingItems = false;
}
