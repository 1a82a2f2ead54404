// One labelled editor for one parameter of an object (TOnePropFrm), a row of the
// all-properties frame: the label shows the parameter's title, the editor is chosen by the
// parameter's field kind (an edit, a check box, a list of enumerated values, a check list
// of bits or a calendar edit) and takes the place of the row's placeholder edit.
#pragma once

#include "browser/PropertiesFrame.h"
#include "tarnobject/core/FieldKinds.h"

class TEdit;
class TLabel;

class TOnePropFrm : public TPropsFrame {
    TARN_CLASS(TOnePropFrm, TPropsFrame)
public:
    // A row's fixed width and its height.
    static constexpr int RowWidth = 308;
    static constexpr int RowHeight = 23;

    explicit TOnePropFrm(TComponent* AOwner);
    TOnePropFrm(TComponent* AOwner, const TLParam& Param);

    const TLParam& Param() const { return FParam; }
    // Copies Param and binds the row to its object.
    void SetParam(const TLParam& Value);

    // Chooses, reuses or replaces the editor for the parameter's field kind.
    void SetObject(TTarnObject* Obj) override;

    // The editor; nil while unbound.
    TControl* Editor() const { return FEditor; }

    TLabel* Label1;
    // Invisible: the editor takes its bounds, anchors and alignment.
    TEdit* Edit1;

protected:
    // The row binds only its editor.
    void BindControls() override {}
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    template <class TEditor>
    TEditor* TakeEditor(bool& Created);
    void PlaceEditor(TControl* Editor);
    void SubscribeEditor();
    void SetUpEditor(TTarnObject* Obj);

    TLParam FParam;
    TControl* FEditor = nullptr;
};
