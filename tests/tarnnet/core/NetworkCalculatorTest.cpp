/*
 * Tests reading a dotted IPv4 text into a canonical text, an address class and a flag telling
 * whether the address may be used. One table of readable texts checks all three results; leading
 * zeros are dropped from the canonical form. A second table checks that texts which are not four
 * octets below 256 raise EConvertError with a message quoting the text.
 */
#include "tarnnet/core/NetworkCalculator.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace {

struct TReadCase {
    const char* Text;
    const char* Canonical;
    TIpClass Class;
    bool Acceptable;
};

class NetworkCalculatorReading : public testing::TestWithParam<TReadCase> {};

TEST_P(NetworkCalculatorReading, ClassesAndRefusesTheReservedAddresses)
{
    const TReadCase& Case = GetParam();
    SCOPED_TRACE(Case.Text);
    const TIpReading Read = ReadIpAddress(Case.Text);
    EXPECT_EQ(Read.Text, Case.Canonical);
    EXPECT_EQ(Read.Class, Case.Class);
    EXPECT_EQ(Read.Acceptable, Case.Acceptable);
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkCalculatorReading,
                         testing::Values(TReadCase{"192.168.1.20", "192.168.1.20", IC_C, true},
                                         TReadCase{"10.0.0.5", "10.0.0.5", IC_A, true},
                                         TReadCase{"010.0.0.5", "10.0.0.5", IC_A, true},
                                         TReadCase{"0.0.0.0", "0.0.0.0", IC_A, false},
                                         TReadCase{"127.0.0.1", "127.0.0.1", IC_A, false},
                                         TReadCase{"128.0.4.1", "128.0.4.1", IC_B, false},
                                         TReadCase{"191.255.255.3", "191.255.255.3", IC_B, false},
                                         TReadCase{"192.0.0.7", "192.0.0.7", IC_C, false},
                                         TReadCase{"223.255.255.9", "223.255.255.9", IC_C, false},
                                         TReadCase{"255.1.1.1", "255.1.1.1", IC_E, false},
                                         TReadCase{"0.0.0.1", "0.0.0.1", IC_A, true},
                                         TReadCase{"128.1.0.1", "128.1.0.1", IC_B, true},
                                         TReadCase{"239.1.2.3", "239.1.2.3", IC_D, true},
                                         TReadCase{"240.0.0.1", "240.0.0.1", IC_E, true}));

class NetworkCalculatorUnreadable : public testing::TestWithParam<const char*> {};

TEST_P(NetworkCalculatorUnreadable, RaisesTheConversionErrorNamingTheText)
{
    const std::string Text = GetParam();
    try {
        ReadIpAddress(Text);
        // Reaching FAIL means the text was read without any error. An exception of any other type
        // escapes the catch and fails the test as well.
        FAIL() << "no error for " << Text;
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "The string " + Text + " does not translate into a valid IP.");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkCalculatorUnreadable,
                         testing::Values("1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", ""));

} // namespace
