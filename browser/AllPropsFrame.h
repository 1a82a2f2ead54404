// The all-properties frame (TallPropsFrm), the frame an object gets when it names none:
// one TOnePropFrm row per parameter of the object, in a scroll box. Every change notice
// of the object reads the parameters again and rebuilds the rows (values included); a
// step notice leaves the rows to their own editors.
#pragma once

#include <vector>

#include "browser/PropertiesFrame.h"
#include "tarnobject/core/FieldKinds.h"

class TkScrollBox;
class TOnePropFrm;

class TallPropsFrm : public TPropsFrame {
    TARN_CLASS(TallPropsFrm, TPropsFrame)
public:
    explicit TallPropsFrm(TComponent* AOwner);
    ~TallPropsFrm() override;

    void FieldChanged(TTarnObject* Obj, TSFieldKind FieldKind, bool IsIncrement, uint32_t FieldId) override;

    // The rows in use, top to bottom.
    std::vector<TOnePropFrm*> Rows() const;
    const TLParamDef& Params() const { return FParams; }

    TkScrollBox* Panel1;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Layout(const TLParamDef& Params);
    // A row left over is hidden now and freed once the notice that made it left over has
    // returned: an editor of that row may be the one whose write caused the notice.
    void Retire(TOnePropFrm* Row);
    void RetireWindowProc(TMessage& Message);
    void FreeRetired();

    TLParamDef FParams;
    std::vector<TOnePropFrm*> FRetired;
    // Made at the first row retired; the frame needs no window of its own for it.
    HWND FRetireWindow = nullptr;
};
