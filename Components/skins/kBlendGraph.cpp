#include "Components/skins/kBlendGraph.h"

#include <algorithm>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace {
std::unique_ptr<TskFast24, TObjectDeleter> Fast24Instance;
std::unique_ptr<TskFast32, TObjectDeleter> Fast32Instance;
std::unique_ptr<TskFastSum24, TObjectDeleter> FastSum24Instance;

bool AtLeastTwoByTwo(const TBitmap* Bmp)
{
    return Bmp && Bmp->Width() >= 2 && Bmp->Height() >= 2;
}

void RequireFormat(TBitmap* Bmp, TPixelFormat Format)
{
    Assert(Bmp->PixelFormat() == Format, "Bitmap format is not supported", BlendGraphPath, __LINE__);
}

uint8_t* FirstLine(TBitmap* Bmp)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(0));
}

intptr_t LineDelta(TBitmap* Bmp)
{
    return static_cast<uint8_t*>(Bmp->ScanLine(1)) - static_cast<uint8_t*>(Bmp->ScanLine(0));
}
}

bool TskFast24::Attach(TBitmap* Bmp)
{
    if (!AtLeastTwoByTwo(Bmp)) {
        Width = 0;
        return false;
    }
    Bitmap = Bmp;
    Width = Bmp->Width();
    Height = Bmp->Height();
    RequireFormat(Bmp, pf24bit);
    Start = FirstLine(Bmp);
    Delta = LineDelta(Bmp);
    return true;
}

TColor TskFast24::GetPixel(int X, int Y) const
{
    const uint8_t* P = Start + Y * Delta + 3 * X;
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16));
}

bool TskFast32::Attach(TBitmap* Bmp)
{
    if (!AtLeastTwoByTwo(Bmp)) {
        Width = 0;
        return false;
    }
    Bitmap = Bmp;
    Width = Bmp->Width();
    Height = Bmp->Height();
    RequireFormat(Bmp, pf32bit);
    Start = FirstLine(Bmp);
    Delta = LineDelta(Bmp);
    return true;
}

TColor TskFast32::GetPixel(int X, int Y) const
{
    const uint8_t* P = Start + Y * Delta + 4 * X;
    return static_cast<TColor>(P[2] | (P[1] << 8) | (P[0] << 16) | (static_cast<uint32_t>(P[3]) << 24));
}

void TskFast32::SetPixel(int X, int Y, TColor Color)
{
    uint8_t* P = Start + Y * Delta + 4 * X;
    const auto Value = static_cast<uint32_t>(Color);
    P[0] = static_cast<uint8_t>(Value >> 16);
    P[1] = static_cast<uint8_t>(Value >> 8);
    P[2] = static_cast<uint8_t>(Value);
    P[3] = static_cast<uint8_t>(Value >> 24);
}

bool TskFastSum24::Attach(TBitmap* ASrc, TBitmap* ADst)
{
    if (!AtLeastTwoByTwo(ASrc) || !AtLeastTwoByTwo(ADst))
        return false;
    Src = ASrc;
    Dst = ADst;
    Width = std::min(ASrc->Width(), ADst->Width());
    Height = std::min(ASrc->Height(), ADst->Height());
    SrcStart = FirstLine(ASrc);
    DstStart = FirstLine(ADst);
    SrcDelta = LineDelta(ASrc);
    DstDelta = LineDelta(ADst);
    return true;
}

void TskFastSum24::BlendRect()
{
    if (!Src || !Dst)
        return;
    const int RowShift = SrcY2 - DstY2;
    const int ColumnShift = SrcX1 - DstX1;
    // Only places inside both bitmaps are blended, whatever the caller's rectangles say.
    const int Top = std::max({DstY1, 0, -RowShift});
    const int Bottom = std::min({DstY2, Dst->Height(), Src->Height() - RowShift});
    const int Left = std::max({DstX1, 0, -ColumnShift});
    const int Right = std::min({DstX2, Dst->Width(), Src->Width() - ColumnShift});
    if (Left >= Right)
        return;
    for (int Y = Bottom - 1; Y >= Top; --Y) {
        uint8_t* D = DstStart + Y * DstDelta;
        const uint8_t* S = SrcStart + (Y + RowShift) * SrcDelta + 3 * ColumnShift;
        for (int Byte = 3 * Right - 1; Byte >= 3 * Left; --Byte)
            D[Byte] = BlendByte(D[Byte], S[Byte], Alpha);
    }
}

void CreateSharedAccessors()
{
    Fast24Instance.reset(New<TskFast24>());
    Fast32Instance.reset(New<TskFast32>());
    FastSum24Instance.reset(New<TskFastSum24>());
}

void FreeSharedAccessors()
{
    Fast24Instance.reset();
    Fast32Instance.reset();
    FastSum24Instance.reset();
}

TskFast24& SharedFast24()
{
    if (!Fast24Instance)
        Fast24Instance.reset(New<TskFast24>());
    return *Fast24Instance;
}

TskFast32& SharedFast32()
{
    if (!Fast32Instance)
        Fast32Instance.reset(New<TskFast32>());
    return *Fast32Instance;
}

TskFastSum24& SharedFastSum24()
{
    if (!FastSum24Instance)
        FastSum24Instance.reset(New<TskFastSum24>());
    return *FastSum24Instance;
}
