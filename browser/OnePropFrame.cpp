/*
 * Builds one row of a property list, a label plus one editor control chosen by the parameter's
 * field kind. SetParam stores the parameter and calls SetObject, which binds the frame through the
 * base class and then has SetUpEditor either reuse the editor held in FEditor, when its class
 * matches exactly, or free it and make a new one laid over the hidden placeholder Edit1. Editors
 * of real-time objects drop their status-list subscriptions before being repointed and then
 * subscribe again with the parameter's masks. Notification clears FEditor when the editor is
 * removed, so a freed editor is not left there.
 */
#include "browser/OnePropFrame.h"

#include "Components/skins/engine/kFrameAdapter.h"
#include "browser/BitSetEditor.h"
#include "browser/BrowserColumns.h"
#include "browser/DateFieldEditor.h"
#include "browser/trnSkinEdits.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnobject/Dirty.h"

namespace {

// The real-time object whose status and data changes the editor follows; nil when none.
TTarnObject* RealTimeOf(TTarnObject* Obj)
{
    if (!Obj)
        return nullptr;
    if (Is<TRealTime>(Obj))
        return Obj;
    // An object that is not real-time itself may stand for one through AsRealTime; only a result
    // that really is a TRealTime counts.
    TTarnObject* Live = Obj->AsRealTime();
    return Is<TRealTime>(Live) ? Live : nullptr;
}

void DropSubscriptions(TControl* Editor)
{
    try {
        if (TheStatusList)
            TheStatusList->Unsubscribe(Editor, false);
    } catch (...) {
        // An editor that was never subscribed has nothing to drop.
    }
}

bool IsEnumKind(TSFieldKind Kind)
{
    return Kind == FK_WordKind || Kind == FK_ByteKind || Kind == FK_IntegerKind;
}

// Points an editor at a field of Obj. One that stood for that very field already follows
// it by itself and keeps what the user is typing; any other, a reused one that stood for
// another field of the same object too, shows the field anew.
template <class TEditor>
void PointEditor(TEditor* Editor, TSFieldKind Kind, uint32_t Id, TTarnObject* Obj)
{
    // Taken before the setters below change kind and id; compared afterwards, it would always
    // match.
    const bool SameField = Editor->BoundObject() == Obj && Editor->FieldKind() == Kind && Editor->FieldId() == Id;
    Editor->SetFieldKind(Kind);
    Editor->SetFieldId(Id);
    if (!SameField)
        Editor->ShowField(Obj);
}

}  // namespace

