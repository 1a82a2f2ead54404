/*
 * Exercises the string list classes through their public calls. A minimal item-strings subclass
 * checks the shared item storage and index checks. TStringList is checked for ordering,
 * duplicates, name=value items, comma and delimited text, line text, change events, assignment,
 * streams and files. Small helpers copy a list out as a vector for whole-list comparisons, fill a
 * list in order, count live objects, and assert both that a call throws the list error and what
 * its message says.
 */
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

namespace {
// Reads through Count() and Strings() only, so a failing comparison shows the whole list at once
// in gtest's output.
std::vector<std::string> Items(const TStrings& List)
{
    std::vector<std::string> Result;
    for (int I = 0; I < List.Count(); ++I)
        Result.push_back(List.Strings(I));
    return Result;
}

// Adds in the given order; on a sorted list each Add still lands at its sorted place, so the
// result need not follow this order.
void Fill(TStrings& List, const std::vector<std::string>& Strings)
{
    for (const std::string& S : Strings)
        List.Add(S);
}

// Counts how many of its kind are alive.
class TCounted : public TObject {
public:
    // Holds a reference to the caller's counter, which must outlive every instance; a test reads
    // it to see how many objects a list has freed.
    explicit TCounted(int& Alive) : FAlive(Alive) { ++FAlive; }
    ~TCounted() override { --FAlive; }

private:
    int& FAlive;
};

// Only EStringListError is caught, so a call that throws some other type escapes to gtest and
// fails the test, and one that returns normally is reported with the expected message.
void ExpectListError(const std::function<void()>& Action, const std::string& Message)
{
    try {
        Action();
        ADD_FAILURE() << "no error, expected " << Message;
    } catch (const EStringListError& E) {
        EXPECT_EQ(E.Message(), Message);
    }
}

// Item strings that show their items nowhere else.
class TPlainItems : public TItemStrings {
public:
    // Each override goes straight to the base class's item storage, so these tests see the shared
    // insert, delete and index checks with no sorting, events or object freeing of their own.
    void InsertObject(int Index, const std::string& S, TObject* AObject) override { InsertItem(Index, S, AObject); }
    void Delete(int Index) override { DeleteItem(Index); }
    // Empties the item vector directly; objects attached to items are left alone.
    void Clear() override { FItems.clear(); }
};
}

TEST(StringList, ItemStringsKeepTextsWithTheirObjectsAndCheckIndexes)
{
    TPlainItems List;
    TObject First;
    TObject Second;
    // Inserting at 0 twice builds the order from the front; Add then appends d at index 2, and
    // Insert(2) slides d to 3, giving a, b, c, d.
    List.Insert(0, "b");
    List.InsertObject(0, "a", &First);
    List.Add("d");
    List.Insert(2, "c");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(List.Objects(0), &First);
    // Insert without an object leaves that item's object null.
    EXPECT_EQ(List.Objects(1), nullptr);
    List.PutObject(3, &Second);
    // Put changes only the text: the object set just before stays with index 3.
    List.Put(3, "D");
    EXPECT_EQ(List.Strings(3), "D");
    EXPECT_EQ(List.Objects(3), &Second);
    List.Delete(0);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"b", "c", "D"}));
    ExpectListError([&] { List.Strings(3); }, "List index out of bounds (3)");
    ExpectListError([&] { List.Objects(-1); }, "List index out of bounds (-1)");
    ExpectListError([&] { List.PutObject(3, &First); }, "List index out of bounds (3)");
    // With three items, index 3 is still a valid insert position (the end), so 4 is the first
    // refused one; every message carries the refused index.
    ExpectListError([&] { List.Insert(4, "e"); }, "List index out of bounds (4)");
    ExpectListError([&] { List.Delete(3); }, "List index out of bounds (3)");
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
}

