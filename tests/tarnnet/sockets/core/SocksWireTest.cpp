// The SOCKS wire format: request bytes, field lengths, and the judgement of replies that
// arrive in pieces.
#include "tarnnet/sockets/core/SocksWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Copies the characters of Text as bytes, with no terminating zero.
TBytes Bytes(const std::string& Text)
{
    return TBytes(Text.begin(), Text.end());
}

// Appends B to a copy of A, so expected byte strings can be built from pieces.
TBytes operator+(TBytes A, const TBytes& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TEST(SocksWire, RequestsAreByteExact)
{
    // A SOCKS5 method request is version 5, a count of one method, then the method code.
    EXPECT_EQ(socks::MethodRequest(socks::MethodNone), (TBytes{5, 1, 0}));
    EXPECT_EQ(socks::MethodRequest(socks::MethodUserCode), (TBytes{5, 1, 2}));
    // The username/password request is version 1, with each field preceded by its length byte;
    // empty fields give length bytes of 0.
    EXPECT_EQ(socks::AuthRequest("user", "secret"), (TBytes{1, 4} + Bytes("user") + TBytes{6} + Bytes("secret")));
    EXPECT_EQ(socks::AuthRequest("", ""), (TBytes{1, 0, 0}));
    const uint8_t Loopback[] = {127, 0, 0, 1};
    uint32_t Address;
    std::copy(std::begin(Loopback), std::end(Loopback), reinterpret_cast<uint8_t*>(&Address));
    EXPECT_EQ(socks::Socks4ConnectRequest(0x1234, Address, "user"),
              (TBytes{4, 1, 0x12, 0x34, 127, 0, 0, 1} + Bytes("user") + TBytes{0}));
    EXPECT_EQ(socks::Socks4AConnectRequest(80, "", "host.lan"),
              (TBytes{4, 1, 0, 80, 0, 0, 0, 1, 0} + Bytes("host.lan") + TBytes{0}));
    // Address type 3 is followed by the name's length, 8; port 443 is sent as 1 * 256 + 187.
    EXPECT_EQ(socks::Socks5ConnectRequest("10.0.0.1", 443),
              (TBytes{5, 1, 0, 3, 8} + Bytes("10.0.0.1") + TBytes{1, 187}));
}

TEST(SocksWire, FieldsLongerThanALengthByteAreRefused)
{
    // 255 is the largest length one length byte can carry, so 255 must still build, while 256 must
    // throw ESocksRequest naming the field.
    const std::string Fits(255, 'a');
    const std::string TooLong(256, 'a');
    // 1 version byte, 1 length byte, 255 bytes of user code, 1 length byte and 255 bytes of
    // password.
    EXPECT_EQ(socks::AuthRequest(Fits, Fits).size(), 1u + 1 + 255 + 1 + 255);
    EXPECT_EQ(socks::Socks5ConnectRequest(Fits, 1).size(), 5u + 255 + 2);
    struct {
        const char* What;
        std::function<void()> Build;
    } Cases[] = {
        {"user code", [&] { socks::AuthRequest(TooLong, ""); }},
        {"password", [&] { socks::AuthRequest("", TooLong); }},
        {"host name", [&] { socks::Socks5ConnectRequest(TooLong, 1); }},
        {"user code", [&] { socks::Socks4ConnectRequest(1, 0, TooLong); }},
        {"host name", [&] { socks::Socks4AConnectRequest(1, "", TooLong); }},
    };
    for (const auto& C : Cases) {
        try {
            C.Build();
            ADD_FAILURE() << "no exception for " << C.What;
        } catch (const ESocksRequest& E) {
            EXPECT_EQ(E.Message(), std::string("SOCKS ") + C.What + " longer than 255 bytes");
        }
    }
}

// One reply prefix and what judging it must give. Needed is the total byte count still awaited,
// and 0 once the reply is decided; Error and Message stay 0 and empty unless the reply is refused.
struct TCase {
    TBytes Reply;
    size_t Needed;
    int Error;
    const char* Message;
};

void Check(socks::TSocksReply (*Judge)(std::span<const uint8_t>), const std::vector<TCase>& Cases)
{
    for (const TCase& C : Cases) {
        const socks::TSocksReply R = Judge(C.Reply);
        // Prints the reply bytes in any failure, so the failing case can be told apart.
        SCOPED_TRACE(testing::PrintToString(C.Reply));
        EXPECT_EQ(R.Needed, C.Needed);
        EXPECT_EQ(R.Error, C.Error);
        EXPECT_EQ(R.Message, C.Message);
    }
}

TEST(SocksWire, MethodReplyIsJudgedOnceBothBytesAreThere)
{
    // Fewer than 2 bytes only asks for 2, unless the first byte already shows a wrong version;
    // method 0xFF is refused.
    Check(socks::JudgeMethodReply, {
                                       {{}, 2, 0, ""},
                                       {{5}, 2, 0, ""},
                                       {{4}, 0, 20002, "socks version error"},
                                       {{5, 0}, 0, 0, ""},
                                       {{5, 2}, 0, 0, ""},
                                       {{5, 0xFF}, 0, 20003, "authentification method not acceptable"},
                                   });
    EXPECT_EQ(socks::JudgeMethodReply(TBytes{5, 2}).Method, 2);
}

TEST(SocksWire, AuthenticationReplyIsJudgedOnlyAtItsSecondByte)
{
    // The version is checked as soon as the first byte arrives, and a third byte is an error
    // rather than being ignored.
    Check(socks::JudgeAuthReply, {
                                     {{1}, 2, 0, ""},
                                     {{1, 0}, 0, 0, ""},
                                     {{1, 1}, 0, 20015, "socks authentication failed"},
                                     {{5}, 0, 20002, "socks version error"},
                                     {{1, 0, 0}, 0, 20001, "too much data availaible"},
                                 });
}

TEST(SocksWire, Socks4ReplyGrantsOnlyWhenAllEightBytesAreThere)
{
    // A grant, code 90, waits for all 8 bytes, while any other code fails at once from just 2
    // bytes. Codes other than 91 to 93 get the unassigned message with the code in it.
    Check(socks::JudgeSocks4Reply, {
                                       {{}, 8, 0, ""},
                                       {{0}, 8, 0, ""},
                                       {{0, 90}, 8, 0, ""},
                                       {{0, 90, 0, 0, 0, 0, 0}, 8, 0, ""},
                                       {{0, 90, 0, 0, 0, 0, 0, 0}, 0, 0, ""},
                                       {{0, 91}, 0, 20016, "request rejected or failed"},
                                       {{0, 92}, 0, 20008, "connection refused"},
                                       {{0, 93}, 0, 20015, "authentification failed"},
                                       {{0, 94}, 0, 20012, "unassigned error #94"},
                                       {{4}, 0, 20002, "socks version error"},
                                   });
}

TEST(SocksWire, Socks5ReplyCodesBecomeTheirErrors)
{
    const char* Texts[] = {"general SOCKS server failure", "connection not allowed by ruleset", "network unreachable",
                           "host unreachable",             "connection refused",                "time to live expired",
                           "command not supported",        "address type not supported"};
    // Each reply code maps to Error 20003 + code; for example, code 5 gives 20008, the same value
    // the SOCKS4 connection-refused case expects.
    for (uint8_t Code = 1; Code <= 8; ++Code) {
        const socks::TSocksReply R = socks::JudgeSocks5Reply(TBytes{5, Code});
        EXPECT_EQ(R.Error, 20003 + Code);
        EXPECT_EQ(R.Message, Texts[Code - 1]);
    }
    EXPECT_EQ(socks::JudgeSocks5Reply(TBytes{5, 9}).Message, "unassigned error #9");
    EXPECT_EQ(socks::JudgeSocks5Reply(TBytes{6}).Error, 20002);
}

TEST(SocksWire, Socks5ReplyWaitsForItsWholeAddress)
{
    const TBytes Ipv4 = {5, 0, 0, 1, 10, 1, 2, 3, 0x12, 0x34};
    // Every prefix shorter than the 10-byte IPv4 reply (4 header, 4 address and 2 port bytes) asks
    // for more than it has.
    for (size_t Have = 0; Have < Ipv4.size(); ++Have)
        EXPECT_GT(socks::JudgeSocks5Reply(std::span(Ipv4.data(), Have)).Needed, Have) << Have;
    socks::TSocksReply R = socks::JudgeSocks5Reply(Ipv4);
    EXPECT_EQ(R.Needed, 0u);
    EXPECT_EQ(R.Error, 0);
    // The port bytes 0x12, 0x34 are read high byte first: 0x1234 is 4660.
    EXPECT_EQ(R.BoundAddr, "10.1.2.3");
    EXPECT_EQ(R.BoundPort, "4660");

    // A name of 9 characters makes a reply of 16 bytes.
    const TBytes Named = TBytes{5, 0, 0, 3, 9} + Bytes("proxy.lan") + TBytes{0x1F, 0x90};
    ASSERT_EQ(Named.size(), 16u);
    // With 4 bytes the name's length is still unknown, so it asks for a 5th byte; once the length
    // 9 is known it asks for 5 + 9 + 2 = 16.
    EXPECT_EQ(socks::JudgeSocks5Reply(std::span(Named.data(), 4)).Needed, 5u);
    EXPECT_EQ(socks::JudgeSocks5Reply(std::span(Named.data(), 5)).Needed, 16u);
    R = socks::JudgeSocks5Reply(Named);
    EXPECT_EQ(R.BoundAddr, "proxy.lan");
    EXPECT_EQ(R.BoundPort, "8080");
}

TEST(SocksWire, Socks5ReplyThatCannotFitOrHasAnUnknownAddressFails)
{
    // Address type 4 is refused. A name of 122 bytes would make a reply of 5 + 122 + 2 = 129 bytes
    // and is refused, while 121 makes 128 and is simply waited for.
    Check(socks::JudgeSocks5Reply, {
                                       {{5, 0, 0, 4}, 0, 20011, "address type not supported"},
                                       {{5, 0, 0, 3, 122}, 0, 20001, "too much data availaible"},
                                       {{5, 0, 0, 3, 121}, 128, 0, ""},
                                   });
}

} // namespace
