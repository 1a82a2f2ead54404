/*
 * Checks the library's application object, reached through xc::LibraryApplication once the shared
 * fixture has set it up: its start-up values, the previous-instance flag, edit-state notices, the
 * checker pattern bitmap, check glyph sizes, and registry key and log file naming. A second group
 * installs a fake theme service before building more application objects, so theme availability
 * and theme-change broadcasts can be watched through recorded flags and per-control message marks.
 * The last tests pin the outcomes of the one-instance check for owned components and the text of
 * its two errors.
 */
#include "Components/xc/XcClass.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcIniCtrl.h"
#include "Components/xc/XcPaths.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/support/StubThemes.h"

namespace {

// Empty subclass that gives these tests their own suite name on top of the shared fixture.
class XcClassTest : public XcApplicationFixture {};

TEST_F(XcClassTest, TheApplicationStartsWithTheLibrarysDefaults)
{
    TXcApplication* App = xc::LibraryApplication;
    EXPECT_EQ(App->Options(), 0x36);
    EXPECT_EQ(App->EffectDelay(), 3);
    EXPECT_EQ(App->SharedEditState(), esInsert);
    EXPECT_EQ(App->TimerPool()->MinInterval(), 50);
    ASSERT_NE(App->IniCtrl(), nullptr);
    EXPECT_EQ(App->IniCtrl()->Owner(), nullptr);
    EXPECT_FALSE(App->PrevInstance());
    // The log starts under the program prefix, which is why the default log file lies next to the
    // program in the log test below.
    EXPECT_EQ(App->LogPrefix(), ppProgram);
    EXPECT_EQ(App->LogSizeLimit(), -1);
    // Only the sign is checked, because the counter frequency depends on the machine.
    EXPECT_GT(App->PerformanceFrequency(), 0);
    // One image of the platform's 4 x 3 strip of check boxes.
    HBITMAP Boxes = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32759));
    // Zero-initialised so that a failed GetObjectA leaves a width of 0 and the next check fails
    // instead of reading garbage.
    BITMAP Strip{};
    GetObjectA(Boxes, sizeof(Strip), &Strip);
    // The bitmap is needed only for its size, so it is freed before the comparisons.
    DeleteObject(Boxes);
    EXPECT_GT(Strip.bmWidth, 0);
    // The width is split into 4 columns and the height into 3 rows, so a 52 x 39 strip would give
    // a 13 x 13 box.
    EXPECT_EQ(App->CheckWidth(), Strip.bmWidth / 4);
    EXPECT_EQ(App->CheckHeight(), Strip.bmHeight / 3);
    // No check bitmap has been set yet, so the glyph sizes read zero;
    // CheckGlyphsAreASixthOfTheirStrip sets one.
    EXPECT_EQ(App->GetCheckGlyphWidth(), 0);
    EXPECT_EQ(App->GetCheckGlyphHeight(), 0);
}

TEST_F(XcClassTest, ASecondApplicationOfTheSameProgramFindsThePreviousInstance)
{
    // The fixture's application already exists, so this second object finds it as the earlier
    // instance; TObjectDeleter frees it when the test ends.
    std::unique_ptr<TXcApplication, TObjectDeleter> Second(New<TXcApplication>(nullptr));
    EXPECT_TRUE(Second->PrevInstance());
    // The flag is not set afterwards on the first application, which stays false.
    EXPECT_FALSE(xc::LibraryApplication->PrevInstance());
}

TEST_F(XcClassTest, TheSharedEditStateAnnouncesEachChange)
{
    int Announced = 0;
    xc::LibraryApplication->OnEditStateChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, xc::LibraryApplication);
        ++Announced;
    };
    // esInsert is already the state, as the first test shows, so this call must not announce.
    xc::LibraryApplication->SetSharedEditState(esInsert);
    xc::LibraryApplication->SetSharedEditState(esShift);
    // Repeating esShift is also silent, which leaves exactly one announcement for the one real
    // change.
    xc::LibraryApplication->SetSharedEditState(esShift);
    EXPECT_EQ(Announced, 1);
    EXPECT_EQ(xc::LibraryApplication->SharedEditState(), esShift);
}