TEST(StringList, AddInsertDeleteAndIndexErrors)
{
    TStringList List;
    EXPECT_EQ(List.Add("b"), 0);
    EXPECT_EQ(List.Add("c"), 1);
    List.Insert(0, "a");
    // Insert at Count appends: with three items, index 3 puts d at the end.
    List.Insert(3, "d");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "b", "c", "d"}));
    List.Delete(1);
    List.Put(0, "A");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"A", "c", "d"}));
    EXPECT_EQ(List.IndexOf("C"), 1); // case is ignored by default
    EXPECT_EQ(List.IndexOf("x"), -1);

    ExpectListError([&] { List.Strings(3); }, "List index out of bounds (3)");
    ExpectListError([&] { List.Delete(-1); }, "List index out of bounds (-1)");
    ExpectListError([&] { List.Insert(5, "x"); }, "List index out of bounds (5)");
    ExpectListError([&] { List.Objects(7); }, "List index out of bounds (7)");
    // Exchange checks both indexes, and the error names the one out of range, here 3.
    ExpectListError([&] { List.Exchange(0, 3); }, "List index out of bounds (3)");
    // None of the refused calls above changed the list.
    EXPECT_EQ(List.Count(), 3);
}

TEST(StringList, ExchangeAndMoveCarryTheirObjects)
{
    TStringList List;
    TObject A, B;
    List.AddObject("a", &A);
    List.AddObject("b", &B);
    List.Add("c");
    List.Exchange(0, 1);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(List.Objects(0), &B);
    // Move takes b out of index 0 and reinserts it at 2, shifting a and c down one: b, a, c
    // becomes a, c, b, with b's object following it.
    List.Move(0, 2);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(List.Objects(2), &B);
    EXPECT_EQ(List.IndexOfObject(&A), 0);
    // A null search finds the first item with no object, c at index 1.
    EXPECT_EQ(List.IndexOfObject(nullptr), 1);
    // The same object may be attached to two items.
    List.PutObject(1, &A);
    EXPECT_EQ(List.Objects(1), &A);
}

TEST(StringList, SortedListInsertsInPlaceIgnoringCase)
{
    TStringList List;
    List.SetSorted(true);
    // Add on a sorted list answers where the text landed: pear at 0, then Apple before it at 0,
    // then banana between them at 1.
    EXPECT_EQ(List.Add("pear"), 0);
    EXPECT_EQ(List.Add("Apple"), 0);
    EXPECT_EQ(List.Add("banana"), 1);
    EXPECT_EQ(List.Add("\xC4pple"), 1); // Äpple right after Apple
    EXPECT_EQ(Items(List), (std::vector<std::string>{"Apple", "\xC4pple", "banana", "pear"}));

    int Index = -1;
    // Find answers true with the match's index, ignoring case; on a miss it still sets Index, to
    // the place the text would be inserted: cherry falls between banana at 2 and pear at 3, giving
    // 3, and zz falls after everything, giving Count, 4.
    EXPECT_TRUE(List.Find("BANANA", Index));
    EXPECT_EQ(Index, 2);
    EXPECT_FALSE(List.Find("cherry", Index));
    EXPECT_EQ(Index, 3);
    EXPECT_FALSE(List.Find("zz", Index));
    EXPECT_EQ(Index, 4);
    EXPECT_EQ(List.IndexOf("PEAR"), 3);
    EXPECT_EQ(List.IndexOf("plum"), -1);
}

