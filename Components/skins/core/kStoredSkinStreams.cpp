/*
 * Implements the stream forms described in kStoredSkinStreams.h, with every integer passing
 * through PutInt32 and TakeInt32 as four little-endian bytes. Writers follow the layout directly.
 * Readers size a buffer only after TakeLength, or an explicit check, has compared a count with the
 * bytes still left in the stream. A bad count raises EReadError instead of reading past the end.
 * ThirdPartyPropertyNames gives the name written for each list index, and ListIndexOfName maps a
 * name read back to that index.
 */
#include "Components/skins/core/kStoredSkinStreams.h"

#include <cstdint>

#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

const std::array<const char*, ThirdPartyCategoryCount> ThirdPartyPropertyNames = {
    "ThirdEdits",      "ThirdButtons",     "ThirdBitBtns",    "ThirdCheckBoxes", "ThirdComboBoxes", "ThirdGrids",
    "ThirdGroupBoxes", "ThirdListViews",   "ThirdPanels",     "ThirdTreeViews",  "ThirdWWEdits",    "ThirdGridEh",
    "ThirdDataTrees",  "ThirdPageControl", "ThirdTabControl", "ThirdToolBar",    "ThirdStatusBar",
};

// A permutation of 0 to 16: each index appears exactly once, so the writer emits every list once.
const std::array<int, ThirdPartyCategoryCount> ThirdPartyPublishedOrder = {0, 1,  2,  3,  6,  7,  8,  5, 9,
                                                                           4, 10, 12, 11, 13, 14, 15, 16};

namespace {
[[noreturn]] void RaiseStoredFormError()
{
    throw EReadError("Stream read error");
}

void PutInt32(TStream* Stream, int32_t Value)
{
    uint8_t Bytes[4];
    WriteLE32(Bytes, 0, static_cast<uint32_t>(Value));
    Stream->WriteBuffer(Bytes, 4);
}

int32_t TakeInt32(TStream* Stream)
{
    uint8_t Bytes[4];
    Stream->ReadBuffer(Bytes, 4);
    return static_cast<int32_t>(ReadLE32(Bytes));
}

// A count of bytes that the stream still holds; anything else is refused.
int32_t TakeLength(TStream* Stream)
{
    const int32_t Count = TakeInt32(Stream);
    // Example: with 10 bytes left after the count, a count of 11 is refused and a count of 10
    // passes.
    if (Count < 0 || Count > Stream->Size() - Stream->Position())
        RaiseStoredFormError();
    return Count;
}

std::string TakeText(TStream* Stream, int32_t Count)
{
    // Count has already been checked by the caller to be non-negative and within the bytes left.
    std::string Text(static_cast<size_t>(Count), '\0');
    if (Count > 0)
        Stream->ReadBuffer(Text.data(), Count);
    return Text;
}

int ListIndexOfName(const std::string& Name)
{
    // The comparison is exact and case-sensitive; an unknown name gives -1.
    for (int I = 0; I < ThirdPartyCategoryCount; ++I)
        if (Name == ThirdPartyPropertyNames[static_cast<size_t>(I)])
            return I;
    return -1;
}
}  // namespace

void WriteStoredSkinData(TStream* Stream, TMemoryStream& Data)
{
    // The count is written even for empty data, so a reader always finds one.
    PutInt32(Stream, static_cast<int32_t>(Data.Size()));
    if (Data.Size() > 0)
        Stream->WriteBuffer(Data.Memory(), static_cast<int32_t>(Data.Size()));
}

void ReadStoredSkinData(TStream* Stream, TMemoryStream& Data)
{
    const int32_t Count = TakeLength(Stream);
    // Data is cleared only after the count has passed TakeLength, so a refused count leaves Data
    // as it was.
    Data.Clear();
    // A count of 0 would make CopyFrom copy the whole source.
    if (Count > 0)
        Data.CopyFrom(Stream, Count);
    Data.SetPosition(0);
}

void WriteThirdPartyTexts(TStream* Stream, const TThirdPartyTexts& Texts)
{
    PutInt32(Stream, ThirdPartyCategoryCount);
    for (int Index : ThirdPartyPublishedOrder) {
        const std::string Name = ThirdPartyPropertyNames[static_cast<size_t>(Index)];
        // The one-byte length is enough because each property name is far shorter than 256
        // characters.
        const uint8_t NameLength = static_cast<uint8_t>(Name.size());
        Stream->WriteBuffer(&NameLength, 1);
        Stream->WriteBuffer(Name.data(), NameLength);
        const std::string& Text = Texts[static_cast<size_t>(Index)];
        PutInt32(Stream, static_cast<int32_t>(Text.size()));
        if (!Text.empty())
            Stream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    }
}

void ReadThirdPartyTexts(TStream* Stream, TThirdPartyTexts& Texts)
{
    // Only the sign is checked here. Each entry's own reads check its name and text lengths
    // against the bytes left.
    const int32_t Count = TakeInt32(Stream);
    if (Count < 0)
        RaiseStoredFormError();
    for (int32_t Entry = 0; Entry < Count; ++Entry) {
        uint8_t NameLength = 0;
        Stream->ReadBuffer(&NameLength, 1);
        // The name length is checked against the bytes left before TakeText allocates for it.
        if (NameLength > Stream->Size() - Stream->Position())
            RaiseStoredFormError();
        const std::string Name = TakeText(Stream, NameLength);
        const int Index = ListIndexOfName(Name);
        if (Index < 0)
            throw EReadError("Property " + Name + " does not exist");
        // A name that appears twice leaves the text of its later entry. Lists that are not named
        // in the stream keep the text they had.
        Texts[static_cast<size_t>(Index)] = TakeText(Stream, TakeLength(Stream));
    }
}
