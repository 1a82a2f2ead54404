// The five PNG row filters and the choice of one per row: every filter of a set is run
// over the raw row and the one whose output repeats itself most is taken, which is what
// deflate compresses best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Sets.h"

enum TPngFilter : uint8_t { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
using TPngFilters = TSet<TPngFilter>;

// Filters the rows of one image or Adam7 pass in order; each row is filtered against the
// raw row before it (zero for the first).
class TPngRowFilter {
public:
    TPngRowFilter(TPngFilters Filters, size_t PixelStep);

    // Starts an image or pass whose rows are RowBytes long; the row above the first is zero.
    void Restart(size_t RowBytes);
    // Filters Raw (RowBytes long) with every filter of the set and answers the one to
    // write; Row of that filter holds the bytes. Raw becomes the row above the next one.
    TPngFilter ChooseFilter(const uint8_t* Raw);
    const uint8_t* Row(TPngFilter Filter) const { return FRows[Filter].data(); }

    // Bytes from the third on that equal the byte before them or the one two before.
    static size_t Score(const uint8_t* Row, size_t Length);

private:
    TPngFilters FFilters;
    size_t FPixelStep;
    size_t FRowBytes = 0;
    // Indexed by filter type; the None row doubles as the raw row above the next one.
    std::vector<uint8_t> FRows[5];
};