TEST_F(XcClassTest, ThePatternBitmapChecksTheColourAgainstWhite)
{
    // The pattern is an 8 x 8 checkerboard: pixels where X + Y is odd take the colour and the rest
    // are white, so (1,0) is red and (0,0) is white.
    TBitmap* Pattern = xc::LibraryApplication->GetPatternBitmap(clRed);
    ASSERT_EQ(Pattern->Width(), 8);
    ASSERT_EQ(Pattern->Height(), 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            EXPECT_EQ(Pattern->Canvas()->Pixels(X, Y), (X + Y) % 2 ? clRed : clWhite) << X << "," << Y;
    // A new colour returns the same bitmap, recoloured in place, so a pointer taken earlier sees
    // blue afterwards.
    EXPECT_EQ(xc::LibraryApplication->GetPatternBitmap(clBlue), Pattern);
    EXPECT_EQ(Pattern->Canvas()->Pixels(1, 0), clBlue);
    EXPECT_EQ(Pattern->Canvas()->Pixels(0, 0), clWhite);
}

TEST_F(XcClassTest, CheckGlyphsAreASixthOfTheirStrip)
{
    // The glyph width is a sixth of the strip (84 / 6 = 14), while the height is the whole strip
    // height of 14.
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    Strip->SetSize(84, 14);
    // The move hands the strip to the application, which owns it from here on.
    xc::LibraryApplication->SetCheckBitmap(std::move(Strip));
    EXPECT_EQ(xc::LibraryApplication->GetCheckGlyphWidth(), 14);
    EXPECT_EQ(xc::LibraryApplication->GetCheckGlyphHeight(), 14);
}

TEST_F(XcClassTest, TheDefaultRegistryKeyJoinsCompanyTitleAndVersion)
{
    // Application is global, so its title is saved here and put back after the cases.
    const std::string Title = Application->Title();
    // An empty company or version drops that level, a company's trailing backslash is not doubled,
    // and a blank title falls back to the program file name.
    const struct {
        const char* Company;
        const char* AppTitle;
        const char* Version;
        std::string Key;
    } Cases[] = {
        {"", "Tarn", "", "Software\\Tarn\\"},
        {"Kel", "Tarn", "1.0", "Software\\Kel\\Tarn\\1.0\\"},
        {"Kel\\", " ", "", "Software\\Kel\\" + GetProgramFileName() + "\\"},
    };
    for (const auto& C : Cases) {
        // Labels any failure with the expected key so the failing row can be found.
        SCOPED_TRACE(C.Key);
        xc::LibraryApplication->SetCompany(C.Company);
        xc::LibraryApplication->SetVersion(C.Version);
        Application->SetTitle(C.AppTitle);
        EXPECT_EQ(xc::LibraryApplication->GetDefaultRegistryKey(), C.Key);
    }
    Application->SetTitle(Title);
}

TEST_F(XcClassTest, LogFilesLieInThePrefixDirectoryWithLogAsTheirDefaultExtension)
{
    const std::string Program = GetProgramFileName();
    const std::string Dir = GetProgramDir();
    // The program's file name without its directory and extension: Dir "C:\\app\\" with Program
    // "C:\\app\\tool.exe" gives "tool".
    const std::string Base = Program.substr(Dir.size(), Program.rfind('.') - Dir.size());
    EXPECT_EQ(xc::LibraryApplication->LogFileName(), Dir + Base + ".LOG");
    // A bare name gets the prefix directory and .LOG, a given directory gives way to the prefix
    // directory while a given extension stays, ppFixed keeps the name's own directory, and a blank
    // name falls back to the default.
    const struct {
        TXcPathPrefix Prefix;
        const char* Name;
        std::string File;
    } Cases[] = {
        {ppProgram, "trace", Dir + "trace.LOG"},
        {ppProgram, "C:\\elsewhere\\trace.txt", Dir + "trace.txt"},
        {ppWindows, "trace", GetPrefixPath(ppWindows, true) + "trace.LOG"},
        {ppFixed, "C:\\logs\\trace", "C:\\logs\\trace.LOG"},
        {ppProgram, " ", Dir + Base + ".LOG"},
    };
    // Every row sets both the prefix and the name, so no row depends on the one before it.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        xc::LibraryApplication->SetLogPrefix(C.Prefix);
        xc::LibraryApplication->SetLogFileName(C.Name);
        EXPECT_EQ(xc::LibraryApplication->LogFileName(), C.File);
    }
}

