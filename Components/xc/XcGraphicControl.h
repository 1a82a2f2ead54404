// TXcGraphicControl: a windowless library control with a bevel of its own.
#pragma once

#include <memory>

#include "Components/xc/XcBaseControl.h"

class TXcBevel;

class TXcGraphicControl : public TXcBaseGraphicControl {
    TARN_CLASS(TXcGraphicControl, TXcBaseGraphicControl)
public:
    explicit TXcGraphicControl(TComponent* AOwner);
    ~TXcGraphicControl() override;

    TXcBevel* Bevel() const { return FBevel.get(); }
    void SetBevel(TXcBevel* Value);

protected:
    // The bevel over the client area; the design frame instead while the bevel has no width.
    void Paint() override;

private:
    std::unique_ptr<TXcBevel, TObjectDeleter> FBevel;
};
