/*
 * Parses a section's gradient text into bands and paints them into 24-bit bitmaps.
 * PrepareGradArray turns the words of the text into TkGradBand records, and PaintGrad cuts the
 * target rectangle to the bitmap. PaintGrad then hands the rectangle to a vertical, horizontal or
 * four-triangle painter, chosen by the first band's mode. The vertical and horizontal painters lay
 * bands one after another, each starting where the last ended. They step a TGradColor by a
 * per-pixel delta held in doubles and round only when writing bytes. The triangle painter draws
 * through GradientFill from msimg32, looked up on first use.
 */
#include "Components/skins/engine/kGradient.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "platform/core/SysUtils.h"

namespace {
using TGradientFill = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// msimg32 is loaded on the first triangle gradient and kept for the process.
TGradientFill GradientFillEntry()
{
    // Initialised once; a failed load or lookup stays nullptr for every later call, and
    // PaintTriangles then paints nothing.
    static const TGradientFill Entry = [] {
        HMODULE Module = LoadLibraryA("msimg32.dll");
        if (!Module)
            return TGradientFill(nullptr);
        return reinterpret_cast<TGradientFill>(reinterpret_cast<void*>(GetProcAddress(Module, "GradientFill")));
    }();
    return Entry;
}

// A colour as three real channels in the order red, green, blue of its raw bytes.
struct TGradColor {
    // Channel 0 is the colour's low byte, which PutGradPixel writes last, in the third byte of a
    // pixel.
    double Channel[3];

    explicit TGradColor(TColor Color)
    {
        for (int I = 0; I < 3; ++I)
            Channel[I] = static_cast<uint8_t>(static_cast<uint32_t>(Color) >> (8 * I));
    }
    void Step(const TGradColor& Delta)
    {
        for (int I = 0; I < 3; ++I)
            Channel[I] += Delta.Channel[I];
    }
    // The running sum is rounded to nearest only here and held to 0..255, so drift past an end
    // colour cannot wrap.
    uint8_t Byte(int I) const { return static_cast<uint8_t>(std::clamp(std::nearbyint(Channel[I]), 0.0, 255.0)); }
};

// The per-step change that leads From to To in Steps additions. For example, with a channel going
// from 0 to 200 in 4 steps, the delta is 50, giving 0, 50, 100, 150, 200. Callers pass only Steps
// > 0.
TGradColor GradStep(TColor From, TColor To, int Steps)
{
    TGradColor Delta(To);
    const TGradColor Start(From);
    for (int I = 0; I < 3; ++I)
        Delta.Channel[I] = (Delta.Channel[I] - Start.Channel[I]) / Steps;
    return Delta;
}

void PutGradPixel(uint8_t* Row, int X, const TGradColor& Color)
{
    Row[3 * X] = Color.Byte(2);
    Row[3 * X + 1] = Color.Byte(1);
    Row[3 * X + 2] = Color.Byte(0);
}

// Columns Left..Right - 1 of a row in one colour: rounded once, then repeated.
void FillRow(TBitmap* Bmp, int Row, int Left, int Right, const TGradColor& Color)
{
    auto* Line = static_cast<uint8_t*>(Bmp->ScanLine(Row));
    uint8_t Pixel[3];
    PutGradPixel(Pixel, 0, Color);
    for (int X = Left; X < Right; ++X)
        std::copy_n(Pixel, 3, Line + 3 * X);
}

void PaintVertical(TBitmap* Bmp, const TRect& R, const TkGradArray& Data, int OffsetY)
{
    int Y = R.Top + OffsetY;
    // OffsetY is added to the height the shares count on, as well as to the first row.
    const int H = R.Bottom - R.Top + OffsetY;
    for (size_t I = 0; I < Data.size(); ++I) {
        const TkGradBand& Band = Data[I];
        const int Start = Y;
        // For example, with rows 0..100, OffsetY 0 and bands of 30 and 70: the first band ends at
        // row 30, and the second starts there.
        int End = Start + std::min<int>(Band.Percent, 100) * H / 100;
        // The last band always ends on the cut rectangle's last row, whatever the shares add up
        // to. Earlier bands stop there at most.
        End = I + 1 == Data.size() ? R.Bottom - 1 : std::min(End, R.Bottom - 1);
        if (End - Start > 0) {
            TGradColor Color(Band.Color1);
            const TGradColor Delta = GradStep(Band.Color1, Band.Color2, End - Start);
            // Both end rows are painted, so the next band, which starts at this End, repaints that
            // row in its own start colour.
            for (int Row = Start; Row <= End; ++Row, Color.Step(Delta)) {
                // A row moved outside the bitmap by OffsetY is left out; the band goes on.
                if (Row < 0 || Row >= Bmp->Height())
                    continue;
                FillRow(Bmp, Row, R.Left, R.Right, Color);
            }
        }
        Y = End;
    }
}

void PaintHorizontal(TBitmap* Bmp, const TRect& R, const TkGradArray& Data)
{
    // Every row is the same: the first is computed, the others copied from it.
    const auto* First = static_cast<const uint8_t*>(Bmp->ScanLine(R.Top));
    for (int Row = R.Top; Row < R.Bottom; ++Row) {
        auto* Line = static_cast<uint8_t*>(Bmp->ScanLine(Row));
        if (Row > R.Top) {
            std::copy_n(First + 3 * R.Left, 3 * R.Width(), Line + 3 * R.Left);
            continue;
        }
        int X = R.Left;
        for (size_t I = 0; I < Data.size(); ++I) {
            const TkGradBand& Band = Data[I];
            const int Start = X;
            // The share is rounded to nearest. For example, width 200 at 25 percent ends 50
            // columns after Start.
            int End = static_cast<int>(std::nearbyint(std::min<int>(Band.Percent, 100) * R.Width() / 100.0 + Start));
            End = I + 1 == Data.size() ? R.Right - 1 : std::min(End, R.Right - 1);
            if (End - Start > 0) {
                TGradColor Color(Band.Color1);
                const TGradColor Delta = GradStep(Band.Color1, Band.Color2, End - Start);
                for (int Column = Start; Column <= End; ++Column, Color.Step(Delta))
                    if (Column >= 0)
                        PutGradPixel(Line, Column, Color);
            }
            X = End;
        }
    }
}

void PaintTriangles(TBitmap* Bmp, const TRect& R, const TkGradArray& Data)
{
    TGradientFill Fill = GradientFillEntry();
    if (!Fill)
        return;
    const POINT Corners[5] = {{R.Left, R.Top},
                              {R.Left + R.Width() / 2, R.Top + R.Height() / 2},
                              {R.Right, R.Top},
                              {R.Right, R.Bottom},
                              {R.Left, R.Bottom}};
    TRIVERTEX Vertices[5];
    // Vertices beyond the band count reuse the last band's start colour. With two bands, vertices
    // 2, 3 and 4 all take Data[1].Color1.
    TColor Color = Data[0].Color1;
    for (size_t K = 0; K < 5; ++K) {
        if (Data.size() > K)
            Color = Data[K].Color1;
        // TRIVERTEX channels are 16-bit, so each byte goes into the high byte.
        const auto Raw = static_cast<uint32_t>(Color);
        Vertices[K] = {Corners[K].x,
                       Corners[K].y,
                       static_cast<COLOR16>((Raw & 0xFF) << 8),
                       static_cast<COLOR16>(((Raw >> 8) & 0xFF) << 8),
                       static_cast<COLOR16>(((Raw >> 16) & 0xFF) << 8),
                       0};
    }
    // Each triangle pairs the centre vertex 1 with one side of R: top, right, left, bottom.
    GRADIENT_TRIANGLE Triangles[4] = {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}};
    Fill(Bmp->Canvas()->Handle(), Vertices, 5, Triangles, 4, GRADIENT_FILL_TRIANGLE);
}
}

