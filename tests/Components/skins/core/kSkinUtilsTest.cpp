/*
 * Tests the skin core's helper functions: byte clamping and inclusive ranges, rectangle sizes at
 * the edges of int, and overlap and containment tests. It also covers word splitting on character
 * sets, string replacement and padding, path backslashes, and INI text split into sections with
 * value lookups that fall back to a default. Set properties are reached by name through registered
 * tables. The helpers below build owned TStringList objects from text. They also register a small
 * grid class whose setter counts its calls, so the set-property test can tell an unchanged
 * write-back from no write at all.
 */
#include "Components/skins/core/kSkinUtils.h"

#include <climits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/NamedProperties.h"

namespace {
using TStringListPtr = std::unique_ptr<TStringList, TObjectDeleter>;

// Splits Text into lines with SetText; the unique_ptr frees the list through TObjectDeleter when
// the caller drops it.
TStringListPtr LinesOf(const std::string& Text)
{
    TStringListPtr Lines(New<TStringList>());
    Lines->SetText(Text);
    return Lines;
}

// The lines list from LinesOf is a temporary, freed when this statement ends; only the filled
// Sections list is handed back.
TStringListPtr SectionsOf(const std::string& Text)
{
    TStringListPtr Sections(New<TStringList>());
    ParseIniSections(LinesOf(Text).get(), Sections.get());
    return Sections;
}

// Each section's own lines sit as the object at the section's index, so they are cast back to a
// TStringList and joined by CommaText, e.g. "COLOR=0x1F,WIDTH".
std::string LinesOfSection(const TStringList* Sections, int Index)
{
    return static_cast<TStringList*>(Sections->Objects(Index))->CommaText();
}

// A grid with a set of options found by name, one element naming part of another's name,
// and a read-only set.
class TOptionGrid : public TObject {
    TARN_CLASS(TOptionGrid, TObject)
public:
    // Holds the set as bits in the registered element order: goEdit is bit 0, goEditing bit 1 and
    // goTabs bit 2, so 0b010 means only goEditing is held.
    int32_t Options = 0;
    // Counts setter calls, so a test can tell a write of an unchanged value from no write at all.
    int Writes = 0;
};

TOptionGrid* RegisteredGrid()
{
    // The getter and setter reach the grid through TObject pointers, so each lambda casts back to
    // TOptionGrid.
    TOrdinalProperties::Register(TOptionGrid::StaticClass(), "Options",
                                 {[](const TObject* G) { return static_cast<const TOptionGrid*>(G)->Options; },
                                  [](TObject* G, int32_t V) {
                                      static_cast<TOptionGrid*>(G)->Options = V;
                                      // Every call of the setter is counted here, even when V
                                      // equals the current value.
                                      ++static_cast<TOptionGrid*>(G)->Writes;
                                  }});
    TSetPropertyElements::Register(TOptionGrid::StaticClass(), "Options", {"goEdit", "goEditing", "goTabs"});
    // Fixed reads the same Options bits, but its setter slot is left empty, which makes the
    // property read-only.
    TOrdinalProperties::Register(TOptionGrid::StaticClass(), "Fixed",
                                 {[](const TObject* G) { return static_cast<const TOptionGrid*>(G)->Options; }, {}});
    TSetPropertyElements::Register(TOptionGrid::StaticClass(), "Fixed", {"goEdit", "goEditing", "goTabs"});
    // The grid is returned raw; the caller wraps it in a unique_ptr with TObjectDeleter.
    return New<TOptionGrid>();
}
}

// ClampByte limits to 0..255; IsBetween includes both ends and is false when the low bound exceeds
// the high one, as with 4 in (5, 3), rather than swapping them.
TEST(SkinUtils, BytesAreClampedAndRangesIncludeTheirEnds)
{
    EXPECT_EQ(ClampByte(-5), 0);
    EXPECT_EQ(ClampByte(0), 0);
    EXPECT_EQ(ClampByte(128), 128);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_TRUE(IsBetween(3, 3, 5));
    EXPECT_TRUE(IsBetween(5, 3, 5));
    EXPECT_FALSE(IsBetween(6, 3, 5));
    EXPECT_FALSE(IsBetween(4, 5, 3));
}

