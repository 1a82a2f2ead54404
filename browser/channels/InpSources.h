// The sources frame: a property frame beside a network channel frame that lists the input
// sources of the bound DMX block in a browser, with a button that removes the focused
// source after the user confirms.
#pragma once

#include "browser/PropertiesFrame.h"

class TButton;
class TPanel;
class TTarnBrowser;
class TkPanel;

class TSourceFrame : public TPropsFrame {
    TARN_CLASS(TSourceFrame, TPropsFrame)
public:
    explicit TSourceFrame(TComponent* AOwner);

    void Loaded() override;
    // Binds the frame; the browser shows columns and no root object.
    void SetObject(TTarnObject* Obj) override;

    TTarnBrowser* TarnBrowser1;
    TPanel* Panel1;
    TButton* Button1;
    TButton* DelSource;
    TkPanel* kPanel1;

    // "Remove Source": the focused object, when it has an owner, goes after an OK to
    // "Confirm delete".
    void DelSourceClick(TObject* Sender);

private:
    void UpdateRemoveButton();
};
