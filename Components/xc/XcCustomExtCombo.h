// TXcCustomExtCombo: the typed edit with a drop-down. A combo-style side button opens a
// control that a derived class makes, below the edit (above it near the screen's
// bottom) as a topmost tool window of its own that never takes the focus from the edit.
// While it is open keys and characters reach it as well as the edit; Enter closes it
// accepting, Esc, Ctrl+C, a click elsewhere or the loss of the focus cancelling.
#pragma once

#include <functional>
#include <memory>

#include "Components/xc/XcCustomMaskEdit.h"

using TXcAllowDropEvent = std::function<void(TObject* Sender, bool& AllowDrop)>;

class TXcCustomExtCombo : public TXcCustomMaskEdit {
    TARN_CLASS(TXcCustomExtCombo, TXcCustomMaskEdit)
public:
    explicit TXcCustomExtCombo(TComponent* AOwner);
    ~TXcCustomExtCombo() override;

    void BeforeDestruction() override;

    // Opens the drop-down, or closes it cancelling when open; nothing when vetoed. A
    // press on the button that just closed it only ends that press.
    void DropDown(TObject* Sender);
    void CloseUp(bool Accept);
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool Value) { FDroppedDown = Value; }
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    virtual TWinControl* GetDropDownControl() { return FDropDownControl.get(); }
    TXcSpeedButton* DropDownButton() const;

    TNotifyEvent OnDropDown;
    TXcAllowDropEvent OnAllowDropDown;
    TNotifyEvent OnBeforeDropDown;
    TNotifyEvent OnDropDownAccept;
    TNotifyEvent OnDropDownCancel;

protected:
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void ThemeChanged() override;

    // Makes the drop-down control and hands it over with SetDropDownControl. Pure: a class
    // without it cannot be made at all, rather than fail when the drop-down first opens.
    virtual void CreateDropDownControl() = 0;
    virtual void DropDownCreated() {}
    virtual void SizeDropDown() {}
    virtual bool AllowDropDown();
    virtual void SelectCurrent() {}
    virtual void BeforeDropDown() { Fire(OnBeforeDropDown, this); }
    virtual void DropDownCancel() { Fire(OnDropDownCancel, this); }
    virtual void DropDownAccept() { Fire(OnDropDownAccept, this); }
    virtual void InitMaskType() {}
    virtual void DoDropDown() { Fire(OnDropDown, this); }

    // First use: the control is made, hidden, parented to the edit and hooked.
    void CreateDropDown();
    void SetDropDownControl(TWinControl* Control);

private:
    void CancelFromOutside();

    bool FJustClosed = false;
    bool FDroppedDown = false;
    bool FLosingFocus = false;
    int FDropDownWidth = 0;
    std::unique_ptr<TWinControl, TObjectDeleter> FDropDownControl;
};
