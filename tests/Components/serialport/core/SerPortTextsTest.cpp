/*
 * Checks the text forms of the serial settings in both directions. Each parser ignores case, and
 * unknown text falls back to a fixed default per setting.
 */
#include "Components/serialport/core/SerPortTexts.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SerPortTexts, NamesAreReadIgnoringCaseAndFallBack)
{
    // The fallbacks are 9600 baud, one stop bit, eight data bits, no parity, custom flow control,
    // and disabled RTS and DTR.
    EXPECT_EQ(TextToBaudRate("custom"), brCustom);
    EXPECT_EQ(TextToBaudRate("115200"), br115200);
    EXPECT_EQ(TextToBaudRate("12345"), br9600);
    EXPECT_EQ(TextToStopBits("1.5"), sbOne5StopBits);
    EXPECT_EQ(TextToStopBits("3"), sbOneStopBit);
    EXPECT_EQ(TextToDataBits("7"), dbSeven);
    EXPECT_EQ(TextToDataBits(""), dbEight);
    EXPECT_EQ(TextToParity("MARK"), prMark);
    EXPECT_EQ(TextToParity("x"), prNone);
    EXPECT_EQ(TextToFlowControl("software"), fcSoftware);
    EXPECT_EQ(TextToFlowControl(""), fcCustom);
    EXPECT_EQ(TextToRtsControl("toggle"), rtsToggle);
    EXPECT_EQ(TextToRtsControl("on"), rtsDisable);
    EXPECT_EQ(TextToDtrControl("Handshake"), dtrHandshake);
    EXPECT_EQ(TextToDtrControl("Toggle"), dtrDisable);
}

TEST(SerPortTexts, EveryValueReadsBackFromItsText)
{
    // Every baud rate from brCustom to br256000 must survive text and back. This loop relies on
    // those enum values being contiguous.
    for (int V = brCustom; V <= br256000; ++V)
        EXPECT_EQ(TextToBaudRate(BaudRateText(TBaudRate(V))), V);
    EXPECT_EQ(BaudRateText(br56000), "56000");
    EXPECT_EQ(StopBitsText(sbTwoStopBits), "2");
    EXPECT_EQ(DataBitsText(dbFive), "5");
    EXPECT_EQ(ParityText(prEven), "Even");
    EXPECT_EQ(FlowControlText(fcNone), "None");
    EXPECT_EQ(RtsControlText(rtsHandshake), "Handshake");
    EXPECT_EQ(DtrControlText(dtrEnable), "Enable");
}

TEST(SerPortTexts, YesIsTheOnlyTrueText)
{
    EXPECT_EQ(YesNoText(true), "Yes");
    EXPECT_EQ(YesNoText(false), "No");
    EXPECT_TRUE(YesNoValue("yes"));
    EXPECT_FALSE(YesNoValue("True"));
    EXPECT_FALSE(YesNoValue(""));
}

TEST(SerPortTexts, CharactersBelowBlankAreStoredAsNumbers)
{
    // Characters up to and including 32 are written as '#' plus their decimal code. A literal '#'
    // is written as itself.
    const std::pair<uint8_t, const char*> Stored[] = {{17, "#17"}, {32, "#32"}, {0, "#0"}, {'A', "A"}, {'#', "#"}};
    for (const auto& [Char, Text] : Stored)
        EXPECT_EQ(CharText(Char), Text) << int(Char);
    // A number of 0 to 255 after '#' is decoded, and an out-of-range, negative or non-numeric
    // number gives 0. A bare '#' is itself, plain text yields its first character, and empty text
    // gives 0.
    const std::pair<const char*, uint8_t> Read[] = {
        {"#13", 13}, {"#", '#'}, {"", 0}, {"#300", 0}, {"#-1", 0}, {"#x", 0}, {"#255", 255}, {"Abc", 'A'}, {"#17", 17},
    };
    for (const auto& [Text, Char] : Read)
        EXPECT_EQ(TextToChar(Text), Char) << Text;
}

}
