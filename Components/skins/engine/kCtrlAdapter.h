// The control adapter of a skinned form: it gives controls that know nothing of skins a
// skinned look by attaching to each one a window subclass with a skin state of its own.
// Which subclass a control gets is decided by its class name alone, through the skin
// manager's seventeen class-name lists; frames get a frame adapter instead. A control
// whose Tag is -98 (the provider's cover forms carry it) is never taken.
//
// The form's provider makes it while skinned and frees it when the skin goes:
//
//   auto* Adapter = New<TskCtrlAdapter>(Provider);
//   Adapter->AdaptAll(nullptr);      // every control of the form, recursively
//   ...
//   Adapter->Free();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/ObjectModel.h"

class TControl;
class TkCommonData;
class TkSkinProvider;
class TskCtrlAdapter;
class TskMainWnd;
class TWinControl;

// The Tag of a component the adapter never takes.
constexpr intptr_t AdapterSentinelTag = -98;
// The section a pass over the form adds each windowed control with.
constexpr const char* AdapterPassSection = "EDIT";

// One adapted control: its skin state (ControlKind 227, with a cache bitmap) and its
// subclass, both owned.
class TskAdapterItem : public TPersistent {
    TARN_CLASS(TskAdapterItem, TPersistent)
public:
    TskAdapterItem();
    ~TskAdapterItem() override;

    // Puts the subclass of the first list naming the control's class on a control with a
    // window and a parent that is not skinned already.
    virtual void DoHook(TWinControl* Control);
    // The subclass is in place and has not given the window back.
    bool HookLive() const;

    TWinControl* WinCtrl = nullptr;
    std::unique_ptr<TkCommonData, TObjectDeleter> ItemSkin;
    TskCtrlAdapter* OwnerAdapter = nullptr;
    std::unique_ptr<TskMainWnd, TObjectDeleter> HookObject;
    // The class-name list whose subclass HookObject is; -1 before the first hook.
    int ThirdPartyList = -1;
};

class TskCtrlAdapter : public TPersistent {
    TARN_CLASS(TskCtrlAdapter, TPersistent)
public:
    explicit TskCtrlAdapter(TkSkinProvider* Provider);
    // Purge, then Clear.
    ~TskCtrlAdapter() override;

    // Takes the components and controls of Container, recursively (nil: the provider's
    // form); nothing unless the manager's rules allow foreign controls.
    void AdaptAll(TWinControl* Container);
    virtual bool IsAdaptable(TControl* Control);
    // Nil outside 0..Count-1.
    virtual TskAdapterItem* GetItem(int Index) const;
    virtual intptr_t AnswerZero() { return 0; }
    virtual void AddControl(TComponent* Control) { AddControlAs(Control, FallbackSection); }
    // Takes one control with Section unless the provider's OnSkinItem vetoes it; a control
    // whose class is in no list is not kept.
    virtual void AddControlAs(TComponent* Control, const std::string& Section);
    // The last item takes the removed one's place; an index outside the items changes
    // nothing.
    virtual void Remove(int Index);
    // Sends the message to every control with a live subclass, once each, also when a
    // control has the items changed while it hears it; answers and faults are dropped.
    virtual void Broadcast(TMessage& Message);

    int Count() const { return static_cast<int>(FEntries.size()); }
    // Frees every item whose subclass is gone or removed; the others keep their order.
    void Purge();
    void Clear();

    // The section AddControl adds with: a pass's, so that a control taken alone looks like
    // one taken by a pass.
    std::string FallbackSection = AdapterPassSection;
    TkSkinProvider* OwnerProvider;

private:
    void AdaptChild(TComponent* Child, bool FromControls);
    // Hooks Item's control, then puts Item into the list at Place (or its end); false, with
    // Item freed, when no subclass took the control or the adapter went meanwhile.
    bool JoinHooked(std::unique_ptr<TskAdapterItem, TObjectDeleter> Item, TWinControl* Control, size_t Place);
    TskAdapterItem* LiveItemOf(const TWinControl* Control) const;
    std::vector<std::unique_ptr<TskAdapterItem, TObjectDeleter>> FEntries;
    TLifeFlag FLife;
};
