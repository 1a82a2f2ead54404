/*
 * Tests of the packed-skin reader. Packs come either from files under TARN_SKIN_PACKS through
 * LoadSkinPack, or from bytes built in memory with TPack and handed to the convertor through
 * SetPackedData and then Load. A built pack is the magic "SKzf" and a little-endian item count,
 * followed by each item's name length, name, unpacked size and zlib data. The fixture installs a
 * TCountedWarnings as the warning sink for its whole lifetime and keeps the stream the convertor
 * reads from, so tests can check both the warnings and what happens to the stream. The tests cover
 * item order, case-blind names, the bounds on names, items and the whole skin, and which exception
 * each breach raises.
 */
#include "Components/skins/files/skSkinPack.h"

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/skins/files/ZInflateStream.h"
#include "tests/support/PeakHeap.h"

namespace {
using TConvertorPtr = std::unique_ptr<TskSkinConvertor, TObjectDeleter>;

// On Windows the path gets the drive prefix "Z:"; elsewhere it is used as given.
std::string PathOf(const std::string& Path)
{
#ifdef _WIN32
    return "Z:" + Path;
#else
    return Path;
#endif
}

std::string PackPath(const std::string& Name)
{
    return PathOf(TARN_SKIN_PACKS + Name);
}

std::string FileText(const std::string& Name)
{
    TMemoryStream File;
    // Reads the expected contents of an item from the unpacked copies under TARN_SKIN_PACK_FILES.
    File.LoadFromFile(PathOf(TARN_SKIN_PACK_FILES + Name));
    // Copies the whole stream, zero bytes included, into a string so contents compare with
    // EXPECT_EQ.
    return std::string(reinterpret_cast<const char*>(File.Memory()), size_t(File.Size()));
}

std::string TextOf(TMemoryStream* Stream)
{
    return std::string(reinterpret_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
}

// Packed bytes put together field by field, so that each field can break a bound.
struct TPack {
    std::vector<uint8_t> Bytes;

    TPack& Text(const std::string& S)
    {
        Bytes.insert(Bytes.end(), S.begin(), S.end());
        return *this;
    }
    // Writes the low byte first, so 3 becomes 03 00 00 00 and -1 becomes FF FF FF FF. The cast to
    // uint32_t keeps the shift of a negative value well defined.
    TPack& Int(int32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            Bytes.push_back(uint8_t(uint32_t(Value) >> (8 * I)));
        return *this;
    }
    TPack& Zlib(const std::string& Data)
    {
        // compressBound gives a buffer large enough for any input; compress then sets Length to
        // the packed size, and only that many bytes are appended.
        uLongf Length = compressBound(uLong(Data.size()));
        std::vector<uint8_t> Packed(Length);
        compress(Packed.data(), &Length, reinterpret_cast<const Bytef*>(Data.data()), uLong(Data.size()));
        Bytes.insert(Bytes.end(), Packed.begin(), Packed.begin() + Length);
        return *this;
    }
    // One well-formed item.
    TPack& Item(const std::string& Name, const std::string& Data)
    {
        // The layout is name length, name, unpacked size, zlib stream. For example, Item("A.bmp",
        // "first") holds 4 + 5 + 4 bytes before its zlib data, which the corruption test relies
        // on.
        return Int(int32_t(Name.size())).Text(Name).Int(int32_t(Data.size())).Zlib(Data);
    }
    TPack& Cut(size_t Count)
    {
        // Drops the last Count bytes to make a pack that ends early; Count must not exceed the
        // current size.
        Bytes.resize(Bytes.size() - Count);
        return *this;
    }
};

TPack Header(int32_t Count)
{
    // The count is written as given and need not match the items that follow, so a test can claim
    // more or fewer items than it adds.
    return TPack().Text("SKzf").Int(Count);
}

class TCountedWarnings : public TSkinPackWarnings {
public:
    // Keeps every warning in order, so a test can compare the whole list rather than just a count.
    void Warn(const std::string& Text) override { Texts.push_back(Text); }
    std::vector<std::string> Texts;
};

class SkinPack : public ::testing::Test {
protected:
    // The sink is set for the fixture's lifetime, and the destructor removes it so no pointer to
    // the destroyed fixture is left behind.
    SkinPack() { SetSkinPackWarnings(&Warnings); }
    ~SkinPack() override { SetSkinPackWarnings(nullptr); }

    // Loads Bytes from a stream that stays the test's.
    void LoadBytes(const std::vector<uint8_t>& Bytes)
    {
        // Clearing first makes a second LoadBytes in the same test start from an empty stream
        // instead of writing after the earlier bytes.
        Stored.Clear();
        Stored.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
        // The convertor gets a pointer to Stored, so tests can later check Stored's size to see
        // that loading and clearing left it alone.
        Convertor->SetPackedData(&Stored);
        Convertor->Load();
    }

    TCountedWarnings Warnings;
    TMemoryStream Stored;
    TConvertorPtr Convertor{New<TskSkinConvertor>()};
};
}  // namespace

TEST_F(SkinPack, ThePackersFileGivesItsOptionsAndImagesInFileOrder)
{
    // With the last argument true, the file's packed bytes are released once loading ends, so
    // PackedData is null afterwards. With false, as in the single-file test, they stay.
    LoadSkinPack(PackPath("valid.skz"), Convertor, true);
    EXPECT_EQ(Convertor->PackedData(), nullptr);
    EXPECT_EQ(Convertor->ImageCount(), 2);
    ASSERT_EQ(Convertor->Images().size(), 2u);
    EXPECT_EQ(Convertor->Images()[0].Name, "Face.bmp");
    EXPECT_TRUE(Convertor->Images()[0].IsBitmap);
    EXPECT_EQ(TextOf(Convertor->Images()[0].Data.get()), FileText("Face.bmp"));
    EXPECT_EQ(Convertor->Images()[1].Name, "Button.PNG");
    EXPECT_FALSE(Convertor->Images()[1].IsBitmap);
    EXPECT_EQ(TextOf(Convertor->Images()[1].Data.get()), FileText("Button.PNG"));
    ASSERT_NE(Convertor->Options(), nullptr);
    EXPECT_EQ(TextOf(Convertor->Options()), FileText("Options.dat"));
    EXPECT_TRUE(Warnings.Texts.empty());
}

TEST_F(SkinPack, ThePackersFileStartsWithTheMagicCountAndFirstItem)
{
    TMemoryStream File;
    File.LoadFromFile(PackPath("valid.skz"));
    const std::vector<uint8_t> Start(File.Memory(), File.Memory() + 24);
    // Magic, a count of 3 (options and two images), the name length 8, "Face.bmp", then 70 in the
    // size field that follows the name.
    const std::vector<uint8_t> Expected{'S', 'K', 'z', 'f', 3,   0,   0,   0,   8,  0, 0, 0,
                                        'F', 'a', 'c', 'e', '.', 'b', 'm', 'p', 70, 0, 0, 0};
    EXPECT_EQ(Start, Expected);
}

TEST_F(SkinPack, NamesMatchWithoutAsciiCase)
{
    LoadSkinPack(PackPath("lower.skz"), Convertor, true);
    ASSERT_NE(Convertor->Options(), nullptr);
    EXPECT_EQ(TextOf(Convertor->Options()), FileText("Options.dat"));
    EXPECT_EQ(Convertor->ImageCount(), 1);
    ASSERT_EQ(Convertor->Images().size(), 1u);
    // The bitmap check ignores case in the extension, since the name here is "face.BMP".
    EXPECT_TRUE(Convertor->Images()[0].IsBitmap);
    // The lookup ignores ASCII case but still needs the whole name to match, so "Face.png" finds
    // nothing.
    const TskImageItem* Face = Convertor->FindImage("FACE.bmp");
    ASSERT_NE(Face, nullptr);
    EXPECT_EQ(Face->Name, "face.BMP");
    EXPECT_EQ(Convertor->FindImage("Face.png"), nullptr);
}

TEST_F(SkinPack, AFileOfTheOptionsAloneHasNoImages)
{
    LoadSkinPack(PackPath("single.skz"), Convertor, false);
    ASSERT_NE(Convertor->PackedData(), nullptr);
    // The kept data is longer than the 8 bytes of magic and count alone.
    EXPECT_GT(Convertor->PackedData()->Size(), 8);
    EXPECT_EQ(Convertor->ImageCount(), 0);
    EXPECT_TRUE(Convertor->Images().empty());
    ASSERT_NE(Convertor->Options(), nullptr);
    // Clear releases both the kept packed data and the options.
    Convertor->Clear();
    EXPECT_EQ(Convertor->PackedData(), nullptr);
    EXPECT_EQ(Convertor->Options(), nullptr);
}

TEST_F(SkinPack, AMissingFileLeavesTheConvertorAsItWas)
{
    LoadSkinPack(PackPath("valid.skz"), Convertor, true);
    TskSkinConvertor* Before = Convertor.get();
    // A missing file neither replaces nor empties a loaded convertor. With a null pointer, as on
    // the next lines, no convertor is created.
    LoadSkinPack(PackPath("nowhere.skz"), Convertor, true);
    EXPECT_EQ(Convertor.get(), Before);
    EXPECT_EQ(Convertor->ImageCount(), 2);
    TConvertorPtr None;
    LoadSkinPack(PackPath("nowhere.skz"), None, true);
    EXPECT_EQ(None, nullptr);
}

TEST_F(SkinPack, AWrongMagicWarnsOnceAndLeavesNothing)
{
    // The three cases are "SKzF" (set below), "SKZF", and two bytes too short for a header. Each
    // gives exactly one warning instead of an exception.
    const std::vector<uint8_t> Cases[] = {
        Header(2).Item("Options.dat", "[A]").Bytes,
        TPack().Text("SKZF").Int(1).Item("Options.dat", "[A]").Bytes,
        TPack().Text("SK").Bytes,
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(I);
        std::vector<uint8_t> Bytes = Cases[I];
        // Case 0 is built with a good header, then its fourth byte is turned from 'f' to 'F'.
        if (I == 0)
            Bytes[3] = 'F';
        Warnings.Texts.clear();
        LoadBytes(Bytes);
        EXPECT_EQ(Warnings.Texts, std::vector<std::string>{"Loaded data is not packed skin file"});
        EXPECT_EQ(Convertor->Options(), nullptr);
        EXPECT_EQ(Convertor->ImageCount(), 0);
        EXPECT_EQ(Convertor->PackedData(), nullptr);
    }
    // The stored stream was only borrowed.
    EXPECT_EQ(Stored.Size(), 2);
}

TEST_F(SkinPack, ASecondOptionsItemIsDroppedAndAnEmptyItemIsKept)
{
    // The second options item differs from the first only in case, so it is dropped. The empty
    // image still counts, which makes two images.
    LoadBytes(Header(4)
                  .Item("Options.dat", "[FIRST]")
                  .Item("Empty.png", "")
                  .Item("OPTIONS.DAT", "[SECOND]")
                  .Item("Glyph.jpg", "jpeg")
                  .Bytes);
    EXPECT_EQ(TextOf(Convertor->Options()), "[FIRST]");
    EXPECT_EQ(Convertor->ImageCount(), 2);
    ASSERT_EQ(Convertor->Images().size(), 2u);
    EXPECT_EQ(Convertor->Images()[0].Data->Size(), 0);
    EXPECT_EQ(TextOf(Convertor->Images()[1].Data.get()), "jpeg");
    Convertor->Clear();
    // After Clear, the borrowed stream still has the full length of the pack.
    EXPECT_EQ(Stored.Size(), int64_t(Header(4)
                                         .Item("Options.dat", "[FIRST]")
                                         .Item("Empty.png", "")
                                         .Item("OPTIONS.DAT", "[SECOND]")
                                         .Item("Glyph.jpg", "jpeg")
                                         .Bytes.size()));
}

TEST_F(SkinPack, ANameOf260BytesAndAnItemOf64MiBAreWithinTheBounds)
{
    const std::string LongName = std::string(256, 'n') + ".bmp";
    // The name is 256 + 4 = 260 bytes, and the item is exactly MaxUnpackedSize bytes; both sit
    // right on their bounds.
    const std::string Large(size_t(skzfile::MaxUnpackedSize), '\0');
    LoadBytes(Header(2).Item(LongName, "x").Item("Large.png", Large).Bytes);
    EXPECT_EQ(Convertor->ImageCount(), 2);
    EXPECT_EQ(Convertor->Images()[0].Name, LongName);
    EXPECT_EQ(Convertor->Images()[1].Data->Size(), skzfile::MaxUnpackedSize);
}

TEST_F(SkinPack, ItemsBeyondTheBoundOfTheWholeSkinAreRefusedBeforeTheyAreUnpacked)
{
    // 48 items of 64 MiB of zeros, each within its own bound: about 3 MB packed.
    const std::vector<uint8_t> Item = TPack().Zlib(std::string(size_t(skzfile::MaxUnpackedSize), '\0')).Bytes;
    TPack Bomb = Header(49).Item("Options.dat", "[GLOBALINFO]");
    for (int I = 0; I < 48; ++I) {
        const std::string Name = "I" + std::to_string(I) + ".bmp";
        // Header fields are written by hand so each item claims MaxUnpackedSize, then the shared
        // stream is appended.
        Bomb.Int(int32_t(Name.size())).Text(Name).Int(skzfile::MaxUnpackedSize);
        Bomb.Bytes.insert(Bomb.Bytes.end(), Item.begin(), Item.end());
    }
    const TPeakHeap Peak;
    try {
        LoadBytes(Bomb.Bytes);
        ADD_FAILURE() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "The packed skin unpacks to more than 128 MB");
    }
    // The options and one large item fit; the next would pass the bound.
    EXPECT_EQ(Convertor->ImageCount(), 1);
    // The peak is checked only where TPeakHeap can count. Staying below the whole-skin bound plus
    // the packed input plus 16 MiB shows the refused item was never unpacked in full.
    if (Peak.Counts()) {
        EXPECT_LT(Peak.Bytes(), size_t(skzfile::MaxTotalUnpackedSize) + Bomb.Bytes.size() + (size_t(16) << 20));
    }
    // Cleared, the converter counts afresh.
    Convertor->Clear();
    // After Clear, a full-size item plus another loads again, showing the running total was reset.
    LoadBytes(Header(2).Item("A.bmp", std::string(size_t(skzfile::MaxUnpackedSize), 'a')).Item("B.bmp", "b").Bytes);
    EXPECT_EQ(Convertor->ImageCount(), 2);
}

