/*
 * Implements the base property frame and two functions that create frames. SetObject is the
 * centre: it stores the object, re-registers the FK_Text field listener when the object changes,
 * rebinds child controls, runs AfterBind and FieldChanged for all fields, and fires
 * OnObjectChanged on a change. Object notices arrive through Dispatch, which sends broadcast
 * object messages to ObjectMessage instead of the inherited handler; that forwards data changes of
 * the bound object and unbinds or follows when the object or an ancestor is deleted or exchanged.
 * CreateFrameFromDescription remakes a frame from the text GetDescription writes, and
 * ShowPropsFrame reuses or replaces the frame in a browser panel.
 */
#include "browser/PropertiesFrame.h"

#include <atomic>

#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/xc/XcCustomPanel.h"
#include "browser/FrameFix.h"
#include "browser/InputBox.h"
#include "browser/SMultiControl.h"
#include "browser/TarnEdit.h"
#include "browser/trnSkinEdits.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Shared by every frame; each constructor increments it for the next name.
std::atomic<unsigned> FrameNumber{0};

// Only these containers are descended into when binding; other containers' children stay unbound.
bool IsBoundContainer(TControl* Control)
{
    return Is<TPanel>(Control) || Is<TXcCustomPanel>(Control) || Is<TGroupBox>(Control);
}

}  // namespace

TPropsFrame::TPropsFrame(TComponent* AOwner) : TFrame(nullptr)
{
    SetName("PF" + std::to_string(++FrameNumber));
    if (AOwner)
        AOwner->InsertComponent(this);
    SetBounds(0, 0, 309, 230);
    SetTabStop(true);
    TControlStyle Style = ControlStyle();
    Style.Include(csDisplayDragImage);
    // The frame paints its own background instead of the parent's.
    Style.Exclude(csParentBackground);
    SetControlStyle(Style);
    kFrameAdapter1 = New<TkFrameAdapter>(this);
    kFrameAdapter1->SkinData()->SetSkinSection("GROUPBOX");
    OnResize = [this](TObject*) { FrameResize(); };
}

void TPropsFrame::BeforeDestruction()
{
    // Freed directly or by its owner, the frame unbinds as one being destroyed: it leaves
    // the hub and tells OnObjectChanged even when it was unbound.
    Destroying();
    // Destroying must come first: it sets csDestroying, which SetObject reads so that even nil to
    // nil counts as a change.
    SetObject(nullptr);
    inherited::BeforeDestruction();
}

void TPropsFrame::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    // A new parent may be a form the frame now fills alone, so its caption is refreshed.
    UpdateHostCaption(nullptr);
}

void TPropsFrame::FrameResize()
{
    // Before a window handle exists the skin refresh is given nil.
    RefreshFrameSkin(kFrameAdapter1->SkinData(), HandleAllocated() ? Handle() : nullptr);
}

void TPropsFrame::SetObject(TTarnObject* Obj)
{
    // While destroying, the same object still counts as changed so the listener is removed and
    // OnObjectChanged fires.
    const bool Changed = Obj != FObject || ComponentState().Contains(csDestroying);
    FObject = Obj;
    if (Changed) {
        if (Obj)
            AddFieldListener(Obj, this, FK_Text, 0, false);
        else
            RemoveFieldListener(nullptr, this, FK_Text, 0);
    }
    // Rebinding runs on every call, even for the same object.
    BindControls();
    AfterBind();
    FieldChanged(Obj, FK_Undefined, false, 0);
    if (Changed)
        Fire(OnObjectChanged, this);
}

void TPropsFrame::FieldChanged(TTarnObject*, TSFieldKind, bool, uint32_t) {}

void TPropsFrame::GetDescription(std::string& Text)
{
    TStringList List;
    List.SetValue("ClassName", ClassName());
    // Example: an unbound frame writes ObjectClass as 0.
    List.SetValue("ObjectClass", std::to_string(FObject ? FObject->ClassId() : 0));
    Text = List.CommaText();
}

void TPropsFrame::LoadDescription(TStringList*, intptr_t) {}

void TPropsFrame::GetCaption(std::string& Text)
{
    Text = FObject ? FObject->GetDisplayName() : std::string();
}

void TPropsFrame::UpdateHostCaption(TWinControl* Control)
{
    if (!Control)
        Control = Parent();
    auto* Form = dynamic_cast<TCustomForm*>(Control);
    // Only a form whose single control is this frame, and only while bound.
    if (!Form || !FObject || Form->ControlCount() != 1)
        return;
    std::string Caption;
    GetCaption(Caption);
    Form->SetCaption(Caption);
}

void TPropsFrame::BindControls()
{
    for (int I = 0; I < ControlCount(); ++I)
        BindChildControl(Controls(I));
    UpdateHostCaption(nullptr);
}

void TPropsFrame::BindChildControl(TControl* Control)
{
    // Each binder acts only on its own classes.
    BindFieldControl(Control, FObject);
    BindTrnControl(Control, FObject);
    BindTrnSkinControl(Control, FObject);
    // Recursion stops at anything but a panel, custom panel or group box.
    if (!IsBoundContainer(Control))
        return;
    auto* Container = static_cast<TWinControl*>(Control);
    for (int I = 0; I < Container->ControlCount(); ++I)
        BindChildControl(Container->Controls(I));
}

