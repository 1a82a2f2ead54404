/*
 * Builds and reads the TarnNet DMX Pool datagrams and their run-length coding. PoolFrame picks the
 * frame type from the level count and from whether PoolRleEncode can shrink a full block below 512
 * bytes. ParsePoolFrame takes full and coded frames and leaves decoding to PoolRleDecode. The
 * coder and decoder share the token format of the header: the coder's run counts and the decoder's
 * use of them must stay matched.
 */
#include "kelbox/core/PoolFrames.h"

#include <algorithm>

#include "platform/core/ByteOrder.h"

namespace {

// Strips the run bit from a control byte to leave the count of 0..127.
constexpr uint8_t RleCountMask = 0x7F;

// A coded block at or above this size goes out plain: the receiver takes 512 coded bytes
// as plain levels.
constexpr int MaxCodedBlock = PoolLevelCount - 1;

} // namespace

uint32_t PoolGroupAddress(uint8_t Index)
{
    // Only the low four bits of Index count, so Index 17 yields 237.1.2.2.
    const uint32_t Last = static_cast<uint32_t>(PoolGroupIndex(Index)) + 1;
    return 237u | (1u << 8) | (2u << 16) | (Last << 24);
}

std::string PoolGroupText(uint8_t Index)
{
    return "237.1.2." + std::to_string(PoolGroupIndex(Index) + 1);
}

int PoolRleRunLength(std::span<const uint8_t> Data)
{
    const size_t Reach = std::min<size_t>(Data.size(), PoolRleMaxToken);
    size_t R = 0;
    // Counts the followers equal to Data[0]: for "AAAB" R is 2, and with 200 equal bytes it stops
    // at 127.
    while (R < Reach && R + 1 < Data.size() && Data[R + 1] == Data[0])
        ++R;
    return static_cast<int>(R);
}

int PoolRleLiteralLength(std::span<const uint8_t> Data)
{
    const size_t Reach = std::min<size_t>(Data.size(), PoolRleMaxToken);
    size_t K = 0;
    // A byte ends the literal when its successor equals it: "ABCC" gives 2, leaving "CC" for a run
    // token.
    while (K < Reach && (K + 1 == Data.size() || Data[K] != Data[K + 1]))
        ++K;
    return static_cast<int>(K);
}

bool PoolRleEncode(std::span<const uint8_t> Data, std::span<uint8_t> Out, uint16_t& C, int Limit)
{
    size_t In = 0;
    size_t Written = 0;
    bool Room = true;
    while (In < Data.size()) {
        const auto Rest = Data.subspan(In);
        const int R = PoolRleRunLength(Rest);
        // A run token writes count R but advances only R bytes, so the last equal byte starts the
        // next token: "AAA" codes as (0x82, 'A') and then the literal (1, 'A'), three levels in
        // all.
        if (R >= 1) {
            if (Out.size() - Written < 2) {
                Room = false;
                break;
            }
            Out[Written++] = static_cast<uint8_t>(PoolRleRunBit | R);
            Out[Written++] = Rest[0];
            In += static_cast<size_t>(R);
            continue;
        }
        // R is 0 here, so Rest[0] differs from Rest[1] or stands alone, and K is at least 1; the
        // loop therefore always advances.
        const auto K = static_cast<size_t>(PoolRleLiteralLength(Rest));
        if (Out.size() - Written < K + 1) {
            Room = false;
            break;
        }
        Out[Written++] = static_cast<uint8_t>(K);
        std::copy_n(Rest.begin(), K, Out.begin() + static_cast<std::ptrdiff_t>(Written));
        Written += K;
        In += K;
    }
    // C still reports the bytes written when the loop stopped for lack of room.
    C = static_cast<uint16_t>(std::min<size_t>(Written, UINT16_MAX));
    return Room && static_cast<int64_t>(Written) <= Limit;
}

