/*
 * Tests TMemoryStream and TFileStream through their shared stream calls: reads and writes with
 * positions, seeking from each origin, sizing, copying between streams, and loading and saving.
 * Memory streams come from Filled and are owned by unique_ptrs with TObjectDeleter. File tests run
 * in the FileStreams fixture, each in its own temporary folder named after the test. The last two
 * tests check sharing modes and build only on Windows.
 */
#include "platform/core/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Contents(TMemoryStream& S)
{
    // Copies exactly Size bytes from the stream's buffer, so only written data is compared.
    return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size());
}

// The stream comes back with its position at the end of the written bytes, and the caller owns it.
TMemoryStream* Filled(std::vector<uint8_t> Bytes)
{
    auto* S = New<TMemoryStream>();
    S->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    return S;
}

// A folder of its own under the temporary folder, removed with the fixture.
class FileStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path() /
              ("tarn-streams-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removing before creating clears any folder left by an earlier run of the same test.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string PathOf(const char* Name) const { return (Dir / Name).string(); }

    std::filesystem::path Dir;
};

} // namespace

TEST(MemoryStream, ShortReadRaisesStreamReadError)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled({1, 2, 3}));
    S->SetPosition(1);
    uint8_t Buf[4] = {};
    try {
        // From position 1 only two of three bytes are left. ReadBuffer needs the full count, so it
        // raises, while Read below returns what it got.
        S->ReadBuffer(Buf, 3);
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
    }
    S->SetPosition(1);
    EXPECT_EQ(S->Read(Buf, 4), 2);
    EXPECT_EQ(Buf[0], 2);
    EXPECT_EQ(Buf[1], 3);
    EXPECT_EQ(S->Read(Buf, 4), 0);
    // A negative count reads nothing, and ReadBuffer of zero bytes does not raise.
    EXPECT_EQ(S->Read(Buf, -1), 0);
    EXPECT_NO_THROW(S->ReadBuffer(Buf, 0));
}

TEST(MemoryStream, WritingGrowsAndAdvances)
{
    TMemoryStream S;
    // The expected bytes 1, 2, 3, 4 assume a little-endian host.
    uint32_t Value = 0x04030201;
    S.WriteBuffer(&Value, 4);
    S.WriteBuffer(&Value, 2);
    EXPECT_EQ(S.Size(), 6);
    EXPECT_EQ(S.Position(), 6);
    EXPECT_EQ(Contents(S), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2}));
    S.SetPosition(1);
    uint8_t Nine = 9;
    S.WriteBuffer(&Nine, 1);
    EXPECT_EQ(Contents(S), (std::vector<uint8_t>{1, 9, 3, 4, 1, 2}));
    EXPECT_EQ(S.Size(), 6);
}

TEST(MemoryStream, SeekFromEachOrigin)
{
    struct Case {
        int64_t Start;
        int64_t Offset;
        TSeekOrigin Origin;
        int64_t Expected;
    };
    // The stream holds 10 bytes, so from the end -4 lands on 6 and +5 on 15. Seeking never changes
    // the size.
    const Case Cases[] = {
        {3, 2, soBeginning, 2},
        {3, 2, soCurrent, 5},
        {3, -2, soCurrent, 1},
        {3, -4, soEnd, 6},
        {3, 5, soEnd, 15},   // beyond the end is allowed
        {3, 0, soCurrent, 3},
    };
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled(std::vector<uint8_t>(10, 7)));
    for (const Case& C : Cases) {
        S->SetPosition(C.Start);
        EXPECT_EQ(S->Seek(C.Offset, C.Origin), C.Expected) << C.Start << " " << C.Offset;
        EXPECT_EQ(S->Position(), C.Expected);
    }
    EXPECT_EQ(S->Size(), 10);
}

TEST(MemoryStream, WriteBeyondEndFillsGapWithZeros)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled({5, 5}));
    // This is position 5 on a 2-byte stream. The one byte written there makes the size 6, and
    // zeros fill indices 2 to 4.
    S->Seek(3, soEnd);
    uint8_t Byte = 8;
    S->WriteBuffer(&Byte, 1);
    EXPECT_EQ(Contents(*S), (std::vector<uint8_t>{5, 5, 0, 0, 0, 8}));
}

