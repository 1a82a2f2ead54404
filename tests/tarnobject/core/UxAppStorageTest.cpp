/*
 * Tests how an application settings store sends each value path to one of its attached sub-stores.
 * A path is joined with the current path and normalised, then the sub-store whose root matches
 * most of it, ignoring case and only at whole segments, receives the rest of the path, which
 * starts with a backslash. TMemoryStorage keeps values as text in a map, so each test can read
 * directly which store got a write. Read-only stores, whether set by flag or by their back end,
 * must ignore writes and deletes. The last test checks that the engine list frees the engines it
 * holds, both when it removes one and when it is freed itself.
 */
#include "tarnobject/core/UxAppStorage.h"

#include <map>

#include <gtest/gtest.h>

namespace {
// A store in memory: every value kept as text under the path it was given.
class TMemoryStorage : public TAppStorage {
public:
    TMemoryStorage() : TAppStorage(nullptr) {}
    std::map<std::string, std::string> Values;
    // When true, DoGetReadOnly reports the back end as read-only, apart from any flag set with
    // SetReadOnly.
    bool BackEndReadOnly = false;

protected:
    bool DoValueStored(const std::string& Path) override { return Values.count(Path) != 0; }
    void DoDeleteValue(const std::string& Path) override { Values.erase(Path); }
    int32_t DoReadInteger(const std::string& Path, int32_t Default) override
    {
        auto It = Values.find(Path);
        // A path with no value returns Default; a stored text goes through std::stoi.
        return It == Values.end() ? Default : std::stoi(It->second);
    }
    void DoWriteInteger(const std::string& Path, int32_t Value) override { Values[Path] = std::to_string(Value); }
    std::string DoReadString(const std::string& Path, const std::string& Default) override
    {
        auto It = Values.find(Path);
        return It == Values.end() ? Default : It->second;
    }
    void DoWriteString(const std::string& Path, const std::string& Value) override { Values[Path] = Value; }
    bool DoReadBoolean(const std::string& Path, bool Default) override
    {
        auto It = Values.find(Path);
        // Booleans are stored as "1" or "0"; any other stored text reads back as false.
        return It == Values.end() ? Default : It->second == "1";
    }
    void DoWriteBoolean(const std::string& Path, bool Value) override { Values[Path] = Value ? "1" : "0"; }
    bool DoGetReadOnly() override { return BackEndReadOnly; }
};

struct TStorages {
    TMemoryStorage Main;
    TMemoryStorage Boxes;
    TMemoryStorage Box1;
    // Both sub-stores hang off Main, and Box1's root lies inside Boxes', so ResolvePath has to
    // pick the longest matching root.
    TStorages()
    {
        Main.SubStorages().push_back({"Boxes", &Boxes});
        Main.SubStorages().push_back({"Boxes\\Box1", &Box1});
    }
};
}

