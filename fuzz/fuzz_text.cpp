// Feeds one input to the text conversions: number readers, Format as the format string,
// the string list's comma and line readers, and the code-page tables. Bad texts may
// raise EConvertError; nothing may crash, read out of bounds or lose a round trip.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "platform/core/AnsiText.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {
// Val's code, TryStrToInt and StrToInt must agree on whether S is an integer; an accepted value
// must survive both its decimal text and its hex text.
void Numbers(const std::string& S)
{
    int32_t Value = 0;
    const int Code = Val(S, Value);
    // The check lets Val's code run from 0 for success up to one past the text's last character.
    Check(Code >= 0 && Code <= static_cast<int>(S.size()) + 1);
    Check(TryStrToInt(S, Value) == (Code == 0));
    if (Code == 0) {
        Check(StrToInt(S) == Value);
        Check(StrToInt(IntToStr(Value)) == Value);
        // Eight hex digits after "$" cover every int32, so -1 goes through "$FFFFFFFF" and must
        // read back as -1.
        Check(StrToInt("$" + IntToHex(Value, 8)) == Value);
    } else {
        try {
            StrToInt(S);
            // Reached only if StrToInt accepted a text Val refused.
            Check(false);
        } catch (const EConvertError&) {
        }
    }
    try {
        const int64_t Wide = StrToInt64(S);
        Check(StrToInt64(IntToStr(Wide)) == Wide);
    } catch (const EConvertError&) {
    }
    double Float = 0;
    if (TryStrToFloat(S, Float)) {
        Check(std::isfinite(Float));
        double Back = 0;
        Check(TryStrToFloat(FloatToStr(Float), Back));
        // The value read back from FloatToStr's text must print, in 15-digit general form, as the
        // original did.
        Check(FloatToStrF(Float, ffGeneral, 15, 0) == FloatToStr(Back));
    } else {
        try {
            StrToFloat(S);
            Check(false);
        } catch (const EConvertError&) {
        }
    }
}

void Formats(const std::string& S)
{
    const std::string Text = "text";
    try {
        // One argument of each kind lets any specifier in S meet a value; bad specifiers may raise
        // only EConvertError.
        Format(S, {42, int64_t{-7}, "pchar", 'c', 2.5, true, nullptr, Text, 3u});
    } catch (const EConvertError&) {
    }
}

void Lists(const std::string& S)
{
    TStringList List;
    List.SetCommaText(S);
    TStringList Back;
    Back.SetCommaText(List.CommaText());
    Check(Back.Count() == List.Count());
    for (int I = 0; I < List.Count(); ++I)
        Check(Back.Strings(I) == List.Strings(I));

    List.SetText(S);
    Back.SetText(List.Text());
    Check(Back.Count() == List.Count());
    for (int I = 0; I < List.Count(); ++I)
        Check(Back.Strings(I) == List.Strings(I));

    // After sorting, neighbouring lines must be in case-insensitive order and every line must
    // still be found.
    List.SetSorted(true);
    for (int I = 1; I < List.Count(); ++I)
        Check(AnsiCompareText(List.Strings(I - 1), List.Strings(I)) <= 0);
    for (int I = 0; I < List.Count(); ++I)
        Check(List.IndexOf(List.Strings(I)) >= 0);
}

void CodePages(const std::string& S)
{
    const std::string Oem = AnsiToOem(S);
    const std::string Back = OemToAnsi(Oem);
    // Bytes that became '?' are skipped, since they cannot come back; every other byte must.
    Check(Oem.size() == S.size() && Back.size() == S.size());
    for (size_t I = 0; I < S.size(); ++I)
        if (Oem[I] != '?' || S[I] == '?')
            Check(Back[I] == S[I]);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string S(reinterpret_cast<const char*>(Data), Size);
    Numbers(S);
    Formats(S);
    Lists(S);
    CodePages(S);
    return 0;
}