TEST(StringList, SortedListRefusesPositionedChanges)
{
    TStringList List;
    List.SetSorted(true);
    Fill(List, {"a", "b", "c"});
    const std::string Message = "Operation not allowed on sorted list";
    // Each positioned change would break the order, so the sorted list throws the same message for
    // all three.
    ExpectListError([&] { List.Insert(0, "z"); }, Message);
    ExpectListError([&] { List.Put(0, "z"); }, Message);
    // Refused before anything moves: no item is lost.
    ExpectListError([&] { List.Move(0, 2); }, Message);
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringList, DuplicatesModes)
{
    struct TCase {
        TDuplicates Mode;
        int Index;      // answered by the second Add("b"), -1 for an error
        int Count;
    };
    // B equals b under the default case-insensitive compare, so it counts as a duplicate:
    // dupIgnore answers the existing b's index and keeps three items, dupAccept inserts a fourth
    // at 1, and dupError throws and keeps three.
    for (const TCase& C : {TCase{dupIgnore, 1, 3}, TCase{dupAccept, 1, 4}, TCase{dupError, -1, 3}}) {
        TStringList List;
        List.SetSorted(true);
        List.SetDuplicates(C.Mode);
        Fill(List, {"a", "b", "c"});
        TObject Marker;
        if (C.Index < 0) {
            ExpectListError([&] { List.AddObject("B", &Marker); }, "String list does not allow duplicates");
        } else {
            EXPECT_EQ(List.AddObject("B", &Marker), C.Index);
        }
        // Under dupIgnore the existing b keeps its own object, so Marker is attached only when a
        // new item was made.
        EXPECT_EQ(List.Count(), C.Count);
        // dupAccept puts the new one before the equal one already there.
        EXPECT_EQ(List.Objects(1) == &Marker, C.Mode == dupAccept);
    }
}

TEST(StringList, CaseSensitiveListsTellCasesApart)
{
    TStringList List;
    List.SetCaseSensitive(true);
    Fill(List, {"b", "A", "a", "B"});
    // The case-sensitive search skips b at index 0 and finds the exact B at 3.
    EXPECT_EQ(List.IndexOf("B"), 3);
    // None of these items has a name=value separator, so no name matches.
    EXPECT_EQ(List.IndexOfName("x"), -1);
    List.SetSorted(true);
    // Sorting case-sensitively puts each lower-case letter just before its upper-case form, and a
    // before b regardless of case.
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "A", "b", "B"}));
    EXPECT_EQ(List.IndexOf("A"), 1);
    // Sorted with the default duplicates mode, the second exact a is ignored, so the count stays
    // 4.
    List.Add("a");
    EXPECT_EQ(List.Count(), 4);

    // Turning case sensitivity off keeps a sorted list sorted.
    List.SetCaseSensitive(false);
    // Both spellings now match, and the answer is 2, the lower index of the equal b and B.
    EXPECT_EQ(List.IndexOf("b"), 2);
    EXPECT_EQ(List.IndexOf("B"), 2);
}

TEST(StringList, SortAndCustomSort)
{
    TStringList List;
    Fill(List, {"ccc", "a", "bb", "dddd"});
    List.CustomSort([](TStringList* L, int I, int J) {
        return static_cast<int>(L->Strings(J).size()) - static_cast<int>(L->Strings(I).size());
    });
    EXPECT_EQ(Items(List), (std::vector<std::string>{"dddd", "ccc", "bb", "a"}));
    // Sort uses the list's own case-insensitive text compare.
    List.Sort();
    EXPECT_EQ(Items(List), (std::vector<std::string>{"a", "bb", "ccc", "dddd"}));

    // A fixed seed keeps the 2000 numbers, drawn from 0 to 499 with many repeats, the same on
    // every run; the check uses text order, so 10 sorts before 9.
    std::mt19937 Random(7);
    TStringList Big;
    for (int I = 0; I < 2000; ++I)
        Big.Add(IntToStr(Random() % 500));
    Big.Sort();
    std::vector<std::string> Sorted = Items(Big);
    EXPECT_TRUE(std::is_sorted(Sorted.begin(), Sorted.end(),
                               [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; }));
}