TEST(SkinUtils, AnInvertedRectangleMeasuresZeroOnlyWhenAskedForNonNegative)
{
    // Left 10 and Right 4 give a width of 4 - 10 = -6; Top 20 and Bottom 5 give a height of -15.
    // Both are reported as 0 only in non-negative mode.
    const TRect Inverted{10, 20, 4, 5};
    EXPECT_EQ(RectWidth(Inverted, false), -6);
    EXPECT_EQ(RectHeight(Inverted, false), -15);
    EXPECT_EQ(RectWidth(Inverted, true), 0);
    EXPECT_EQ(RectHeight(Inverted, true), 0);
    EXPECT_EQ(RectWidth(TRect{1, 2, 11, 32}, true), 10);
    EXPECT_EQ(RectHeight(TRect{1, 2, 11, 32}, true), 30);
}

// A side from one end of int to the other is longer than int holds: it measures int's
// largest (or smallest) value, never a length turned round to the other sign.
TEST(SkinUtils, ARectangleAcrossTheWholeIntegerRangeMeasuresIntsEnd)
{
    const struct {
        TRect R;
        bool NonNegative;
        int Width, Height;
    } Cases[] = {
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, true, INT_MAX, INT_MAX},
        {{INT_MIN, 0, INT_MAX, 1}, false, INT_MAX, 1},
        {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, true, 0, 0},
        {{INT_MAX, 0, INT_MIN, 0}, false, INT_MIN, 0},
        {{-1, INT_MIN, INT_MAX - 1, INT_MAX - 1}, false, INT_MAX, INT_MAX},
    };
    for (const auto& Case : Cases) {
        // Names the failing rectangle and mode, since every case runs under the same two
        // expectations.
        SCOPED_TRACE(testing::Message() << Case.R.Left << ", " << Case.R.Top << ", " << Case.R.Right << ", "
                                        << Case.R.Bottom << (Case.NonNegative ? ", non-negative" : ""));
        EXPECT_EQ(RectWidth(Case.R, Case.NonNegative), Case.Width);
        EXPECT_EQ(RectHeight(Case.R, Case.NonNegative), Case.Height);
    }
}

// Right and Bottom are exclusive: rectangles whose edges touch at 10 share no pixel, and a
// zero-width rectangle overlaps nothing, even inside the other one.
TEST(SkinUtils, RectanglesOverlapOnlyWhenTheyShareAPixel)
{
    struct TCase {
        TRect A, B;
        bool Overlaps;
    };
    const TCase Cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},   // touching edges
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
        {{0, 0, 10, 10}, {5, 5, 5, 8}, false},      // empty B
        {{5, 0, 5, 10}, {0, 0, 10, 10}, false},     // empty A
        {{0, 0, 10, 10}, {-5, -5, 1, 1}, true},
    };
    // Only B is printed, because A is the same 0..10 square in all cases but one.
    for (const TCase& Case : Cases)
        EXPECT_EQ(RectOverlaps(Case.A, Case.B), Case.Overlaps)
            << Case.B.Left << "," << Case.B.Top << "," << Case.B.Right << "," << Case.B.Bottom;
}

// Containment is inclusive: an inner Right or Bottom equal to the outer one still lies inside,
// while 11 or -1 reach outside.
TEST(SkinUtils, ARectangleContainsItselfAndWhatLiesOnItsEdges)
{
    const TRect Outer{0, 0, 10, 10};
    EXPECT_TRUE(RectContainsRect(Outer, Outer));
    EXPECT_TRUE(RectContainsRect(Outer, TRect{2, 2, 10, 10}));
    EXPECT_FALSE(RectContainsRect(Outer, TRect{2, 2, 11, 10}));
    EXPECT_FALSE(RectContainsRect(Outer, TRect{-1, 2, 5, 5}));
}