TEST_F(SkinPack, ABreachOfAFormatBoundRaisesTheStreamReadErrorAndKeepsEarlierItems)
{
    // The header promises 3 items and holds one good image, so a case appended after it fails on
    // the second item and keeps A.bmp. Cases with Kept 0 fail before any item.
    const TPack Good = Header(3).Item("A.bmp", "first");
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Kept;
    };
    const TCase Cases[] = {
        {"no items", Header(0).Bytes, 0},
        {"negative count", Header(-1).Item("Options.dat", "x").Bytes, 0},
        {"count beyond the items", Header(3).Item("A.bmp", "a").Item("Options.dat", "o").Bytes, 1},
        {"empty name", TPack(Good).Int(0).Int(1).Zlib("x").Bytes, 1},
        {"negative name length", TPack(Good).Int(-4).Text("B.bmp").Bytes, 1},
        {"name of 261 bytes", TPack(Good).Item(std::string(257, 'n') + ".bmp", "x").Bytes, 1},
        {"name past the end", TPack(Good).Int(200).Text("B.bmp").Int(1).Bytes, 1},
        {"negative size", TPack(Good).Int(5).Text("B.bmp").Int(-1).Zlib("").Bytes, 1},
        {"size above 64 MiB", TPack(Good).Int(5).Text("B.bmp").Int(skzfile::MaxUnpackedSize + 1).Zlib("x").Bytes, 1},
        {"data longer than its size", TPack(Good).Int(5).Text("B.bmp").Int(3).Zlib("longer").Bytes, 1},
        {"data shorter than its size", TPack(Good).Int(5).Text("B.bmp").Int(30).Zlib("short").Bytes, 1},
        {"cut in the data", TPack(Good).Item("B.bmp", std::string(5000, 'b') + "end").Cut(6).Bytes, 1},
        {"cut in the trailer", TPack(Good).Item("B.bmp", "bbbb").Cut(2).Bytes, 1},
        {"cut in a name", TPack(Good).Int(5).Text("B.b").Bytes, 1},
        {"cut in a size", TPack(Good).Int(5).Text("B.bmp").Int(9).Cut(2).Bytes, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Clearing before each case makes the kept count reflect only that case.
        Convertor->Clear();
        try {
            LoadBytes(C.Bytes);
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), "Stream read error");
        }
        EXPECT_EQ(Convertor->ImageCount(), C.Kept);
        EXPECT_EQ(int(Convertor->Images().size()), C.Kept);
    }
    // Bound breaches raise exceptions and give no warnings.
    EXPECT_TRUE(Warnings.Texts.empty());
}

