// TXcFxCaption: a 3D caption that may be rotated (Angle) or placed at an offset inside
// its text rectangle (PosX, PosY).
#pragma once

#include <cstdint>

#include "Components/xc/Xc3DCaption.h"

class TXcFxCaption : public TXc3DCaption {
    TARN_CLASS(TXcFxCaption, TXc3DCaption)
public:
    void Assign(TPersistent* Source) override;
    // Adds " rot: <angle>°" inside the braces of a rotated caption.
    std::string GetSummaryText() const override;

    // Degrees, 0..359: 360 is stored as 0.
    int Angle() const { return FAngle; }
    void SetAngle(int Value);
    uint16_t PosX() const { return FPosX; }
    void SetPosX(uint16_t Value);
    uint16_t PosY() const { return FPosY; }
    void SetPosY(uint16_t Value);
    // Sets both without announcing the change.
    void SetPos(uint16_t X, uint16_t Y);

private:
    int FAngle = 0;
    uint16_t FPosX = 0;
    uint16_t FPosY = 0;
};
