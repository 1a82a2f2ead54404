// Line mode on a loopback connection: lines cut at LineEnd and handed over one at a time,
// lines that span reads, the line limit, the last line at the close, a handler that reads
// in pieces or not at all, switching line mode off, and editing with echo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tarnnet/sockets/SocketTestSupport.h"

namespace {

// Each test starts with C and S taken from Connected and Server, with S in line mode. S's handler
// stores every piece it reads, and Offered stores the count RcvdCount reported when that piece was
// read.
class LineModeTest : public StreamSocketTest {
protected:
    void SetUp() override
    {
        StreamSocketTest::SetUp();
        C = Connected();
        S = Server();
        S->SetLineMode(true);
        TakeLines();
    }

    // Each call of the handler reads what RcvdCount offers, at most ReadSize bytes.
    void TakeLines(int ReadSize = 4096)
    {
        S->OnDataAvailable = [this, ReadSize](TObject*, uint16_t) {
            Offered.push_back(S->RcvdCount());
            // When RcvdCount reports zero the handler still asks for 255 bytes. Recording the
            // reported count lets a test see how much of the current line was left at each call.
            std::string Piece(static_cast<size_t>(std::min(S->RcvdCount() > 0 ? S->RcvdCount() : 255, ReadSize)),
                              '\0');
            const int Got = S->Receive(Piece.data(), static_cast<int>(Piece.size()));
            Pieces.push_back(Piece.substr(0, static_cast<size_t>(std::max(Got, 0))));
        };
    }

    TRecordingSocket* C = nullptr;
    TRecordingSocket* S = nullptr;
    std::vector<int> Offered;
    std::vector<std::string> Pieces;
};

TEST_F(LineModeTest, LineIsDeliveredWholeAndTheRestWaits)
{
    S->ReceivePiece(*C, "ab\r\ncd");
    EXPECT_EQ(Pieces, std::vector<std::string>{"ab\r\n"});
    // Only the first line, 4 bytes, is offered; "cd" stays buffered because no line end follows it
    // yet.
    EXPECT_EQ(Offered, std::vector<int>{4});

    // Without line mode the waiting bytes come as plain data, from the message loop.
    S->SetLineMode(false);
    EXPECT_EQ(Pieces.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return Pieces.size() == 2; }));
    EXPECT_EQ(Pieces[1], "cd");
    // ReadCount covers both deliveries, 4 + 2 bytes.
    EXPECT_EQ(S->ReadCount(), 6);
}

TEST_F(LineModeTest, LinesSpanningReadsAreJoined)
{
    for (const char* Piece : {"hel", "lo\r\nwor", "ld\r", "\nnext"})
        S->ReceivePiece(*C, Piece);
    // A CR that ends one read and the LF that starts the next still form one line end. "next"
    // waits until the following read ends it.
    EXPECT_EQ(Pieces, (std::vector<std::string>{"hello\r\n", "world\r\n"}));
    S->ReceivePiece(*C, "\r\n\r\n");
    EXPECT_EQ(Pieces, (std::vector<std::string>{"hello\r\n", "world\r\n", "next\r\n", "\r\n"}));
}

TEST_F(LineModeTest, AnyLineEndCuts)
{
    S->SetLineEnd("END");
    S->ReceivePiece(*C, "oneENDtwoEN");
    S->ReceivePiece(*C, "Dthree");
    // The line end "END" is found even when it is split across two reads, and "three" waits for
    // its own line end.
    EXPECT_EQ(Pieces, (std::vector<std::string>{"oneEND", "twoEND"}));
}

TEST_F(LineModeTest, HandlerMayReadALineInPieces)
{
    TakeLines(3);
    S->ReceivePiece(*C, "abcdefg\r\nxy\r\n");
    EXPECT_EQ(Pieces, (std::vector<std::string>{"abc", "def", "g\r\n", "xy\r", "\n"}));
    // The handler is called again while the current line still has bytes left. The first line is
    // offered as 9, 6 and 3 bytes, then "xy" with its line end as 4 and 1, so in this trace a
    // piece never runs into the next line.
    EXPECT_EQ(Offered, (std::vector<int>{9, 6, 3, 4, 1}));
}