TEST(StringList, InconsistentCompareLosesNothing)
{
    TStringList List;
    for (int I = 0; I < 300; ++I)
        List.Add(IntToStr(I));
    std::mt19937 Random(3);
    // The compare answers -1, 0 or 1 at random, so no order can satisfy it; the test asks only
    // that the sort neither drops nor repeats an item, by comparing both lists after std::sort.
    List.CustomSort([&](TStringList*, int, int) { return static_cast<int>(Random() % 3) - 1; });
    std::vector<std::string> After = Items(List);
    std::sort(After.begin(), After.end());
    std::vector<std::string> Expected;
    for (int I = 0; I < 300; ++I)
        Expected.push_back(IntToStr(I));
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(After, Expected);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirItems)
{
    int Alive = 0;
    {
        TStringList List;
        // With OwnsObjects set, Delete frees the removed item's object, Clear frees all of them,
        // and the list's destructor frees the rest, as the counter shows.
        List.SetOwnsObjects(true);
        for (const char* S : {"a", "b", "c", "d"})
            List.AddObject(S, new TCounted(Alive));
        EXPECT_EQ(Alive, 4);
        List.Delete(0);
        EXPECT_EQ(Alive, 3);
        List.Clear();
        EXPECT_EQ(Alive, 0);
        List.AddObject("e", new TCounted(Alive));
        List.AddObject("f", new TCounted(Alive));
    }
    // The two objects added after Clear were freed when List went out of scope.
    EXPECT_EQ(Alive, 0);

    TCounted Kept(Alive);
    {
        // A list that does not own its objects leaves Kept alive through Clear and its own
        // destruction, so the count stays 1.
        TStringList List;
        List.AddObject("kept", &Kept);
        List.Clear();
    }
    EXPECT_EQ(Alive, 1);
}

TEST(StringList, NamesAndValues)
{
    TStringList List;
    // The name is the text before the first separator and the value the text after it; an item
    // with no separator has an empty name and value, and e=f=g splits only at the first =.
    Fill(List, {"a=1", "b=", "c", "=d", "e=f=g"});
    const std::vector<std::string> Names = {"a", "b", "", "", "e"};
    const std::vector<std::string> Values = {"1", "", "", "d", "f=g"};
    for (int I = 0; I < List.Count(); ++I) {
        EXPECT_EQ(List.Names(I), Names[I]) << I;
        EXPECT_EQ(List.ValueFromIndex(I), Values[I]) << I;
    }
    // Values looks names up ignoring case, and answers an empty string when no item has that name,
    // as for c, which is plain text.
    EXPECT_EQ(List.Values("A"), "1");
    EXPECT_EQ(List.Values("c"), "");
    EXPECT_EQ(List.IndexOfName("E"), 4);
    EXPECT_EQ(List.IndexOfName("c"), -1);

    // SetValue rewrites an existing item in place, appends name=value for a new name, and deletes
    // the item when the value is empty, so a is gone and the rest keep their order.
    List.SetValue("b", "2");
    List.SetValue("new", "x");
    List.SetValue("a", "");
    EXPECT_EQ(Items(List), (std::vector<std::string>{"b=2", "c", "=d", "e=f=g", "new=x"}));

    TStringList Settings;
    Settings.SetNameValueSeparator(':');
    // With ':' as separator on a sorted list, SetValue adds the new Max2 item at its sorted place
    // between Max1 and Min1 rather than at the end.
    Settings.SetSorted(true);
    Fill(Settings, {"Min1:1", "Max1:512"});
    Settings.SetValue("Max2", "24");
    EXPECT_EQ(Items(Settings), (std::vector<std::string>{"Max1:512", "Max2:24", "Min1:1"}));
    EXPECT_EQ(Settings.Values("max1"), "512");
}

