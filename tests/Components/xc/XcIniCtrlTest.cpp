/*
 * Tests the settings control that stores strings either in an INI file or under a registry key,
 * and checks what really lands in the store by reading it back directly. The profile API and the
 * registry wrapper do that direct reading. The fixture deletes the test key and the temporary INI
 * file before and after every test, so no test sees another's leftovers. The cases cover section
 * naming (common, per-user and root), the plain, scrambled, printable and custom encodings, INI
 * paths and extensions, a key that cannot be opened, and the entry limit.
 */
#include "Components/xc/XcIniCtrl.h"

#include <windows.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcPaths.h"
#include "Components/xc/XcSysIn.h"
#include "Components/xc/core/XcScramble.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FilePaths.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

// The registry key and INI file of this test program alone.
const char* const TestKey = "Software\\TarnTests\\XcIniCtrl";

// GetTempPathA answers the directory with a trailing backslash, so the file name is appended with
// no separator.
std::string TestIniFile()
{
    char Dir[MAX_PATH];
    GetTempPathA(MAX_PATH, Dir);
    return std::string(Dir) + "XcIniCtrlTest.ini";
}

class XcIniCtrlTest : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Clean();
    }
    void TearDown() override
    {
        Clean();
        XcApplicationFixture::TearDown();
    }
    // Table-driven tests also call this at the start of each pass, because every pass writes the
    // same section and ident.
    void Clean()
    {
        TRegistry().DeleteKey(TestKey);
        DeleteFileA(TestIniFile().c_str());
    }

    // The fixed prefix leaves the file name as given, with no directory put in front, so the
    // control uses the temporary path exactly.
    static void UseIniFile(TXcIniCtrl& Ini)
    {
        Ini.SetTarget(itIniFile);
        Ini.SetIniPrefix(ppFixed);
        Ini.SetIniFile(TestIniFile());
    }
    // Sections then become subkeys of the test key, and the root section becomes the key itself.
    static void UseRegistry(TXcIniCtrl& Ini)
    {
        Ini.SetTarget(itRegistry);
        Ini.SetRegPath(TestKey);
    }

    // What the store holds, read past the control.
    static std::string RawIni(const std::string& Section, const std::string& Ident)
    {
        // The "(none)" default tells a missing entry apart from an empty one; a value longer than
        // 255 characters would come back cut.
        char Buffer[256] = {};
        GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), "(none)", Buffer, sizeof(Buffer),
                                 TestIniFile().c_str());
        return Buffer;
    }
    static std::string RawRegistry(const std::string& Key, const std::string& Ident)
    {
        TRegistry Reg;
        // Opening with create set to false keeps this read from making the key; a missing key and
        // a missing value both answer "(none)", as RawIni does.
        if (!Reg.OpenKey(Key, false) || !Reg.ValueExists(Ident))
            return "(none)";
        return Reg.ReadString(Ident);
    }
};

