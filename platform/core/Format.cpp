/*
 * Implements Format with a single-pass TFormatter. Run copies plain text up to each "%" and hands
 * the rest of the specifier to Specifier. Specifier parses the index, alignment, width and
 * precision, calls Convert for the type letter, and pads the converted text to the width.
 * Arguments are consumed in order through NextArg, and an explicit index resets that cursor, so
 * later specifiers continue from the indexed argument. Each converter checks the argument's VType
 * and raises EConvertError through Invalid on a mismatch.
 */
#include "platform/core/Format.h"

#include "platform/core/SysUtils.h"

namespace {
// Widths and precisions beyond this are taken for a broken format rather than allocated.
constexpr int64_t MaxFieldSize = 32767;

class TFormatter {
public:
    // FFmt is held by reference, so the formatter must not outlive the Fmt passed in; Format
    // builds and runs it within one expression.
    TFormatter(const std::string& Fmt, std::span<const TVarRec> Args) : FFmt(Fmt), FArgs(Args) {}

    std::string Run()
    {
        while (FPos < FFmt.size()) {
            const size_t Percent = FFmt.find('%', FPos);
            if (Percent == std::string::npos) {
                FResult.append(FFmt, FPos, std::string::npos);
                break;
            }
            FResult.append(FFmt, FPos, Percent - FPos);
            FPos = Percent + 1;
            Specifier();
        }
        return FResult;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format '" + FFmt + "' invalid or incompatible with argument");
    }

    const TVarRec& NextArg()
    {
        if (FArgIndex >= FArgs.size())
            throw EConvertError("No argument for format '" + FFmt + "'");
        return FArgs[FArgIndex++];
    }

    bool Peek(char C) const { return FPos < FFmt.size() && FFmt[FPos] == C; }

    // A number or "*" (the next argument, which must be an integer); false when neither.
    bool ReadNumber(int64_t& Value)
    {
        if (Peek('*')) {
            ++FPos;
            const TVarRec& Arg = NextArg();
            if (Arg.VType != vtInteger && Arg.VType != vtInt64)
                Invalid();
            // A "*" takes the next argument's value, so it consumes an argument at the point where
            // it appears.
            Value = Arg.VInteger;
            if (Value > MaxFieldSize)
                Invalid();
            return true;
        }
        if (!(FPos < FFmt.size() && FFmt[FPos] >= '0' && FFmt[FPos] <= '9'))
            return false;
        Value = 0;
        while (FPos < FFmt.size() && FFmt[FPos] >= '0' && FFmt[FPos] <= '9') {
            Value = Value * 10 + (FFmt[FPos++] - '0');
            // The limit is checked after each digit, so a long run of digits is refused before the
            // accumulated value can overflow; "32768" raises on its last digit.
            if (Value > MaxFieldSize)
                Invalid();
        }
        return true;
    }

    void Specifier()
    {
        if (Peek('%')) {
            FResult.push_back('%');
            ++FPos;
            return;
        }
        int64_t Number = 0;
        bool HaveNumber = ReadNumber(Number);
        // A number followed by ":" is an argument index, not a width. "%1:s" sets the cursor to
        // the second argument, and the alignment and width are then parsed afresh.
        if (HaveNumber && Peek(':')) {
            ++FPos;
            if (Number < 0)
                Invalid();
            FArgIndex = static_cast<size_t>(Number);
            HaveNumber = false;
        }
        bool Left = false;
        if (!HaveNumber) {
            if (Peek('-')) {
                Left = true;
                ++FPos;
            }
            HaveNumber = ReadNumber(Number);
        }
        // A width of zero, or a negative value taken from "*", means no padding.
        const int Width = HaveNumber && Number > 0 ? static_cast<int>(Number) : 0;
        int Precision = -1;
        if (Peek('.')) {
            ++FPos;
            int64_t P = 0;
            // A "." with no number gives precision 0, and a negative precision taken from "*" is
            // treated as none (-1).
            Precision = ReadNumber(P) ? (P < 0 ? -1 : static_cast<int>(P)) : 0;
        }
        if (FPos >= FFmt.size())
            Invalid();
        const char Type = FFmt[FPos++];
        std::string Text = Convert(Type, Precision);
        if (static_cast<int>(Text.size()) < Width) {
            const std::string Pad(static_cast<size_t>(Width) - Text.size(), ' ');
            // Given "ab", "%-5s" gives "ab   " and "%5s" gives "   ab".
            Text = Left ? Text + Pad : Pad + Text;
        }
        FResult += Text;
    }

