/*
 * These tests check the conversion of byte strings between code page 1252 (ANSI) and code page 437
 * (OEM), and a 256-byte round trip that requires every mappable byte to come back. They also cover
 * the case mapping of code page 1252 and the Unicode value of single ANSI bytes. Bytes with no
 * counterpart become '?'.
 */
#include "platform/core/AnsiText.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AnsiText, AnsiToOemSamples)
{
    // Each pair is an input and its expected output. The NUL case is built with an explicit length
    // of 4 so the string is not cut short at the zero byte.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"Z\xFCrich", "Z\x81rich"},   // ü
        {"\xE9\xC4\xDF\xB0", "\x82\x8E\xE1\xF8"}, // é Ä ß °
        {"\xA0\xF1\xBF", "\xFF\xA4\xA8"},         // no-break space, ñ, ¿
        {"\x80\xA9\xD8", "???"},      // €, © and Ø have no place in code page 437
        {std::string("a\0\x01\x7F", 4), std::string("a\0\x01\x7F", 4)},
        {"", ""},
    };
    for (const auto& [Ansi, Oem] : Cases)
        EXPECT_EQ(AnsiToOem(Ansi), Oem) << Ansi;
}

TEST(AnsiText, OemToAnsiSamples)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"Z\x81rich", "Z\xFCrich"},
        {"\xE1\x9F\xE6", "\xDF\x83\xB5"}, // ß ƒ µ
        {"\xC4\xB3\x9E\xE0", "????"},     // box drawing, ₧ and α are not in code page 1252
    };
    for (const auto& [Oem, Ansi] : Cases)
        EXPECT_EQ(OemToAnsi(Oem), Ansi) << Oem;
}

TEST(AnsiText, EveryMappableCharacterComesBack)
{
    int Mappable = 0;
    for (int C = 0; C < 256; ++C) {
        const std::string Ansi(1, static_cast<char>(C));
        const std::string Oem = AnsiToOem(Ansi);
        // A '?' result means "no counterpart" only when the input was not '?' itself; such bytes
        // are skipped.
        if (Oem == "?" && C != '?')
            continue;
        ++Mappable;
        EXPECT_EQ(OemToAnsi(Oem), Ansi) << C;
    }
    // The total of 182 round-tripping bytes is pinned, so a change to either table shows up here.
    EXPECT_EQ(Mappable, 128 + 54);
}

TEST(AnsiText, CaseOfCodePage1252)
{
    // Each pair holds a byte and its uppercase form. Pairs whose two sides are equal have no other
    // case, so the reverse check below is skipped for them.
    const std::vector<std::pair<char, char>> Upper = {
        {'a', 'A'},       {'z', 'Z'},       {'\xE9', '\xC9'}, {'\xFF', '\x9F'}, {'\x9A', '\x8A'},
        {'\x9C', '\x8C'}, {'\x9E', '\x8E'}, {'\xDF', '\xDF'}, {'\xF7', '\xF7'}, {'\xB5', '\xB5'},
        {'A', 'A'},       {'1', '1'},
    };
    for (const auto& [From, To] : Upper) {
        // The byte is printed as an unsigned number, since char may be signed.
        EXPECT_EQ(AnsiUpperChar(From), To) << int(static_cast<unsigned char>(From));
        if (From != To) {
            EXPECT_EQ(AnsiLowerChar(To), From) << int(static_cast<unsigned char>(To));
        }
    }
    EXPECT_EQ(AnsiLowerChar('\xD7'), '\xD7');
}

TEST(AnsiText, UnicodeOfAnsiBytes)
{
    EXPECT_EQ(AnsiCharToUnicode('A'), u'A');
    // 'A' and 0xE9 keep their own values, while 0x80 and 0x9F map to code points above 0xFF; 0x81
    // keeps its value.
    EXPECT_EQ(AnsiCharToUnicode('\x80'), u'\u20AC');
    EXPECT_EQ(AnsiCharToUnicode('\x81'), u'\u0081');
    EXPECT_EQ(AnsiCharToUnicode('\x9F'), u'\u0178');
    EXPECT_EQ(AnsiCharToUnicode('\xE9'), u'\u00E9');
}
