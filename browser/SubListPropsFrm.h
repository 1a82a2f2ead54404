// The property frame of the Ethernet output objects (TSubListPropsFrame): two sheets,
// "Output" and "Input", each a browser in list mode with columns. The object bound to it
// fills them: the output protocol object, which names this frame class, sets the frame's
// object-changed callback, and the callback roots the two browsers.
#pragma once

#include "browser/PropertiesFrame.h"
#include "tarnnet/EtherOutputs.h"

class TkPageControl;
class TkTabSheet;
class TTarnBrowser;

class TSubListPropsFrame : public TPropsFrame, public TSubListFrameLink {
    TARN_CLASS(TSubListPropsFrame, TPropsFrame)
public:
    explicit TSubListPropsFrame(TComponent* AOwner);

    using TPropsFrame::SetOnObjectChanged;
    void SetOnObjectChanged(TNotifyEvent Callback, TObject* Data) override;
    TTarnObject* BoundObject() override { return TPropsFrame::BoundObject(); }
    void SetOutputRoot(TTarnObject* Root) override;
    void SetInputRoot(TTarnObject* Root) override;

    TkPageControl* kPageControl1;
    TkTabSheet* OutputSheet;
    TkTabSheet* InputSheet;
    TTarnBrowser* OutputBrowser;
    TTarnBrowser* InputBrowser;

private:
    TTarnBrowser* AddSheet(TkTabSheet*& Sheet, const char* Name, const char* Caption);
};
