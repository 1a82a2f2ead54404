// TXcAttachedLabel: the label an edit or a list box keeps beside itself, above, below,
// left or right of it at Spacing pixels. It follows the control's bounds, parent,
// visibility, enabled state and reading order, and is stored as "SubLabel". The control
// holds one as a member and routes its SetBounds, SetParent, SetName, Loaded,
// Notification and state messages here:
//
//   void TXcBaseEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
//   {
//       const TLifeFlag::TWatch Alive = LifeWatch();  // OnResize may free the control
//       inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
//       if (Alive())
//           FAttachedLabel.Place();
//   }
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

class TControl;
class TStream;
class TWinControl;

enum TXcLabelPosition : uint8_t { lpAbove, lpBelow, lpLeft, lpRight };

class TXcAttachedLabel {
public:
    explicit TXcAttachedLabel(TWinControl* Control) : FControl(Control) {}
    TXcAttachedLabel(const TXcAttachedLabel&) = delete;
    TXcAttachedLabel& operator=(const TXcAttachedLabel&) = delete;

    TControl* Label() const { return FLabel; }
    // The control hears when the label is freed (Notification) and lets go of it.
    void SetLabel(TControl* Value);
    TXcLabelPosition Position() const { return FPosition; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    // The label takes the control's width (above, below) or height (left, right).
    bool Fit() const { return FFit; }
    void SetFit(bool Value) { FFit = Value; }
    // Stores Position and moves the label there; nothing while the control loads.
    void Place(TXcLabelPosition Position);
    void Place() { Place(FPosition); }
    // Whether the control takes the stored property "SubLabel" when it is read.
    bool ReadsLabel() const { return FReadsLabel; }
    void SetReadsLabel(bool Value) { FReadsLabel = Value; }
    // "SubLabel": where the label stands (position, spacing, fit) and the label's caption
    // and size. Read into the label only with ReadsLabel; a short value or one with an
    // unknown position or flag changes nothing.
    void WriteSubLabel(TStream* Stream) const;
    void ReadSubLabel(TStream* Stream);

    // CM_VISIBLECHANGED, CM_ENABLEDCHANGED and CM_BIDIMODECHANGED of the control.
    void CopyState();
    // The control's new parent: the label joins it and shows.
    void ParentChanged();
    // While designing, a caption that is empty or the old name follows a rename.
    void Renamed(const std::string& OldName, const std::string& NewName);
    void Notification(TComponent* AComponent, TOperation Operation);

private:
    TWinControl* FControl;
    TControl* FLabel = nullptr;
    TXcLabelPosition FPosition = lpAbove;
    int FSpacing = 3;
    bool FFit = false;
    bool FReadsLabel = false;
};
