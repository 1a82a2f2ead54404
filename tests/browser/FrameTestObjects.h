// Objects and frames of the property-frame and browser-window tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/PropertiesFrame.h"
#include "platform/core/StringList.h"
#include "tests/browser/FieldTestObject.h"

namespace frametest {

// A field object that can own others, with a chosen number of parameters (a check box, a list of modes, a byte
// edit and a bit set, in that order) and a chosen frame class. A write can lower the
// number of parameters, as an object does whose settings decide what it shows.
class TParamObject : public TFieldObject {
    TARN_CLASS(TParamObject, TFieldObject)
public:
    TParamObject() { EnsureSubObjects(); }

    int Count = 3;
    int CountAfterWrite = -1;
    TClass FrameClass = nullptr;

    uint16_t GetParams(TLParamDef& Arr, TParamsOpt&) override
    {
        static const TSFieldKind Kinds[] = {FK_Bool, FK_ByteKind, FK_Byte, Fk_LongBits};
        for (int I = 0; I < Count; ++I)
            AddParam(Arr, static_cast<uint16_t>(I), Kinds[I], FieldId, "P" + std::to_string(I + 1), 60, LP_Editable,
                     0, 0, this);
        return static_cast<uint16_t>(Count);
    }
    void SetFieldValue(TSFieldKind FieldKind, uint32_t Id, const void* Data, bool Notify) override
    {
        if (CountAfterWrite >= 0)
            Count = CountAfterWrite;
        inherited::SetFieldValue(FieldKind, Id, Data, Notify);
    }
    TClass GetPropsFrameClass() override { return FrameClass; }
};

// Records what the frame is told.
class TRecordingFrame : public TPropsFrame {
    TARN_CLASS(TRecordingFrame, TPropsFrame)
public:
    using TPropsFrame::TPropsFrame;

    struct TChange {
        TTarnObject* Obj;
        TSFieldKind Kind;
        bool IsIncrement;
        uint32_t Id;
        bool operator==(const TChange&) const = default;
    };
    std::vector<TChange> Changes;
    intptr_t LoadedWith = -1;
    // A frame that refuses to be replaced or closed.
    bool Refuse = false;

    void FieldChanged(TTarnObject* Obj, TSFieldKind Kind, bool IsIncrement, uint32_t Id) override
    {
        Changes.push_back({Obj, Kind, IsIncrement, Id});
    }
    void LoadDescription(TStringList*, intptr_t Value) override { LoadedWith = Value; }
    bool CanClose() override { return !Refuse; }
};

}  // namespace frametest

using frametest::TParamObject;
using frametest::TRecordingFrame;
