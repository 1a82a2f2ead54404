/*
 * Checks a byte scrambling keyed by a 16-bit number and a printable form of raw bytes that records
 * the byte count before a colon. Each case is compared with a fixed output and then converted
 * back, so both the exact result and the round trip are pinned.
 */
#include "Components/xc/core/XcScramble.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace {

// Each byte becomes two lowercase digits, high half first: 0xA5 gives "a5", so the text is twice
// as long as the bytes.
std::string Hex(const std::string& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (unsigned char C : Bytes) {
        Text += Digits[C >> 4];
        Text += Digits[C & 15];
    }
    return Text;
}

TEST(ScrambleText, GivesTheseBytesAndUnscramblesBack)
{
    const struct {
        std::string Text;
        uint16_t Key;
        const char* Scrambled;
    } Cases[] = {
        {"Tarn", 27391, "3e8695d3"},
        {"", 27391, ""},
        {"secret value", 1, "7374eab512b3756def88db65"},
        {std::string("\0\xFF", 2), 0, "004a"},
    };
    // The cases include an empty text, which scrambles to an empty text, and a two-byte text with
    // a zero byte, which keeps that byte only because the string is built with an explicit length.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        std::string Scrambled = ScrambleText(C.Text, C.Key);
        EXPECT_EQ(Hex(Scrambled), C.Scrambled);
        EXPECT_EQ(UnscrambleText(Scrambled, C.Key), C.Text);
    }
}

TEST(ScrambleText, AnotherKeyDoesNotUnscramble)
{
    std::string Scrambled = ScrambleText("secret value", 27391);
    // Only inequality is checked: a neighbouring key must not give the original text back.
    EXPECT_NE(UnscrambleText(Scrambled, 27392), "secret value");
}

TEST(TextToPrintable, GivesTheLengthAndFourCharactersPerThreeBytes)
{
    const struct {
        std::string Bytes;
        const char* Printable;
    } Cases[] = {
        {"", "0:8200"},         {"A", "1:@B0P"}, {"AB", "2:@D8P"}, {"ABC", "3:@D93"}, {"\xFF\xFF\xFF", "3:oooo"},
        {"Tarn", "4:E65bKR0P"},
    };
    // Lengths 1, 2 and 3 each give four characters and the four-byte text gives eight, so a
    // partial last group still fills four characters.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Printable);
        EXPECT_EQ(TextToPrintable(C.Bytes), C.Printable);
        EXPECT_EQ(PrintableToText(C.Printable), C.Bytes);
    }
    std::string AllBytes;
    for (int B = 0; B < 256; ++B)
        AllBytes += static_cast<char>(B);
    EXPECT_EQ(PrintableToText(TextToPrintable(AllBytes)), AllBytes);
    EXPECT_EQ(PrintableToText("0:"), "");
}

TEST(PrintableToText, BadTextsRaiseTheConversionError)
{
    const char* const Cases[] = {
        "no colon", ":8200",   "x:8200", "-1:8200", "$3:@D93", "99999999999:@D93",
        "3:@D9",    "3:@D93@", "3:@D9p", "3:@D9/",  "4:@D93",  "1:",
    };
    // Each bad text must raise EConvertError rather than give a partial result. The cases cover a
    // missing or non-numeric count, a negative or oversized count, characters that do not fill
    // whole groups or are not accepted, and a count that disagrees with the characters.
    for (const char* C : Cases) {
        SCOPED_TRACE(C);
        EXPECT_THROW(PrintableToText(C), EConvertError);
    }
}

}  // namespace