// A theme library whose answers the test sets, recording the program's theme properties.
class TFakeThemes : public TStubThemes {
public:
    // Answer for Available(); clearing it before building an application stands for a missing
    // theme library.
    bool Loaded = true;
    // One flag answers both the theme-active query and the program-themed query.
    bool Themed = true;
    // Each flags value passed to SetThemeAppProperties, in call order.
    std::vector<uint32_t> Properties;

    bool Available() override { return Loaded; }
    bool IsThemeActive() override { return Themed; }
    bool IsAppThemed() override { return Themed; }
    // The drawing calls report failure; these tests only watch flags and messages.
    bool DrawThemeBackground(HTHEME, HDC, int, int, const TRect&, const TRect*) override { return false; }
    bool DrawThemeParentBackground(HWND, HDC, const TRect*) override { return false; }
    void SetThemeAppProperties(uint32_t Flags) override { Properties.push_back(Flags); }
};

// Records the theme messages a control hears.
template <class Base>
class TThemeListener : public Base {
public:
    using Base::Base;
    // While this is null the listener records nothing, so it is set after the control is built.
    std::string* Log = nullptr;
    char Mark = '?';
    // Writes the mark followed by "c" for the library's theme message or "w" for the platform's,
    // then passes the message on; a panel marked 'p' that hears both writes "pc pw ".
    void Dispatch(TMessage& Message) override
    {
        if (Log && Message.Msg == CM_XcTHEMECHANGED)
            *Log += std::string(1, Mark) + "c ";
        if (Log && Message.Msg == WM_THEMECHANGED)
            *Log += std::string(1, Mark) + "w ";
        Base::Dispatch(Message);
    }
};

// The theme service points at this fixture's own Themes member, so it is cleared in TearDown
// before that member is destroyed.
class XcThemeUse : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        SetThemeService(&Themes);
    }
    void TearDown() override
    {
        SetThemeService(nullptr);
        XcApplicationFixture::TearDown();
    }

    // Each application is built after SetUp has installed the fake service, so it reads the fake
    // answers when it starts.
    std::unique_ptr<TXcApplication, TObjectDeleter> MakeApplication()
    {
        return std::unique_ptr<TXcApplication, TObjectDeleter>(New<TXcApplication>(nullptr));
    }

    TFakeThemes Themes;
};

TEST_F(XcThemeUse, ThemesNeedTheLibraryAtStartAndAThemedProgram)
{
    auto App = MakeApplication();
    EXPECT_TRUE(App->ThemesAvailable());
    EXPECT_TRUE(App->UseThemes());
    // With the program unthemed, both queries follow the live answer.
    Themes.Themed = false;
    EXPECT_FALSE(App->ThemesAvailable());
    EXPECT_FALSE(App->UseThemes());
    App->SetUseThemes(true);
    // InitThemeUse runs while the program is unthemed, so UseThemes stays false when theming
    // returns, until SetUseThemes(true) is called again.
    App->InitThemeUse();
    Themes.Themed = true;
    EXPECT_FALSE(App->UseThemes());
    App->SetUseThemes(true);
    EXPECT_TRUE(App->UseThemes());

    // Loaded is read when the application is built, so one built without the library reports no
    // themes.
    Themes.Loaded = false;
    auto Unthemed = MakeApplication();
    EXPECT_FALSE(Unthemed->ThemesAvailable());
    EXPECT_FALSE(Unthemed->UseThemes());
}

