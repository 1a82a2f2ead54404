// TPersistent and TComponent: assignable objects, and components that own the
// components created with them as owner and free them with themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/LifeFlag.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Sets.h"

class TPersistent : public TObject {
    TARN_CLASS(TPersistent, TObject)
public:
    // Copies Source into this object; a class that knows neither side fails with
    // EConvertError "Cannot assign a <source> to a <destination>".
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
};

enum TComponentStateItem : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = TSet<TComponentStateItem>;

// What a component tells a form designer about itself. Every component starts inheritable:
// a form inherited from its form may hold it.
enum TComponentStyleItem : uint8_t { csInheritable };
using TComponentStyle = TSet<TComponentStyleItem>;

enum TOperation : uint8_t { opInsert, opRemove };

class TComponent : public TPersistent {
    TARN_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    void BeforeDestruction() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Names are unique among the components of one owner (ignoring case).
    virtual void SetName(const std::string& Value);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const std::string& AName) const;

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, the last created first.
    void DestroyComponents();

    // Each of the two is told (Notification with opRemove) when the other is freed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Forms and frames are built in code: the builder sets the loading state, creates
    // the children, and calls Loaded once at the end.
    void BeginLoading();
    virtual void Loaded();

    // Whether this component still lives once a call that may free it returns (an event
    // handler, a menu item's click, a modal loop): taken before the call, asked after it.
    TLifeFlag::TWatch LifeWatch() const { return FLife.Watch(); }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Points Reference at Value and moves the free notification along with it, so that
    // this component hears (Notification, opRemove) when the one it refers to is freed.
    // False when Reference was Value already.
    template <class T>
    bool SetReference(T*& Reference, T* Value)
    {
        if (Reference == Value)
            return false;
        RemoveFreeNotification(Reference);
        Reference = Value;
        FreeNotification(Reference);
        return true;
    }
    void SetComponentState(TComponentState Value) { FComponentState = Value; }
    void IncludeState(TComponentStateItem Item) { FComponentState.Include(Item); }
    void ExcludeState(TComponentStateItem Item) { FComponentState.Exclude(Item); }
    void ExcludeStyle(TComponentStyleItem Item) { FComponentStyle.Exclude(Item); }
    // Marks this component and all it owns as being destroyed.
    void Destroying();
    // Takes this component out of its owner's list as its going starts, for a component
    // whose going runs a caller's handler (its own OnDestroy, an OnChange as it leaves a
    // list, a sibling's OnResize as the rest realign): that handler may free the owner,
    // which would free this component a second time from its list. Freed by the call
    // already under way, it is freed once.
    void LeaveOwner();

private:
    // Tells everyone who asked (Notification, opRemove) that this component goes away.
    void TellFreed();
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle{csInheritable};
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TLifeFlag FLife;
};

// Whether Component is in the state Item; nil is in none.
inline bool HasState(const TComponent* Component, TComponentStateItem Item)
{
    return Component && Component->ComponentState().Contains(Item);
}

// Whether Component is being destroyed; nil is not.
inline bool IsDestroying(const TComponent* Component)
{
    return HasState(Component, csDestroying);
}
