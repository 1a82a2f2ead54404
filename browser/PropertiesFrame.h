// Property frames: a frame bound to one TTarnObject that shows and edits its fields.
// TPropsFrame carries the binding: it listens to the object's notices, binds every
// field-bound control placed on it to the object, passes the object's changes to
// FieldChanged, lets go of the object when it (or an owner) is about to be freed or is
// exchanged, and describes itself as text so that a window layout can make it again.
//
//   auto* Frame = New<TallPropsFrm>(Window);   // or Obj->CreatePropsFrame(Window, Class)
//   Frame->SetParent(Panel);
//   Frame->SetObject(Obj);                     // binds the frame and its controls
//
// ShowPropsFrame puts the frame an object asks for into a browser window's panel, reusing
// the frame already there when it is of the same class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Forms.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"

class TStringList;
class TStrings;
class TkFrameAdapter;

class TPropsFrame : public TFrame {
    TARN_CLASS(TPropsFrame, TFrame)
public:
    // Made without an owner and named "PF<n>", then inserted into AOwner's components, so
    // that two frames of one owner never clash by name.
    explicit TPropsFrame(TComponent* AOwner);

    void BeforeDestruction() override;
    void SetParent(TWinControl* AParent) override;

    TTarnObject* BoundObject() const { return FObject; }
    // Binds the frame to Obj (nil unbinds) and its controls again, then FieldChanged for
    // every field; OnObjectChanged only when the object changed.
    virtual void SetObject(TTarnObject* Obj);
    // Obj's FieldKind/FieldId changed (FK_Undefined: every field); IsIncrement for a step.
    virtual void FieldChanged(TTarnObject* Obj, TSFieldKind FieldKind, bool IsIncrement, uint32_t FieldId);
    // "ClassName=<class>,ObjectClass=<object's class id, 0 unbound>".
    virtual void GetDescription(std::string& Text);
    // After the frame was made from a description.
    virtual void LoadDescription(TStringList* List, intptr_t Value);

    // The object's display name; empty when unbound.
    virtual void GetCaption(std::string& Text);
    // Asked by a host before it replaces or closes the frame.
    virtual bool CanClose() { return true; }
    // A form (Control nil: the frame's parent) that holds only this frame takes its caption.
    virtual void UpdateHostCaption(TWinControl* Control);

    TkFrameAdapter* FrameAdapter() const { return kFrameAdapter1; }
    // The frame's OnResize: the frame adapter refreshes the skin (nothing while no skin
    // is loaded).
    void FrameResize();

    void SetOnObjectChanged(TNotifyEvent Value) { OnObjectChanged = std::move(Value); }
    TNotifyEvent OnObjectChanged;

protected:
    void Dispatch(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

    virtual void AfterBind() {}
    // Binds each direct child, and the children of panels and group boxes, to the object.
    virtual void BindControls();
    virtual void Unbind() {}
    // Old, or an owner of it, was exchanged for New.
    virtual void ObjectExchanged(TTarnObject* Old, TTarnObject* New);

    TkFrameAdapter* kFrameAdapter1;

private:
    void BindChildControl(TControl* Control);
    void ObjectMessage(TMessage& Message);

    TTarnObject* FObject = nullptr;
};

using TPropsFrameClass = TClass;

// A frame made from a description (see TPropsFrame::GetDescription) by the class registered
// under its "ClassName", owned by Owner and asked to LoadDescription(List, Value); nil for
// a missing or unknown class, an "ObjectClass" that is not a decimal number, or when
// anything on the way fails.
TPropsFrame* CreateFrameFromDescription(TComponent* Owner, TStringList* List, intptr_t Value);

// Maps the object shown to the object its frame is bound to.
using TObjectProvider = std::function<TTarnObject*(TTarnObject* Obj)>;

// Puts Obj's frame into Panel and binds it: the frame there is reused when it is of the
// class Obj asks for, else replaced by one Obj makes (owned by BrowserWindow). Obj nil, or
// an object that names no frame, empties Panel. The frame in Panel, or nil.
TPropsFrame* ShowPropsFrame(TTarnObject* Obj, TComponent* BrowserWindow, TWinControl* Panel,
                            const TObjectProvider& ObjectProvider = nullptr);
