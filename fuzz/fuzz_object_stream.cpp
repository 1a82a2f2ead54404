// Loads arbitrary bytes as an object stream of the registered classes: the collections and
// a record with every string form, a double and a nested collection. The first byte picks
// the format version and the network flag. A hostile stream may raise a stream error or a
// failed assertion; it must never crash, leak, or make an allocation out of proportion
// to its own size. What loads is written back and cloned.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzChecks.h"
#include "platform/core/Streams.h"
#include "tarnobject/core/SObjects.h"

namespace {

class TFuzzRecord : public TSobject {
    TARN_CLASS(TFuzzRecord, TSobject)
public:
    ~TFuzzRecord() override { FreeObject(Items); }

    void Load(TSReader& Reader) override
    {
        inherited::Load(Reader);
        Name = Reader.ReadStr();
        Text = Reader.ReadLongStr();
        Flag = Reader.ReadByte();
        Value = Reader.ReadDouble();
        Items = Reader.GetAs<TSCollection>();
    }
    void Store(TSWriter& Writer) override
    {
        inherited::Store(Writer);
        Writer.WriteStr(Name);
        Writer.WriteLongStr(Text);
        Writer.WriteByte(Flag);
        Writer.WriteDouble(Value);
        Writer.Put(Items);
    }

    std::string Name;
    std::string Text;
    uint8_t Flag = 0;
    double Value = 0;
    TSCollection* Items = nullptr;
};

constexpr uint32_t FuzzRecordId = 100;

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

void WriteBack(TSobject* Obj, uint8_t Version, bool NetFlag)
{
    TOwned<TSWriter> Writer(New<TSWriter>(New<TMemoryStream>(), FilerBufSize, 0, Version));
    Writer->SetNetFlag(NetFlag);
    Writer->Put(Obj);
    Writer->Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    static const bool Started = [] {
        InitSObjects();
        RegisterSobjClass<TFuzzRecord>(FuzzRecordId);
        return true;
    }();
    (void)Started;

    static const uint8_t Versions[] = {1, 2, 5, 5};
    uint8_t Version = Versions[Data[0] & 3];
    bool NetFlag = (Data[0] & 4) != 0;

    const TAllocationBound Bound(Size);
    auto Stream = New<TMemoryStream>();
    Stream->WriteBuffer(Data + 1, static_cast<int32_t>(Size - 1));
    Stream->SetPosition(0);
    TOwned<TSReader> Reader(New<TSReader>(Stream, FilerBufSize, 0, Version));
    Reader->SetNetFlag(NetFlag);
    while (Reader->BytesLeft() > 0) {
        TOwned<TSobject> Obj;
        int64_t Before = Reader->GetPos();
        try {
            Obj.reset(Reader->Get());
        } catch (const Exception&) {
            break;
        }
        Check(Reader->GetPos() > Before);
        if (!Obj)
            continue;
        WriteBack(Obj.get(), Version, NetFlag);
        TOwned<TSobject> Copy(Obj->Clone());
        Check(Copy && Copy->ClassType() == Obj->ClassType());
    }
    return 0;
}