void TPropsFrame::ObjectExchanged(TTarnObject* Old, TTarnObject* New)
{
    // The bound object itself was exchanged: the frame follows it; an owner of it was:
    // the frame lets go.
    SetObject(Old == FObject ? New : nullptr);
}

void TPropsFrame::ObjectMessage(TMessage& Message)
{
    TTarnObject* Obj = static_cast<TObjMessage&>(Message).Obj;
    switch (Message.Msg) {
    case OM_DataChanged:
    case OM_DataInc:
        // Changes to other objects, including children of the bound one, are ignored here.
        if (FObject && Obj == FObject)
            FieldChanged(Obj, static_cast<TSFieldKind>(TOMDataChanged{Message}.FieldKind()), Message.Msg == OM_DataInc,
                         TOMDataChanged{Message}.FieldId());
        break;
    case OM_SobjToBeDeleted: {
        if (!FObject)
            break;
        bool Going;
        try {
            // Deletion of the bound object or of any ancestor unbinds the frame.
            Going = IsAncestorOrSelf(FObject, Obj);
        } catch (...) {
            // The object is already being torn down.
            Going = true;
        }
        if (Going)
            SetObject(nullptr);
        break;
    }
    case OM_SObjExchanged: {
        if (!FObject)
            break;
        TTarnObject* New = TOMExchanged{Message}.NewObj();
        // ObjectExchanged then decides between following the new object and letting go.
        if (Obj == FObject || IsAncestorOrSelf(FObject, Obj))
            ObjectExchanged(Obj, New);
        break;
    }
    default: break;
    }
}

void TPropsFrame::Dispatch(TMessage& Message)
{
    // Broadcast object messages are handled entirely here and never reach the inherited
    // dispatcher.
    if (IsBroadcastObjMessage(Message.Msg)) {
        ObjectMessage(Message);
        return;
    }
    inherited::Dispatch(Message);
}

void TPropsFrame::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Digits and separators are the keypad's only while a keypad box is active.
    if (ActiveInputBox)
        InputKeyDown(this, Key, Shift);
    inherited::KeyDown(Key, Shift);
}

void TPropsFrame::KeyPress(char& Key)
{
    if (ActiveInputBox)
        InputKeyPress(this, Key);
    inherited::KeyPress(Key);
}

TPropsFrame* CreateFrameFromDescription(TComponent* Owner, TStringList* List, intptr_t Value)
{
    if (!List)
        return nullptr;
    TPropsFrame* Frame = nullptr;
    try {
        const std::string Name = List->Values("ClassName");
        const std::string ObjectClass = List->Values("ObjectClass");
        int32_t ClassId = 0;
        // A description holds a class id in decimal: any other text is not one that a
        // frame wrote, and no frame is made from it.
        if (Name.empty() || (!ObjectClass.empty() && !TryStrToInt(ObjectClass, ClassId)))
            return nullptr;
        TClass Class = FindClassByName(Name);
        // The class must derive from TPropsFrame and have a way to make a component.
        if (!Class || !Class->InheritsFrom(TPropsFrame::StaticClass()) || !Class->NewComponent)
            return nullptr;
        Frame = static_cast<TPropsFrame*>(Class->NewComponent(Owner));
        Frame->LoadDescription(List, Value);
        return Frame;
    } catch (...) {
        // Frees the frame if LoadDescription threw; Frame is still nil if creation itself threw.
        FreeObject(Frame);
        return nullptr;
    }
}

TPropsFrame* ShowPropsFrame(TTarnObject* Obj, TComponent* BrowserWindow, TWinControl* Panel,
                            const TObjectProvider& ObjectProvider)
{
    auto FreeAll = [Panel] {
        while (Panel->ControlCount() > 0)
            FreeObject(Panel->Controls(0));
    };
    if (!Obj) {
        FreeAll();
        return nullptr;
    }
    TClass FrameClass = Obj->GetPropsFrameClass();
    // Example: controls A, B, C with C of the wanted class leave C alone; A and B, neither wanted,
    // leave B, replaced below.
    while (Panel->ControlCount() > 1 && Panel->Controls(0)->ClassType() != FrameClass)
        FreeObject(Panel->Controls(0));
    if (!FrameClass) {
        FreeAll();
        return nullptr;
    }
    // Without a provider the frame binds to the shown object itself.
    TTarnObject* Provided = ObjectProvider ? ObjectProvider(Obj) : Obj;
    if (Panel->ControlCount() > 0 && Panel->Controls(0)->ClassType() == FrameClass) {
        auto* Reused = dynamic_cast<TPropsFrame*>(Panel->Controls(0));
        if (Reused)
            Reused->SetObject(Provided);
        return Reused;
    }
    // The old control is taken off the panel now and freed only after the new frame is in, even
    // when no frame was made.
    TControl* Old = Panel->ControlCount() > 0 ? Panel->Controls(0) : nullptr;
    if (Old)
        Old->SetParent(nullptr);
    auto* Frame = dynamic_cast<TPropsFrame*>(Obj->CreatePropsFrame(BrowserWindow, FrameClass));
    if (Frame) {
        Frame->SetBounds(0, 0, Panel->ClientWidth(), Panel->ClientHeight());
        Frame->SetAlign(alClient);
        // Bound before it is parented, so setting the parent already finds an object for the host
        // caption.
        Frame->SetObject(Provided);
        Frame->Show();
        Frame->SetParent(Panel);
    }
    FreeObject(Old);
    return Frame;
}
