/*
 * Tests loading, saving and copying of TXcWave. Every load is checked by CheckWaveHeader first: a
 * stream that is no wave is ignored, one too short raises, and an accepted load replaces the data
 * and fires OnChange. The fixture installs TCountingSound so that each stop of the playing sound
 * can be counted; replacing, clearing or destroying data causes these stops.
 */
#include "Components/xc/XcWave.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "Components/xc/core/XcStreams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

// The 44-byte header of an empty 16-bit stereo PCM wave at 44100 Hz.
TBytes PcmHeader()
{
    return {'R', 'I', 'F',  'F',  36, 0, 0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
            2,   0,   0x44, 0xAC, 0,  0, 0x10, 0xB1, 2,   0,   4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
}

class TCountingSound : public TXcSoundDevice {
public:
    int Stops = 0;
    void StopSound() override { ++Stops; }
};

class XcWaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetXcSoundDevice(&Sound);
        // Counts OnChange calls and checks that the wave itself is the sender.
        Wave.OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, &Wave);
            ++Announced;
        };
    }
    void TearDown() override { SetXcSoundDevice(nullptr); }

    void Load(const TBytes& Bytes)
    {
        TMemoryStream Stream;
        FillStream(Stream, Bytes);
        Wave.LoadFromStream(&Stream);
    }
    TBytes Saved(bool WithSize)
    {
        TMemoryStream Stream;
        Wave.SaveData(&Stream, WithSize);
        return StreamBytes(Stream);
    }

    TCountingSound Sound;
    TXcWave Wave;
    int Announced = 0;
};

TEST(CheckWaveHeader, ReadsTheFormatAndRewinds)
{
    TMemoryStream Stream;
    FillStream(Stream, PcmHeader());
    // Starting mid-stream shows that the check reads from the start and leaves the stream at 0.
    Stream.SetPosition(7);
    TXcWaveInfo Info;
    EXPECT_TRUE(CheckWaveHeader(&Stream, Info));
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(Info.RiffSize, 36u);
    EXPECT_EQ(Info.SampleRate, 44100u);
    EXPECT_EQ(Info.Channels, 2);
    EXPECT_TRUE(Info.Pcm);
    EXPECT_EQ(Info.BlockAlign, 4);

    TBytes Six = PcmHeader();
    // Changing these two bytes still passes the check, but yields 0 channels and a non-PCM format.
    Six[22] = 6;
    Six[20] = 3;
    FillStream(Stream, Six);
    EXPECT_TRUE(CheckWaveHeader(&Stream, Info));
    EXPECT_EQ(Info.Channels, 0);
    EXPECT_FALSE(Info.Pcm);

    // Spoiling any of the RIFF, WAVE and fmt tags fails the check.
    for (size_t At : {0, 8, 12}) {
        TBytes Bad = PcmHeader();
        Bad[At] = 'X';
        FillStream(Stream, Bad);
        EXPECT_FALSE(CheckWaveHeader(&Stream, Info)) << At;
    }
    TMemoryStream Empty;
    EXPECT_FALSE(CheckWaveHeader(&Empty, Info));
    EXPECT_FALSE(CheckWaveHeader(nullptr, Info));
}

TEST(CheckWaveHeader, AStreamShorterThanTheHeaderRaises)
{
    TBytes Short = PcmHeader();
    Short.resize(20);
    TMemoryStream Stream;
    FillStream(Stream, Short);
    Stream.SetPosition(5);
    TXcWaveInfo Info;
    try {
        CheckWaveHeader(&Stream, Info);
        FAIL() << "no exception";
    } catch (const EErrorCheckingWave& E) {
        // Too short a stream raises EErrorCheckingWave with a message starting "GetWaveData: ",
        // and the stream is rewound even so.
        EXPECT_EQ(E.Message().rfind("GetWaveData: ", 0), 0u) << E.Message();
    }
    EXPECT_EQ(Stream.Position(), 0);
}

TEST_F(XcWaveTest, AValidHeaderIsTakenAndAnnounced)
{
    Load(PcmHeader());
    EXPECT_FALSE(Wave.IsEmpty());
    // DataSize counts the whole file, header included: 44 bytes.
    EXPECT_EQ(Wave.DataSize(), 44);
    EXPECT_EQ(Announced, 1);
    EXPECT_EQ(Sound.Stops, 0);
    EXPECT_EQ(Saved(false), PcmHeader());
}

TEST_F(XcWaveTest, BytesThatAreNoWaveLeaveThePreviousData)
{
    Load(PcmHeader());
    TBytes NoRiff = PcmHeader();
    NoRiff[0] = 'r';
    NoRiff.push_back(1);
    // A stream that fails the check is skipped silently, with no change and no OnChange, while
    // four bytes are too short to check and raise; either way the 44 bytes stay.
    Load(NoRiff);
    EXPECT_EQ(Wave.DataSize(), 44);
    EXPECT_EQ(Announced, 1);
    EXPECT_THROW(Load({'R', 'I', 'F', 'F'}), EErrorCheckingWave);
    EXPECT_EQ(Wave.DataSize(), 44);
}

