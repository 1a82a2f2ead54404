// TXcObject: the base of the library's settings objects. A setter stores a changed value
// and calls Changed, which tells the owner through OnChange unless updates are locked.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TXcObject : public TPersistent {
    TARN_CLASS(TXcObject, TPersistent)
public:
    TXcObject() = default;

    // The lock is a flag, not a counter: the first UnlockUpdate ends it.
    void LockUpdate() { FLocked = true; }
    void UnlockUpdate(bool Notify);
    bool UpdateLocked() const { return FLocked; }

    // Sender = this object; not called while locked.
    virtual void Changed();
    // The OnChange handler a settings object gives the settings objects nested in it.
    virtual void SubObjectChanged(TObject* Sender);
    // The short description shown at design time; empty here.
    virtual std::string GetSummaryText() const { return {}; }

    TNotifyEvent OnChange;

private:
    bool FLocked = false;
};