void PrepareGradArray(const std::string& Text, TkGradArray& Data)
{
    Data.clear();
    std::vector<std::string> Words;
    size_t From = 0;
    // Using <= also reads the word after the last ";". Empty words, as between ";;", are skipped.
    while (From <= Text.size()) {
        size_t To = Text.find(';', From);
        if (To == std::string::npos)
            To = Text.size();
        if (To > From)
            Words.push_back(Text.substr(From, To - From));
        From = To + 1;
    }
    // Five words make one band; the fifth word of each is never read.
    for (size_t I = 0; I + 5 <= Words.size(); I += 5) {
        TkGradBand Band;
        Band.Color1 = static_cast<TColor>(StrToInt(Words[I]));
        Band.Color2 = static_cast<TColor>(StrToInt(Words[I + 1]));
        // A negative share is no share: it would wrap to a byte above 100 otherwise.
        Band.Percent = static_cast<uint8_t>(std::clamp(StrToInt(Words[I + 2]), 0, 100));
        Band.Mode = StrToInt(Words[I + 3]);
        Data.push_back(Band);
    }
}

void PaintGrad(TBitmap* Bmp, const TRect& R, const TkGradArray& Data, int OffsetY)
{
    // Rows are written three bytes a pixel: a bitmap of another format is left alone.
    if (!Bmp || Bmp->PixelFormat() != pf24bit || Data.empty())
        return;
    const TRect Cut{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Bmp->Width()),
                    std::min(R.Bottom, Bmp->Height())};
    if (Cut.Right <= Cut.Left || Cut.Bottom <= Cut.Top)
        return;
    // One row across a vertical gradient (one column across a horizontal one) leaves no
    // band room to step, and would keep whatever lay there: it takes the start colour.
    if ((Data[0].Mode == 0 && Cut.Height() == 1) || (Data[0].Mode == 1 && Cut.Width() == 1)) {
        for (int Row = Cut.Top; Row < Cut.Bottom; ++Row)
            FillRow(Bmp, Row, Cut.Left, Cut.Right, TGradColor(Data[0].Color1));
        return;
    }
    // Only the first band's mode counts; the bands after it are read only for their colours and
    // shares.
    switch (Data[0].Mode) {
    case 0:
        PaintVertical(Bmp, Cut, Data, OffsetY);
        break;
    case 1:
        PaintHorizontal(Bmp, Cut, Data);
        break;
    case 2:
        PaintTriangles(Bmp, Cut, Data);
        break;
    default:
        break;
    }
}