// Each case writes "Pane=0", compares the raw stored text, reads it back, reads an unwritten ident
// and finally deletes the entry. With Common false the INI section takes the user prefix
// ("ann.Split"), while the registry keeps "Split". "#ROOT" stores straight on the test key, which
// the empty StoredSection stands for.
TEST_F(XcIniCtrlTest, ValuesAreStoredAsTheirEncodingSaysAndReadBack)
{
    const std::string Value = "Pane=0";
    const struct {
        const char* Name;
        bool Registry;
        bool Common;
        const char* Section;
        bool Encoded;
        TXcIniCryptMode Mode;
        std::string StoredSection;
        std::string Stored;
    } Cases[] = {
        {"ini, plain", false, true, "Split", false, icmKey, "Split", "Pane=0"},
        {"ini, user section, scrambled", false, false, "Split", true, icmKey, "ann.Split", ":\xC7`a\xFE_"},
        {"ini, printable", false, true, "Split", true, icmTextKey, "Split", "6:>\\MPHOiO"},
        {"ini, custom", false, true, "Split", true, icmCustom, "Split", "<Pane=0>"},
        {"registry, plain", true, true, "Split", false, icmKey, "Split", "Pane=0"},
        {"registry, user ignored, scrambled", true, false, "Split", true, icmKey, "Split", ":\xC7`a\xFE_"},
        {"registry, printable", true, true, "Split", true, icmTextKey, "Split", "6:>\\MPHOiO"},
        {"registry root, custom", true, true, "#ROOT", true, icmCustom, "", "<Pane=0>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Clean();
        TXcIniCtrl Ini(nullptr);
        C.Registry ? UseRegistry(Ini) : UseIniFile(Ini);
        Ini.SetCommon(C.Common);
        Ini.SetUser("ann");
        Ini.SetEncoded(C.Encoded);
        Ini.SetCryptMode(C.Mode);
        // Both events are set in every case, but only the icmCustom cases show their brackets in
        // the stored text, which proves the control went through them.
        Ini.OnEncodeString = [](TObject*, std::string& Data) { Data = "<" + Data + ">"; };
        Ini.OnDecodeString = [](TObject*, std::string& Data) { Data = Data.substr(1, Data.size() - 2); };
        Ini.WriteString(C.Section, "Bar", Value);
        // An empty StoredSection means the value sits on the test key itself, so no backslash and
        // subkey are joined on.
        if (C.Registry)
            EXPECT_EQ(RawRegistry(TestKey + (C.StoredSection.empty() ? "" : "\\" + C.StoredSection), "Bar"), C.Stored);
        else
            EXPECT_EQ(RawIni(C.StoredSection, "Bar"), C.Stored);
        EXPECT_EQ(Ini.ReadString(C.Section, "Bar", "missing"), Value);
        // An ident that was never written falls back to the default.
        EXPECT_EQ(Ini.ReadString(C.Section, "Other", "missing"), "missing");
        Ini.DeleteKey(C.Section, "Bar");
        // After DeleteKey the entry reads as the default, not as the old value.
        EXPECT_EQ(Ini.ReadString(C.Section, "Bar", "gone"), "gone");
    }
}

// The path ends in a 300-character key name, which the registry refuses. A section key of the same
// name is made under the wrapper's default root to see whether a failed open wrongly falls back to
// it.
TEST_F(XcIniCtrlTest, AKeyThatCannotBeOpenedRaisesAndNothingLandsUnderTheRoot)
{
    // A key name longer than the registry allows cannot be opened or made; the section
    // would then stand for a key right under the root.
    const std::string Section = "TarnXcIniCtrlTestSection";
    TRegistry Root;
    ASSERT_TRUE(Root.OpenKey(Section, true));
    // A value under the root-level key, so any write to it or delete from it would show.
    Root.WriteString("Kept", "here");
    TXcIniCtrl Ini(nullptr);
    Ini.SetTarget(itRegistry);
    const std::string Unopenable = std::string(TestKey) + "\\" + std::string(300, 'k');
    Ini.SetRegPath(Unopenable);
    const struct {
        const char* Name;
        std::function<void()> Call;
    } Cases[] = {
        {"WriteString", [&] { Ini.WriteString(Section, "Written", "value"); }},
        {"DeleteKey", [&] { Ini.DeleteKey(Section, "Kept"); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            C.Call();
            // Reached only when the call returned without raising.
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& E) {
            // The expected message carries the unopenable path followed by a backslash.
            EXPECT_EQ(E.Message(), "Failed to create key " + Unopenable + "\\");
        }
        EXPECT_EQ(RawRegistry(Section, "Written"), "(none)");
        // The value placed before the loop is still there after both the write and the delete.
        EXPECT_EQ(RawRegistry(Section, "Kept"), "here");
    }
    // A read through the unopenable path also gives the default rather than the root key's "here".
    EXPECT_EQ(Ini.ReadString(Section, "Kept", "default"), "default");
    TRegistry().DeleteKey(Section);
}

TEST_F(XcIniCtrlTest, WithAllDefaultsValuesGoBelowTheProgramsTitle)
{
    Application->SetTitle("XcIniCtrlTestTitle");
    TXcIniCtrl Ini(nullptr);
    EXPECT_EQ(Ini.GetRegistryKey(), "Software\\XcIniCtrlTestTitle\\");
    Ini.WriteString("S", "K", "V");
    EXPECT_EQ(RawRegistry("Software\\XcIniCtrlTestTitle\\S", "K"), "V");
    TRegistry().DeleteKey("Software\\XcIniCtrlTestTitle");
    // The title goes back to the program file's name without its extension, so later tests see the
    // usual title.
    Application->SetTitle(ChangeFileExt(ExtractFileName(GetProgramFileName()), ""));
}

// A blank section, whether empty or only spaces, repeats the last named one, and the first blank
// gives "Common".
TEST_F(XcIniCtrlTest, ABlankSectionRepeatsTheLastOneAndStartsAsCommon)
{
    TXcIniCtrl Ini(nullptr);
    UseIniFile(Ini);
    EXPECT_EQ(Ini.GetSectionName(""), "Common");
    EXPECT_EQ(Ini.GetSectionName("S"), "S");
    EXPECT_EQ(Ini.GetSectionName(" "), "S");
    Ini.SetCommon(false);
    Ini.SetUser("U");
    // A non-common INI section is prefixed with the user and a dot.
    EXPECT_EQ(Ini.GetSectionName("S"), "U.S");
    Ini.SetTarget(itAuto);
    EXPECT_FALSE(Ini.UsesIniFile());
    // With itAuto the INI file is not in use, and the user prefix applies only to INI sections, so
    // the name is plain "S" again.
    EXPECT_EQ(Ini.GetSectionName("S"), "S");
    // "#ROOT" maps to the empty section, which is the key itself.
    EXPECT_EQ(Ini.GetSectionName("#ROOT"), "");
}

TEST_F(XcIniCtrlTest, TheNetUserIsTheLogonName)
{
    TXcIniCtrl Ini(nullptr);
    UseIniFile(Ini);
    Ini.SetCommon(false);
    // The net user flag replaces the user with the logon name, which then prefixes sections as any
    // user does.
    Ini.SetNetUser(true);
    EXPECT_EQ(Ini.User(), GetLogonUserName());
    EXPECT_EQ(Ini.GetSectionName("S"), GetLogonUserName() + ".S");
}

TEST_F(XcIniCtrlTest, IniFilesGetTheirExtensionAndLieInThePrefixDirectory)
{
    TXcIniCtrl Ini(nullptr);
    // By default the INI file lies in the Windows directory and is named after the program with
    // the extension .INI.
    EXPECT_EQ(Ini.IniFilePath(),
              GetPrefixPath(ppWindows, true) + ChangeFileExt(ExtractFileName(GetProgramFileName()), ".INI"));
    Ini.SetIniFile("C:\\settings\\panes");
    // A name given without an extension gets .INI added.
    EXPECT_EQ(Ini.IniFile(), "C:\\settings\\panes.INI");
    // The prefix decides the directory: ppProgram moves the file name into the program directory,
    // while ppFixed keeps the path as it was set.
    Ini.SetIniPrefix(ppProgram);
    EXPECT_EQ(Ini.IniFilePath(), GetProgramDir() + "panes.INI");
    Ini.SetIniPrefix(ppFixed);
    EXPECT_EQ(Ini.IniFilePath(), "C:\\settings\\panes.INI");
}

TEST_F(XcIniCtrlTest, UndecodablePrintableTextsReadAsTheDefault)
{
    TXcIniCtrl Ini(nullptr);
    UseIniFile(Ini);
    Ini.SetEncoded(true);
    Ini.SetCryptMode(icmTextKey);
    // A missing entry returns the default as given, with no decoding applied to it.
    EXPECT_EQ(Ini.ReadString("S", "Missing", "plain default"), "plain default");
    // Both texts are written past the control; neither can be decoded with the printable mode, and
    // "Odd" has five characters.
    WritePrivateProfileStringA("S", "Broken", "9:@D93", TestIniFile().c_str());
    WritePrivateProfileStringA("S", "Odd", "3:@D9", TestIniFile().c_str());
    EXPECT_EQ(Ini.ReadString("S", "Broken", "fallback"), "fallback");
    EXPECT_EQ(Ini.ReadString("S", "Odd", "fallback"), "fallback");
}

// A scrambled value that holds a zero byte, CR or LF is refused with EIniFileException. Both
// stores are checked in every case, so a refusal must leave neither of them holding the ident.
TEST_F(XcIniCtrlTest, AScrambledValueHoldingALineBreakOrZeroIsRefused)
{
    const struct {
        TXcIniTarget Target;
        const char* Value;
    } Cases[] = {
        {itIniFile, "j"},  // 'j' scrambles to a zero byte with the default key
        {itRegistry, "j"},
        {itIniFile, "\x67"},   // ... and 'g' to CR
        {itRegistry, "\x60"},  // ... and '`' to LF
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        TXcIniCtrl Ini(nullptr);
        C.Target == itIniFile ? UseIniFile(Ini) : UseRegistry(Ini);
        Ini.SetEncoded(true);
        EXPECT_THROW(Ini.WriteString("S", "K", C.Value), EIniFileException);
        EXPECT_EQ(RawIni("S", "K"), "(none)");
        EXPECT_EQ(RawRegistry(std::string(TestKey) + "\\S", "K"), "(none)");
    }
}

// GetPrivateProfileString trims blanks around a value and strips enclosing quotes. RawIni reads
// through that same API, so its match with ScrambleText shows the control stored these texts in a
// form that survives that reading. ReadString must still return the original value.
TEST_F(XcIniCtrlTest, AScrambledValueWithBlanksOrQuotesAtItsEndsReadsBackFromTheIniFile)
{
    // With the default key these scramble to " ", a tab, "\x12 " and a text in double quotes;
    // the last one's scrambled text begins with a single quote only.
    for (const char* Value : {"J", "c", "x=", "H\"l", "Mb"}) {
        SCOPED_TRACE(Value);
        Clean();
        TXcIniCtrl Ini(nullptr);
        UseIniFile(Ini);
        Ini.SetEncoded(true);
        Ini.WriteString("S", "K", Value);
        EXPECT_EQ(RawIni("S", "K"), ScrambleText(Value, Ini.EncKey()));
        EXPECT_EQ(Ini.ReadString("S", "K", "default"), Value);
    }
}

// The default limit is 16. Turning on the alpha counter clamps the 30 already set down to 26, a
// later 30 is clamped again, and 20 is kept as it is.
TEST_F(XcIniCtrlTest, EntriesAreLimitedTo26WithTheAlphaCounter)
{
    TXcIniCtrl Ini(nullptr);
    EXPECT_EQ(Ini.MaxEntries(), 16);
    Ini.SetMaxEntries(30);
    Ini.SetAlphaCounter(true);
    EXPECT_EQ(Ini.MaxEntries(), 26);
    Ini.SetMaxEntries(30);
    EXPECT_EQ(Ini.MaxEntries(), 26);
    Ini.SetMaxEntries(20);
    EXPECT_EQ(Ini.MaxEntries(), 20);
}

}  // namespace
