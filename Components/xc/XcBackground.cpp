/*
 * Resolves the background a control shows through: a control whose direct parent is a form takes
 * it from the form's first non-control component offering IXcBackground, any other control from
 * its parent when that parent offers the interface. The functions look the provider up, map points
 * into its image, fetch its palette, ask children to refresh, and pass the visual-style switch to
 * a form's components.
 */
#include "Components/xc/XcBackground.h"

#include "platform/Graphics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

namespace {

// Only the direct parent counts, so a control inside a panel on a form gets nil here.
TCustomForm* ParentForm(TControl* Control)
{
    return Control ? dynamic_cast<TCustomForm*>(Control->Parent()) : nullptr;
}

}  // namespace

TInterfacePtr<IXcBackground> FindFormBackgroundProvider(TCustomForm* Form)
{
    if (!Form)
        return nullptr;
    for (int I = 0; I < Form->ComponentCount(); ++I) {
        TComponent* Component = Form->Components(I);
        // A control offering the interface is passed over even when it comes first, so only
        // non-visual components can provide a form's background.
        if (Is<TControl>(Component))
            continue;
        if (auto Provider = SupportsInterface<IXcBackground>(Component))
            return Provider;
    }
    return nullptr;
}

TBitmap* GetParentBackgroundImage(TControl* Control)
{
    if (!Control)
        return nullptr;
    if (TCustomForm* Form = ParentForm(Control)) {
        auto Provider = FindFormBackgroundProvider(Form);
        return Provider ? Provider->GetBackgroundImage() : nullptr;
    }
    auto Parent = SupportsInterface<IXcBackground>(Control->Parent());
    return Parent ? Parent->GetBackgroundImage() : nullptr;
}

bool HasParentBackgroundImage(TControl* Control)
{
    auto Self = SupportsInterface<IXcBackground>(Control);
    if (!Self)
        return false;
    if (TCustomForm* Form = ParentForm(Control)) {
        auto Provider = FindFormBackgroundProvider(Form);
        return Provider && Provider->HasBackgroundImage();
    }
    auto Parent = SupportsInterface<IXcBackground>(Control->Parent());
    return Parent && Self->IsSeeThrough() && Parent->HasBackgroundImage();
}

void MapControlToBackground(TControl* Control, TPoint P, TPoint& Q)
{
    Q = P;
    if (!Control)
        return;
    if (TCustomForm* Form = ParentForm(Control)) {
        // The control's own position is the whole offset on a form with a provider; e.g. P (5,5)
        // in a control at (10,20) gives Q (15,25). Without a provider Q stays P.
        if (FindFormBackgroundProvider(Form))
            Q = TPoint{P.X + Control->Left(), P.Y + Control->Top()};
        return;
    }
    if (auto Parent = SupportsInterface<IXcBackground>(Control->Parent())) {
        TPoint Offset;
        // The control's position goes through the parent's own mapping, and P is shifted by the
        // offset that comes back.
        Parent->MapToBackground(TPoint{Control->Left(), Control->Top()}, Offset);
        Q = TPoint{P.X + Offset.X, P.Y + Offset.Y};
    }
}

HPALETTE GetParentBackgroundPalette(TControl* Control)
{
    // The palette is taken only when the control shows the parent's image, which also needs the
    // control to offer the interface itself.
    if (!HasParentBackgroundImage(Control))
        return nullptr;
    TBitmap* Image = GetParentBackgroundImage(Control);
    return Image ? Image->Palette() : nullptr;
}

void NotifyBackgroundChildren(TControl* Control, TControl* Source)
{
    auto Container = SupportsInterface<IXcBackground>(Source);
    // Source is tried first; Control serves as the container only when Source does not offer the
    // interface.
    if (!Container)
        Container = SupportsInterface<IXcBackground>(Control);
    if (!Container)
        return;
    for (int I = 0; I < Container->GetChildCount(); ++I) {
        TControl* Child = Container->GetChildAt(I);
        if (Child == Control)
            continue;
        if (auto ChildBackground = SupportsInterface<IXcBackground>(Child))
            ChildBackground->RefreshBackground();
    }
}

void NotifyBackgroundChildren(TControl* Control)
{
    NotifyBackgroundChildren(Control, Control);
}

void SetFormCtlXP(TCustomForm* Form, bool Value)
{
    if (!Form)
        return;
    for (int I = 0; I < Form->ComponentCount(); ++I)
        if (auto Control = SupportsInterface<IXcCtlXPControl>(Form->Components(I)))
            Control->SetCtlXP(Value);
}
