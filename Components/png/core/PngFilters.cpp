/*
 * Runs every filter of the set over a raw row, each into its own buffer, and picks the one that
 * Score rates highest; the raw row is then kept in the None buffer as the prior row for the next
 * call. Restart must come before the first row of each image or pass, because it sizes those
 * buffers and zeroes that prior row.
 */
#include "Components/png/core/PngFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The Paeth predictor returns the neighbour nearest to Left + Above - UpperLeft, preferring Left
// and then Above: for 10, 20, 15 the estimate 15 is 5 from Left and from Above but 0 from
// UpperLeft, so UpperLeft wins.
uint8_t PaethOf(int Left, int Above, int UpperLeft)
{
    const int P = Left + Above - UpperLeft;
    const int PA = std::abs(P - Left);
    const int PB = std::abs(P - Above);
    const int PC = std::abs(P - UpperLeft);
    if (PA <= PB && PA <= PC)
        return uint8_t(Left);
    return uint8_t(PB <= PC ? Above : UpperLeft);
}

constexpr TPngFilter FilterOrder[] = {pfNone, pfSub, pfUp, pfAverage, pfPaeth};
}  // namespace

// Raised to 1 so that Sub, Average and Paeth never look at the byte itself.
TPngRowFilter::TPngRowFilter(TPngFilters Filters, size_t PixelStep)
    : FFilters(Filters), FPixelStep(std::max<size_t>(PixelStep, 1))
{
}

void TPngRowFilter::Restart(size_t RowBytes)
{
    FRowBytes = RowBytes;
    FRows[pfNone].assign(RowBytes, 0);
    for (const TPngFilter F : {pfSub, pfUp, pfAverage, pfPaeth})
        if (FFilters.Contains(F))
            FRows[F].assign(RowBytes, 0);
}

size_t TPngRowFilter::Score(const uint8_t* Row, size_t Length)
{
    size_t Repeats = 0;
    for (size_t I = 2; I < Length; ++I)
        if (Row[I] == Row[I - 1] || Row[I] == Row[I - 2])
            ++Repeats;
    return Repeats;
}

TPngFilter TPngRowFilter::ChooseFilter(const uint8_t* Raw)
{
    const uint8_t* Prior = FRows[pfNone].data();
    const size_t N = FRowBytes;
    const size_t Step = FPixelStep;
    if (FFilters.Contains(pfSub)) {
        uint8_t* D = FRows[pfSub].data();
        for (size_t I = 0; I < N; ++I)
            D[I] = uint8_t(Raw[I] - (I >= Step ? Raw[I - Step] : 0));
    }
    if (FFilters.Contains(pfUp)) {
        uint8_t* D = FRows[pfUp].data();
        for (size_t I = 0; I < N; ++I)
            D[I] = uint8_t(Raw[I] - Prior[I]);
    }
    if (FFilters.Contains(pfAverage)) {
        uint8_t* D = FRows[pfAverage].data();
        for (size_t I = 0; I < N; ++I)
            D[I] = uint8_t(Raw[I] - ((I >= Step ? Raw[I - Step] : 0) + Prior[I]) / 2);
    }
    if (FFilters.Contains(pfPaeth)) {
        uint8_t* D = FRows[pfPaeth].data();
        for (size_t I = 0; I < N; ++I)
            D[I] = uint8_t(Raw[I] - (I >= Step ? PaethOf(Raw[I - Step], Prior[I], Prior[I - Step]) : Prior[I]));
    }
    // Copied only after every filter has run, because Up, Average and Paeth read the previous row
    // from this same buffer.
    if (N > 0)
        std::memcpy(FRows[pfNone].data(), Raw, N);

    const TPngFilters Choices = FFilters - TPngFilters{pfNone};
    if (Choices.Empty())
        return pfNone;
    for (const TPngFilter F : FilterOrder)
        if (FFilters == TPngFilters{F})
            return F;
    TPngFilter Best = pfNone;
    size_t BestScore = 0;
    for (const TPngFilter F : FilterOrder) {
        if (!FFilters.Contains(F))
            continue;
        const size_t S = Score(Row(F), N);
        // Strict greater-than keeps the filter that comes earlier in FilterOrder on a tie.
        if (S > BestScore) {
            Best = F;
            BestScore = S;
        }
    }
    return Best;
}