TEST_F(SkinPack, CorruptCompressedDataRaisesTheDecompressionError)
{
    TPack Pack = Header(2).Item("A.bmp", "first");
    // The second item's zlib data starts after the first item, then the 4-byte name length, the
    // 5-byte "B.bmp" and the 4-byte size.
    const size_t SecondData = Pack.Bytes.size() + 4 + 5 + 4;
    Pack.Item("B.bmp", "second");
    Pack.Bytes[SecondData + 2] = 0xFF;  // a reserved block type after the zlib header
    try {
        LoadBytes(Pack.Bytes);
        ADD_FAILURE() << "no exception";
    } catch (const EZDecompressionError& E) {
        EXPECT_EQ(E.ZlibResult(), Z_DATA_ERROR);
    }
    EXPECT_EQ(Convertor->ImageCount(), 1);
}

TEST_F(SkinPack, LoadSkinPackFreesTheFilesBytesAlsoWhenLoadingFails)
{
    // Three bytes are cut from the pack and it is saved as cut.skz, so LoadSkinPack reads a file
    // that ends early.
    const std::vector<uint8_t> Bytes = Header(2).Item("A.bmp", "first").Cut(3).Bytes;
    TMemoryStream File;
    File.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    File.SaveToFile(PackPath("cut.skz"));
    EXPECT_THROW(LoadSkinPack(PackPath("cut.skz"), Convertor, true), EReadError);
    // A failed load keeps the convertor but still releases the file's bytes.
    ASSERT_NE(Convertor, nullptr);
    EXPECT_EQ(Convertor->PackedData(), nullptr);
}

// A converter with nothing to read, fresh or cleared, refuses to load as data that ends
// early does, and keeps nothing.
TEST_F(SkinPack, LoadingWithoutPackedDataRaisesTheStreamReadError)
{
    for (const bool Cleared : {false, true}) {
        SCOPED_TRACE(Cleared ? "cleared" : "fresh");
        if (Cleared) {
            // In the cleared pass, a pack is loaded and then cleared, so Load runs with no packed
            // data left.
            LoadBytes(Header(1).Item("Options.dat", "[A]").Bytes);
            Convertor->Clear();
        }
        try {
            Convertor->Load();
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), "Stream read error");
        }
        EXPECT_EQ(Convertor->Options(), nullptr);
        EXPECT_EQ(Convertor->ImageCount(), 0);
        EXPECT_TRUE(Warnings.Texts.empty());
    }
}
