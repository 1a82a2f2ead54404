/*
 * Copies, summarises and sets the rotation and the offset of the rotatable 3D caption; each setter
 * calls Changed only when the stored value really differs.
 */
#include "Components/xc/XcFXCaption.h"

#include <algorithm>

void TXcFxCaption::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcFxCaption*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    CopyCaption(*Other);
    FPosX = Other->FPosX;
    FPosY = Other->FPosY;
    FAngle = Other->FAngle;
    Changed();
}

std::string TXcFxCaption::GetSummaryText() const
{
    std::string Text = inherited::GetSummaryText();
    if (FAngle == 0)
        return Text;
    // A disabled summary becomes "{" and any other loses its last character and gets ",";
    // "{Disabled}" at 90 degrees gives "{ rot: 90°}".
    Text = Text == "{Disabled}" ? "{" : Text.substr(0, Text.size() - 1) + ",";
    return Text + " rot: " + std::to_string(FAngle) + "\xB0}";
}

void TXcFxCaption::SetAngle(int Value)
{
    // Clamping comes before the modulo, so -30 gives 0, 400 gives 360 and then 0, and 360 gives 0.
    Value = std::clamp(Value, 0, 360) % 360;
    if (Value == FAngle)
        return;
    FAngle = Value;
    Changed();
}

void TXcFxCaption::SetPosX(uint16_t Value)
{
    if (Value == FPosX)
        return;
    FPosX = Value;
    Changed();
}

void TXcFxCaption::SetPosY(uint16_t Value)
{
    if (Value == FPosY)
        return;
    FPosY = Value;
    Changed();
}

void TXcFxCaption::SetPos(uint16_t X, uint16_t Y)
{
    // Both setters run between LockUpdate and UnlockUpdate(false), so their Changed calls fall
    // inside the lock.
    LockUpdate();
    SetPosX(X);
    SetPosY(Y);
    UnlockUpdate(false);
}
