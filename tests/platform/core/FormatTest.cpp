/*
 * Checks Format, the printf-like formatter that takes a list of TVarRec arguments. A table covers
 * specifiers, widths, precisions, argument indexes and star arguments. Bad formats or mismatched
 * arguments must raise EConvertError with a message that quotes the whole format. The decimal
 * separator test changes one setting and puts it back.
 */
#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/SysUtils.h"

namespace {
// An enum passed as an argument prints as its underlying number.
enum TSample : uint8_t { smFirst = 1, smSecond = 2 };

struct TCase {
    std::string Fmt;
    std::vector<TVarRec> Args;
    std::string Expected;
};

// Fails with the produced text if nothing is raised; any exception other than EConvertError is not
// caught here.
void ExpectError(const std::string& Fmt, std::initializer_list<TVarRec> Args, const std::string& Message)
{
    try {
        const std::string Result = Format(Fmt, Args);
        ADD_FAILURE() << Fmt << " gave " << Result;
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), Message) << Fmt;
    }
}
}

TEST(Format, SpecifiersTable)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const std::string Name = "Kel8";
    int Local = 0;
    // Precision on %d pads digits with zeros after the sign ('-005'). %u and %x reinterpret -1 at
    // the argument's own width, 32 or 64 bits. %.0f rounds 2.5 up to 3, and -0.04 shows as 0.0
    // without a sign. An explicit index such as %1: moves the position that later plain specifiers
    // continue from, so '%1:s %s' with a, b, c gives 'b c'. A negative star width is dropped, so
    // '%*d' with -3 prints 42 unpadded.
    const std::vector<TCase> Cases = {
        {"%d", {5}, "5"},
        {"%5d", {5}, "    5"},
        {"%-5d|", {5}, "5    |"},
        {"%.3d", {-5}, "-005"},
        {"%2.2d", {5}, "05"},
        {"%2.2d", {123}, "123"},
        {"%d", {int64_t{-9000000000}}, "-9000000000"},
        {"%d", {4000000000u}, "4000000000"},
        {"%d", {uint8_t{200}}, "200"},
        {"%d", {smSecond}, "2"},
        {"%u", {-1}, "4294967295"},
        {"%u", {int64_t{-1}}, "18446744073709551615"},
        {"%x", {255}, "FF"},
        {"%X", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"%s", {"abc"}, "abc"},
        {"%5s", {"abc"}, "  abc"},
        {"%-5s|", {"abc"}, "abc  |"},
        {"%.2s", {"abc"}, "ab"},
        {"%s", {Name}, "Kel8"},
        {"%s", {'c'}, "c"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"%c%c", {'A', 66}, "AB"},
        {"%f", {1.5}, "1.50"},
        {"%2.2f", {3.14159}, "3.14"},
        {"%2.2f", {0.5f}, "0.50"},
        {"%.0f", {2.5}, "3"},
        {"%.1f", {-0.04}, "0.0"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {1234.5}, "1.23E+003"},
        {"%g", {1234.5}, "1234.5"},
        {"%g", {0.5}, "0.5"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {-5.0}, "($5.00)"},
        {"%p", {reinterpret_cast<void*>(uintptr_t{0x1234})}, "0000000000001234"},
        {"%p", {nullptr}, "0000000000000000"},
        {"100%%", {}, "100%"},
        {"plain", {}, "plain"},
        {"%d", {1, 2}, "1"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%0:s %s", {"a", "b"}, "a b"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},
        {"%0:s%0:s", {"x"}, "xx"},
        {"%*d", {5, 42}, "   42"},
        {"%-*d|", {4, 7}, "7   |"},
        {"%.*f", {1, 2.25}, "2.3"},
        {"%*.*f", {6, 2, 3.14159}, "  3.14"},
        {"%*d", {-3, 42}, "42"},
        {"%2.2d:%2.2d:%2.2d:%2.2d", {1, 2, 3, 4}, "01:02:03:04"},
        {"Collection of %d %ss", {3, "Box"}, "Collection of 3 Boxs"},
        {"%s: WSAStartup error #%d", {"wsock32.dll", 10091}, "wsock32.dll: WSAStartup error #10091"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Format(C.Fmt, C.Args), C.Expected) << C.Fmt;
    // A real address prints as IntToHex of its value over 16 digits.
    EXPECT_EQ(Format("%p", {&Local}), IntToHex(reinterpret_cast<uintptr_t>(&Local), 16));
}

TEST(Format, BadFormatsAndArgumentsRaise)
{
    const std::string Invalid = "' invalid or incompatible with argument";
    ExpectError("%d", {"x"}, "Format '%d" + Invalid);
    ExpectError("%d", {1.5}, "Format '%d" + Invalid);
    ExpectError("%d", {true}, "Format '%d" + Invalid);
    ExpectError("%s", {5}, "Format '%s" + Invalid);
    ExpectError("%f", {5}, "Format '%f" + Invalid);
    ExpectError("%p", {5}, "Format '%p" + Invalid);
    // A lone trailing percent, a width without a type and an unknown type letter are malformed
    // formats, and they share the incompatibility message with argument mismatches.
    ExpectError("a%", {}, "Format 'a%" + Invalid);
    ExpectError("%5", {1}, "Format '%5" + Invalid);
    ExpectError("%q", {1}, "Format '%q" + Invalid);
    ExpectError("%*d", {"x", 1}, "Format '%*d" + Invalid);
    // An oversized width is refused rather than padded.
    ExpectError("%999999d", {1}, "Format '%999999d" + Invalid);
    // Missing arguments have their own message. It quotes the whole format, not only the specifier
    // that ran short, as the '%d %d' row shows.
    ExpectError("%d", {}, "No argument for format '%d'");
    ExpectError("%2:d", {1}, "No argument for format '%2:d'");
    ExpectError("%d %d", {1}, "No argument for format '%d %d'");
}

TEST(Format, DecimalSeparatorComesFromTheSettings)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    const char Saved = DecimalSeparator();
    SetDecimalSeparator(',');
    // 1.25 is exact in binary, so rounding to one place gives 1.3 and only the separator differs
    // between the two checks.
    EXPECT_EQ(Format("%.1f", {1.25}), "1,3");
    // Restored before the second check, so that check sees the point again.
    SetDecimalSeparator(Saved);
    EXPECT_EQ(Format("%.1f", {1.25}), "1.3");
}
