/*
 * Reads a packed skin into memory. Load checks the four-byte magic, reads the little-endian item
 * count and calls LoadItem once per item. LoadItem reads a length-prefixed name and an unpacked
 * size, then inflates that item's zlib stream into its own memory stream. The item named
 * Options.dat (ASCII case ignored) becomes the options, and every other item is appended to the
 * image list. The packed stream is either borrowed through SetPackedData or owned after
 * LoadPackedFile, and Clear drops both kinds together with everything read.
 */
#include "Components/skins/files/skSkinPack.h"

#include <cstring>
#include <string>

#include "Components/skins/files/ZInflateStream.h"
#include "platform/ServiceSlot.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"

namespace {
// Receives the warning Load gives for data without the magic; SetSkinPackWarnings replaces it.
TServiceSlot<TSkinPackWarnings> Warnings;

// Every bound breach raises the same message, so a caller cannot tell which field was out of
// range.
[[noreturn]] void RaiseBoundBreach()
{
    throw EReadError("Stream read error");
}

// Decodes little-endian whatever the host order: bytes 03 00 00 00 give 3. A value with the top
// bit set comes out negative, which the callers reject as a breach.
int32_t ReadInt32(TStream& Stream)
{
    uint8_t Bytes[4];
    Stream.ReadBuffer(Bytes, 4);
    return int32_t(ReadLE32(Bytes));
}

// Inflates exactly Count bytes from Packed into Target; the compressed stream must end
// there, which leaves Packed at the next item.
void UnpackItem(TStream& Packed, int32_t Count, TStream& Target)
{
    TZDecompressionStream Unpacked(&Packed);
    // A count of 0 would make CopyFrom copy the whole source.
    if (Count > 0)
        Target.CopyFrom(&Unpacked, Count);
    // Reading one byte more and requiring the zlib end marker makes the stream end exactly after
    // Count bytes. A stream holding more data than announced raises the breach instead of leaving
    // Packed inside the item.
    char Beyond;
    if (Unpacked.Read(&Beyond, 1) != 0 || !Unpacked.AtStreamEnd())
        RaiseBoundBreach();
}

bool IsBitmapName(const std::string& Name)
{
    return SameText(ExtractFileExt(Name), ".bmp");
}
}  // namespace

TSkinPackWarnings& SkinPackWarnings()
{
    return Warnings.Get();
}

void SetSkinPackWarnings(TSkinPackWarnings* Value)
{
    Warnings.Set(Value);
}

TskSkinConvertor::~TskSkinConvertor()
{
    Clear();
}

// Resetting the owned stream first frees a file read by LoadPackedFile. The borrowed stream is
// never freed here, and nullptr simply drops the packed data.
void TskSkinConvertor::SetPackedData(TStream* Borrowed)
{
    FOwnedData.reset();
    FPackedData = Borrowed;
}

void TskSkinConvertor::LoadPackedFile(const std::string& FileName)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data(New<TMemoryStream>());
    Data->LoadFromFile(FileName);
    // The pointer is taken before the move; the move keeps the same object, so it stays valid. If
    // LoadFromFile throws, Data frees the new stream and the earlier packed data is kept.
    FPackedData = Data.get();
    FOwnedData = std::move(Data);
}

void TskSkinConvertor::Clear()
{
    while (!FImages.empty())
        FImages.pop_back();
    FImageCount = 0;
    FUnpackedSize = 0;
    FOptions.reset();
    FOwnedData.reset();
    FPackedData = nullptr;
}

void TskSkinConvertor::Load()
{
    if (!FPackedData)
        RaiseBoundBreach();
    TStream& Packed = *FPackedData;
    // Starting from position 0 lets Load run again on the same stream, but Images is not cleared,
    // so a second Load appends the items again.
    Packed.SetPosition(0);
    char Magic[4] = {};
    if (Packed.Read(Magic, 4) != 4 || std::memcmp(Magic, skzfile::Magic, 4) != 0) {
        SkinPackWarnings().Warn("Loaded data is not packed skin file");
        Clear();
        return;
    }
    const int32_t Count = ReadInt32(Packed);
    // A packed skin holds at least its options item.
    if (Count < 1)
        RaiseBoundBreach();
    for (int32_t I = 0; I < Count; ++I)
        LoadItem();
}

void TskSkinConvertor::LoadItem()
{
    TStream& Packed = *FPackedData;
    const int32_t NameLength = ReadInt32(Packed);
    // Checking the length against the bytes left rejects a damaged length before the string is
    // allocated: 300 exceeds 260, and 100 with 40 bytes left also raises.
    if (NameLength <= 0 || NameLength > skzfile::MaxNameLength || NameLength > Packed.Size() - Packed.Position())
        RaiseBoundBreach();
    std::string Name(size_t(NameLength), '\0');
    Packed.ReadBuffer(Name.data(), NameLength);
    const int32_t Unpacked = ReadInt32(Packed);
    if (Unpacked < 0 || Unpacked > skzfile::MaxUnpackedSize)
        RaiseBoundBreach();
    // FUnpackedSize is 64-bit, so the sum cannot overflow. Two items of 64 MB reach exactly 128 MB
    // and pass, while a third item of one byte is rejected before it is inflated.
    if (FUnpackedSize + Unpacked > skzfile::MaxTotalUnpackedSize)
        throw EReadError("The packed skin unpacks to more than " + std::to_string(skzfile::MaxTotalUnpackedSize >> 20) +
                         " MB");
    // The size is counted before inflating, so an item that fails still counts toward the total
    // until Clear.
    FUnpackedSize += Unpacked;
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data(New<TMemoryStream>());
    // A second options item is inflated too, even though it is dropped, because inflating is what
    // moves Packed on to the next item.
    UnpackItem(Packed, Unpacked, *Data);
    if (!SameText(Name, skzfile::OptionsName)) {
        FImages.push_back({Name, IsBitmapName(Name), std::move(Data)});
        ++FImageCount;
    } else if (!FOptions) {
        FOptions = std::move(Data);
    }
}

const TskImageItem* TskSkinConvertor::FindImage(const std::string& Name) const
{
    for (const TskImageItem& Item : FImages)
        if (SameText(Item.Name, Name))
            return &Item;
    return nullptr;
}

// When the file is missing, Convertor is untouched. When Load fails, the packed data is still
// freed if asked and the exception rethrown, while the items read before stay in Convertor.
void LoadSkinPack(const std::string& FileName, std::unique_ptr<TskSkinConvertor, TObjectDeleter>& Convertor,
                  bool FreePackedData)
{
    if (!FileExists(FileName))
        return;
    if (Convertor)
        Convertor->Clear();
    else
        Convertor.reset(New<TskSkinConvertor>());
    Convertor->LoadPackedFile(FileName);
    try {
        Convertor->Load();
    } catch (...) {
        if (FreePackedData)
            Convertor->SetPackedData(nullptr);
        throw;
    }
    if (FreePackedData)
        Convertor->SetPackedData(nullptr);
}