TOnePropFrm::TOnePropFrm(TComponent* AOwner) : TPropsFrame(AOwner)
{
    SetBounds(0, 0, RowWidth, RowHeight);
    Constraints()->SetMinWidth(RowWidth);
    Constraints()->SetMaxWidth(RowWidth);
    VertScrollBar()->SetVisible(false);
    kFrameAdapter1->SkinData()->SetSkinSection("BAR");
    Label1 = New<TLabel>(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetBounds(2, 3, 96, 13);
    Label1->Font()->SetName("Arial");
    Edit1 = New<TEdit>(this);
    Edit1->SetName("Edit1");
    Edit1->SetVisible(false);
    Edit1->SetParent(this);
    Edit1->SetBounds(101, 1, 204, 21);
}

TOnePropFrm::TOnePropFrm(TComponent* AOwner, const TLParam& Param) : TOnePropFrm(AOwner)
{
    SetParam(Param);
}

void TOnePropFrm::SetParam(const TLParam& Value)
{
    FParam = Value;
    SetObject(FParam.Obj);
}

template <class TEditor>
TEditor* TOnePropFrm::TakeEditor(bool& Created)
{
    Created = false;
    // The class must match exactly: an editor of a derived class is freed and replaced, not
    // reused.
    if (auto* Existing = dynamic_cast<TEditor*>(FEditor); Existing && Existing->ClassType() == TEditor::StaticClass()) {
        Existing->SetVisible(true);
        return Existing;
    }
    FreeAndNil(FEditor);
    auto* Editor = New<TEditor>(this);
    FEditor = Editor;
    // Tells the caller the editor is fresh; the calendar branch needs this to call Loaded once.
    Created = true;
    // Only a new editor is placed; a reused one keeps its parent and bounds.
    PlaceEditor(Editor);
    return Editor;
}

void TOnePropFrm::PlaceEditor(TControl* Editor)
{
    Editor->SetParent(this);
    // Takes Edit1's rectangle (101, 1, 204 by 21), so the editor sits right of the label.
    Editor->SetBounds(Edit1->Left(), Edit1->Top(), Edit1->Width(), Edit1->Height());
    Editor->SetAnchors(Edit1->Anchors());
    Editor->SetAlign(Edit1->Align());
}

void TOnePropFrm::SubscribeEditor()
{
    // With both masks zero the parameter wants no real-time updates and nothing is subscribed.
    if (FParam.StatusMask == 0 && FParam.DataMask == 0)
        return;
    if (TTarnObject* Live = RealTimeOf(FParam.Obj); Live && TheStatusList)
        TheStatusList->Subscribe(Live, FEditor, static_cast<uint32_t>(FParam.StatusMask),
                                 static_cast<uint32_t>(FParam.DataMask));
}

void TOnePropFrm::SetObject(TTarnObject* Obj)
{
    // The base class binds first, so BoundObject below already reflects Obj; a nil Obj frees the
    // editor.
    inherited::SetObject(Obj);
    if (!BoundObject()) {
        FreeAndNil(FEditor);
        return;
    }
    SetUpEditor(Obj);
    Label1->SetCaption(FParam.Title);
    // An editor SetUpEditor left disabled stays disabled; an enabled one is further limited by
    // IsEditingAllowed.
    if (FEditor && FEditor->Enabled())
        FEditor->SetEnabled(IsEditingAllowed());
}

void TOnePropFrm::SetUpEditor(TTarnObject* Obj)
{
    const bool Editable = (FParam.Options & LP_Editable) != 0;
    const TSFieldKind Kind = FParam.FieldKind;
    bool Created;
    if (IsPlainEditKind(Kind)) {
        auto* Edit = TakeEditor<TkaEdit>(Created);
        // Checked against the editor's previous object, before PointEditor moves it to the new
        // one.
        if (Is<TRealTime>(Edit->BoundObject()))
            DropSubscriptions(Edit);
        PointEditor(Edit, Kind, FParam.FieldId, FParam.Obj);
        Edit->SetProsKind((FParam.Options & LP_Percent) != 0);
        Edit->SetDivBy10Kind((FParam.Options & LP_DivBy10) != 0);
        Edit->SetWheelInc((FParam.Options & LP_WheelInc) != 0);
        Edit->SetZeroAsOne(FParam.ZeroAsOne != 0);
        Edit->SetEnabled(Editable);
        SubscribeEditor();
    } else if (Kind == FK_Bool) {
        auto* Check = TakeEditor<TkaCheckBox>(Created);
        Check->SetEnabled(Editable);
        if (Is<TRealTime>(Check->BoundObject()))
            DropSubscriptions(Check);
        PointEditor(Check, Kind, FParam.FieldId, FParam.Obj);
        SubscribeEditor();
    } else if (IsEnumKind(Kind)) {
        auto* Combo = TakeEditor<TkaComboBox>(Created);
        Combo->SetEnabled(Editable);
        Combo->SetImageMode((FParam.Options & LP_RefImage) != 0);
        // The row's height follows the combo's, plus 2 pixels.
        SetHeight(Combo->Height() + 2);
        // Unlike the edit and check box, the combo drops its subscriptions only when the new
        // object is real-time and the combo is not already on it.
        if (Is<TRealTime>(Obj) && Combo->BoundObject() != FParam.Obj)
            DropSubscriptions(Combo);
        PointEditor(Combo, Kind, FParam.FieldId, FParam.Obj);
        SubscribeEditor();
    } else if (IsBitSetKind(Kind)) {
        // Bit-set and date editors are not subscribed to the status list.
        auto* Bits = TakeEditor<TXcTarnCheckListCombo>(Created);
        Bits->SetEnabled(Editable);
        PointEditor(Bits, Kind, FParam.FieldId, FParam.Obj);
    } else if (Kind == FK_Date) {
        auto* Calendar = TakeEditor<TXcTarnCalendarEdit>(Created);
        // Only a newly made calendar gets Loaded; a reused one was loaded when it was made.
        if (Created)
            Calendar->Loaded();
        PointEditor(Calendar, Kind, FParam.FieldId, FParam.Obj);
        Calendar->SetEnabled(Editable);
    } else {
        // Shown, not edited.
        auto* Edit = TakeEditor<TkaEdit>(Created);
        // Read-only fields show in the label's font.
        Edit->Font()->Assign(Label1->Font());
        PointEditor(Edit, Kind, FParam.FieldId, FParam.Obj);
        Edit->SetEnabled(false);
    }
}

void TOnePropFrm::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FEditor)
        FEditor = nullptr;
}
