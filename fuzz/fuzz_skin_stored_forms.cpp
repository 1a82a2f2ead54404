// Feeds one input to the readers of a skin manager's stored forms: a stored skin's "Data"
// and, after it, the class-name lists. Bad data may raise the stream read error; nothing
// may crash, read out of bounds or allocate beyond what the input holds, and whatever was
// read is written and read back unchanged.
#include <cstddef>
#include <cstdint>

#include "Components/skins/core/kStoredSkinStreams.h"
#include "fuzz/FuzzChecks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input;
    Input.Write(Data, int32_t(Size));
    Input.SetPosition(0);
    TMemoryStream Skin;
    TThirdPartyTexts Texts;
    {
        TAllocationBound Bound(Size);
        try {
            ReadStoredSkinData(&Input, Skin);
            ReadThirdPartyTexts(&Input, Texts);
        } catch (const EReadError&) {
        }
    }
    Check(Skin.Size() <= int64_t(Size));

    TMemoryStream Stored;
    WriteStoredSkinData(&Stored, Skin);
    WriteThirdPartyTexts(&Stored, Texts);
    Stored.SetPosition(0);
    TMemoryStream SkinAgain;
    TThirdPartyTexts TextsAgain;
    ReadStoredSkinData(&Stored, SkinAgain);
    ReadThirdPartyTexts(&Stored, TextsAgain);
    Check(TextsAgain == Texts && SkinAgain.Size() == Skin.Size() && Stored.Position() == Stored.Size());
    for (int64_t I = 0; I < Skin.Size(); ++I)
        Check(SkinAgain.Memory()[I] == Skin.Memory()[I]);
    return 0;
}
