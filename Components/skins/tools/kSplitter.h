// The skinned splitter: the platform's splitter with its skin state (kind ckSplitter,
// section "SPLITTER"), 6 pixels wide. Hints are held back from a press until the release,
// the loss of the capture or the splitter's end; with AutoSnap a press first brings a
// collapsed (zero-size) sibling to the splitter's edge.
//
// While its skin manager holds its section it paints the section's item over its
// parent's background: state 1 while hot or focused, 2 while pressed with rsUpdate.
#pragma once

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/ExtCtrls.h"

class TkSplitter : public TSplitter {
    TARN_CLASS(TkSplitter, TSplitter)
public:
    explicit TkSplitter(TComponent* AOwner);
    ~TkSplitter() override;

    void AfterConstruction() override;
    void Loaded() override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    bool SplitterPressed() const { return FSplitterPressed; }

protected:
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    void SnapCollapsedSiblings();
    void SkinnedDispatch(TMessage& Message);
    void LookChanged();
    void GiveHintsBack();

    TkSkinnedControlState FSkin;
    bool FSplitterPressed = false;
    bool FHoldsHints = false;
};