TEST_F(XcThemeUse, SwitchingThemesTellsThePlatformAndEveryVisibleForm)
{
    std::string Log;
    // The form has no owner and is freed at the end of the test; the panel it owns goes with it.
    auto* Form = New<TThemeListener<TForm>>(nullptr);
    Form->Log = &Log;
    Form->Mark = 'f';
    auto* Panel = New<TThemeListener<TPanel>>(Form);
    Panel->Log = &Log;
    Panel->Mark = 'p';
    Panel->SetParent(Form);
    Form->Show();
    // The application is built after the form is shown, so the form is visible when the broadcast
    // runs.
    auto App = MakeApplication();

    // Turning themes off passes 0 to the platform; the panel hears both messages, the form only
    // the platform one.
    App->SetUseThemes(false);
    EXPECT_EQ(Themes.Properties, std::vector<uint32_t>{0});
    EXPECT_EQ(Log, "pc pw fw ");

    Log.clear();
    // With library-only theming, turning themes on passes the nonclient and controls flags, and
    // only the panel hears the change.
    App->SetLibraryOnlyTheming(true);
    App->SetUseThemes(true);
    EXPECT_EQ(Themes.Properties, (std::vector<uint32_t>{0, STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS}));
    EXPECT_EQ(Log, "pc pw ");
    // Turning themes off again under library-only theming sends no further flags, so two entries
    // remain.
    App->SetUseThemes(false);
    EXPECT_EQ(Themes.Properties.size(), 2u);

    Log.clear();
    Form->Hide();
    // With the form hidden, the broadcast reaches neither the form nor its panel.
    App->BroadcastThemeChange();
    EXPECT_EQ(Log, "");
    Form->Free();
}

TEST(XcOneInstance, FormsMayHoldOneInstance)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    std::unique_ptr<TDataModule, TObjectDeleter> Module(New<TDataModule>(nullptr));
    TComponent Plain(nullptr);
    // One pool on the form and one on the data module, each owned by its host.
    New<TXcTimerPool>(Form.get());
    New<TXcTimerPool>(Module.get());
    // A null owner or a plain component passes the check either way it is asked.
    EXPECT_TRUE(CheckOneInstance(nullptr, TXcTimerPool::StaticClass(), true));
    EXPECT_TRUE(CheckOneInstance(&Plain, TXcTimerPool::StaticClass(), true));
    // With one pool each, the form fails when asked with false, the module passes with false and
    // fails with true.
    EXPECT_FALSE(CheckOneInstance(Form.get(), TXcTimerPool::StaticClass(), false));
    EXPECT_TRUE(CheckOneInstance(Module.get(), TXcTimerPool::StaticClass(), false));
    EXPECT_FALSE(CheckOneInstance(Module.get(), TXcTimerPool::StaticClass(), true));
    // A second pool on the form turns the same call from false to true.
    New<TXcTimerPool>(Form.get());
    EXPECT_TRUE(CheckOneInstance(Form.get(), TXcTimerPool::StaticClass(), false));
}

TEST(XcOneInstance, ErrorsNameTheComponent)
{
    // Each message starts with the component name and "\r"; kind 0 speaks of the owner or a second
    // instance on a form, and kind 1 of a second instance in the project.
    EXPECT_EQ(XcEOneInstError("XcFormStyler1", 0).Message(),
              "XcFormStyler1:\rInvalid owner (<>TForm) or second instance on a form");
    EXPECT_EQ(XcEOneInstError("XcFormStyler1", 1).Message(),
              "XcFormStyler1:\rAlready one XcFormStyler1 control in this project!");
}

}  // namespace
