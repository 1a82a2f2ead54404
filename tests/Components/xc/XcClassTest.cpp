#include "Components/xc/XcClass.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Components/xc/XcIniCtrl.h"
#include "Components/xc/XcPaths.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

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
    EXPECT_EQ(App->LogPrefix(), ppProgram);
    EXPECT_EQ(App->LogSizeLimit(), -1);
    EXPECT_GT(App->PerformanceFrequency(), 0);
    // One image of the platform's 4 x 3 strip of check boxes.
    HBITMAP Boxes = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32759));
    BITMAP Strip{};
    GetObjectA(Boxes, sizeof(Strip), &Strip);
    DeleteObject(Boxes);
    EXPECT_GT(Strip.bmWidth, 0);
    EXPECT_EQ(App->CheckWidth(), Strip.bmWidth / 4);
    EXPECT_EQ(App->CheckHeight(), Strip.bmHeight / 3);
    EXPECT_EQ(App->GetCheckGlyphWidth(), 0);
    EXPECT_EQ(App->GetCheckGlyphHeight(), 0);
}

TEST_F(XcClassTest, ASecondApplicationOfTheSameProgramFindsThePreviousInstance)
{
    std::unique_ptr<TXcApplication, TObjectDeleter> Second(New<TXcApplication>(nullptr));
    EXPECT_TRUE(Second->PrevInstance());
    EXPECT_FALSE(xc::LibraryApplication->PrevInstance());
}

TEST_F(XcClassTest, TheSharedEditStateAnnouncesEachChange)
{
    int Announced = 0;
    xc::LibraryApplication->OnEditStateChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, xc::LibraryApplication);
        ++Announced;
    };
    xc::LibraryApplication->SetSharedEditState(esInsert);
    xc::LibraryApplication->SetSharedEditState(esShift);
    xc::LibraryApplication->SetSharedEditState(esShift);
    EXPECT_EQ(Announced, 1);
    EXPECT_EQ(xc::LibraryApplication->SharedEditState(), esShift);
}

TEST_F(XcClassTest, ThePatternBitmapChecksTheColourAgainstWhite)
{
    TBitmap* Pattern = xc::LibraryApplication->GetPatternBitmap(clRed);
    ASSERT_EQ(Pattern->Width(), 8);
    ASSERT_EQ(Pattern->Height(), 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            EXPECT_EQ(Pattern->Canvas()->Pixels(X, Y), (X + Y) % 2 ? clRed : clWhite) << X << "," << Y;
    EXPECT_EQ(xc::LibraryApplication->GetPatternBitmap(clBlue), Pattern);
    EXPECT_EQ(Pattern->Canvas()->Pixels(1, 0), clBlue);
    EXPECT_EQ(Pattern->Canvas()->Pixels(0, 0), clWhite);
}

TEST_F(XcClassTest, CheckGlyphsAreASixthOfTheirStrip)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    Strip->SetSize(84, 14);
    xc::LibraryApplication->SetCheckBitmap(std::move(Strip));
    EXPECT_EQ(xc::LibraryApplication->GetCheckGlyphWidth(), 14);
    EXPECT_EQ(xc::LibraryApplication->GetCheckGlyphHeight(), 14);
}

TEST_F(XcClassTest, TheDefaultRegistryKeyJoinsCompanyTitleAndVersion)
{
    const std::string Title = Application->Title();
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
    const std::string Base = Program.substr(Dir.size(), Program.rfind('.') - Dir.size());
    EXPECT_EQ(xc::LibraryApplication->LogFileName(), Dir + Base + ".LOG");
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
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        xc::LibraryApplication->SetLogPrefix(C.Prefix);
        xc::LibraryApplication->SetLogFileName(C.Name);
        EXPECT_EQ(xc::LibraryApplication->LogFileName(), C.File);
    }
}

TEST(XcOneInstance, FormsMayHoldOneInstance)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    std::unique_ptr<TDataModule, TObjectDeleter> Module(New<TDataModule>(nullptr));
    TComponent Plain(nullptr);
    New<TXcTimerPool>(Form.get());
    New<TXcTimerPool>(Module.get());
    EXPECT_TRUE(CheckOneInstance(nullptr, TXcTimerPool::StaticClass(), true));
    EXPECT_TRUE(CheckOneInstance(&Plain, TXcTimerPool::StaticClass(), true));
    EXPECT_FALSE(CheckOneInstance(Form.get(), TXcTimerPool::StaticClass(), false));
    EXPECT_TRUE(CheckOneInstance(Module.get(), TXcTimerPool::StaticClass(), false));
    EXPECT_FALSE(CheckOneInstance(Module.get(), TXcTimerPool::StaticClass(), true));
    New<TXcTimerPool>(Form.get());
    EXPECT_TRUE(CheckOneInstance(Form.get(), TXcTimerPool::StaticClass(), false));
}

TEST(XcOneInstance, ErrorsNameTheComponent)
{
    EXPECT_EQ(XcEOneInstError("XcFormStyler1", 0).Message(),
              "XcFormStyler1:\rInvalid owner (<>TForm) or second instance on a form");
    EXPECT_EQ(XcEOneInstError("XcFormStyler1", 1).Message(),
              "XcFormStyler1:\rAlready one XcFormStyler1 control in this project!");
}

}  // namespace
