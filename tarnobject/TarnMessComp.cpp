#include "tarnobject/TarnMessComp.h"

#include "platform/core/Events.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnObject.h"

namespace {
// Whether Watched is Going or an object freed along with it (its owned descendants get no
// notice of their own). Watched is only compared, never followed: it may be gone already.
bool GoesWith(const TTarnObject* Watched, TTarnObject* Going)
{
    if (!Watched || !Going)
        return false;
    if (Watched == Going)
        return true;
    const auto Owned = [Watched, Going](TTarnObject* Obj) { return Obj == Watched && IsAncestorOrSelf(Obj, Going); };
    return Going->Iterate(Owned, 0x06, true) != nullptr;
}
}

TCustomTarnMess::TCustomTarnMess(TComponent* AOwner) : TComponent(AOwner) {}

TCustomTarnMess::~TCustomTarnMess()
{
    SetActive(false);
}

void TCustomTarnMess::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    if (ComponentState().Contains(csDesigning))
        return;
    if (Value)
        AddListener(this);
    else
        RemoveListener(this);
}

void TCustomTarnMess::SetWatchedObject(TTarnObject* Obj)
{
    FWatchedObject = Obj;
}

void TCustomTarnMess::Exchanged(TObjMessage& Message)
{
    TTarnObject* NewObj = TOMExchanged{Message}.NewObj();
    // A handler may free the component (a window that goes with its object).
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(FOnSObjExchanged, Message.Msg, Message.Obj);
    if (Alive())
        Fire(FOnExchangeObject, NewObj, Message.Obj);
    if (Alive() && FWatchedObject == Message.Obj) {
        FWatchedObject = NewObj;
        Fire(FOnSetNewObject, 0u, NewObj);
    }
}

void TCustomTarnMess::Dispatch(TMessage& Message)
{
    if (ObjSystemClosed)
        return;
    if (!IsBroadcastObjMessage(Message.Msg)) {
        inherited::Dispatch(Message);
        return;
    }
    auto& Obj = static_cast<TObjMessage&>(Message);
    // A handler may free the component (a window that goes with its object).
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Message.Msg) {
    case OM_DataChanged:
        Fire(FOnDataChanged, Obj.Msg, Obj.Obj);
        break;
    case OM_DataInc:
        Fire(FOnDataInc, Obj.Msg, Obj.Obj);
        break;
    case OM_IamInserted:
        Fire(FOnIamInserted, Obj.Msg, Obj.Obj);
        break;
    case OM_SobjDeleted:
        Fire(FOnSobjDeleted, Obj.Msg, Obj.Obj);
        break;
    case OM_SobjToBeDeleted:
        Fire(FOnSobjToBeDeleted, Obj.Msg, Obj.Obj);
        // A later object may be given the freed one's address: its messages are not the
        // watched object's.
        if (Alive() && GoesWith(FWatchedObject, Obj.Obj))
            FWatchedObject = nullptr;
        break;
    case OM_SObjNameChanged:
        Fire(FOnSObjNameChanged, Obj.Msg, Obj.Obj);
        break;
    case OM_SobjStatusChanged:
        Fire(FOnSobjStatusChanged, Obj.Msg, Obj.Obj);
        break;
    case OM_SobjSubsdirty:
        Fire(FOnSobjSubsdirty, Obj.Msg, Obj.Obj);
        if (Alive() && FWatchedObject)
            SubObjectsChanged();
        break;
    case OM_SObjExchanged:
        Exchanged(Obj);
        break;
    default:
        if (Obj.Obj == FWatchedObject)
            Fire(FOnGeneralMessage, Obj.Msg, Obj.Obj);
        break;
    }
}