void PoolRleDecode(std::span<const uint8_t> Data, std::span<uint8_t> Out)
{
    // Exactly 512 bytes are taken as plain levels and never as tokens.
    if (Data.size() == PoolLevelCount) {
        std::copy_n(Data.begin(), std::min(Data.size(), Out.size()), Out.begin());
        return;
    }
    size_t In = 0;
    size_t Written = 0;
    while (In < Data.size() && Written < Out.size()) {
        const uint8_t Control = Data[In++];
        const size_t N = Control & RleCountMask;
        const size_t Room = Out.size() - Written;
        // A run whose value byte is missing ends decoding without writing.
        if (Control & PoolRleRunBit) {
            if (In >= Data.size())
                return;
            std::fill_n(Out.begin() + static_cast<std::ptrdiff_t>(Written), std::min(N, Room), Data[In]);
            ++In;
        } else {
            // A literal that runs past the input copies what is there and then stops.
            const size_t Available = Data.size() - In;
            std::copy_n(Data.begin() + static_cast<std::ptrdiff_t>(In), std::min({N, Room, Available}),
                        Out.begin() + static_cast<std::ptrdiff_t>(Written));
            if (N > Available)
                return;
            In += N;
        }
        // Written advances by the full count even when the token was cut, which ends the loop once
        // Out is full.
        Written += N;
    }
}

std::vector<uint8_t> PoolFrame(uint8_t Group, uint16_t Universe, uint16_t Start, std::span<const uint8_t> Levels,
                               bool Compress)
{
    using namespace poolwire;
    if (Levels.size() > PoolLevelCount)
        return {};
    // Fewer than 512 levels always go as PO_Partial, whatever Compress says; byte 4 stays 0 from
    // the zero fill.
    if (Levels.size() != PoolLevelCount) {
        std::vector<uint8_t> Frame(PartialLevelsAt + Levels.size(), 0);
        WriteLE16(Frame, poolwire::OpcodeAt, PO_Partial);
        Frame[GroupAt] = Group;
        Frame[UniverseAt] = static_cast<uint8_t>(Universe);
        Frame[KindAt] = PartialKind;
        WriteLE16(Frame, StartAt, Start);
        WriteLE16(Frame, LengthAt, static_cast<uint16_t>(Levels.size()));
        std::copy(Levels.begin(), Levels.end(), Frame.begin() + PartialLevelsAt);
        return Frame;
    }
    if (Compress) {
        std::array<uint8_t, RleBufferSize> Coded{};
        uint16_t C = 0;
        // The coded frame is used only when coding fits in 511 bytes, otherwise control falls
        // through to PO_Full.
        if (PoolRleEncode(Levels, Coded, C, MaxCodedBlock)) {
            std::vector<uint8_t> Frame(RleDataAt + C, 0);
            WriteLE16(Frame, poolwire::OpcodeAt, PO_Rle);
            Frame[GroupAt] = Group;
            Frame[UniverseAt] = static_cast<uint8_t>(Universe);
            Frame[KindAt] = RleKind;
            WriteLE16(Frame, StartAt, Start);
            WriteLE16(Frame, LengthAt, PoolLevelCount);
            WriteLE16(Frame, CompressedAt, C);
            std::copy_n(Coded.begin(), C, Frame.begin() + RleDataAt);
            return Frame;
        }
    }
    // A full frame is 517 bytes, with the port byte left 0; Start is not written in this format.
    std::vector<uint8_t> Frame(FullSize, 0);
    WriteLE16(Frame, poolwire::OpcodeAt, PO_Full);
    Frame[GroupAt] = Group;
    Frame[UniverseAt] = static_cast<uint8_t>(Universe);
    std::copy(Levels.begin(), Levels.end(), Frame.begin() + FullLevelsAt);
    return Frame;
}

std::optional<TPoolFrame> ParsePoolFrame(std::span<const uint8_t> D)
{
    using namespace poolwire;
    // Every accepted frame needs at least the 12-byte coded header, which a partial-length
    // datagram may lack.
    if (D.size() < RleDataAt)
        return std::nullopt;
    TPoolFrame F;
    F.Opcode = ReadLE16(D, poolwire::OpcodeAt);
    F.Group = D[GroupAt];
    F.Universe = D[UniverseAt];
    if (F.Opcode == PO_Full) {
        if (D.size() < FullSize)
            return std::nullopt;
        std::copy_n(D.begin() + FullLevelsAt, PoolLevelCount, F.Levels.begin());
        return F;
    }
    if (F.Opcode == PO_Rle) {
        const size_t C = ReadLE16(D, CompressedAt);
        // The coded length must fit in the bytes after the header, so decoding never reads past D.
        if (C > D.size() - RleDataAt)
            return std::nullopt;
        PoolRleDecode(D.subspan(RleDataAt, C), F.Levels);
        return F;
    }
    // PO_Partial and any other opcode are refused.
    return std::nullopt;
}