TEST(MemoryStream, SetSizeTruncatesOrZeroExtends)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled({1, 2, 3, 4}));
    S->SetSize(2);
    // Shrinking below the position pulls the position back to the new end. Growing leaves position
    // 1 where it was.
    EXPECT_EQ(S->Position(), 2);
    EXPECT_EQ(Contents(*S), (std::vector<uint8_t>{1, 2}));
    S->SetPosition(1);
    S->SetSize(5);
    EXPECT_EQ(S->Position(), 1);
    EXPECT_EQ(Contents(*S), (std::vector<uint8_t>{1, 2, 0, 0, 0}));
    EXPECT_THROW(S->SetSize(-1), EStreamError);
    EXPECT_EQ(S->Size(), 5);
    S->Clear();
    EXPECT_EQ(S->Size(), 0);
    EXPECT_EQ(S->Position(), 0);
}

TEST(MemoryStream, NegativePositionMovesNothing)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled({1, 2}));
    S->SetPosition(-3);
    uint8_t Byte = 0;
    EXPECT_EQ(S->Read(&Byte, 1), 0);
    EXPECT_THROW(S->WriteBuffer(&Byte, 1), EWriteError);
    EXPECT_EQ(S->Size(), 2);
}

TEST(MemoryStream, CopyFromZeroTakesWholeSourceFromStart)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> Source(Filled({1, 2, 3, 4, 5}));
    TMemoryStream Target;
    Source->SetPosition(3);
    // A count of 0 means the whole source. It is read from its start whatever its position, the
    // byte count is returned, and the source ends at its end.
    EXPECT_EQ(Target.CopyFrom(Source.get(), 0), 5);
    EXPECT_EQ(Contents(Target), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Source->Position(), 5);
}

TEST(MemoryStream, CopyFromCountStartsAtSourcePosition)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> Source(Filled({1, 2, 3, 4, 5}));
    TMemoryStream Target;
    Source->SetPosition(1);
    EXPECT_EQ(Target.CopyFrom(Source.get(), 3), 3);
    EXPECT_EQ(Contents(Target), (std::vector<uint8_t>{2, 3, 4}));
    // After copying 3 bytes from position 1 only one byte is left, so asking for 2 raises; a
    // negative count raises as well.
    EXPECT_THROW(Target.CopyFrom(Source.get(), 2), EReadError);
    EXPECT_THROW(Target.CopyFrom(Source.get(), -1), EReadError);
}

TEST(MemoryStream, CopyFromLargerThanOneChunk)
{
    std::vector<uint8_t> Bytes(200000);
    // The cast keeps the low eight bits of I * 7, giving varied bytes so a misplaced block would
    // show.
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 7);
    std::unique_ptr<TMemoryStream, TObjectDeleter> Source(Filled(Bytes));
    TMemoryStream Target;
    EXPECT_EQ(Target.CopyFrom(Source.get(), 0), 200000);
    EXPECT_EQ(Contents(Target), Bytes);
}

TEST(MemoryStream, LoadFromStreamReplacesContents)
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> Source(Filled({7, 8, 9}));
    std::unique_ptr<TMemoryStream, TObjectDeleter> Target(Filled({1, 1, 1, 1, 1}));
    Target->LoadFromStream(Source.get());
    EXPECT_EQ(Contents(*Target), (std::vector<uint8_t>{7, 8, 9}));
    TMemoryStream Out;
    uint8_t Lead = 0xAA;
    Out.WriteBuffer(&Lead, 1);
    // SaveToStream writes at the target's current position, after the lead byte already there.
    Target->SaveToStream(&Out);
    EXPECT_EQ(Contents(Out), (std::vector<uint8_t>{0xAA, 7, 8, 9}));
}

TEST_F(FileStreams, MemoryStreamFileRoundTrip)
{
    // The bytes include 0, 255, and 13 and 10 (carriage return and line feed). Any translation on
    // the way to disk or back would change the contents or the file size.
    std::unique_ptr<TMemoryStream, TObjectDeleter> S(Filled({0, 13, 10, 26, 255}));
    S->SaveToFile(PathOf("round.bin"));
    TMemoryStream Back;
    Back.LoadFromFile(PathOf("round.bin"));
    EXPECT_EQ(Contents(Back), (std::vector<uint8_t>{0, 13, 10, 26, 255}));
    EXPECT_EQ(std::filesystem::file_size(PathOf("round.bin")), 5u);
}

