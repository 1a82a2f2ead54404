// The hint window: a small top-most popup with the short hint of the control under the
// mouse. The application decides when it shows (HintPause, CM_HINTSHOWPAUSE), asks the
// control (CM_HINTSHOW with a THintInfo the control may change, including the window
// class to use) and hides it again (HintHidePause, CancelHint, any key or click).
#pragma once

#include <windows.h>

#include <string>

#include "platform/ui/Controls.h"

class THintWindow : public TCustomControl {
    TARN_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* AOwner);

    // Shows the window at Rect (screen coordinates) with the text, kept on the desktop.
    virtual void ActivateHint(TRect Rect, const std::string& AHint);
    // The same for a window class that draws from hint data of its own.
    virtual void ActivateHintData(TRect Rect, const std::string& AHint, void* AData);
    // The size the text needs, at most MaxWidth wide, with the top left at (0, 0).
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData);
    // True for the messages that hide a showing hint: keys, clicks, activation.
    virtual bool IsHintMsg(const MSG& Msg);
    void ReleaseHandle() { DestroyHandle(); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;

private:
    bool FActivating = false;
};

// The hint window class the application makes its hint window from.
extern TClass HintWindowClass;
