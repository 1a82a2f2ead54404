// Typed values on streams (32-bit integers little-endian, single bytes, short texts with
// one length byte) and the two record forms in which the library stores an object's own
// stream form: length-prefixed (a 32-bit length, then the bytes) or packed (XcPack.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TStream;
class TMemoryStream;
class TStrings;

void WriteInt32(TStream* Stream, int32_t Value);
void WriteByteValue(TStream* Stream, uint8_t Value);
// Texts longer than 255 characters are cut.
void WriteShortText(TStream* Stream, const std::string& Text);
// The readers raise EReadError on a short stream: going on would hand back bytes that were
// never read.
int32_t ReadInt32(TStream* Stream);
uint8_t ReadByteValue(TStream* Stream);
std::string ReadShortText(TStream* Stream);

// Writes what WriteObject writes, as one record of the chosen form.
void WriteObjectRecord(TStream* Stream, bool Packed, const std::function<void(TStream*)>& WriteObject);
// Reads one record of the chosen form into Into, rewound. A length beyond the bytes the
// stream holds raises EReadError before anything is allocated.
void ReadObjectRecord(TStream* Stream, bool Packed, TMemoryStream& Into);

// The list's text, each line followed by CR LF, as one record.
void SaveStringsToStream(TStream* Stream, const TStrings* List, bool Packed);
void LoadStringsFromStream(TStream* Stream, TStrings* List, bool Packed);
