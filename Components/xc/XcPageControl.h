// TXcTabSheet: a page of the platform's page control that shows the themed tab-page
// background its page control provides while the library uses the visual style.
#pragma once

#include "Components/xc/core/XcCustomComponent.h"
#include "platform/stdctrls/ComCtrls.h"

class TXcTabSheet : public TTabSheet {
    TARN_CLASS(TXcTabSheet, TTabSheet)
public:
    explicit TXcTabSheet(TComponent* AOwner) : TTabSheet(AOwner) {}

    const TXcAboutVar& About() const { return FAbout; }
    void SetAbout(const TXcAboutVar& Value) { FAbout = Value; }

protected:
    void Dispatch(TMessage& Message) override;

private:
    TXcAboutVar FAbout;
};