TEST(SkinUtils, WordsAreRunsBetweenDelimiters)
{
    const TkCharSet Blank = CharSetOf(" ");
    const std::string Text = "  ab  cd";
    // A run of delimiters counts as one gap, and leading delimiters start no word.
    EXPECT_EQ(CountWords(Text, Blank), 2);
    // Positions are 1-based: in "  ab  cd", 'a' is the 3rd character and 'c' the 7th. Word numbers
    // out of range give 0 or an empty string.
    EXPECT_EQ(NthWordPosition(1, Text, Blank), 3);
    EXPECT_EQ(NthWordPosition(2, Text, Blank), 7);
    EXPECT_EQ(NthWordPosition(3, Text, Blank), 0);
    EXPECT_EQ(NthWordPosition(0, Text, Blank), 0);
    EXPECT_EQ(ExtractNthWord(2, Text, Blank), "cd");
    EXPECT_EQ(ExtractNthWord(3, Text, Blank), "");
    EXPECT_EQ(ExtractNthWord(-1, Text, Blank), "");

    const TkCharSet Separators = CharSetOf(";,");
    // Trailing and doubled separators add no empty words, so "1;2,,3;" has 3 words and ";;" has
    // none.
    EXPECT_EQ(CountWords("1;2,,3;", Separators), 3);
    EXPECT_EQ(ExtractNthWord(3, "1;2,,3;", Separators), "3");
    EXPECT_EQ(CountWords("", Separators), 0);
    EXPECT_EQ(CountWords(";;", Separators), 0);
    // Covers a byte above 127, which is negative where char is signed.
    EXPECT_TRUE(InCharSet('\xFF', CharSetOf("\xFF")));
    EXPECT_FALSE(InCharSet('a', Separators));
}

TEST(SkinUtils, ReplacingDoesNotLookIntoInsertedText)
{
    // Scanning goes on after each inserted piece: "aaa" becomes "b" plus the remaining "a", and
    // ".." put in for "." is not matched again.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", ".."), "a..b..c");
    EXPECT_EQ(ReplaceAll("abc", "x", "y"), "abc");
    // An empty search string leaves the text unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "y"), "abc");
    EXPECT_EQ(DeleteChars("a-b--c", '-'), "abc");
    EXPECT_EQ(FillString(3, '*'), "***");
    EXPECT_EQ(FillString(0, '*'), "");
    // A negative count fills nothing.
    EXPECT_EQ(FillString(-2, '*'), "");
    EXPECT_EQ(BoolToIniText(true), "TRUE");
    EXPECT_EQ(BoolToIniText(false), "FALSE");
}

TEST(SkinUtils, PathsGetOneFinalBackslash)
{
    // A single letter is taken as a drive and gets ":\"; a final forward slash becomes a
    // backslash, an existing backslash is kept, and empty text stays empty.
    EXPECT_EQ(AddSlash("C"), "C:\\");
    EXPECT_EQ(AddSlash("C:/Skins/"), "C:/Skins\\");
    EXPECT_EQ(AddSlash("C:\\Skins\\"), "C:\\Skins\\");
    EXPECT_EQ(AddSlash("C:\\Skins"), "C:\\Skins\\");
    EXPECT_EQ(AddSlash(""), "");
}

TEST(SkinUtils, IniTextSplitsIntoSectionsOfTheirLines)
{
    // "Orphan=1" comes before any header and is dropped; the ";" comment and the blank line are
    // skipped; "[]" makes a section named ""; and "WIDTH" is kept without an "=".
    TStringListPtr Sections = SectionsOf("Orphan=1\n[BUTTON]\n;comment\nCOLOR=5\n\n[]\n[EDIT]\nCOLOR=0x1F\nWIDTH\n");
    ASSERT_EQ(Sections->Count(), 3);
    EXPECT_EQ(Sections->Strings(0), "BUTTON");
    EXPECT_EQ(Sections->Strings(1), "");
    EXPECT_EQ(Sections->Strings(2), "EDIT");
    EXPECT_EQ(LinesOfSection(Sections.get(), 0), "COLOR=5");
    EXPECT_EQ(LinesOfSection(Sections.get(), 1), "");
    EXPECT_EQ(LinesOfSection(Sections.get(), 2), "COLOR=0x1F,WIDTH");
    // The sections list owns the per-section line lists it holds as objects.
    EXPECT_TRUE(Sections->OwnsObjects());

    // Parsing into the same list replaces its sections instead of adding to them.
    ParseIniSections(LinesOf("[ONE]\nA=1\n").get(), Sections.get());
    ASSERT_EQ(Sections->Count(), 1);
    EXPECT_EQ(Sections->Strings(0), "ONE");
}