TEST_F(XcWaveTest, ReplacingOrDroppingDataStopsTheSound)
{
    Load(PcmHeader());
    // Only replacing existing data stops the sound, and so does each Clear of data. Clear on an
    // empty wave stops nothing, and destroying a wave that holds data stops it too.
    Load(PcmHeader());
    EXPECT_EQ(Sound.Stops, 1);
    Wave.Clear();
    EXPECT_EQ(Sound.Stops, 2);
    EXPECT_TRUE(Wave.IsEmpty());
    EXPECT_EQ(Announced, 3);
    Wave.Clear();
    EXPECT_EQ(Sound.Stops, 2);
    {
        TXcWave Playing;
        TMemoryStream Stream;
        FillStream(Stream, PcmHeader());
        Playing.LoadFromStream(&Stream);
    }
    EXPECT_EQ(Sound.Stops, 3);
}

TEST_F(XcWaveTest, LoadSizedWithCountZeroClearsAndACountBeyondTheStreamIsRefused)
{
    Load(PcmHeader());
    TMemoryStream Stream;
    FillStream(Stream, PcmHeader());
    // Counts beyond the stream (45 of 44) or below zero raise EReadError without moving the stream
    // or touching the data; a count of 0 clears the wave and leaves no buffer at all.
    EXPECT_THROW(Wave.LoadSized(45, &Stream), EReadError);
    EXPECT_THROW(Wave.LoadSized(-1, &Stream), EReadError);
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(Wave.DataSize(), 44);
    Wave.LoadSized(0, &Stream);
    EXPECT_TRUE(Wave.IsEmpty());
    EXPECT_EQ(Wave.Data(), nullptr);
}

TEST_F(XcWaveTest, AnEmptyWaveSavesACountOfZeroAndKeepsAnEmptyBuffer)
{
    // An empty wave writes a zero count when the size is asked for and nothing otherwise, and
    // afterwards holds an empty buffer rather than none.
    EXPECT_EQ(Saved(true), (TBytes{0, 0, 0, 0}));
    EXPECT_NE(Wave.Data(), nullptr);
    EXPECT_TRUE(Wave.IsEmpty());
    EXPECT_EQ(Saved(false), TBytes());
}

TEST_F(XcWaveTest, TheDataPropertyRoundTripsAndIsStoredOnlyWithData)
{
    EXPECT_FALSE(Wave.StoresData());
    Load(PcmHeader());
    EXPECT_TRUE(Wave.StoresData());
    TMemoryStream Stream;
    Wave.WriteData(&Stream);
    // WriteData writes the size, 44, then the bytes; the trailing zero count makes the second
    // ReadData clear Back, after which it no longer stores data.
    WriteInt32(&Stream, 0);
    TBytes Bytes = StreamBytes(Stream);
    EXPECT_EQ(TBytes(Bytes.begin(), Bytes.begin() + 4), (TBytes{44, 0, 0, 0}));
    Stream.SetPosition(0);
    TXcWave Back;
    Back.ReadData(&Stream);
    EXPECT_EQ(Back.DataSize(), 44);
    Back.ReadData(&Stream);
    EXPECT_TRUE(Back.IsEmpty());
    EXPECT_FALSE(Back.StoresData());
}

TEST_F(XcWaveTest, AssignCopiesTheBytes)
{
    Load(PcmHeader());
    TXcWave Copy;
    Copy.Assign(&Wave);
    EXPECT_EQ(Copy.DataSize(), 44);
    // Assign leaves both source and copy positioned at 0.
    EXPECT_EQ(Wave.Data()->Position(), 0);
    EXPECT_EQ(Copy.Data()->Position(), 0);

    TXcWave Empty;
    TMemoryStream Sink;
    Empty.SaveToStream(&Sink);
    Copy.Assign(&Empty);
    EXPECT_NE(Copy.Data(), nullptr);
    EXPECT_TRUE(Copy.IsEmpty());

    // Assigning nothing drops the buffer and counts as a change, the second OnChange after the
    // load; a source of another class raises EConvertError.
    Wave.Assign(nullptr);
    EXPECT_EQ(Wave.Data(), nullptr);
    EXPECT_EQ(Announced, 2);
    TStringList Other;
    EXPECT_THROW(Wave.Assign(&Other), EConvertError);
}

TEST_F(XcWaveTest, WavesGoToFilesAndRecordsAndComeBack)
{
    Load(PcmHeader());
    char Dir[MAX_PATH];
    GetTempPathA(MAX_PATH, Dir);
    const std::string File = std::string(Dir) + "XcWaveTest.wav";
    Wave.SaveToFile(File);
    TXcWave FromFile(File);
    DeleteFileA(File.c_str());
    EXPECT_EQ(FromFile.DataSize(), 44);
    EXPECT_THROW(TXcWave Missing(File), EFOpenError);

    TMemoryStream Packed;
    Wave.SavePacked(&Packed);
    Packed.SetPosition(0);
    TXcWave Unpacked;
    Unpacked.LoadPacked(&Packed);
    EXPECT_EQ(Unpacked.DataSize(), 44);

    for (bool IsPacked : {false, true}) {
        SCOPED_TRACE(IsPacked);
        TMemoryStream Stream;
        SaveWaveToStream(&Stream, &Wave, IsPacked);
        // A sentinel byte after the saved wave checks that the loader reads exactly its own part;
        // unpacked, the first byte is the size, 44.
        WriteByteValue(&Stream, 0x5A);
        if (!IsPacked) {
            EXPECT_EQ(StreamBytes(Stream).front(), 44);
        }
        Stream.SetPosition(0);
        TXcWave Back;
        LoadWaveFromStream(&Stream, &Back, IsPacked);
        EXPECT_EQ(Back.DataSize(), 44);
        EXPECT_EQ(ReadByteValue(&Stream), 0x5A);
    }
}

}  // namespace