TEST_F(FileStreams, OpeningMissingFileRaisesOpenError)
{
    std::string Name = PathOf("missing.bin");
    try {
        TFileStream F(Name, fmOpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& E) {
        // rfind at 0 tests for a prefix; the text after the fixed prefix is not checked.
        EXPECT_EQ(E.Message().rfind("Cannot open file \"" + Name + "\". ", 0), 0u) << E.Message();
    }
    EXPECT_THROW(TMemoryStream().LoadFromFile(Name), EFOpenError);
}

TEST_F(FileStreams, CreatingInMissingFolderRaisesCreateError)
{
    std::string Name = PathOf("no-such-folder/new.bin");
    try {
        TFileStream F(Name, fmCreate);
        FAIL() << "no exception";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message().rfind("Cannot create file \"" + Name + "\". ", 0), 0u) << E.Message();
    }
}

TEST_F(FileStreams, CreateTruncatesAndOpenKeepsContents)
{
    std::string Name = PathOf("data.bin");
    {
        TFileStream F(Name, fmCreate);
        F.WriteBuffer("abcdef", 6);
        EXPECT_EQ(F.Size(), 6);
        EXPECT_EQ(F.FileName(), Name);
    }
    {
        TFileStream F(Name, fmOpenReadWrite);
        char Buf[3] = {};
        // "ab" is read at 0 and 1, "XY" then lands at 2 and 3, and the next read picks up index 4.
        // Reads and writes therefore move one shared position.
        F.ReadBuffer(Buf, 2);
        EXPECT_EQ(std::string(Buf, 2), "ab");
        F.WriteBuffer("XY", 2);   // a write straight after a read
        F.ReadBuffer(Buf, 1);     // and a read straight after a write
        EXPECT_EQ(Buf[0], 'e');
    }
    {
        TFileStream F(Name, fmOpenRead | fmShareDenyNone);
        char Buf[6] = {};
        F.ReadBuffer(Buf, 6);
        EXPECT_EQ(std::string(Buf, 6), "abXYef");
        // At the end of a read-only file, reading raises EReadError and writing raises
        // EWriteError.
        EXPECT_THROW(F.ReadBuffer(Buf, 1), EReadError);
        EXPECT_THROW(F.WriteBuffer("z", 1), EWriteError);
    }
    {
        TFileStream F(Name, fmCreate);
        EXPECT_EQ(F.Size(), 0);
    }
}

TEST_F(FileStreams, SeekBeyondEndThenWriteFillsZeros)
{
    std::string Name = PathOf("gap.bin");
    TFileStream F(Name, fmCreate);
    F.WriteBuffer("A", 1);
    // One byte plus a seek of 2 past the end gives position 3. Writing B there fills indices 1 and
    // 2 with zeros and makes the size 4.
    EXPECT_EQ(F.Seek(2, soEnd), 3);
    F.WriteBuffer("B", 1);
    EXPECT_EQ(F.Size(), 4);
    F.SetPosition(0);
    char Buf[4] = {};
    F.ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), std::string("A\0\0B", 4));
}

TEST_F(FileStreams, SetSizeTruncatesAndMovesToNewEnd)
{
    std::string Name = PathOf("size.bin");
    TFileStream F(Name, fmCreate);
    F.WriteBuffer("0123456789", 10);
    F.SetPosition(1);
    // The position was 1, inside the new size, yet it ends at the new end, 4.
    F.SetSize(4);
    EXPECT_EQ(F.Size(), 4);
    EXPECT_EQ(F.Position(), 4);
    F.SetPosition(0);
    char Buf[4] = {};
    F.ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), "0123");
}

#ifdef _WIN32
TEST_F(FileStreams, ExclusiveShareKeepsOthersOut)
{
    std::string Name = PathOf("shared.bin");
    TFileStream Writer(Name, fmCreate | fmShareExclusive);
    // A file held with fmShareExclusive turns away even a reader that denies nothing.
    EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST_F(FileStreams, DenyWriteLetsReadersIn)
{
    std::string Name = PathOf("readers.bin");
    { TFileStream Create(Name, fmCreate); }
    TFileStream First(Name, fmOpenRead | fmShareDenyWrite);
    // A second reader that also denies writes gets in, but any opening for writing is refused
    // while the first reader holds the file.
    EXPECT_NO_THROW(TFileStream(Name, fmOpenRead | fmShareDenyWrite));
    EXPECT_THROW(TFileStream(Name, fmOpenWrite | fmShareDenyNone), EFOpenError);
}
#endif
