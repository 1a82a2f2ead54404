// The toolkit's tree view (the platform's tree-view window) as far as code that paints it
// anew needs it: the window and its drawing event, which the window's custom drawing asks
// before it paints the tree.
//
//   auto* Tree = New<TTreeView>(Form);
//   Tree->SetParent(Form);
//   Tree->OnCustomDraw = [](TObject*, const TRect& R, bool& DefaultDraw) { ... };
#pragma once

#include <functional>

#include "platform/ui/Controls.h"

// The whole client area R is about to be painted; DefaultDraw false leaves it to the handler.
using TTVCustomDrawEvent = std::function<void(TObject* Sender, const TRect& R, bool& DefaultDraw)>;

class TTreeView : public TWinControl {
    TARN_CLASS(TTreeView, TWinControl)
public:
    explicit TTreeView(TComponent* AOwner);

    TTVCustomDrawEvent OnCustomDraw;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;

private:
    void CNNotify(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void GiveColorToTree();
};