TEST(NormalizeStoragePath, DropsEmptyAndDotPiecesAndRestartsAtARootedSegment)
{
    struct Case {
        std::vector<std::string> Segments;
        const char* Expected;
    };
    // An empty segment or "." is dropped, ".." removes the piece before it, and a segment starting
    // with a backslash discards everything before it; "..." removes two pieces, as the case
    // "a\b\c" giving "a" shows.
    const Case Cases[] = {
        {{}, ""},
        {{"a\\b", ".."}, "a"},
        {{"a", "\\x\\y"}, "x\\y"},
        {{"a\\.\\b\\"}, "a\\b"},
        {{"..\\a"}, "a"},
        {{"a\\..\\..\\b"}, "b"},
        {{"a\\b\\c", "..."}, "a"},
        {{"\\\\a\\\\\\b\\"}, "a\\b"},
        {{"a", "\\x", "y", "\\z"}, "z"},
        {{"Boxes", "Box1\\Name"}, "Boxes\\Box1\\Name"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(NormalizeStoragePath(C.Segments), C.Expected) << C.Expected;
}

TEST(AppStorage, ResolvesEachPathToTheSubStorageWithTheLongestMatchingRoot)
{
    struct Case {
        const char* CurrentPath;
        const char* Path;
        int Target;   // 0 main, 1 Boxes, 2 Box1
        const char* SubPath;
    };
    // The root "Boxes" matches "boxes\x" regardless of case but not "BoxesX", because matching
    // works on whole segments; a relative path starts from the current path, and a leading
    // backslash starts from the top.
    const Case Cases[] = {
        {"", "Boxes\\Box1\\Name", 2, "\\Name"},
        {"", "boxes\\x", 1, "\\x"},
        {"", "BoxesX\\y", 0, "\\BoxesX\\y"},
        {"", "Settings\\Name", 0, "\\Settings\\Name"},
        {"Boxes", "Box1\\Min1", 2, "\\Min1"},
        {"Boxes\\Box1", "..\\Box2\\Name", 1, "\\Box2\\Name"},
        {"Boxes\\Box1", "\\Other", 0, "\\Other"},
    };
    for (const Case& C : Cases) {
        TStorages S;
        TAppStorage* const Expected[] = {&S.Main, &S.Boxes, &S.Box1};
        S.Main.SetCurrentPath(C.CurrentPath);
        TAppStorage* Target = nullptr;
        std::string SubPath;
        S.Main.ResolvePath(C.Path, Target, SubPath);
        EXPECT_EQ(Target, Expected[C.Target]) << C.Path;
        EXPECT_EQ(SubPath, C.SubPath) << C.Path;
    }
}

TEST(AppStorage, APathNamingASubStorageRootItselfIsInvalid)
{
    TStorages S;
    TAppStorage* Target = nullptr;
    std::string SubPath;
    try {
        // The path ends at the sub-store root itself, with nothing after it to store under, so it
        // is refused.
        S.Main.ResolvePath("Boxes\\Box1\\", Target, SubPath);
        FAIL() << "no error";
    } catch (const EUXLAppStorageError& E) {
        EXPECT_EQ(E.Message(), "Invalid path");
    }
}

TEST(AppStorage, CurrentPathIsStoredNormalised)
{
    TMemoryStorage S;
    S.SetCurrentPath("\\Net\\.\\Boxes\\");
    EXPECT_EQ(S.GetCurrentPath(), "Net\\Boxes");
}

TEST(AppStorage, TypedValuesGoToTheResponsibleStorageAndReadBackWithDefaults)
{
    TStorages S;
    S.Main.WriteInteger("Boxes\\Box1\\Min1", 7);
    S.Main.WriteString("Boxes\\B2\\Name", "Stage left");
    S.Main.WriteBoolean("Enabled", true);
    // Each store keeps the remainder of the path after its own root, with a leading backslash.
    EXPECT_EQ(S.Box1.Values.at("\\Min1"), "7");
    EXPECT_EQ(S.Boxes.Values.at("\\B2\\Name"), "Stage left");
    EXPECT_EQ(S.Main.Values.at("\\Enabled"), "1");

    EXPECT_EQ(S.Main.ReadInteger("Boxes\\Box1\\Min1", -1), 7);
    EXPECT_EQ(S.Main.ReadInteger("Boxes\\Box1\\Max1", -1), -1);
    EXPECT_EQ(S.Main.ReadString("Boxes\\B2\\Name", ""), "Stage left");
    EXPECT_EQ(S.Main.ReadString("Boxes\\B3\\Name", "none"), "none");
    EXPECT_TRUE(S.Main.ReadBoolean("Enabled", false));
    EXPECT_FALSE(S.Main.ReadBoolean("Disabled", false));
    // ValueStored matches the sub-store root regardless of case.
    EXPECT_TRUE(S.Main.ValueStored("boxes\\box1\\Min1"));

    S.Main.DeleteValue("Boxes\\Box1\\Min1");
    EXPECT_FALSE(S.Main.ValueStored("Boxes\\Box1\\Min1"));
}

TEST(AppStorage, WritesAndDeletesOnAReadOnlyTargetChangeNothing)
{
    TStorages S;
    S.Box1.Values["\\Min1"] = "3";
    S.Box1.SetReadOnly(true);
    S.Boxes.BackEndReadOnly = true;
    // Box1 is read-only by its flag and Boxes by its back end; each of these writes and the delete
    // must leave both maps untouched.
    S.Main.WriteInteger("Boxes\\Box1\\Min1", 9);
    S.Main.DeleteValue("Boxes\\Box1\\Min1");
    S.Main.WriteString("Boxes\\B2\\Name", "x");
    S.Main.WriteBoolean("Boxes\\B2\\On", true);
    EXPECT_EQ(S.Box1.Values.at("\\Min1"), "3");
    EXPECT_TRUE(S.Boxes.Values.empty());
    EXPECT_TRUE(S.Box1.IsReadOnly());
    EXPECT_TRUE(S.Boxes.IsReadOnly());
    EXPECT_FALSE(S.Main.IsReadOnly());
    // Reads still go through on a read-only store and return the value set before it was locked.
    EXPECT_EQ(S.Main.ReadInteger("Boxes\\Box1\\Min1", 0), 3);
}

TEST(FindSubStorage, SkipsTheGivenIndexAndPrefersTheFirstOfEqualRoots)
{
    TMemoryStorage A, B, C;
    // "Net" and "NET" are equal roots apart from case; the third argument is an index to skip.
    const std::vector<TAppSubStorage> Items = {{"Net", &A}, {"NET", &B}, {"Net\\Boxes", &C}};
    EXPECT_EQ(FindSubStorage(Items, "Net\\x", -1)->Storage, &A);
    // Skipping index 0 leaves "NET" as the first matching root.
    EXPECT_EQ(FindSubStorage(Items, "Net\\x", 0)->Storage, &B);
    EXPECT_EQ(FindSubStorage(Items, "\\net\\boxes\\y", -1)->Storage, &C);
    // With the longer root at index 2 skipped, the lookup falls back to the first short root.
    EXPECT_EQ(FindSubStorage(Items, "\\net\\boxes\\y", 2)->Storage, &A);
    EXPECT_EQ(FindSubStorage(Items, "Other\\x", -1), nullptr);
}

namespace {
// Counts how often engines of its kind are freed.
class TEngineSpy : public TObject {
    TARN_CLASS(TEngineSpy, TObject)
public:
    int* Freed = nullptr;
    ~TEngineSpy() override { ++*Freed; }
};
}

TEST(UxAppStoragePropertyEngineList, FreesTheEnginesItLosesAndThoseItStillHolds)
{
    int Freed = 0;
    auto* List = New<TUxAppStoragePropertyEngineList>();
    for (int I = 0; I < 3; ++I) {
        auto* Engine = New<TEngineSpy>();
        Engine->Freed = &Freed;
        List->Add(Engine);
    }
    // Removing an engine from the list frees it at once.
    List->Delete(0);
    EXPECT_EQ(Freed, 1);
    FreeObject(List);
    EXPECT_EQ(Freed, 3);

    // Init creates the global list and Finalize frees it and sets the pointer back to nullptr.
    InitUxAppStorage();
    ASSERT_NE(UxAppStoragePropertyEngineList, nullptr);
    FinalizeUxAppStorage();
    EXPECT_EQ(UxAppStoragePropertyEngineList, nullptr);
}