TEST(StringList, CommaTextQuotesWhatWouldNotReadBack)
{
    // An item is quoted when it holds a blank, quote, comma or tab, with inner quotes doubled; an
    // empty item is written as nothing between commas, except when it is the only item, because an
    // empty text would read back as no items at all.
    const std::vector<std::pair<std::vector<std::string>, std::string>> Cases = {
        {{"a", "b c", "d\"e", ""}, "a,\"b c\",\"d\"\"e\","},
        {{"x"}, "x"},
        {{""}, "\"\""},
        {{}, ""},
        {{"a,b", "tab\there"}, "\"a,b\",\"tab\there\""},
    };
    for (const auto& [Strings, Text] : Cases) {
        TStringList List;
        Fill(List, Strings);
        EXPECT_EQ(List.CommaText(), Text);
        TStringList Back;
        Back.SetCommaText(Text);
        // Each written text must read back into the same items.
        EXPECT_EQ(Items(Back), Strings) << Text;
    }
}

TEST(StringList, CommaTextReading)
{
    // Reading treats blanks as separators too and trims them around items; a comma followed only
    // by blanks ends the list with no empty item, while a bare trailing comma adds one; an
    // unterminated quote runs to the end, text right after a closing quote starts a new item, and
    // a NUL byte separates like a blank.
    const std::vector<std::pair<std::string, std::vector<std::string>>> Cases = {
        {"a b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {"\"unterminated", {"unterminated"}},
        {"\"a\"b", {"a", "b"}},
        {"\"x \"\"y\"\"\"", {"x \"y\""}},
        {"", {}},
        {",", {"", ""}},
        {std::string("a\0b", 3), {"a", "b"}},
    };
    for (const auto& [Text, Strings] : Cases) {
        TStringList List;
        // SetCommaText replaces the previous contents, so old never survives.
        List.Add("old");
        List.SetCommaText(Text);
        EXPECT_EQ(Items(List), Strings) << Text;
    }
}

TEST(StringList, DelimitedTextUsesItsOwnCharacters)
{
    TStringList List;
    List.SetDelimiter(';');
    List.SetQuoteChar('\'');
    Fill(List, {"a b", "c;d", "e,f"});
    // DelimitedText quotes by the list's own characters: the blank and the ; force quotes, while
    // e,f needs none; CommaText always uses comma and double quote, so it quotes e,f instead and
    // leaves c;d bare.
    EXPECT_EQ(List.DelimitedText(), "'a b';'c;d';e,f");
    EXPECT_EQ(List.CommaText(), "\"a b\",c;d,\"e,f\"");
    TStringList Back;
    Back.SetDelimiter(';');
    Back.SetQuoteChar('\'');
    Back.SetDelimitedText("'a b';'c;d';e,f");
    EXPECT_EQ(Items(Back), Items(List));
    EXPECT_EQ(Back.Delimiter(), ';'); // CommaText leaves the list's own characters alone
}

TEST(StringList, TextSplitsAtEveryLineBreak)
{
    TStringList List;
    Fill(List, {"a", "b"});
    // Every item, the last one included, is followed by CR LF.
    EXPECT_EQ(List.Text(), "a\r\nb\r\n");
    // Reading splits at CR LF, a lone LF and a lone CR alike; a break at the very end adds no
    // empty item, but LF followed by CR is two breaks and so two empty items.
    const std::vector<std::pair<std::string, std::vector<std::string>>> Cases = {
        {"a\r\nb\nc\rd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
        {"", {}},
        {"x\n", {"x"}},
        {"\n", {""}},
        {"\n\r", {"", ""}},
    };
    for (const auto& [Text, Strings] : Cases) {
        List.SetText(Text);
        EXPECT_EQ(Items(List), Strings);
    }
}

TEST(StringList, ChangeEventsAndUpdates)
{
    TStringList List;
    std::vector<std::string> Events;
    // OnChanging fires before the change and OnChange after it, shown by the count each one
    // records: 0, then 1.
    List.OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &List);
        Events.push_back("changing " + IntToStr(List.Count()));
    };
    List.OnChange = [&](TObject*) { Events.push_back("changed " + IntToStr(List.Count())); };
    List.Add("a");
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 0", "changed 1"}));

    Events.clear();
    // Updates nest: inside them only the first change fires OnChanging, once, and OnChange waits
    // for the outermost EndUpdate, which sees the net count 1 after adding b and deleting a.
    List.BeginUpdate();
    List.BeginUpdate();
    List.Add("b");
    List.Delete(0);
    List.EndUpdate();
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 1"}));
    List.EndUpdate();
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 1", "changed 1"}));

    Events.clear();
    // SetCommaText batches its clear and its adds into one changing and one changed event.
    List.SetCommaText("x,y,z");
    EXPECT_EQ(Events, (std::vector<std::string>{"changing 1", "changed 3"}));
    Events.clear();
    List.EndUpdate(); // unbalanced: ignored
    EXPECT_TRUE(Events.empty());
}

