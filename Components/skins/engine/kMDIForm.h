// The MDI client companion that the skin provider of an MDI parent form keeps: while the
// provider's skin is active the form's MDI client window carries the skin's client
// subclass; it leaves the window with the skin and with the companion.
//
//   MDIForm = New<TkMDIForm>(Provider);   // the provider's form gets its window now
//   MDIForm->ConnectToClient();           // once; a second call changes nothing
#pragma once

#include <memory>

#include "platform/core/Component.h"

class TCustomForm;
class TkSkinProvider;
class TskMDIWnd;

class TkMDIForm : public TPersistent {
    TARN_CLASS(TkMDIForm, TPersistent)
public:
    explicit TkMDIForm(TkSkinProvider* SkinProvider);
    ~TkMDIForm() override;

    TkSkinProvider* OwnerProvider() const { return FOwnerProvider; }
    // The provider's form, the MDI parent; nil for a provider without form.
    TCustomForm* ParentForm() const { return FParentForm; }
    // The subclass on the MDI client window; nil while none is attached.
    TskMDIWnd* ClientSubclass() const { return FClientSubclass.get(); }

    // Attaches the subclass unless one is attached to the client already.
    void ConnectToClient();
    // A skinned provider gets a fresh subclass on its form's MDI client; otherwise the
    // subclass goes.
    void UpdateClient();
    void ReleaseClient();
    // The provider's frame caches go stale and the form repaints its frame.
    void RepaintFormFrame();

private:
    TkSkinProvider* FOwnerProvider;
    TCustomForm* FParentForm = nullptr;
    std::unique_ptr<TskMDIWnd, TObjectDeleter> FClientSubclass;
};
