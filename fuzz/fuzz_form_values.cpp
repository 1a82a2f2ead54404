// Reads arbitrary bytes as one form-stream value, the way the controls' stream-only
// properties read theirs: as a set, as a wide string, and passed over whole. A broken value
// raises EReadError; nothing may crash, read outside the data or allocate out of proportion
// to it. A string that reads is written back and reads again as the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormValues.h"
#include "platform/core/Streams.h"

namespace {

template <typename TRead>
void ReadOnce(const uint8_t* Data, size_t Size, TRead Read)
{
    TMemoryStream Input;
    Input.Write(Data, int32_t(Size));
    Input.SetPosition(0);
    try {
        TAllocationBound Bound(Size, 4);
        Read(Input);
    } catch (const EReadError&) {
    }
    Check(Input.Position() <= Input.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ReadOnce(Data, Size, [](TMemoryStream& Input) {
        if (const auto Names = ReadSetValue(&Input))
            for (const std::string& Name : *Names)
                Check(!Name.empty() && Name.size() < 256);
    });
    ReadOnce(Data, Size, [](TMemoryStream& Input) {
        const std::wstring Text = ReadWideStringValue(&Input);
        TMemoryStream Written;
        WriteWideStringValue(&Written, Text);
        Written.SetPosition(0);
        Check(ReadWideStringValue(&Written) == Text);
        Check(Written.Position() == Written.Size());
    });
    ReadOnce(Data, Size, [](TMemoryStream& Input) { SkipFormValue(&Input); });
    return 0;
}