TEST(StringList, AssignCopiesStringsObjectsAndSeparators)
{
    TStringList Source;
    TObject A;
    Source.AddObject("a=1", &A);
    Source.Add("b");
    Source.SetNameValueSeparator(':');
    TStringList Target;
    Target.Add("old");
    // Assign replaces Target's old item with Source's items, the same object pointers and the
    // name=value separator.
    Target.Assign(&Source);
    EXPECT_EQ(Items(Target), Items(Source));
    EXPECT_EQ(Target.Objects(0), &A);
    EXPECT_EQ(Target.NameValueSeparator(), ':');
    // Assigning a list to itself leaves it as it was.
    Target.Assign(&Target);
    EXPECT_EQ(Target.Count(), 2);

    // Adding a list to itself appends one copy of each item present at the call, not an endless
    // run.
    Target.AddStrings(&Target);
    EXPECT_EQ(Items(Target), (std::vector<std::string>{"a=1", "b", "a=1", "b"}));

    TPersistent Other;
    try {
        // A bare TPersistent is refused with EConvertError, whose message names both classes.
        Target.Assign(&Other);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a TPersistent to a TStringList");
    }
}

TEST(StringList, StreamsCarryTheText)
{
    TStringList List;
    Fill(List, {"a", "b"});
    TMemoryStream Stream;
    // Three bytes already in the stream show that saving writes at the current position without
    // clearing what came before.
    Stream.WriteBuffer("x\r\n", 3);
    List.SaveToStream(&Stream);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size())),
              "x\r\na\r\nb\r\n");

    // Reading starts at the stream's position.
    Stream.SetPosition(3);
    TStringList Back;
    // Loading reads from position 3 to the end and leaves the position at the end.
    Back.LoadFromStream(&Stream);
    EXPECT_EQ(Items(Back), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Stream.Position(), Stream.Size());
    // A load from the end reads nothing and still replaces the items, leaving an empty list.
    Back.LoadFromStream(&Stream);
    EXPECT_EQ(Back.Count(), 0);
}

TEST(StringList, FilesCarryTheText)
{
    namespace fs = std::filesystem;
    const fs::path Dir = fs::temp_directory_path() / "tarn_string_list_test";
    // The folder is removed first so that files left by any previous run do not affect this one.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const std::string FileName = (Dir / "TarnBoxes.txt").string();

    TStringList List;
    Fill(List, {"[WanBoxes]", "Min1=1", "caf\xE9"});
    List.SaveToFile(FileName);
    TStringList Back;
    Back.Add("old");
    Back.LoadFromFile(FileName);
    EXPECT_EQ(Items(Back), Items(List));
    // 26 bytes is each item's bytes plus CR LF: 10+2, 6+2 and 4+2, so the last item's high byte is
    // written as a single byte.
    EXPECT_EQ(fs::file_size(FileName), 26u);

    // A missing file throws EFOpenError, and the list keeps its contents.
    EXPECT_THROW(Back.LoadFromFile((Dir / "missing.txt").string()), EFOpenError);
    EXPECT_EQ(Items(Back), Items(List)); // a failed load keeps the list
    fs::remove_all(Dir);
}
