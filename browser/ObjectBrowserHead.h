// The header of a browser window (TObjectBrowserHeader): a property frame bound to the
// window's root, with a "Back" button (whose click does nothing) and a combo edit.
#pragma once

#include "browser/PropertiesFrame.h"

class TkComboEdit;
class TkPanel;
class TkSpeedButton;

class TObjectBrowserHeader : public TPropsFrame {
    TARN_CLASS(TObjectBrowserHeader, TPropsFrame)
public:
    explicit TObjectBrowserHeader(TComponent* AOwner);

    TkPanel* kPanel;
    TkSpeedButton* BackBtn;
    TkComboEdit* kComboEdit1;
};
