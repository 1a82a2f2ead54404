// The forms that carry a form provider, the delivery of one message to every form and
// its controls, and the program file's icons that form providers show in their titles.
//
// A form provider registers its form when it is made and unregisters it when it goes;
// a form that is freed while registered leaves the list by itself, so that no broadcast
// ever reaches a freed form.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/Component.h"

// Adds one entry for Form; a form registered twice needs two unregistrations.
void RegisterSkinnedForm(TComponent* Form);
// Removes one entry for Form; nothing when it has none.
void UnregisterSkinnedForm(TComponent* Form);
// The registered forms, one entry per registration in force, in no particular order.
std::vector<TComponent*> SkinnedForms();

// Sends Message to every form of the application that is not skin-aware (neither an MDI
// child nor being loaded or destroyed), to its controls and to an MDI main form's client
// window, then to the registered forms (BroadcastToSkinnedForms). A skin-aware form hears
// it only there, so no form hears it twice. Message keeps its fields; its Result is the
// last answer.
void BroadcastToForms(TMessage& Message);
// Sends Message to every registered form that is not being destroyed, to its controls
// and to an MDI main form's client window, then to every visible dialog of the dialog
// hook. A form freed by an earlier receiver is not reached.
void BroadcastToSkinnedForms(TMessage& Message);

class TkSkinManager;
class TCustomForm;

// Switch the redrawing of Manager's forms off and on around a skin change: every
// registered form that is visible, not minimised, no MDI child and has no parent, and
// whose form provider follows Manager, gets WM_SETREDRAW. With Repaint the form is redrawn
// once, frame and children included: faded in first while the manager's skin-change
// animation is on (for its Time when the provider draws the frame, else 0), and before
// version 6 a form whose provider draws the frame loses its region, which the provider
// then makes anew, and is redrawn without a separate frame pass. Nothing while the
// application is minimised. For the default manager with its skin-change animation on,
// FormAnimationRunning holds from the lock to the unlock.
void LockFormsRedraw(TkSkinManager* Manager);
void UnlockFormsRedraw(TkSkinManager* Manager, bool Repaint);
// The manager's forms locked for a scope and unlocked, repainted, when it ends: also when a
// control fails while it hears a skin command, where the forms would stay undrawn. Nothing
// when Hold is false; Release leaves the unlock to the caller's next step.
// The forms' handlers run during the change may free the manager: the forms it held are
// then let draw again, plainly, without it.
class TFormsRedrawHold {
public:
    TFormsRedrawHold(TkSkinManager* Manager, bool Hold);
    ~TFormsRedrawHold();
    TFormsRedrawHold(const TFormsRedrawHold&) = delete;
    TFormsRedrawHold& operator=(const TFormsRedrawHold&) = delete;
    void Release() { FManager = nullptr; }

private:
    void ReleaseWithoutManager();

    TkSkinManager* FManager;
    TLifeFlag::TWatch FManagerAlive;
    std::vector<std::pair<TCustomForm*, TLifeFlag::TWatch>> FHeld;
    bool FRaisedAnimation = false;
};

class TWinControl;
// What UnlockFormsRedraw relies on: the system's major version and the fade-in of a form
// (FadeInForm). Tests put others in place; ResetFormRedrawSupport brings the system's back.
struct TkFormRedrawSupport {
    int MajorVersion = 0;
    void (*FadeIn)(TWinControl* Form, int Time) = nullptr;
};
void SetFormRedrawSupport(const TkFormRedrawSupport& Support);
void ResetFormRedrawSupport();

// The small and the large shell icon of the program file, nil before start-up, when the
// shell gives none and after shut-down.
extern std::unique_ptr<TIcon, TObjectDeleter> AppIconSmall;
extern std::unique_ptr<TIcon, TObjectDeleter> AppIconLarge;

// Start-up: loads the two icons. Shut-down: frees them, empties the list of registered
// forms and forgets the section name of SMC_INVALIDATESECTION.
void InitializeStyleSimply();
void FinalizeStyleSimply();