TEST(SkinUtils, IniValuesAndIntegersFallBackToTheirDefaults)
{
    TStringListPtr Sections =
        SectionsOf("[EDIT]\nCOLOR=0x1F\nHEX=0XfF\nSHORT=0x\nBAD=12a\nNEG=-7\nDOLLAR=$10\nCOLORS=1\nEMPTY=\n");
    struct TCase {
        const char* Section;
        const char* Key;
        int Expected;
    };
    const TCase Integers[] = {
        {"EDIT", "COLOR", 31}, {"EDIT", "HEX", 255},    {"EDIT", "SHORT", -1},   {"EDIT", "BAD", -1},
        {"EDIT", "NEG", -7},   {"EDIT", "DOLLAR", 16},  {"EDIT", "EMPTY", -1},   {"EDIT", "MISSING", -1},
        {"NONE", "COLOR", -1}, {"EDIT", "COLORS", 1},
    };
    for (const TCase& Case : Integers)
        EXPECT_EQ(IniListInteger(Sections.get(), Case.Section, -1, Case.Key), Case.Expected) << Case.Key;

    EXPECT_EQ(IniListValue(Sections.get(), "EDIT", "none", "COLOR"), "0x1F");
    // A present but empty value is returned as "", not as the default.
    EXPECT_EQ(IniListValue(Sections.get(), "EDIT", "none", "EMPTY"), "");
    // Keys match whole, so "COL" does not find COLOR.
    EXPECT_EQ(IniListValue(Sections.get(), "EDIT", "none", "COL"), "none");
    EXPECT_EQ(IniListValue(Sections.get(), "BUTTON", "none", "COLOR"), "none");
    // A null sections list gives the default.
    EXPECT_EQ(IniListValue(nullptr, "EDIT", "none", "COLOR"), "none");
}

TEST(SkinUtils, ASetPropertyFoundByNameTellsAndChangesItsElementsOneByOne)
{
    std::unique_ptr<TOptionGrid, TObjectDeleter> Grid(RegisteredGrid());
    Grid->Options = 0b010;
    struct TCase {
        const char* Property;
        const char* Element;
        bool Include;
        bool HeldBefore;
        int32_t After;
        int Writes;
    };
    const TCase Cases[] = {
        {"Options", "goEditing", true, true, 0b010, 1},  // already held: written back as it is
        {"Options", "goEdit", true, false, 0b011, 1},    // its name is part of a held one's
        {"Options", "goEditing", false, true, 0b000, 1},
        {"Options", "goEdit", false, false, 0b010, 0},  // not held: nothing is written
        {"Options", "goTabs", false, false, 0b010, 0},
        {"options", "goTabs", true, false, 0b110, 1},  // property names in any case
        {"Options", "GOTABS", true, false, 0b010, 0},  // element names exactly
        {"Options", "goNone", true, false, 0b010, 0},
        {"Colour", "goEdit", true, false, 0b010, 0},
        {"Fixed", "goEdit", true, false, 0b010, 0},  // read-only
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Property) + " " + Case.Element);
        // Each case starts again from goEditing alone with no writes, so the cases do not depend
        // on each other.
        Grid->Options = 0b010;
        Grid->Writes = 0;
        EXPECT_EQ(SetPropertyHasElement(Grid.get(), Case.Property, Case.Element), Case.HeldBefore);
        ChangeSetProperty(Grid.get(), Case.Property, Case.Element, Case.Include);
        EXPECT_EQ(Grid->Options, Case.After);
        EXPECT_EQ(Grid->Writes, Case.Writes);
    }
    // A null object holds no element, and changing it must return without touching anything.
    EXPECT_FALSE(SetPropertyHasElement(nullptr, "Options", "goEdit"));
    ChangeSetProperty(nullptr, "Options", "goEdit", true);
}
