/*
 * Builds the sources frame: a panel at the top, a button panel at the bottom and a browser filling
 * the rest. Loaded wires the browser's change event so the remove button follows the browser's
 * focus. It then switches the browser to a list view with columns. DelSourceClick deletes the
 * focused object through its owner after the user confirms.
 */
#include "browser/channels/InpSources.h"

#include "Components/skins/tools/kPanel.h"
#include "browser/Browser.h"
#include "platform/DialogService.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

TSourceFrame::TSourceFrame(TComponent* AOwner) : TPropsFrame(AOwner)
{
    kPanel1 = New<TkPanel>(this);
    kPanel1->SetName("kPanel1");
    kPanel1->SetCaption("kPanel1");
    kPanel1->SetAlign(alTop);
    kPanel1->SetHeight(25);
    kPanel1->SetParent(this);

    Panel1 = New<TPanel>(this);
    Panel1->SetName("Panel1");
    Panel1->SetCaption("");
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(40);
    Panel1->SetParent(this);
    Button1 = New<TButton>(this);
    Button1->SetName("Button1");
    Button1->SetCaption("Add Source");
    Button1->SetBounds(8, 8, 90, 25);
    Button1->SetParent(Panel1);
    DelSource = New<TButton>(this);
    DelSource->SetName("DelSource");
    DelSource->SetCaption("Remove Source");
    DelSource->SetBounds(106, 8, 90, 25);
    // Starts disabled; UpdateRemoveButton enables it once the browser reports a change while an
    // object is focused.
    DelSource->SetEnabled(false);
    DelSource->OnClick = [this](TObject* Sender) { DelSourceClick(Sender); };
    DelSource->SetParent(Panel1);

    TarnBrowser1 = New<TTarnBrowser>(this);
    TarnBrowser1->SetName("TarnBrowser1");
    TarnBrowser1->SetAlign(alClient);
    TarnBrowser1->SetParent(this);
}

void TSourceFrame::Loaded()
{
    inherited::Loaded();
    TarnBrowser1->OnChange = [this](TTarnObject*, int32_t, TColumnDef*, PDataNode) { UpdateRemoveButton(); };
    TarnBrowser1->SetAsListView(true);
    TarnBrowser1->SetWithColumns(true);
}

void TSourceFrame::SetObject(TTarnObject* Obj)
{
    inherited::SetObject(Obj);
    // After the inherited binding, stops without touching the browser when the frame is being
    // destroyed.
    if (IsDestroying(this))
        return;
    if (!TarnBrowser1->WithColumns())
        TarnBrowser1->SetWithColumns(true);
    TarnBrowser1->SetRootObject(nullptr);
}

void TSourceFrame::UpdateRemoveButton()
{
    // Called on every browser change, so the button is enabled exactly while something is focused.
    DelSource->SetEnabled(TarnBrowser1->FocusedObject() != nullptr);
}

void TSourceFrame::DelSourceClick(TObject*)
{
    TTarnObject* Obj = TarnBrowser1->FocusedObject();
    // Deletion goes through the owner's DeleteChild, so a focused object without an owner is left
    // alone.
    if (!Obj || !Obj->Owner())
        return;
    // The confirmation shows the object's display name; only OK deletes, and Cancel leaves the
    // source as it is.
    if (DialogService().MessageBox(Obj->GetDisplayName(), "Confirm delete", MB_OKCANCEL) == IDOK)
        Obj->Owner()->DeleteChild(Obj, true);
}
