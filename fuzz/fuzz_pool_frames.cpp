// Arbitrary bytes as a received pool datagram, as coded levels for outputs of every size,
// and as levels to send. Decoding must never read or write beyond its input or output
// (the buffers are exactly as large as they claim, so the sanitizer sees any overrun), and
// whatever the coder makes must decode back to the levels it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "kelbox/core/PoolFrames.h"

namespace {

void CheckRoundTrip(std::span<const uint8_t> Levels)
{
    std::vector<uint8_t> Coded(2 * Levels.size());
    uint16_t C = 0;
    Check(PoolRleEncode(Levels, Coded, C, static_cast<int>(Coded.size())));
    Check(C <= Coded.size());
    std::vector<uint8_t> Back(Levels.size());
    const std::span<const uint8_t> Tokens(Coded.data(), C);
    // The decoder takes 512 coded bytes as plain levels, which is why a block coded into
    // 512 bytes is sent plain.
    if (C == PoolLevelCount)
        return;
    PoolRleDecode(Tokens, Back);
    Check(std::equal(Back.begin(), Back.end(), Levels.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::span<const uint8_t> D(Data, Size);
    if (auto F = ParsePoolFrame(D)) {
        Check(F->Opcode == PO_Full || F->Opcode == PO_Rle);
        Check(D.size() >= (F->Opcode == PO_Full ? poolwire::FullSize : poolwire::RleDataAt));
    }

    if (!D.empty()) {
        std::vector<uint8_t> Out(D[0] % 40);
        PoolRleDecode(D.subspan(1), Out);
    }

    const auto Levels = D.first(std::min<size_t>(D.size(), PoolLevelCount));
    CheckRoundTrip(Levels);
    const std::vector<uint8_t> Frame = PoolFrame(1, 2, 0, Levels, true);
    if (Levels.size() == PoolLevelCount) {
        const auto Back = ParsePoolFrame(Frame);
        Check(Back && std::equal(Back->Levels.begin(), Back->Levels.end(), Levels.begin()));
    } else {
        Check(Frame.size() == poolwire::PartialLevelsAt + Levels.size());
        Check(!ParsePoolFrame(Frame));
    }
    return 0;
}
