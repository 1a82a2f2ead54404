// A non-visual component that turns object messages into events, for forms and frames
// that would rather not write message methods. It registers with the notification hub as
// soon as an event handler is assigned (or SetActive(true)), watches one object, follows
// it when it is exchanged for another, lets go of it when it or an owner of it is to be
// deleted, and reports the remaining messages about it through OnGeneralMessage.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Component.h"
#include "tarnobject/core/SConstants.h"

// The message number and the object of the message.
using TSM_DataChanged = std::function<void(uint32_t AMess, TObject* RefPtr)>;
using TSM_ObjExchanged = std::function<void(TTarnObject* ANew, TTarnObject* AOld)>;

class TCustomTarnMess : public TComponent {
    TARN_CLASS(TCustomTarnMess, TComponent)
public:
    explicit TCustomTarnMess(TComponent* AOwner);
    // Leaves the hub first.
    ~TCustomTarnMess() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TTarnObject* WatchedObject() const { return FWatchedObject; }
    virtual void SetWatchedObject(TTarnObject* Obj);

    void Dispatch(TMessage& Message) override;

    // Assigning a handler (except OnSetNewObject's) activates the component; clearing one
    // leaves it active.
    void SetOnSetNewObject(TSM_DataChanged Handler) { FOnSetNewObject = std::move(Handler); }
    void SetOnIamInserted(TSM_DataChanged Handler) { Assign(FOnIamInserted, std::move(Handler)); }
    void SetOnSobjDeleted(TSM_DataChanged Handler) { Assign(FOnSobjDeleted, std::move(Handler)); }
    void SetOnDataChanged(TSM_DataChanged Handler) { Assign(FOnDataChanged, std::move(Handler)); }
    void SetOnSobjToBeDeleted(TSM_DataChanged Handler) { Assign(FOnSobjToBeDeleted, std::move(Handler)); }
    void SetOnSObjNameChanged(TSM_DataChanged Handler) { Assign(FOnSObjNameChanged, std::move(Handler)); }
    void SetOnSobjSubsdirty(TSM_DataChanged Handler) { Assign(FOnSobjSubsdirty, std::move(Handler)); }
    void SetOnSObjExchanged(TSM_DataChanged Handler) { Assign(FOnSObjExchanged, std::move(Handler)); }
    void SetOnSobjStatusChanged(TSM_DataChanged Handler) { Assign(FOnSobjStatusChanged, std::move(Handler)); }
    void SetOnExchangeObject(TSM_ObjExchanged Handler) { Assign(FOnExchangeObject, std::move(Handler)); }
    void SetOnGeneralMessage(TSM_DataChanged Handler) { Assign(FOnGeneralMessage, std::move(Handler)); }
    void SetOnDataInc(TSM_DataChanged Handler) { Assign(FOnDataInc, std::move(Handler)); }

protected:
    // Called after OM_SobjSubsdirty while an object is watched; nothing in the base.
    virtual void SubObjectsChanged() {}

private:
    template <class Event>
    void Assign(Event& Field, Event Handler)
    {
        Field = std::move(Handler);
        if (Field)
            SetActive(true);
    }
    void Exchanged(TObjMessage& Message);

    TTarnObject* FWatchedObject = nullptr;
    bool FActive = false;
    TSM_DataChanged FOnSetNewObject;
    TSM_DataChanged FOnIamInserted;
    TSM_DataChanged FOnSobjDeleted;
    TSM_DataChanged FOnDataChanged;
    TSM_DataChanged FOnSobjToBeDeleted;
    TSM_DataChanged FOnSObjNameChanged;
    TSM_DataChanged FOnSobjSubsdirty;
    TSM_DataChanged FOnSObjExchanged;
    TSM_DataChanged FOnSobjStatusChanged;
    TSM_ObjExchanged FOnExchangeObject;
    TSM_DataChanged FOnGeneralMessage;
    TSM_DataChanged FOnDataInc;
};

class TTarnMess : public TCustomTarnMess {
    TARN_CLASS(TTarnMess, TCustomTarnMess)
public:
    using TCustomTarnMess::TCustomTarnMess;
};
