/*
 * Keeps one control's field listener on at most one object and routes the control's reads and
 * checked writes to that object's field.
 */
#include "browser/FieldBinding.h"

#include "platform/core/Events.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"

bool TFieldBinding::Bind(TTarnObject* Obj)
{
    // Binding the object already bound, nil included, does nothing, so the listener is never added
    // twice.
    if (Obj == FObj)
        return false;
    if (FObj)
        RemoveFieldListener(FObj, FControl, FKind, static_cast<int32_t>(FId));
    FObj = Obj;
    AddFieldListener(Obj, FControl, FKind, static_cast<int32_t>(FId), false);
    return true;
}

void TFieldBinding::Release()
{
    RemoveFieldListener(FObj, FControl, FKind, static_cast<int32_t>(FId));
    // At shut-down the status list may be gone, or going, before the controls.
    try {
        if (TheStatusList)
            TheStatusList->Unsubscribe(FControl, false);
    } catch (...) {
    }
    FObj = nullptr;
}

bool TFieldBinding::Concerns(const TMessage& Message) const
{
    // The message is read as an object notice; an unbound binding concerns none.
    return FObj && static_cast<const TObjMessage&>(Message).Obj == FObj;
}

int32_t TFieldBinding::Value() const
{
    return FObj->GetFieldValue(FKind, FId, 0, 0);
}

std::string TFieldBinding::Text() const
{
    return FObj->GetFieldText(FKind, FId, 0, 0);
}

bool TFieldBinding::Write(void* Data, const TkaOnSetField& OnSetField) const
{
    // The checked write passes 0 as its first extra word and FParam2 as its second.
    return FireOrElse(
        OnSetField, [&] { return FObj->SetFieldChecked(true, FKind, FId, Data, 0, FParam2); }, FControl, FObj, FKind,
        FId, Data);
}