    std::string Convert(char Type, int Precision)
    {
        switch (Type) {
        case 'd': case 'D': return Decimal(Precision);
        case 'u': case 'U': return Unsigned(Precision);
        case 'x': case 'X': return Hexadecimal(Precision);
        // Without a precision, e and g use 15 significant digits, f and n default to two decimals,
        // and m uses the currency decimals from FormatSettings.
        case 'e': case 'E': return Float(ffExponent, Precision < 0 ? 15 : Precision, 3);
        case 'f': case 'F': return Float(ffFixed, 18, Precision < 0 ? 2 : Precision);
        case 'g': case 'G': return Float(ffGeneral, Precision < 0 ? 15 : Precision, 3);
        case 'n': case 'N': return Float(ffNumber, 18, Precision < 0 ? 2 : Precision);
        case 'm': case 'M': return Float(ffCurrency, 18, Precision < 0 ? FormatSettings().CurrencyDecimals : Precision);
        case 's': case 'S': return Text(Precision);
        case 'c': case 'C': return Character();
        case 'p': case 'P': return Pointer();
        default: Invalid();
        }
    }

    const TVarRec& IntegerArg()
    {
        const TVarRec& Arg = NextArg();
        if (Arg.VType != vtInteger && Arg.VType != vtInt64)
            Invalid();
        return Arg;
    }

    static std::string ZeroPadded(std::string Digits, int Precision)
    {
        if (static_cast<int>(Digits.size()) < Precision)
            Digits.insert(0, static_cast<size_t>(Precision) - Digits.size(), '0');
        return Digits;
    }

    // The bits of an integer argument as its own width gives them.
    static uint64_t UnsignedBits(const TVarRec& Arg)
    {
        const auto Bits = static_cast<uint64_t>(Arg.VInteger);
        // A 32-bit argument is masked to its own 32 bits, so -1 prints with %u as 4294967295
        // rather than as a 64-bit value.
        return Arg.VType == vtInteger ? (Bits & 0xFFFFFFFFu) : Bits;
    }

    std::string Decimal(int Precision)
    {
        const int64_t Value = IntegerArg().VInteger;
        // Negating through uint64_t gives the correct magnitude even for INT64_MIN, whose negation
        // as an int64_t would overflow.
        const uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
        // The precision pads only the digits and comes after the sign: %.4d of -7 gives "-0007".
        return (Value < 0 ? "-" : "") + ZeroPadded(std::to_string(Magnitude), Precision);
    }

    std::string Unsigned(int Precision)
    {
        return ZeroPadded(std::to_string(UnsignedBits(IntegerArg())), Precision);
    }

    std::string Hexadecimal(int Precision)
    {
        return IntToHex(UnsignedBits(IntegerArg()), Precision);
    }

    std::string Float(TFloatFormat Kind, int Precision, int Digits)
    {
        const TVarRec& Arg = NextArg();
        if (Arg.VType != vtExtended)
            Invalid();
        return FloatToStrF(Arg.VExtended, Kind, Precision, Digits);
    }

    std::string Text(int Precision)
    {
        const TVarRec& Arg = NextArg();
        std::string Value;
        if (Arg.VType == vtString || Arg.VType == vtPChar)
            Value = std::string(Arg.VText);
        else if (Arg.VType == vtChar)
            Value = std::string(1, static_cast<char>(Arg.VInteger));
        else
            Invalid();
        // A precision cuts the text, so %.2s of "abc" gives "ab".
        if (Precision >= 0 && static_cast<int>(Value.size()) > Precision)
            Value.resize(static_cast<size_t>(Precision));
        return Value;
    }

    std::string Character()
    {
        const TVarRec& Arg = NextArg();
        if (Arg.VType != vtChar && Arg.VType != vtInteger && Arg.VType != vtInt64)
            Invalid();
        // Only the low byte is used, so 0x141 prints as 'A'.
        return std::string(1, static_cast<char>(Arg.VInteger & 0xFF));
    }

    std::string Pointer()
    {
        const TVarRec& Arg = NextArg();
        if (Arg.VType != vtPointer)
            Invalid();
        // The pointer is printed with two hex digits per byte, which is 16 digits on a 64-bit
        // build.
        return IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Arg.VPointer)), 2 * sizeof(void*));
    }

    const std::string& FFmt;
    std::span<const TVarRec> FArgs;
    size_t FPos = 0;
    size_t FArgIndex = 0;
    std::string FResult;
};
}

std::string Format(const std::string& Fmt, std::span<const TVarRec> Args)
{
    return TFormatter(Fmt, Args).Run();
}

std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args)
{
    return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()));
}
