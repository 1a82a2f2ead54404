// The subclass of a skinned MDI form's client window: the client's background and its
// 2-pixel border come from the form's cached window image, so the client looks like part
// of the form; its scroll bars are the skinned ones. "Skinned" here follows the form: its
// provider's skin state decides, not the client's own.
//
// The form's provider makes it on the form's client window and frees it:
//
//   auto* Client = New<TskMDIWnd>(Provider);
//   ...
//   Client->Free();
#pragma once

#include "Components/skins/engine/skEditWnds.h"

class TCustomForm;
class TkSkinProvider;

// The form's MDI client window; while the form is still making it, the form does not know
// it yet and it is found among the form's child windows. Nil for a form without one.
HWND MDIClientWindow(TCustomForm* Form);

class TskMDIWnd : public TskBaseWnd {
    TARN_CLASS(TskMDIWnd, TskBaseWnd)
public:
    // On the provider's form's MDI client, with a skin state of its own in the form's
    // section rather than a section of the client's own: the client shows the form's image,
    // so its background and colour answers are the form's.
    explicit TskMDIWnd(TkSkinProvider* AProvider);
    // Forgets the provider and its skin state; both belong to the form.
    ~TskMDIWnd() override;
    void WndProc(TMessage& Message) override;

    // The form's skin state is skinned with an active skin.
    bool FormSkinned() const;
    // The active MDI child is maximised: it covers the client.
    bool ActiveChildMaximized() const;
    // The client area from the form's image (or the provider's colour without one) into DC.
    void PaintClientBackground(HDC DC);

    TCustomForm* Form = nullptr;
    TkCommonData* FormSkinData = nullptr;
    TkSkinProvider* Provider = nullptr;

    // The client's top-left corner in the form's window image.
    TPoint PlaceInForm() const;

private:
    bool HandleBefore(TMessage& Message);
    void HandleAfter(const TMessage& Message);
    // The edge and the bars into a DC of the whole window.
    void PaintFrame(HDC DC);
    void ArrangedChildren();
    void FrameMenuChanged();
    void PaintMaximizedSplitters();
};