TEST_F(LineModeTest, HandlerThatTakesNothingLosesTheLineInsteadOfHanging)
{
    int Calls = 0;
    S->OnDataAvailable = [&](TObject*, uint16_t) { ++Calls; };
    S->ReceivePiece(*C, "ignored\r\n");
    // A handler that reads nothing is called once and the line is then discarded, so the next line
    // arrives on its own.
    EXPECT_EQ(Calls, 1);
    TakeLines();
    S->ReceivePiece(*C, "taken\r\n");
    EXPECT_EQ(Pieces, std::vector<std::string>{"taken\r\n"});
}

TEST_F(LineModeTest, WithoutHandlerLinesAreDropped)
{
    // Lines that arrive while there is no handler are discarded, not kept for a handler set later.
    S->OnDataAvailable = nullptr;
    S->ReceivePiece(*C, "nobody\r\nreads\r\n");
    TakeLines();
    S->ReceivePiece(*C, "this\r\n");
    EXPECT_EQ(Pieces, std::vector<std::string>{"this\r\n"});
}

TEST_F(LineModeTest, LineLongerThanTheLimitIsDroppedUnlessTheHandlerKeepsIt)
{
    S->SetLineLimit(10);
    std::vector<int> Exceeded;
    bool Keep = false;
    S->OnLineLimitExceeded = [&](TObject*, int Length, bool& ClearData) {
        Exceeded.push_back(Length);
        EXPECT_TRUE(ClearData);
        // ClearData arrives set to true. Leaving it true drops the 20 buffered bytes; setting it
        // false keeps them, so the rest of the line is joined to them.
        ClearData = !Keep;
    };
    S->ReceivePiece(*C, std::string(20, 'x'));
    EXPECT_EQ(Exceeded, std::vector<int>{20});
    S->ReceivePiece(*C, "y\r\n");
    EXPECT_EQ(Pieces, std::vector<std::string>{"y\r\n"});

    Keep = true;
    // With Keep set, the 12 bytes stay buffered and the line end of the next read completes a
    // single 14-byte line.
    S->ReceivePiece(*C, std::string(12, 'z'));
    S->ReceivePiece(*C, "\r\n");
    EXPECT_EQ(Exceeded, (std::vector<int>{20, 12}));
    EXPECT_EQ(Pieces, (std::vector<std::string>{"y\r\n", std::string(12, 'z') + "\r\n"}));
}

TEST_F(LineModeTest, LastLineWithoutLineEndArrivesAtTheClose)
{
    S->RecordEvents();
    S->OnDataSent = nullptr;
    S->ReceivePiece(*C, "first\r\nlast");
    C->Close();
    ASSERT_TRUE(PumpUntil([&] { return S->State() == wsClosed; }));
    // The unterminated "last" is handed over before the closed event, and that event reports error
    // 0.
    EXPECT_EQ(Pieces, (std::vector<std::string>{"first\r\n", "last"}));
    EXPECT_EQ(S->Events, std::vector<std::string>{"closed 0"});
}

TEST_F(LineModeTest, EditingAppliesBackspaceAndTabAndEchoesTheResult)
{
    S->SetLineEdit(true);
    S->SetLineEcho(true);
    S->ReceivePiece(*C, "\bab\bc\td\r\n");
    // The backspace at the start of the line removes nothing and the later one removes "b". The
    // tab becomes six spaces here, bringing "ac" to column 8.
    EXPECT_EQ(Pieces, std::vector<std::string>{"ac      d\r\n"});
    // The echo follows the edits: nothing for the first backspace, backspace-space-backspace for
    // the second, and spaces for the tab.
    ASSERT_TRUE(PumpUntil([&] { return C->Received == "ab\b \bc      d\r\n"; })) << C->Received;
}

TEST_F(LineModeTest, BackspaceReachesIntoBytesOfAnEarlierRead)
{
    S->SetLineEdit(true);
    S->ReceivePiece(*C, "abc");
    S->ReceivePiece(*C, "\b\bX\r\n");
    // The two backspaces remove "c" and "b", which arrived in the earlier read. With echo off,
    // nothing is sent back to C.
    EXPECT_EQ(Pieces, std::vector<std::string>{"aX\r\n"});
    EXPECT_EQ(C->Received, "");
}

TEST_F(LineModeTest, EchoWithoutEditingSendsTheBytesBack)
{
    S->SetLineEcho(true);
    S->ReceivePiece(*C, "hi\r\n");
    ASSERT_TRUE(PumpUntil([&] { return C->Received == "hi\r\n"; }));
    EXPECT_EQ(Pieces, std::vector<std::string>{"hi\r\n"});
}

} // namespace
