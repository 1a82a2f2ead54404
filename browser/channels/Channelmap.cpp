/*
 * Builds the output window around a network channel frame and binds it to one DMX area or block.
 * The constructor lays out the frame and binds the object through SetObject. It then puts the
 * frame in monitor-only mode and installs a binding hook, so the caption follows whatever area the
 * frame is bound to later. FindOutputForm scans the application's components for a window already
 * bound to a given object.
 */
#include "browser/channels/Channelmap.h"

#include "Components/skins/tools/kToolBar.h"
#include "browser/Drag.h"
#include "browser/channels/ChannelView.h"
#include "browser/channels/TarnChanViewFrame.h"
#include "platform/Application.h"
#include "tarnnet/DmxAreas.h"

namespace {

// Walks up the owner chain from Obj and returns the first non-empty stored name. The result is
// empty when Obj is null or no object in the chain has a name.
std::string NearestStoredName(TTarnObject* Obj)
{
    for (; Obj; Obj = Obj->Owner())
        if (!Obj->GetStoredName().empty())
            return Obj->GetStoredName();
    return {};
}

}  // namespace

TOutputform::TOutputform(TComponent* AOwner, bool NoSources, TTarnObject* Obj) : TForm(AOwner)
{
    SetCaption("Outputform");
    SetClientSize(846, 548);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    // Closing frees the window instead of hiding it.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };

    TChanFrame1 = New<TTarnChanFrame>(this);
    TChanFrame1->SetName("TChanFrame1");
    TChanFrame1->SetAlign(alClient);
    TChanFrame1->SetParent(this);
    TChanFrame1->SourceFrame1->SetWidth(395);
    TChanFrame1->Formatbar->SetButtonWidth(39);
    TChanFrame1->Channelbar->SetButtonWidth(27);
    // Levels come from the bound object only.
    TChanFrame1->SetLevelData({});
    if (NoSources)
        TChanFrame1->SetSourcesAvailable(false);

    // SetObject sets the caption itself, because the hook that would do so is only installed
    // below.
    SetObject(Obj);
    TChanFrame1->SetMonitorOnly(true);
    TChanFrame1->EditCombo->SetEnabled(false);
    TChanFrame1->SetBindingHook([this](TObject*) { UpdateCaption(); });
    // The view takes a DMX block dragged from a browser (the pointer says so); the drop
    // itself changes nothing.
    TChanFrame1->View->OnDragOver = [](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        auto* Drag = dynamic_cast<TSDrag*>(Source);
        Accept = Drag && dynamic_cast<TDmxBlock*>(Drag->Payload());
    };
    TChanFrame1->View->OnDragDrop = [](TObject*, TObject*, int, int) {};
}

void TOutputform::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // With no parent window, the form is a free top-level window and not tied to the main form.
    Params.WndParent = nullptr;
}

void TOutputform::SetObject(TTarnObject* Obj)
{
    // FBound is assigned last and only for an area or a block, so a rejected object leaves the old
    // binding and the old caption in place.
    if (!Obj || Obj == FBound)
        return;
    if (auto* Area = dynamic_cast<TDmxArea*>(Obj))
        TChanFrame1->SetArea(Area);
    else if (auto* Block = dynamic_cast<TDmxBlock*>(Obj))
        TChanFrame1->SetBlock(Block);
    else
        return;
    UpdateCaption();
    FBound = Obj;
}

void TOutputform::UpdateCaption()
{
    TDmxArea* Area = TChanFrame1->Area();
    if (!Area)
        return;
    const std::string Name = NearestStoredName(Area);
    const std::string Program = Application->Title();
    // With area name "R" and program title "P", an input-side area gives "From R to P"; any other
    // area gives "From P to R".
    SetCaption(Area->IsInputSide() ? "From " + Name + " to " + Program : "From " + Program + " to " + Name);
}

TOutputform* FindOutputForm(TTarnObject* Obj)
{
    if (!Obj || !Application)
        return nullptr;
    // Returns the first match in component order, so a second window bound to the same object is
    // never found.
    for (int I = 0; I < Application->ComponentCount(); ++I)
        if (auto* Form = dynamic_cast<TOutputform*>(Application->Components(I)); Form && Form->Bound() == Obj)
            return Form;
    return nullptr;
}
