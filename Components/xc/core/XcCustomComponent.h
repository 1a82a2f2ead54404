// TXcCustomComponent: the base of the library's non-visual components, with the same
// change event and update lock as the settings objects.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Events.h"

// The design-time "about" text of a component; nothing reads it at run time.
using TXcAboutVar = std::string;

class TXcCustomComponent : public TComponent {
    TARN_CLASS(TXcCustomComponent, TComponent)
public:
    explicit TXcCustomComponent(TComponent* AOwner) : TComponent(AOwner) {}

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }

    // The lock is a flag, not a counter: the first UnlockUpdate ends it.
    void LockUpdate() { FLocked = true; }
    void UnlockUpdate(bool Notify);
    bool UpdateLocked() const { return FLocked; }

    // Sender = this component; not called while locked.
    virtual void Changed();
    virtual void SubObjectChanged(TObject* Sender);
    // A theme switch of the library's application object reaches components here.
    virtual void ThemeChanged() {}

    TNotifyEvent OnChange;

private:
    TXcAboutVar FAbout;
    bool FLocked = false;
};
