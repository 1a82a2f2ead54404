// Feeds one input to the extended control library's stream readers: the first byte picks
// the packed-stream reader, the printable-text reader or the container reader (header,
// offset table and items), the rest is their input. Bad data
// may raise the read or conversion error; nothing may crash, read or write out of bounds,
// or allocate beyond the bound for the input's size. What reads back must pack (or print)
// and read back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Components/xc/core/XcCustomContainer.h"
#include "Components/xc/core/XcPack.h"
#include "Components/xc/core/XcScramble.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

// Counts what is written to it and keeps nothing: unpacked data may be a thousand times
// the size of its input, legitimately.
class TCountingSink : public TStream {
public:
    int64_t Written = 0;
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t Count) override
    {
        Written += Count;
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return Written; }
};

void FillFrom(TMemoryStream& Stream, const uint8_t* Data, size_t Size)
{
    Stream.Write(Data, int32_t(Size));
    Stream.SetPosition(0);
}

void UnpackOne(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input;
    FillFrom(Input, Data, Size);
    TCountingSink Sink;
    try {
        TAllocationBound Bound(Size);
        UnpackStream(&Input, &Sink);
    } catch (const EReadError&) {
        return;
    }
    if (Sink.Written > (1 << 20))
        return;
    TMemoryStream Again, Unpacked, Repacked, Back;
    FillFrom(Again, Data, Size);
    UnpackStream(&Again, &Unpacked);
    Check(Unpacked.Size() == Sink.Written);
    Unpacked.SetPosition(0);
    PackStream(&Unpacked, &Repacked, Unpacked.Size());
    Repacked.SetPosition(0);
    UnpackStream(&Repacked, &Back);
    Check(Back.Size() == Unpacked.Size());
    Check(std::equal(Back.Memory(), Back.Memory() + Back.Size(), Unpacked.Memory()));
}

void PrintableOne(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    std::string Bytes;
    try {
        TAllocationBound Bound(Size);
        Bytes = PrintableToText(Text);
    } catch (const EConvertError&) {
        return;
    }
    Check(PrintableToText(TextToPrintable(Bytes)) == Bytes);
}

// An item whose stream form is its header, as every item's begins.
class TFuzzListItem : public TXcListItem {
    TARN_CLASS(TFuzzListItem, TXcListItem)
public:
    explicit TFuzzListItem(TComponent* AOwner) : TXcListItem(AOwner) {}
    void LoadFromStream(TStream* Stream) override { ReadHeader(Stream); }
    void SaveToStream(TStream* Stream) override { WriteHeader(Stream); }
};

class TFuzzContainer : public TXcCustomContainer {
    TARN_CLASS(TFuzzContainer, TXcCustomContainer)
public:
    explicit TFuzzContainer(TComponent* AOwner) : TXcCustomContainer(AOwner)
    {
        SetItemClass(TFuzzListItem::StaticClass(), ckUnknown);
    }
};

void ContainerOne(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input;
    FillFrom(Input, Data, Size);
    TFuzzContainer Container(nullptr);
    try {
        TAllocationBound Bound(Size);
        int Count = 0;
        std::vector<int32_t> Offsets;
        if (ReadContainerHeader(&Input, Count, &Offsets) == ckUnknown)
            return;
        Check(Offsets.size() == size_t(Count));
        Input.SetPosition(9);
        Container.LoadItems(&Input, true);
    } catch (const EReadError&) {
        Check(!Container.UpdateLocked());
        return;
    }
    TMemoryStream Saved;
    Container.SaveItems(&Saved, true);
    Saved.SetPosition(0);
    TFuzzContainer Back(nullptr);
    Back.LoadItems(&Saved, true);
    Check(Back.Count() == Container.Count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    switch (Data[0] % 3) {
    case 0: UnpackOne(Data + 1, Size - 1); break;
    case 1: PrintableOne(Data + 1, Size - 1); break;
    default: ContainerOne(Data + 1, Size - 1); break;
    }
    return 0;
}
