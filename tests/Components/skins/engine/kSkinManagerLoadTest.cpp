/*
 * Checks how a skin manager finds a skin among packed files, folders and stored skins. It checks
 * how the manager turns the skin's description into sections, images and patterns, and how it
 * announces each change to the thread's forms. A thread-local message hook logs skin commands and
 * redraw switches per window, and a recording fade replaces real fading, so each case can count
 * what every form heard. A fixture gives each test a fresh manager over a temporary folder.
 * Further cases cover the bounds on parent chains, pixels and description size, designer
 * behaviour, the dialog and menu hooks, and handlers that free forms or the manager during a
 * change.
 */
#include "Components/skins/engine/kSkinManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kThirdParty.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/files/skSkinPack.h"
#include "platform/Application.h"
#include "platform/Jpeg.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/Menus.h"
#include "tests/Components/skins/TestPngFiles.h"
#include "tests/Components/skins/TestSkinFolder.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
using testskin::TSkinFolder;

// Every skin command and redraw switch sent to a window of the thread, seen before any
// window procedure (a form provider swallows some commands).
struct TMessageSpy {
    // One logged send: the target window, the message and its wParam. The lParam is not needed for
    // any of the counts.
    struct TSent {
        HWND Wnd;
        UINT Msg;
        WPARAM WParam;
    };
    // Passing a null module with the current thread's id scopes the hook to this thread. The
    // destructor unhooks it, so a spy lives only as long as its local scope.
    TMessageSpy() { Hook = SetWindowsHookExA(WH_CALLWNDPROC, &Record, nullptr, GetCurrentThreadId()); }
    ~TMessageSpy() { UnhookWindowsHookEx(Hook); }

    static LRESULT CALLBACK Record(int Code, WPARAM WParam, LPARAM LParam)
    {
        const auto* Sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        // Only HC_ACTION calls carry a message to read. Everything other than skin commands and
        // WM_SETREDRAW passes unlogged, which keeps the log to the two kinds the tests count.
        if (Code == HC_ACTION && (Sent->message == SM_SKINCMD || Sent->message == WM_SETREDRAW))
            Log().push_back({Sent->hwnd, Sent->message, Sent->wParam});
        // The call is always passed on, so the message still reaches its window and the spy only
        // watches.
        return CallNextHookEx(nullptr, Code, WParam, LParam);
    }
    static std::vector<TSent>& Log()
    {
        // The log is one function-local static shared by every spy and outlives each of them.
        // Tests therefore call Clear, or make a new spy and clear it, before counting.
        static std::vector<TSent> Sent;
        return Sent;
    }
    static int Count(HWND Wnd, UINT Msg, WPARAM WParam)
    {
        return static_cast<int>(std::count_if(Log().begin(), Log().end(), [&](const TSent& Sent) {
            return Sent.Wnd == Wnd && Sent.Msg == Msg && Sent.WParam == WParam;
        }));
    }
    static int Count(TForm* Form, UINT Msg, WPARAM WParam) { return Count(Form->Handle(), Msg, WParam); }
    // The whole wParam built by SkinCommandWParam for the code must match, not just the command
    // part.
    static int Command(TForm* Form, uint16_t Code) { return Count(Form, SM_SKINCMD, SkinCommandWParam(Code)); }
    void Clear() { Log().clear(); }

    HHOOK Hook;
};

// A form that owns a skin provider from construction, so a test can point that provider at a
// chosen manager.
class TProviderForm : public TForm {
    TARN_CLASS(TProviderForm, TForm)
public:
    explicit TProviderForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
};

using TFades = std::vector<std::pair<TWinControl*, int>>;

// The forms faded in, with the time asked for; no test waits for a real fade.
TFades& Fades()
{
    // A static list shared by every case, which the fixture empties in its constructor.
    static TFades Faded;
    return Faded;
}

// Passed to SetFormRedrawSupport as the fade routine. It only appends the form and the time asked
// for, so tests compare the list instead of waiting for a fade.
void RecordFade(TWinControl* Form, int Time)
{
    Fades().emplace_back(Form, Time);
}

// A manager over a skin folder of the full test skin "Tarn" and the small one.
struct TSkinLoadFixture : testing::Test {
    // Each test gets an ownerless manager over the temporary folder. Redraw support is set to
    // major version 10 with the recording fade.
    TSkinLoadFixture() : Manager(New<TkSkinManager>(nullptr))
    {
        Manager->SetSkinDirectory(Skins.Root);
        SetFormRedrawSupport({10, &RecordFade});
        Fades().clear();
    }
    ~TSkinLoadFixture() override
    {
        // Tests that free the manager put a new one in Manager before they end, so there is always
        // an object to free here.
        Manager->Free();
        // Puts the default redraw support back, so later tests do not inherit the recording fade
        // or a version set by a case.
        ResetFormRedrawSupport();
    }

    void AddTarnFolder() { Skins.AddFolder("Tarn", testskin::TarnItems(Skins.Scratch())); }
    // The packed twin; its description item named in lower case.
    void AddTarnPacked(const std::string& FileName = "Tarn.skz")
    {
        Skins.AddFile(FileName, testskin::BuiltPack("Tarn.skz"));
    }

    const TkMaskData* Image(const std::string& Section, const std::string& Key) const
    {
        // FindMaskIndex answers a negative index when no image matches. The helper maps that to
        // null, so absence is checked with one comparison.
        const int Index = Manager->FindMaskIndex(Section, Key);
        return Index < 0 ? nullptr : &Manager->Images()[size_t(Index)];
    }
    const TkGeneralData& Section(const std::string& Name) const
    {
        const int Index = Manager->GetSkinIndex(Name);
        EXPECT_GE(Index, 0) << Name;
        // A missing section fails the expectation but still answers entry 0 through max, so the
        // test goes on without indexing at -1. This needs at least one section loaded.
        return Manager->Sections()[size_t(std::max(Index, 0))];
    }

    TSkinFolder Skins;
    TkSkinManager* Manager;
};

TEST_F(TSkinLoadFixture, PackedBeforeFolderAndNothingFoundRemovesTheSkin)
{
    // Both exists twice: as a folder of the full skin and as a packed small skin. The expected
    // version 6.5 with two sections shows the packed file is taken first.
    Skins.AddFolder("Both", testskin::TarnItems(Skins.Scratch()));
    Skins.AddFile("Both.skz", testskin::BuiltPack("Small.skz"));
    AddTarnFolder();
    AddTarnPacked("Twin.skz");
    // A file with the packed extension but without a packed skin's header. It is expected to load
    // nothing, exactly like a missing name.
    Skins.AddFile("NotPacked.skz", {'P', 'K', 0, 0, 1, 0, 0, 0});
    struct TCase {
        const char* Name;
        const char* Info;  // the VERSION loaded, "N/A" for none
        size_t Sections;
    } Cases[] = {
        {"Both", "6.5", 2},    {"Tarn", "7.25", 7},     {"Twin", "7.25", 7},
        {"Missing", "N/A", 0}, {"NotPacked", "N/A", 0}, {"", "N/A", 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Manager->SetSkinName(Case.Name);
        // A name found nowhere leaves the manager on: the next name is loaded.
        EXPECT_TRUE(Manager->Active());
        EXPECT_EQ(Manager->SkinInfo(), Case.Info);
        // SkinData()->Active shows whether a skin is loaded, while Active() stays on through names
        // that find nothing.
        EXPECT_EQ(Manager->SkinData()->Active, Case.Sections > 0);
        EXPECT_EQ(Manager->Sections().size(), Case.Sections);
        // After a name that loads nothing, the images, patterns and master bitmap are expected
        // empty rather than left over from the previous case.
        if (Case.Sections == 0) {
            EXPECT_TRUE(Manager->Images().empty());
            EXPECT_TRUE(Manager->Patterns().empty());
            EXPECT_EQ(Manager->MasterBitmap(), nullptr);
        }
    }
}

// A stored skin made in code: the fixture's master bitmap, a rectangle of it, an image of
// its own without counts, two textures sharing one picture and two sections.
void AddStoredSkin(TkSkinManager* Manager, const std::string& Name)
{
    // Add appends a stored skin with its defaults. Its lists are filled below in the order the
    // loader is expected to read them.
    TkStoredSkin* Skin = Manager->InternalSkins().Add();
    Skin->Name = Name;
    Skin->Version = 6.75;
    Skin->Author = "Tarn";
    Skin->MasterBitmap.reset(skinfixture::MakeMaster());
    TkSkinImage& Border = Skin->Images.emplace_back();
    Border.SectionName = "panel";
    Border.PropertyName = "BordersMask";
    Border.Left = 0, Border.Top = 0, Border.Right = 36, Border.Bottom = 24;
    // Border has no bitmap of its own, so its rectangle refers to the master. StretchMode 1 and
    // BorderWidth 2 are expected back as DrawMode 1 and four margins of 2.
    Border.ImageCount = 3, Border.MaskType = 1, Border.StretchMode = 1, Border.BorderWidth = 2;
    TkSkinImage& Own = Skin->Images.emplace_back();
    Own.SectionName = "BUTTON";
    Own.PropertyName = "GLYPH";
    Own.Name = "Face";
    // Own carries its own 30 x 12 image but no counts. The loader is expected to give it
    // ImageCount 3, MaskType 1 and margins 3, 2, 3, 2.
    Own.Image.reset(skinfixture::FilledBmp(30, 12, RGB(200, 30, 60)));
    TkSkinImage& Outside = Skin->Images.emplace_back();
    Outside.SectionName = "BUTTON";
    Outside.PropertyName = "OUTSIDE";
    // Outside reaches x = 70 while the master is 64 wide. Only two images are expected after
    // loading, so this one is dropped.
    Outside.Left = 60, Outside.Right = 70, Outside.Bottom = 8, Outside.ImageCount = 1;
    const testskin::TBytes Jpeg = testskin::Jpeg(16, 8);
    std::unique_ptr<TMemoryStream, TObjectDeleter> Stream(New<TMemoryStream>());
    Stream->Write(Jpeg.data(), int32_t(Jpeg.size()));
    Stream->SetPosition(0);
    // Both patterns carry the name Ramp, but only the first is given the picture. Both are still
    // expected 16 pixels wide after loading.
    for (const char* Property : {"PATTERN", "HOTPATTERN"}) {
        TkSkinPattern& Pattern = Skin->Patterns.emplace_back();
        Pattern.SectionName = "Panel";
        Pattern.PropertyName = Property;
        Pattern.Name = "Ramp";
    }
    Skin->Patterns[0].Image->LoadFromStream(Stream.get());
    TkSkinGeneral& Panel = Skin->GeneralData.emplace_back();
    Panel.SectionName = "PANEL";
    Panel.Color = 255;
    // A five-value list fills all five font colours. HotFontColor's three values are expected to
    // read back as 0 followed by four -1 entries.
    Panel.FontColor = "1 2 3 4 5";
    Panel.HotFontColor = "1 2 3";
    Panel.GradientData = "255;65280;0;0;50";
    TkSkinGeneral& Button = Skin->GeneralData.emplace_back();
    Button.SectionName = "BUTTON";
    // BUTTON names PANEL as its parent, and the test expects it to take PANEL's border index and
    // keep its own FadingIterations.
    Button.ParentClass = "PANEL";
    Button.FadingIterations = 4;
}

TEST_F(TSkinLoadFixture, StoredSkinsComeAfterPackedFilesAndFolders)
{
    // Stored skins are searched after folders. The folder Tarn, version 7.25 with a skin path,
    // wins over the stored Tarn of 6.75.
    AddTarnFolder();
    AddStoredSkin(Manager, "First");
    AddStoredSkin(Manager, "Tarn");
    TkStoredSkin* Packed = Manager->InternalSkins().Add();
    Packed->Name = "Packed";
    const testskin::TBytes Twin = testskin::BuiltPack("Tarn.skz");
    Packed->Data->Write(Twin.data(), int32_t(Twin.size()));
    // The lower-case name does not find Packed, so stored skin names are matched with their case
    // here.
    EXPECT_EQ(Manager->InternalSkins().IndexOfName("packed"), -1);
    // A missing name falls back to the first stored skin, and SkinName changes to First. Stored
    // skins, even packed ones, have an empty skin path.
    struct TCase {
        const char* Name;
        const char* NameAfter;
        const char* Info;
        const char* SkinPath;
    } Cases[] = {
        {"Tarn", "Tarn", "7.25", "Tarn\\"},
        {"First", "First", "6.75", ""},
        {"Packed", "Packed", "7.25", ""},
        {"Missing", "First", "6.75", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Manager->SetSkinName(Case.Name);
        EXPECT_EQ(Manager->SkinName(), Case.NameAfter);
        EXPECT_EQ(Manager->SkinInfo(), Case.Info);
        EXPECT_EQ(Manager->SkinData()->SkinPath, *Case.SkinPath ? Skins.Root + Case.SkinPath : std::string());
    }
    // The packed skin stays its stored skin's.
    EXPECT_EQ(Packed->Data->Size(), int64_t(Twin.size()));
}

TEST_F(TSkinLoadFixture, AStoredSkinsListsBecomeTheArrays)
{
    // A stored skin read through the same path as a folder must give the same kinds of array:
    // images, patterns and sections.
    AddStoredSkin(Manager, "Stored");
    Manager->SetSkinName("Stored");
    ASSERT_TRUE(Manager->SkinData()->Active);
    EXPECT_EQ(Manager->SkinData()->Author, "Tarn");
    // Shadow1Blur -1 and BorderColor 0xFF00FF are the stored skin's defaults, which
    // AnimationsClassNameListsAndStoredSkinDefaults checks on a fresh item.
    EXPECT_EQ(Manager->SkinData()->Shadow1Blur, -1);
    EXPECT_EQ(Manager->SkinData()->BorderColor, 0xFF00FF);
    ASSERT_NE(Manager->MasterBitmap(), nullptr);
    // The master bitmap is expected at 24 bits per pixel after loading.
    EXPECT_EQ(Manager->MasterBitmap()->PixelFormat(), pf24bit);

    ASSERT_EQ(Manager->Images().size(), 2u);
    const TkMaskData* Border = Image("PANEL", "BORDERSMASK");
    ASSERT_NE(Border, nullptr);
    // A rectangle into the master leaves Bmp null. Only Own, which carried an image, gets a
    // bitmap, and its rectangle then spans that whole bitmap.
    EXPECT_EQ(Border->Bmp, nullptr);
    EXPECT_EQ(Border->R, (TRect{0, 0, 36, 24}));
    EXPECT_EQ((std::array<int, 4>{Border->WL, Border->WT, Border->WR, Border->WB}), (std::array<int, 4>{2, 2, 2, 2}));
    EXPECT_EQ(Border->DrawMode, 1);
    const TkMaskData* Own = Image("BUTTON", "GLYPH");
    ASSERT_NE(Own, nullptr);
    ASSERT_NE(Own->Bmp, nullptr);
    EXPECT_EQ(Own->R, (TRect{0, 0, 30, 12}));
    EXPECT_EQ(Own->ImageCount, 3);
    EXPECT_EQ(Own->MaskType, 1);
    EXPECT_EQ((std::array<int, 4>{Own->WL, Own->WT, Own->WR, Own->WB}), (std::array<int, 4>{3, 2, 3, 2}));

    ASSERT_EQ(Manager->Patterns().size(), 2u);
    for (const TkPatternData& Pattern : Manager->Patterns()) {
        EXPECT_EQ(Pattern.ClassName, "PANEL");
        // Both patterns answer a 16-pixel-wide picture although only the first was loaded from the
        // JPEG stream.
        EXPECT_EQ(Pattern.Img->Width(), 16);
    }
    EXPECT_EQ(Manager->Patterns()[1].PropertyName, "HOTPATTERN");

    const TkGeneralData& Panel = Section("PANEL");
    EXPECT_EQ(Panel.FontColor, (std::array<TColor, 5>{1, 2, 3, 4, 5}));
    // A font-colour list of three values is not taken as given: it reads back as 0 and then -1 in
    // every further slot.
    EXPECT_EQ(Panel.HotFontColor, (std::array<TColor, 5>{0, -1, -1, -1, -1}));
    EXPECT_EQ(Panel.GradientArray.size(), 1u);
    // A section's BorderIndex is the index FindMaskIndex gives for its BORDERSMASK, so sections
    // are linked to images after both are read.
    EXPECT_EQ(Panel.BorderIndex, Manager->FindMaskIndex("PANEL", "BORDERSMASK"));
    const TkGeneralData& Button = Section("BUTTON");
    EXPECT_EQ(Button.ParentClass, "PANEL");
    EXPECT_EQ(Button.FadingIterations, 4);
    // BUTTON has no border of its own, so it points at PANEL's image.
    EXPECT_EQ(Button.BorderIndex, Panel.BorderIndex);
}

// The folder skin and its packed twin give the same images.
class TSkinDescriptorTest : public TSkinLoadFixture, public testing::WithParamInterface<bool> {};

TEST_P(TSkinDescriptorTest, EveryDescriptorFormGivesItsImage)
{
    // True loads the packed twin and false the folder. Every expectation below must hold for both
    // forms of the same skin.
    if (GetParam())
        AddTarnPacked();
    else
        AddTarnFolder();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Manager->SkinData()->Active);
    ASSERT_NE(Manager->MasterBitmap(), nullptr);
    // The master is expected 64 wide, and four sample pixels must equal the fixture's own master,
    // so reading and converting keep the pixels.
    EXPECT_EQ(Manager->MasterBitmap()->Width(), 64);
    EXPECT_EQ(Manager->MasterBitmap()->PixelFormat(), pf24bit);
    skinfixture::TBmpHolder Original(skinfixture::MakeMaster());
    for (const TPoint& At : {TPoint{0, 0}, TPoint{5, 5}, TPoint{41, 3}, TPoint{52, 14}})
        EXPECT_EQ(skinfixture::At(Manager->MasterBitmap(), At.X, At.Y), skinfixture::At(Original.get(), At.X, At.Y));

    struct TCase {
        const char* Section;
        const char* Key;
        // The fields after R are the image counts, border width, draw mode and type, followed by
        // the four margins WL, WT, WR and WB.
        bool Own;  // a bitmap of its own
        TRect R;
        int ImageCount, MaskType, BorderWidth, DrawMode;
        TskImgType Type;
        int WL, WT, WR, WB;
    } Cases[] = {
        {"GLOBALINFO", "BOXCHECKED", false, {40, 0, 64, 8}, 3, 0, 0, 0, itisaGlyph, 0, 0, 0, 0},
        {"PANEL", "BORDERSMASK", false, {0, 0, 36, 24}, 3, 1, 0, 1, itisaBorder, 4, 4, 4, 4},
        {"PANEL", "GLYPH", false, {40, 0, 64, 8}, 1, 0, 0, 0, itisaGlyph, 0, 0, 0, 0},
        {"PANEL", "PATTERN", false, {40, 10, 45, 14}, 1, 0, 0, 1, itisaTexture, 0, 0, 0, 0},
        {"PANEL", "MASKEDPATTERN", false, {50, 10, 54, 16}, 1, 1, 0, 1, itisaTexture, 0, 0, 0, 0},
        {"PANEL", "IMGTOPLEFT", true, {0, 0, 4, 4}, 1, 0, 0, 4, itisaGlyph, 1, 1, 1, 1},
        {"BUTTON", "BORDERSMASK", false, {0, 24, 36, 36}, 3, 0, 2, 1, itisaBorder, 2, 2, 2, 2},
        {"BUTTON", "HOTGLYPH", true, {0, 0, 30, 12}, 3, 1, 0, 0, itisaBorder, 3, 2, 3, 2},
        {"SPEEDBUTTON", "FRAME", false, {0, 24, 36, 36}, 3, 0, 0, 1, itisaBorder, 4, 4, 4, 4},
        {"SPEEDBUTTON", "THICK", false, {0, 0, 36, 24}, 3, 1, 2, 4, itisaBorder, 2, 2, 2, 2},
        {"SPEEDBUTTON", "Face", true, {0, 0, 30, 12}, 3, 1, 0, 4, itisaBorder, 6, 5, 4, 3},
        {"EDIT", "HOTPATTERN", true, {0, 0, 299, 300}, 1, 0, 0, 0, itisaTexture, 0, 0, 0, 0},
    };
    // Each key must be found and match in every field. Manager must point back to the manager that
    // loaded it.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Section) + "." + Case.Key);
        const TkMaskData* Found = Image(Case.Section, Case.Key);
        ASSERT_NE(Found, nullptr);
        EXPECT_EQ(Found->Bmp != nullptr, Case.Own);
        EXPECT_EQ(Found->R, Case.R);
        EXPECT_EQ(Found->ImageCount, Case.ImageCount);
        EXPECT_EQ(Found->MaskType, Case.MaskType);
        EXPECT_EQ(Found->BorderWidth, Case.BorderWidth);
        EXPECT_EQ(Found->DrawMode, Case.DrawMode);
        EXPECT_EQ(Found->ImgType, Case.Type);
        EXPECT_EQ((std::array<int, 4>{Found->WL, Found->WT, Found->WR, Found->WB}),
                  (std::array<int, 4>{Case.WL, Case.WT, Case.WR, Case.WB}));
        EXPECT_EQ(Found->Manager, Manager);
    }
    // The two images with bitmaps of their own are expected in different pixel formats: 32 bits
    // for IMGTOPLEFT and 24 bits for HOTGLYPH.
    EXPECT_EQ(Image("PANEL", "IMGTOPLEFT")->Bmp->PixelFormat(), pf32bit);
    EXPECT_EQ(Image("BUTTON", "HOTGLYPH")->Bmp->PixelFormat(), pf24bit);
    // Values that are no image, or whose image is missing, broken or outside the master.
    const std::pair<const char*, const char*> NoImage[] = {
        {"GLOBALINFO", "AUTHOR"}, {"GLOBALINFO", "DESCRIPTION"}, {"GLOBALINFO", "MASTERBITMAP"},
        {"SPEEDBUTTON", "Lists"}, {"SPEEDBUTTON", "LISTS"},      {"EDIT", "BROKEN"},
        {"EDIT", "MISSING"},      {"EDIT", "OUTSIDE"},           {"EDIT", "NOTE"},
        {"EDIT", "PATTERN"},
    };
    // Each of these keys must give no image entry at all, not an empty one.
    for (const auto& [Section, Key] : NoImage)
        EXPECT_EQ(Image(Section, Key), nullptr) << Section << "." << Key;
    // The 300 x 300 texture stays a JPEG picture.
    ASSERT_EQ(Manager->Patterns().size(), 1u);
    // EDIT's PATTERN also appears in the no-image list: a texture kept as a picture is held among
    // Patterns, not Images.
    EXPECT_EQ(Manager->Patterns()[0].ClassName, "EDIT");
    EXPECT_EQ(Manager->Patterns()[0].PropertyName, "PATTERN");
    EXPECT_EQ(Manager->Patterns()[0].Img->Width(), 300);
    // The dynamic_cast checks that the picture is still a TJPEGImage rather than one converted to
    // a bitmap.
    EXPECT_NE(dynamic_cast<TJPEGImage*>(Manager->Patterns()[0].Img), nullptr);
}

// Runs the descriptor test twice, once for each value of the bool parameter.
INSTANTIATE_TEST_SUITE_P(FolderAndPacked, TSkinDescriptorTest, testing::Bool());

TEST_F(TSkinLoadFixture, ImageFieldsBeyondSixteenBitsAreHeldAtTheirLimitsNotCut)
{
    // Read from a description and from a stored skin; cut to 16 bits the count 65536
    // would read as 0 and the margin 65535 as -1.
    AddTarnFolder();
    std::unique_ptr<TStringList, TObjectDeleter> Common(New<TStringList>());
    // Every count and margin here, other than the mask type, lies beyond 32767 and is expected to
    // be held at 32767.
    Common->SetText("[WIDE]\nBORDERSMASK=X # (0,0,36,24) (65536,1,70000,65540)\n");
    // Common sections are added to each skin loaded afterwards, so both the folder skin and the
    // stored skin get WIDE.
    Manager->SetCommonSections(Common.get());
    AddStoredSkin(Manager, "Stored");
    // Items(0) is the stored skin just added, and its extra image lands in WIDE beside the common
    // one.
    TkSkinImage& Stored = Manager->InternalSkins().Items(0)->Images.emplace_back();
    Stored.SectionName = "WIDE";
    Stored.PropertyName = "STORED";
    Stored.Right = 36, Stored.Bottom = 24;
    Stored.ImageCount = 65536, Stored.BorderWidth = 70000, Stored.StretchMode = 65537;
    // Each field is clamped on its own: WT -40000 is held at -32768, while WR 1 and WB 2 pass
    // unchanged. MaskType was never set, so it reads 0.
    Stored.WL = 65535, Stored.WT = -40000, Stored.WR = 1, Stored.WB = 2;
    const struct {
        const char* Skin;
        const char* Key;
        std::array<int, 8> Fields;  // ImageCount, MaskType, BorderWidth, DrawMode, WL, WT, WR, WB
    } Cases[] = {
        {"Tarn", "BORDERSMASK", {32767, 1, 32767, 32767, 32767, 32767, 32767, 32767}},
        {"Stored", "STORED", {32767, 0, 32767, 32767, 32767, -32768, 1, 2}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Skin);
        Manager->SetSkinName(C.Skin);
        ASSERT_TRUE(Manager->SkinData()->Active);
        const TkMaskData* Found = Image("WIDE", C.Key);
        ASSERT_NE(Found, nullptr);
        EXPECT_EQ((std::array<int, 8>{Found->ImageCount, Found->MaskType, Found->BorderWidth, Found->DrawMode,
                                      Found->WL, Found->WT, Found->WR, Found->WB}),
                  C.Fields);
    }
}

TEST_F(TSkinLoadFixture, SectionsInheritThroughParentsAndStopAtLoops)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Manager->SkinData()->Active);
    std::vector<std::string> Names;
    for (const TkGeneralData& Each : Manager->Sections())
        Names.push_back(Each.ClassName);
    // Sections are expected in this order, with GLOBALINFO first and EDIT last, after the two that
    // loop on each other.
    EXPECT_EQ(Names,
              (std::vector<std::string>{"GLOBALINFO", "PANEL", "BUTTON", "SPEEDBUTTON", "LOOPA", "LOOPB", "EDIT"}));

    const TkGeneralData& Panel = Section("PANEL");
    EXPECT_EQ(Panel.ParentClass, "");
    EXPECT_EQ(Panel.Color, 255);
    EXPECT_EQ(Panel.HotColor, 32768);
    // FontColor always has five slots, and slots the description leaves unset hold -1.
    EXPECT_EQ(Panel.FontColor, (std::array<TColor, 5>{65280, 16711680, -1, -1, -1}));
    EXPECT_TRUE(Panel.ShowFocus);
    EXPECT_TRUE(Panel.FadingEnabled);
    EXPECT_EQ(Panel.FadingIterations, 7);
    EXPECT_EQ(Panel.GradientArray.size(), 1u);
    EXPECT_EQ(Panel.BorderIndex, Manager->FindMaskIndex("PANEL", "BORDERSMASK"));
    EXPECT_EQ(Panel.ImgTL, Manager->FindMaskIndex("PANEL", "IMGTOPLEFT"));

    const TkGeneralData& Button = Section("BUTTON");
    EXPECT_EQ(Button.ParentClass, "PANEL");
    // BUTTON inherits PANEL's colour and PANEL's second font colour, while its own first font
    // colour overrides PANEL's.
    EXPECT_EQ(Button.Color, 255);
    EXPECT_EQ(Button.FontColor[0], 255);
    EXPECT_EQ(Button.FontColor[1], 16711680);
    EXPECT_EQ(Button.Glow, 2);
    EXPECT_EQ(Button.BorderIndex, Manager->FindMaskIndex("BUTTON", "BORDERSMASK"));

    const TkGeneralData& Speed = Section("SPEEDBUTTON");
    EXPECT_EQ(Speed.Color, 255);
    EXPECT_EQ(Speed.FontColor[0], 255);
    EXPECT_EQ(Speed.Transparency, 20);
    EXPECT_EQ(Speed.GlowMargin, 5);
    EXPECT_EQ(Speed.FadingIterations, 7);
    // SPEEDBUTTON inherits its border from BUTTON, one step up, and its ImgTL from PANEL, two
    // steps up.
    EXPECT_EQ(Speed.BorderIndex, Button.BorderIndex);
    EXPECT_EQ(Speed.ImgTL, Panel.ImgTL);

    // A loop stops at the section seen twice; the key then counts as missing.
    EXPECT_EQ(Section("LOOPA").Glow, 9);
    EXPECT_EQ(Section("LOOPB").Glow, 9);
    EXPECT_EQ(Section("LOOPA").GlowMargin, 0);
    EXPECT_EQ(Section("LOOPB").Color, 0xFFFFFF);
    // LOOPB's colour and fading count fall back to the defaults, white and 5, and its border to
    // -1, because the loop is cut before any value is found.
    EXPECT_EQ(Section("LOOPB").FadingIterations, 5);
    EXPECT_EQ(Section("LOOPB").BorderIndex, -1);

    const TkSkinData& Data = *Manager->SkinData();
    EXPECT_EQ(Data.SkinPath, Skins.Root + "Tarn\\");
    // GLOBALINFO's values land in the skin data rather than in a section of their own. The skin
    // path ends with the folder name and a backslash.
    EXPECT_DOUBLE_EQ(Data.Version, 7.25);
    EXPECT_EQ(Data.Author, "Face.bmp");
    EXPECT_EQ(Data.Shadow1Color, 4210752);
    EXPECT_EQ((std::array<int, 3>{Data.Shadow1Offset, Data.Shadow1Blur, Data.Shadow1Transparency}),
              (std::array<int, 3>{3, 6, 40}));
    EXPECT_EQ(Data.BorderColor, 8421504);
    EXPECT_EQ((std::array<int, 4>{Data.BISpacing, Data.BIVAlign, Data.BIRightMargin, Data.BILeftMargin}),
              (std::array<int, 4>{2, 1, 5, 4}));
    EXPECT_EQ((std::array<int, 4>{Data.BICloseGlowCount, Data.BICloseGlowMargin, Data.BIMaxGlowCount,
                                  Data.BIMinGlowMargin}),
              (std::array<int, 4>{1, 3, 0, 0}));

    // Run again with no description open, the section reader still empties its array first.
    Manager->LoadAllGeneralData();
    EXPECT_TRUE(Manager->Sections().empty());
}

TEST_F(TSkinLoadFixture, CommonSectionsAddWhatTheSkinLacks)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    std::unique_ptr<TStringList, TObjectDeleter> Common(New<TStringList>());
    // PANEL's COLOR=1 must not win because the skin already has PANEL. NEWSEC, LONE and EXTRA are
    // new and are added. The line beginning with a semicolon is only kept as text.
    Common->SetText("[PANEL]\nCOLOR=1\n"
                    "[NEWSEC]\nPARENTCLASS = button\nGLOW=0x10\nFONTCOLOR=-1\nHOTCOLOR=?\nTCTOP=7\n"
                    "; SHOWFOCUS=TRUE\n"
                    "[LONE]\nSHOWFOCUS=true\n"
                    "[EXTRA]\nBORDERSMASK=X # (0,0,36,24) (3,1,0)\nFACE=Face.bmp\nTEX=Big.jpg\nNONE=#\n");
    Manager->SetCommonSections(Common.get());
    ASSERT_TRUE(Manager->SkinData()->Active);
    // The list itself is normalised: the spaces around the equals sign are gone from the stored
    // line.
    EXPECT_EQ(Manager->CommonSections()->Strings(3), "PARENTCLASS=button");
    EXPECT_EQ(Manager->CommonSections()->Strings(8), "; SHOWFOCUS=TRUE");
    EXPECT_EQ(Section("PANEL").Color, 255);
    const TkGeneralData& Added = Section("NEWSEC");
    // The parent name is upper-cased, so button finds BUTTON.
    EXPECT_EQ(Added.ParentClass, "BUTTON");
    // GLOW=0x10 reads as 16, so hexadecimal is accepted.
    EXPECT_EQ(Added.Glow, 16);
    EXPECT_EQ(Added.Color, 255);
    // FONTCOLOR=-1 does not replace the inherited colours: slots 0 and 1 come from BUTTON and
    // PANEL, and slot 2 is expected to read 7.
    EXPECT_EQ(Added.FontColor, (std::array<TColor, 5>{255, 16711680, 7, -1, -1}));
    // HOTCOLOR=? is not a number, so the inherited 32768 stays.
    EXPECT_EQ(Added.HotColor, 32768);
    EXPECT_TRUE(Added.ShowFocus);  // the parent's, inherited from PANEL
    EXPECT_EQ(Added.BorderIndex, Section("BUTTON").BorderIndex);
    const TkGeneralData& Lone = Section("LONE");
    // A section without PARENTCLASS reports -1 as its parent and gets the defaults: white, five
    // fading iterations and a one-space gradient text.
    EXPECT_EQ(Lone.ParentClass, "-1");
    EXPECT_EQ(Lone.Color, 0xFFFFFF);
    EXPECT_EQ(Lone.FadingIterations, 5);
    EXPECT_TRUE(Lone.ShowFocus);
    EXPECT_EQ(Lone.GradientData, " ");

    // The X # form names a master rectangle, FACE names a file that gives a bitmap of its own, and
    // NONE=# gives no image.
    const TkMaskData* Border = Image("EXTRA", "BORDERSMASK");
    ASSERT_NE(Border, nullptr);
    EXPECT_EQ(Border->R, (TRect{0, 0, 36, 24}));
    const TkMaskData* Face = Image("EXTRA", "FACE");
    ASSERT_NE(Face, nullptr);
    ASSERT_NE(Face->Bmp, nullptr);
    EXPECT_EQ((std::array<int, 3>{Face->Bmp->Width(), Face->ImageCount, Face->MaskType}),
              (std::array<int, 3>{30, 3, 1}));
    EXPECT_EQ(Image("EXTRA", "NONE"), nullptr);
    // TEX=Big.jpg becomes a second pattern, after the skin's own EDIT pattern.
    ASSERT_EQ(Manager->Patterns().size(), 2u);
    EXPECT_EQ(Manager->Patterns()[1].ClassName, "EXTRA");
    EXPECT_EQ(Manager->Patterns()[1].PropertyName, "TEX");
}

TEST_F(TSkinLoadFixture, ColoursOfTheSkinAndTheirFallBacks)
{
    // With no skin, the getters fall back to system colours and 0xFF00FF. The menu highlight pair
    // comes from the skin only where MENUITEM sets both of its hot colours, as the Menu case does.
    struct TCase {
        const char* Skin;
        TColor Global, GlobalFont, Hot, EditFont, MenuHighlight, MenuText;
    } Cases[] = {
        {"", ColorToRGB(clBtnFace), 0xFF00FF, ColorToRGB(clWindow), 0xFF00FF, ColorToRGB(clHighlight),
         ColorToRGB(clHighlightText)},
        {"Tarn", 12632256, 0, 0xFFFFFF, 128, ColorToRGB(clHighlight), ColorToRGB(clHighlightText)},
        {"Menu", 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF00FF, 0x123456, 0x654321},
        {"WhiteMenu", 0xFFFFFF, 0, 0xFFFFFF, 0xFF00FF, ColorToRGB(clHighlight), ColorToRGB(clHighlightText)},
    };
    AddTarnFolder();
    auto Description = [](const std::string& Text) {
        return testskin::TItems{{"Options.dat", testskin::TBytes(Text.begin(), Text.end())}};
    };
    // Menu sets the global font and hot colours and both MENUITEM hot colours; its global and edit
    // colours are the fallbacks.
    Skins.AddFolder("Menu", Description("[GLOBALINFO]\nFONTCOLOR=255\nHOTCOLOR=65280\n"
                                        "[MENUITEM]\nHOTCOLOR=1193046\nHOTFONTCOLOR=6636321\n"));
    // WhiteMenu sets only MENUITEM's HOTFONTCOLOR, and both menu highlight colours are still
    // expected from the system.
    Skins.AddFolder("WhiteMenu", Description("[GLOBALINFO]\nVERSION=1\n[MENUITEM]\nHOTFONTCOLOR=5\n"));
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Skin);
        Manager->SetSkinName(Case.Skin);
        EXPECT_EQ(Manager->GetGlobalColor(), Case.Global);
        EXPECT_EQ(Manager->GetGlobalFontColor(), Case.GlobalFont);
        EXPECT_EQ(Manager->GetHotColor(), Case.Hot);
        EXPECT_EQ(Manager->GetEditFontColor(), Case.EditFont);
        EXPECT_EQ(Manager->GetMenuHighlightColor(), Case.MenuHighlight);
        EXPECT_EQ(Manager->GetMenuHighlightTextColor(), Case.MenuText);
    }
    Manager->SetSkinName("Tarn");
    // PANEL's 36 x 24 border in three cells with MaskType 1 gives 36 / 3 = 12 by 24 / 2 = 12.
    // HOTGLYPH's 30 x 12 gives 10 x 6, and index -1 gives 0 x 0.
    EXPECT_EQ(Manager->GetMaskCellSize(Manager->FindMaskIndex("PANEL", "BORDERSMASK")), (TPoint{12, 12}));
    EXPECT_EQ(Manager->GetMaskCellSize(Manager->FindMaskIndex("BUTTON", "HOTGLYPH")), (TPoint{10, 6}));
    EXPECT_EQ(Manager->GetMaskCellSize(-1), (TPoint{0, 0}));
}

TEST_F(TSkinLoadFixture, CommonIndexesAreFoundOncePerSkin)
{
    // Only the sections and keys that fill the common index table are given. TABLEFT and
    // SCROLLBAR2V carry no border of their own, and COMBOBTN has a hot pattern but no plain one.
    const std::string Text = "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\nSMALLGRAYED=@0040,0000,0064,0008,3,0\n"
                             "[TABTOP]\nBORDERSMASK=^0000,0000,0036,0024,0000,0000,0000,0000,3,1,1,0\n"
                             "[TABLEFT]\nPARENTCLASS=TABTOP\n"
                             "[COMBOBTN]\nBORDERSMASK=^0000,0024,0036,0036,0000,0000,0000,0000,3,0,1,0\n"
                             "HOTPATTERN=~0040,0010,0045,0014,01\n"
                             "[COMBOBOX]\nGLYPHMASK=@0040,0000,0064,0008,3,0\n"
                             "[SCROLLSLIDERH]\nGLYPHMASK=@0040,0000,0064,0008,3,0\nPATTERN=~0040,0010,0045,0014,01\n"
                             "[SCROLLBAR2V]\nPARENTCLASS=COMBOBTN\n";
    Skins.AddFolder("Indexes", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                {"Master.bmp", testskin::TarnItems(Skins.Scratch())[1].second}});
    Manager->SetSkinName("Indexes");
    ASSERT_TRUE(Manager->SkinData()->Active);
    const TkCommonIndexes& C = Manager->CommonIndexes();
    // GLOBALINFO is the first section read, so its index is 0.
    EXPECT_EQ(C.GlobalInfo, 0);
    // CheckBoxes slot 8 holds SMALLGRAYED's image, and slots whose keys the skin lacks stay -1.
    EXPECT_EQ(C.CheckBoxes[8], Manager->FindMaskIndex("GLOBALINFO", "SMALLGRAYED"));
    EXPECT_EQ(C.CheckBoxes[0], -1);
    EXPECT_EQ(C.Tabs[0], Manager->GetSkinIndex("TABTOP"));
    EXPECT_EQ(C.Tabs[1], -1);
    EXPECT_EQ(C.TabBorders[0], Manager->FindMaskIndex("TABTOP", "BORDERSMASK"));
    // TABLEFT has no border of its own: its PARENTCLASS's.
    EXPECT_EQ(C.TabBorders[2], C.TabBorders[0]);
    EXPECT_EQ(C.ComboBtnBorder, Manager->FindMaskIndex("COMBOBTN", "BORDERSMASK"));
    EXPECT_EQ(C.ComboBtnPattern, -1);
    EXPECT_EQ(C.ComboBtnHotPattern, Manager->FindMaskIndex("COMBOBTN", "HOTPATTERN"));
    EXPECT_EQ(C.ComboBoxGlyph, Manager->FindMaskIndex("COMBOBOX", "GLYPHMASK"));
    // ScrollParts slot 5 is SCROLLSLIDERH and slot 9 is SCROLLBAR2V, whose border is COMBOBTN's,
    // found through its parent.
    const TkCommonIndexes::TScrollPart& Slider = C.ScrollParts[5];
    EXPECT_EQ(Slider.Section, Manager->GetSkinIndex("SCROLLSLIDERH"));
    EXPECT_EQ(Slider.Glyph, Manager->FindMaskIndex("SCROLLSLIDERH", "GLYPHMASK"));
    EXPECT_EQ(Slider.Pattern, Manager->FindMaskIndex("SCROLLSLIDERH", "PATTERN"));
    EXPECT_EQ(Slider.Border, -1);
    const TkCommonIndexes::TScrollPart& Bar = C.ScrollParts[9];
    EXPECT_EQ(Bar.Border, C.ComboBtnBorder);
    EXPECT_EQ(Bar.Glyph, -1);
    EXPECT_EQ(C.ScrollParts[0].Section, -1);
    // Turning the manager off is expected to reset the table to -1.
    Manager->SetActive(false);
    EXPECT_EQ(Manager->CommonIndexes().GlobalInfo, -1);
    EXPECT_EQ(Manager->CommonIndexes().TabBorders[0], -1);
}

TEST_F(TSkinLoadFixture, HueAndSaturationChangeColouredPixelsAndSectionColours)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    skinfixture::TBmpHolder Original(skinfixture::MakeMaster());
    const TPoint Coloured{1, 1};  // a border region
    const TPoint White{63, 39};   // the master's grey background
    const TPoint Key{0, 0};       // a key-colour corner
    // Each case applies a change to the manager and gives the same change as a function on one
    // colour. The reloaded skin must match it at a coloured pixel, at PANEL's colour and inside an
    // own bitmap.
    struct TCase {
        std::function<void()> Apply;
        std::function<TColor(TColor)> Change;
    } Cases[] = {
        {[&] { Manager->SetHueOffset(120); }, [](TColor C) { return ChangeHue(120, C); }},
        {[&] {
             Manager->SetHueOffset(0);
             // The hue is set back to 0 first, so this case checks saturation alone. A saturation
             // of 40 is applied to colours as -40.
             Manager->SetSaturation(40);
         },
         [](TColor C) { return ChangeSaturation(C, -40); }},
        // The amount is taken modulo 101 before its sign changes: 2147483648 mod 101 is 34.
        {[&] { Manager->SetSaturation(INT_MIN); }, [](TColor C) { return ChangeSaturation(C, 34); }},
    };
    for (const TCase& Case : Cases) {
        Case.Apply();
        ASSERT_TRUE(Manager->SkinData()->Active);
        TBitmap* Master = Manager->MasterBitmap();
        EXPECT_EQ(skinfixture::At(Master, Coloured.X, Coloured.Y),
                  Case.Change(skinfixture::At(Original.get(), Coloured.X, Coloured.Y)));
        // White, the key colour and the unset -1 font slot are left alone by each change.
        EXPECT_EQ(skinfixture::At(Master, White.X, White.Y), clWhite);
        EXPECT_EQ(skinfixture::At(Master, Key.X, Key.Y), TransparentColor);
        EXPECT_EQ(Section("PANEL").Color, Case.Change(255));
        EXPECT_EQ(Section("PANEL").FontColor[2], -1);
        EXPECT_EQ(Manager->SkinData()->Shadow1Color, 4210752);  // grey
        const TkMaskData* Face = Image("BUTTON", "HOTGLYPH");
        ASSERT_NE(Face, nullptr);
        EXPECT_EQ(skinfixture::At(Face->Bmp, 3, 3), Case.Change(RGB(200, 30, 60)));
    }
}

TEST_F(TSkinLoadFixture, SkinNamesListStoredSkinsFoldersWithADescriptionAndPackedFiles)
{
    // Tarn is a copy of the small skin here, since only names matter. Empty has no description and
    // Notes.txt is not a skin, so both are left out.
    Skins.AddFolder("Tarn", testskin::SmallItems());
    Skins.AddFolder("Small", testskin::SmallItems());
    Skins.AddFolder("Empty", {{"Readme.txt", {'x'}}});
    // The file name has two dots and is listed as my.skin, so only the last extension is dropped.
    Skins.AddFile("my.skin.skz", testskin::BuiltPack("Small.skz"));
    Skins.AddFile("Notes.txt", {'x'});
    // SkinTypes 0 lists folders, 1 packed files and 2 both. The lists come back sorted, and
    // FirstName is overwritten with one of the names.
    struct TCase {
        int SkinTypes;
        std::string Names;
    } Cases[] = {
        {0, "Small,Tarn"},
        {1, "my.skin"},
        {2, "my.skin,Small,Tarn"},
    };
    std::unique_ptr<TStringList, TObjectDeleter> List(New<TStringList>());
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.SkinTypes);
        std::string First = "old";
        Manager->GetSkinNames(List.get(), Case.SkinTypes, First);
        EXPECT_EQ(List->CommaText(), Case.Names);
        EXPECT_NE(Case.Names.find(First), std::string::npos);
        EXPECT_FALSE(First.empty());
    }
    // The stored skins are taken first: the first of them is FirstName, sorted in with the others.
    Manager->InternalSkins().Add()->Name = "Zeta";
    std::string First = "old";
    Manager->GetSkinNames(List.get(), 0, First);
    EXPECT_EQ(List->CommaText(), "Small,Tarn,Zeta");
    // Zeta is stored, so it is taken first and becomes FirstName, yet the sorted list puts it
    // last.
    EXPECT_EQ(First, "Zeta");
    Manager->InternalSkins().Clear();

    // A skin directory that does not exist gives an empty list and an empty FirstName in place of
    // the old value.
    Manager->SetSkinDirectory(Skins.Root + "None");
    First = "old";
    Manager->GetSkinNames(List.get(), 2, First);
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(First, "");
}

TEST_F(TSkinLoadFixture, ChangesAreAnnouncedToTheEventsAndTheDefaultMovesWhenAsked)
{
    AddTarnFolder();
    std::vector<std::string> Events;
    // Each handler notes SkinInfo at its call: N/A before the load and the new version after it.
    Manager->OnBeforeChange = [&](TObject*) { Events.push_back("before " + Manager->SkinInfo()); };
    Manager->OnAfterChange = [&](TObject*) { Events.push_back("after " + Manager->SkinInfo()); };
    Manager->SetSkinName("Tarn");
    Manager->SetActive(false);
    Manager->SetSkinName("Missing");
    // Only the first name change is announced; turning the manager off and naming a missing skin
    // while it is off call neither handler.
    EXPECT_EQ(Events, (std::vector<std::string>{"before N/A", "after 7.25"}));

    // The first manager made is the default; a second one does not take over until asked to.
    ASSERT_TRUE(Manager->IsDefault());
    TkSkinManager* Second = New<TkSkinManager>(nullptr);
    EXPECT_FALSE(Second->IsDefault());
    // Setting false on a manager that is not the default leaves the default where it was, and
    // setting true moves it.
    Second->SetIsDefault(false);
    EXPECT_TRUE(Manager->IsDefault());
    Second->SetIsDefault(true);
    EXPECT_TRUE(Second->IsDefault());
    EXPECT_FALSE(Manager->IsDefault());
    Second->Free();
    // Freeing the current default leaves no default manager at all.
    EXPECT_EQ(DefaultSkinManager, nullptr);
    Manager->SetIsDefault(false);
    EXPECT_TRUE(Manager->IsDefault());
}

TEST_F(TSkinLoadFixture, AnimationsClassNameListsAndStoredSkinDefaults)
{
    const TskAnimEffects& Effects = Manager->AnimEffects();
    // A fresh manager has the three show and page animations on with time 0, and the skin-change
    // fade on with time 100.
    for (const TskFormAnimation& Each : {Effects.DialogShow, Effects.FormShow, Effects.PageChange})
        EXPECT_EQ((std::pair<bool, int>{Each.Active, Each.Time}), (std::pair<bool, int>{true, 0}));
    EXPECT_EQ((std::pair<bool, int>{Effects.SkinChanging.Active, Effects.SkinChanging.Time}),
              (std::pair<bool, int>{true, 100}));
    for (TskBtnEvent Event : {beMouseEnter, beMouseLeave, beMouseDown, beMouseUp})
        EXPECT_TRUE(Effects.Buttons.Events.Contains(Event)) << "buttons animate every event by default";

    ThirdPartyList& Texts = Manager->ThirdParty();
    for (int I = 0; I < ThirdPartyCategoryCount; ++I) {
        // Each third-party category starts with a single-space text, and its name list holds that
        // one entry.
        EXPECT_EQ(Texts.GetByIndex(I), " ");
        ASSERT_EQ(Manager->ThirdPartyNames(I)->Count(), 1);
        EXPECT_EQ(Manager->ThirdPartyNames(I)->Strings(0), " ");
    }
    // Indexes outside 0 to ThirdPartyCategoryCount - 1 are ignored when set and read back empty.
    Texts.SetByIndex(ThirdPartyCategoryCount, "TIgnored");
    Texts.SetByIndex(-1, "TIgnored");
    EXPECT_EQ(Texts.GetByIndex(ThirdPartyCategoryCount), "");
    Manager->ThirdPartyNames(5)->SetText("TMyGrid\r\nTOtherGrid\r\n");
    // SaveThirdParty copies the name lists into the texts. LoadThirdParty(false) copies them back
    // and refills an emptied text with a space, while LoadThirdParty(true) puts every category
    // back to its default.
    Manager->SaveThirdParty();
    EXPECT_EQ(Texts.GetByIndex(5), Manager->ThirdPartyNames(5)->Text());
    Texts.SetByIndex(7, "");
    Manager->LoadThirdParty(false);
    EXPECT_EQ(Manager->ThirdPartyNames(5)->Count(), 2);
    EXPECT_EQ(Manager->ThirdPartyNames(5)->Strings(1), "TOtherGrid");
    EXPECT_EQ(Texts.GetByIndex(7), " ");
    Manager->LoadThirdParty(true);
    EXPECT_EQ(Texts.GetByIndex(5), " ");
    EXPECT_EQ(Manager->ThirdPartyNames(5)->Count(), 1);

    TkStoredSkin* Stored = Manager->InternalSkins().Add();
    // A newly added stored skin holds the same defaults that a loaded stored skin showed, and
    // empty data.
    EXPECT_EQ(Stored->Shadow1Blur, -1);
    EXPECT_EQ(Stored->BorderColor, 0xFF00FF);
    EXPECT_EQ(Stored->Data->Size(), 0);

    // Written whole, the list stays as it was.
    std::unique_ptr<TkStoredSkins, TObjectDeleter> Others(New<TkStoredSkins>());
    Others->Add()->Name = "Other";
    Manager->InternalSkins().Assign(Others.get());
    ASSERT_EQ(Manager->InternalSkins().Count(), 1);
    // Items(0) is compared as a pointer, so not even a copy replaces the existing item.
    EXPECT_EQ(Manager->InternalSkins().Items(0), Stored);
}

TEST_F(TSkinLoadFixture, TheStoredFormsOfDataAndClassNameListsReadBackIntoAnotherManager)
{
    TkStoredSkin* Source = Manager->InternalSkins().Add();
    const testskin::TBytes Packed = testskin::BuiltPack("Small.skz");
    Source->Data->Write(Packed.data(), int32_t(Packed.size()));
    Manager->ThirdPartyNames(5)->SetText("TMyGrid\r\nTOtherGrid\r\n");
    Manager->SaveThirdParty();
    TMemoryStream Stored;
    // The data and the texts are written to one stream in this order and read back in the same
    // order. The position ending at the stream's size shows each reader took only its own part.
    Source->WriteData(&Stored);
    Manager->ThirdParty().WriteTexts(&Stored);

    TkSkinManager* Other = New<TkSkinManager>(nullptr);
    Other->SetSkinDirectory(Skins.Root);
    TkStoredSkin* Read = Other->InternalSkins().Add();
    // The name is given by the reading side; only the data and the texts cross through the stream.
    Read->Name = "Stored";
    Stored.SetPosition(0);
    Read->ReadData(&Stored);
    Other->ThirdParty().ReadTexts(&Stored);
    EXPECT_EQ(Stored.Position(), Stored.Size());
    EXPECT_EQ(Read->Data->Size(), int64_t(Packed.size()));
    Other->LoadThirdParty(false);
    ASSERT_EQ(Other->ThirdPartyNames(5)->Count(), 2);
    EXPECT_EQ(Other->ThirdPartyNames(5)->Strings(1), "TOtherGrid");
    EXPECT_EQ(Other->ThirdPartyNames(4)->Strings(0), " ");
    Other->SetSkinName("Stored");
    // The data read back is the packed small skin, version 6.5.
    EXPECT_EQ(Other->SkinInfo(), "6.5");
    Other->Free();
}

TEST_F(TSkinLoadFixture, AFailedLoadLeavesNoSkinAndRaises)
{
    AddTarnFolder();
    testskin::TItems Bad = testskin::SmallItems();
    std::string Text(Bad[0].second.begin(), Bad[0].second.end());
    // Inserting after the twelve characters of [GLOBALINFO] puts a non-numeric SHADOW1BLUR right
    // under the section header.
    Text.insert(Text.find("[GLOBALINFO]") + 12, "\r\nSHADOW1BLUR=wide");
    Bad[0].second.assign(Text.begin(), Text.end());
    Skins.AddFolder("Bad", Bad);
    auto* Form = MakeForm<TForm>(100, 60);
    Form->HandleNeeded();
    // Tarn is loaded first, so the failing load has a skin to remove.
    Manager->SetSkinName("Tarn");
    TMessageSpy Spy;
    EXPECT_THROW(Manager->SetSkinName("Bad"), EConvertError);
    // The form hears one removal and no new skin. Every store is emptied and both global progress
    // flags are clear again after the exception.
    EXPECT_EQ(Spy.Command(Form, SMC_REMOVESKIN), 1);
    EXPECT_EQ(Spy.Command(Form, SMC_SETNEWSKIN), 0);
    EXPECT_FALSE(Manager->SkinData()->Active);
    EXPECT_EQ(Manager->SkinInfo(), "N/A");
    EXPECT_TRUE(Manager->Sections().empty());
    EXPECT_TRUE(Manager->Images().empty());
    EXPECT_EQ(Manager->MasterBitmap(), nullptr);
    EXPECT_FALSE(SkinLoadingInProgress);
    EXPECT_FALSE(SkinChangeInProgress);
    // The manager loads again afterwards.
    Manager->SetSkinName("Tarn");
    EXPECT_TRUE(Manager->SkinData()->Active);
    Form->Free();
}

namespace {
testskin::TBytes BytesOf(const std::string& Text)
{
    return testskin::TBytes(Text.begin(), Text.end());
}

// A one-bit grey PNG of Side x Side black pixels: a few kilobytes for millions of pixels.
testskin::TBytes BlackPng(uint32_t Side)
{
    testpng::TBytes Raw;
    for (uint32_t Y = 0; Y < Side; ++Y)
        Raw.insert(Raw.end(), (Side + 7) / 8 + 1, 0);
    testpng::TBytes File = testpng::Signature();
    testpng::Append(File, testpng::Header(Side, Side, 1, 0, false));
    testpng::Append(File, testpng::Chunk("IDAT", testpng::Deflated(Raw)));
    testpng::Append(File, testpng::Chunk("IEND", {}));
    return File;
}

// Sections S0 .. S<Count-1> of one PARENTCLASS chain; S0 has a colour and a border image.
std::string ChainSkin(int Count)
{
    // S0 holds the colour and the border. Each later section only names the one before it, so the
    // last section is Count - 1 steps from S0.
    std::string Text = "[GLOBALINFO]\r\n[S0]\r\nCOLOR=255\r\nBORDERSMASK=Face.bmp\r\n";
    for (int I = 1; I < Count; ++I)
        Text += "[S" + std::to_string(I) + "]\r\nPARENTCLASS=S" + std::to_string(I - 1) + "\r\n";
    return Text;
}
}  // namespace

TEST_F(TSkinLoadFixture, ParentChainsAreFollowedOnceAndALongerOneThanTheBoundIsRefused)
{
    const testskin::TItems Tarn = testskin::TarnItems(Skins.Scratch());
    const auto Face = std::find_if(Tarn.begin(), Tarn.end(), [](const auto& Item) { return Item.first == "Face.bmp"; });
    ASSERT_NE(Face, Tarn.end());
    // Deep has MaxParentDepth + 1 sections, so its last section is exactly MaxParentDepth steps
    // from S0 and must still inherit both values. Long has 1600 sections.
    Skins.AddFolder("Deep", {{"Options.dat", BytesOf(ChainSkin(int(MaxParentDepth) + 1))}, *Face});
    Skins.AddFolder("Long", {{"Options.dat", BytesOf(ChainSkin(1600))}, *Face});
    Manager->SetSkinName("Deep");
    ASSERT_TRUE(Manager->SkinData()->Active);
    const std::string Last = "S" + std::to_string(MaxParentDepth);
    EXPECT_EQ(Section(Last).Color, 255);
    EXPECT_EQ(Section(Last).BorderIndex, Manager->FindMaskIndex("S0", "BORDERSMASK"));
    EXPECT_GE(Section(Last).BorderIndex, 0);
    try {
        Manager->SetSkinName("Long");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& E) {
        // The message names S65, the first section with 65 parents, one more than the 64 allowed,
        // and it is prefixed with the skin's name.
        EXPECT_EQ(E.Message(), "The skin \"Long\" cannot be read: Skin section 'S65' has more than 64 parent sections");
    }
    // A refused load leaves no skin and no sections behind.
    EXPECT_FALSE(Manager->SkinData()->Active);
    EXPECT_TRUE(Manager->Sections().empty());

    // A stored skin's sections are held to the same bound.
    TkStoredSkin* Stored = Manager->InternalSkins().Add();
    Stored->Name = "StoredLong";
    // Sections S0 to S(MaxParentDepth + 1) make a chain one step past the bound, which must be
    // refused the same way as a folder skin.
    for (int I = 0; I <= int(MaxParentDepth) + 1; ++I) {
        TkSkinGeneral& Each = Stored->GeneralData.emplace_back();
        Each.SectionName = "S" + std::to_string(I);
        Each.ParentClass = I == 0 ? "" : "S" + std::to_string(I - 1);
    }
    EXPECT_THROW(Manager->SetSkinName("StoredLong"), EIniFileException);
    EXPECT_TRUE(Manager->Sections().empty());
}

TEST_F(TSkinLoadFixture, ASkinWhoseImagesHoldMoreThanTheBoundIsRefused)
{
    // One small file of 4096 x 4096 pixels named by Keys keys: each key holds a bitmap of
    // its own, and four of them reach the bound exactly.
    const testskin::TBytes Big = BlackPng(4096);
    const auto Skin = [&Big](int Keys) {
        std::string Text = "[GLOBALINFO]\r\n[PANEL]\r\n";
        for (int I = 0; I < Keys; ++I)
            Text += "IMG" + std::to_string(I) + "=!Big.png!1!0!0\r\n";
        return testskin::TItems{{"Options.dat", BytesOf(Text)}, {"Big.png", Big}};
    };
    // The file must stay under 64 KiB, so the bound is reached by decoded pixels and not by bytes
    // read.
    ASSERT_LT(Big.size(), size_t(64) << 10);
    Skins.AddFolder("Four", Skin(4));
    Skins.AddFolder("Twelve", Skin(12));
    Manager->SetSkinName("Four");
    ASSERT_TRUE(Manager->SkinData()->Active);
    uint64_t Pixels = 0;
    for (const TkMaskData& Each : Manager->Images())
        Pixels += Each.Bmp ? uint64_t(Each.Bmp->Width()) * uint64_t(Each.Bmp->Height()) : 0;
    EXPECT_EQ(Manager->Images().size(), 4u);
    // Four keys of 4096 x 4096 give 4 x 16777216 = 67108864 pixels, equal to MaxSkinPixels, and
    // are accepted. Twelve keys give three times that and are refused.
    EXPECT_EQ(Pixels, MaxSkinPixels);
    try {
        Manager->SetSkinName("Twelve");
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& E) {
        // The error is an EInvalidGraphic whose message puts the skin's name before the reader's
        // own words.
        EXPECT_EQ(E.Message(), "The skin \"Twelve\" cannot be read: The skin's images hold more than 67108864 pixels");
    }
    EXPECT_FALSE(Manager->SkinData()->Active);
    EXPECT_TRUE(Manager->Images().empty());
}

namespace {
// The file and info headers of a one-bit BMP of Width x Height pixels, without its colours
// and bits.
testskin::TBytes BmpHeaders(uint32_t Width, uint32_t Height)
{
    testskin::TBytes Bytes{'B', 'M'};
    // Each of the six values is written as four little-endian bytes after the two-byte signature.
    for (const uint32_t Value : {0u, 0u, 62u, 40u, Width, Height})
        for (int I = 0; I < 4; ++I)
            Bytes.push_back(uint8_t(Value >> (8 * I)));
    // Planes 1 and bit count 1 are two 16-bit fields. The 24 zero bytes complete the 40-byte info
    // header.
    Bytes.insert(Bytes.end(), {1, 0, 1, 0});
    Bytes.resize(Bytes.size() + 24, 0);
    return Bytes;
}
}  // namespace

// A picture too large for the bound is refused from the size its header declares, before a
// byte of it is decoded, whatever the rest of the file holds: here nothing.
TEST_F(TSkinLoadFixture, AnImageIsCountedFromItsHeaderBeforeItIsDecoded)
{
    testpng::TBytes PngHeader = testpng::Signature();
    // 8193 x 8192 = 67117056 pixels, 8192 more than the 67108864 bound, so this one image alone is
    // refused.
    testpng::Append(PngHeader, testpng::Header(8193, 8192, 1, 0, false));
    testpng::Append(PngHeader, testpng::Chunk("IEND", {}));
    const struct {
        const char* Name;
        const char* Keys;
        const char* File;
        testskin::TBytes Bytes;
    } Cases[] = {
        {"a PNG of its own", "[PANEL]\r\nIMG=!Huge.png!1!0!0\r\n", "Huge.png", PngHeader},
        {"a BMP of its own", "[PANEL]\r\nIMG=!Huge.bmp!1!0!0\r\n", "Huge.bmp", BmpHeaders(8193, 8192)},
        {"a plain BMP", "[PANEL]\r\nIMG=Huge.bmp\r\n", "Huge.bmp", BmpHeaders(8193, 8192)},
        {"the master bitmap", "[GLOBALINFO]\r\nMASTERBITMAP=Huge.bmp\r\n", "Huge.bmp", BmpHeaders(8193, 8192)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The case's position in the array names its folder, Huge0 to Huge3, so no case reuses an
        // earlier folder.
        const std::string Name = std::string("Huge") + std::to_string(&Case - Cases);
        Skins.AddFolder(Name, {{"Options.dat", BytesOf(Case.Keys)}, {Case.File, Case.Bytes}});
        try {
            Manager->SetSkinName(Name);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& E) {
            EXPECT_EQ(E.Message(),
                      "The skin \"" + Name + "\" cannot be read: The skin's images hold more than 67108864 pixels");
        }
        EXPECT_FALSE(Manager->SkinData()->Active);
    }
}

// A description longer than any skin's is refused before its file is read; one at the bound
// is read.
TEST_F(TSkinLoadFixture, ADescriptionLongerThanTheBoundIsRefused)
{
    const auto Padded = [](size_t Size) {
        // The padding follows a semicolon, so at either size the description holds the same single
        // value and only its length differs.
        std::string Text = "[GLOBALINFO]\r\nVERSION=6\r\n;";
        Text.resize(Size, 'x');
        return BytesOf(Text);
    };
    Skins.AddFolder("AtTheBound", {{"Options.dat", Padded(MaxDescriptionSize)}});
    // One byte past MaxDescriptionSize is refused, and the message gives the bound as 4194304
    // bytes.
    Skins.AddFolder("Beyond", {{"Options.dat", Padded(MaxDescriptionSize + 1)}});
    Manager->SetSkinName("AtTheBound");
    EXPECT_TRUE(Manager->SkinData()->Active);
    try {
        Manager->SetSkinName("Beyond");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& E) {
        EXPECT_EQ(E.Message(), "The skin \"Beyond\" cannot be read: Skin description is larger than 4194304 bytes");
    }
    EXPECT_FALSE(Manager->SkinData()->Active);
    EXPECT_TRUE(Manager->Sections().empty());
}

namespace {
// A manager as a designer holds it.
class TDesignedManager : public TkSkinManager {
    TARN_CLASS(TDesignedManager, TkSkinManager)
public:
    explicit TDesignedManager(TComponent* AOwner) : TkSkinManager(AOwner) {}
    // Marks the manager as designing after it is built, which is the only way these cases differ.
    void Design() { IncludeState(csDesigning); }
};
}  // namespace

// Only a designer hears of a skin made before version 6, from a folder or stored alike.
TEST_F(TSkinLoadFixture, ADesignerIsToldOfASkinOlderThanVersionSix)
{
    const std::string Notice = "You use an old version of \"Old\" skin, please update a skins to latest or ask the "
                               "skin maker for upgrading of existing skin.\r\n\r\nThis notification occurs in "
                               "design-time only for your information and will not occur in real-time.";
    // Versions below 6, including none at all, tell a designer once; version 6 does not; at run
    // time nothing is shown, whatever the version.
    const struct {
        const char* Name;
        bool Designed;
        double Version;
        bool Stored;
        bool Told;
    } Cases[] = {
        {"designed, version 5.9", true, 5.9, false, true}, {"designed, version 6", true, 6, false, false},
        {"designed, no version", true, 0, false, true},    {"designed, stored version 4", true, 4, true, true},
        {"run time, version 5", false, 5, false, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case has its own folder and manager, so neither the design state nor a loaded skin
        // carries over.
        TSkinFolder Folder;
        auto* Other = New<TDesignedManager>(nullptr);
        if (Case.Designed)
            Other->Design();
        Other->SetSkinDirectory(Folder.Root);
        if (Case.Stored) {
            TkStoredSkin* Stored = Other->InternalSkins().Add();
            Stored->Name = "Old";
            Stored->Version = Case.Version;
            Stored->GeneralData.emplace_back().SectionName = "GLOBALINFO";
        } else {
            char Version[32];
            // %g prints 5.9 as 5.9 and 6 as 6, without trailing zeros.
            std::snprintf(Version, sizeof Version, "%g", Case.Version);
            Folder.AddFolder("Old",
                             {{"Options.dat",
                               BytesOf(Case.Version > 0 ? std::string("[GLOBALINFO]\r\nVERSION=") + Version + "\r\n"
                                                        : "[GLOBALINFO]\r\n")}});
        }
        ScriptedDialogs().Reset();
        // An answer is scripted only when a box is expected, and the call count then shows whether
        // one appeared.
        if (Case.Told)
            ScriptedDialogs().AnswerMessageBox(IDOK);
        Other->SetSkinName("Old");
        EXPECT_TRUE(Other->SkinData()->Active);
        const std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), Case.Told ? 1u : 0u);
        if (Case.Told) {
            EXPECT_EQ(Calls[0].Text, Notice);
            EXPECT_EQ(Calls[0].Caption, "Information");
        }
        Other->Free();
    }
}

// A designer shows its forms as they are: no fade is stopped and no form is held from
// redrawing before the new skin is announced; at run time both happen.
TEST_F(TSkinLoadFixture, ADesignedManagerNeitherStopsFadesNorLocksFormsBeforeItsNewSkin)
{
    AddTarnFolder();
    for (const bool Designed : {false, true}) {
        SCOPED_TRACE(Designed ? "designed" : "run time");
        auto* Designer = New<TDesignedManager>(nullptr);
        if (Designed)
            Designer->Design();
        Designer->SetSkinDirectory(Skins.Root);
        auto* Form = MakeForm<TProviderForm>(100, 60, 200);
        Form->Provider->SkinData()->SetSkinManager(Designer);
        Form->Show();
        TMessageSpy Spy;
        // Only this form's messages are kept, in order, to see whether a redraw lock came before
        // the new-skin command.
        std::vector<std::pair<UINT, WPARAM>> Order;
        Designer->SetSkinName("Tarn");
        for (const TMessageSpy::TSent& Sent : Spy.Log())
            if (Sent.Wnd == Form->Handle())
                Order.emplace_back(Sent.Msg, Sent.WParam);
        const std::pair<UINT, WPARAM> Lock{WM_SETREDRAW, 0};
        const std::pair<UINT, WPARAM> NewSkin{SM_SKINCMD, SkinCommandWParam(SMC_SETNEWSKIN)};
        const auto Announced = std::find(Order.begin(), Order.end(), NewSkin);
        ASSERT_NE(Announced, Order.end());
        // At run time a redraw lock precedes the announcement and the form hears one stop-fading
        // command. A designer sends neither, but both refresh once.
        EXPECT_EQ(std::find(Order.begin(), Announced, Lock) != Announced, !Designed);
        EXPECT_EQ(Spy.Command(Form, SMC_STOPFADING), Designed ? 0 : 1);
        EXPECT_EQ(Spy.Command(Form, SMC_REFRESH), 1);
        Spy.Clear();
        Form->Free();
        Designer->Free();
    }
}

namespace {
// A component being designed: what is put on it is designed too.
class TDesignedOwner : public TComponent {
    TARN_CLASS(TDesignedOwner, TComponent)
public:
    // Marking the owner as designing is expected to make the manager it owns designing too, as
    // HasState checks below.
    explicit TDesignedOwner(TComponent* AOwner) : TComponent(AOwner) { IncludeState(csDesigning); }
};
}  // namespace

// A default manager put on a designed component hooks neither the program's main window,
// nor the thread's dialogs, nor the program's menus.
TEST(SkinManagerDesign, ADesignedDefaultManagerHooksNeitherTheMainWindowNorTheDialogs)
{
    // This test has no fixture, so no manager exists at the start and the first one made becomes
    // the default.
    ASSERT_EQ(DefaultSkinManager, nullptr);
    TSkinFolder Skins;
    Skins.AddFolder("Tarn", testskin::TarnItems(Skins.Scratch()));
    for (const bool Designed : {false, true}) {
        SCOPED_TRACE(Designed ? "designed" : "run time");
        auto* Owner = Designed ? New<TDesignedOwner>(nullptr) : New<TComponent>(nullptr);
        auto* Manager = New<TkSkinManager>(Owner);
        ASSERT_EQ(DefaultSkinManager, Manager);
        EXPECT_EQ(HasState(Manager, csDesigning), Designed);
        Manager->SetSkinnedPopups(true);
        int Heard = 0;
        // At run time the manager's own main-window hook handles WM_THEMECHANGED first and this
        // hook never hears it; a designed manager installs none.
        const int Cookie = Application->HookMainWindow([&Heard](TMessage& Message) {
            Heard += Message.Msg == WM_THEMECHANGED ? 1 : 0;
            return false;
        });
        SendMessageA(Application->Handle(), WM_THEMECHANGED, 0, 0);
        EXPECT_EQ(Heard, Designed ? 1 : 0) << "the manager's hook swallows it first";
        Application->UnhookMainWindow(Cookie);
        Manager->InstallDialogHook();
        // Only a run-time default manager installs the dialog hook.
        EXPECT_EQ(Manager->DialogHookInstalled(), !Designed);
        Manager->SetSkinDirectory(Skins.Root);
        Manager->SetSkinName("Tarn");
        // Popups are switched off and on again after the skin loads, because menu hooks are placed
        // only while a skin is loaded.
        Manager->SetSkinnedPopups(false);
        Manager->SetSkinnedPopups(true);
        EXPECT_EQ(Manager->SkinableMenus()->HooksActive(), !Designed);
        // Freeing the owner frees the manager it owns, which also clears the default.
        Owner->Free();
        EXPECT_EQ(DefaultSkinManager, nullptr);
    }
}

TEST_F(TSkinLoadFixture, EveryFormHearsOnceAndTheManagersFormsRepaintOnce)
{
    AddTarnFolder();
    auto* Plain = MakeForm<TForm>(100, 60);
    auto* Skinned = MakeForm<TProviderForm>(100, 60, 200);
    Skinned->Provider->SkinData()->SetSkinManager(Manager);
    auto* Other = MakeForm<TProviderForm>(100, 60, 360);
    TkSkinManager* OtherManager = New<TkSkinManager>(nullptr);
    Other->Provider->SkinData()->SetSkinManager(OtherManager);
    for (TForm* Form : std::initializer_list<TForm*>{Plain, Skinned, Other})
        Form->Show();
    TMessageSpy Spy;
    Manager->SetSkinName("Tarn");
    for (TForm* Form : std::initializer_list<TForm*>{Plain, Skinned, Other}) {
        // Every form hears the new skin and one refresh: Plain with no provider, and Other whose
        // provider follows a different manager.
        EXPECT_EQ(Spy.Command(Form, SMC_SETNEWSKIN), 1);
        EXPECT_EQ(Spy.Command(Form, SMC_REFRESH), 1);
    }
    EXPECT_FALSE(FormAnimationRunning);
    // Only the form that follows the manager stops redrawing, and starts again once.
    EXPECT_GE(Spy.Count(Skinned, WM_SETREDRAW, 0), 1);
    EXPECT_EQ(Spy.Count(Skinned, WM_SETREDRAW, 1), 1);
    for (TForm* Form : std::initializer_list<TForm*>{Plain, Other})
        EXPECT_EQ(Spy.Count(Form, WM_SETREDRAW, 0) + Spy.Count(Form, WM_SETREDRAW, 1), 0);
    ASSERT_EQ(DefaultSkinManager, Manager);
    // Locking directly marks an animation as running without a new redraw-on. Unlocking then sends
    // the second redraw-on and ends the animation.
    LockFormsRedraw(Manager);
    EXPECT_TRUE(FormAnimationRunning);
    EXPECT_EQ(Spy.Count(Skinned, WM_SETREDRAW, 1), 1);
    UnlockFormsRedraw(Manager, false);
    EXPECT_FALSE(FormAnimationRunning);
    EXPECT_EQ(Spy.Count(Skinned, WM_SETREDRAW, 1), 2);
    Spy.Clear();
    // Removing the skin sends the removal command to forms with and without a provider.
    Manager->SetActive(false);
    EXPECT_EQ(Spy.Command(Skinned, SMC_REMOVESKIN), 1);
    EXPECT_EQ(Spy.Command(Plain, SMC_REMOVESKIN), 1);
    EXPECT_EQ(Manager->SkinInfo(), "N/A");
    EXPECT_TRUE(Manager->Sections().empty());
    Plain->Free();
    Skinned->Free();
    Other->Free();
    OtherManager->Free();
}

namespace {
// A windowless control that fails once while it hears the skin command FailsAt.
class TFailingControl : public TGraphicControl {
    TARN_CLASS(TFailingControl, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;

    // Zero means the control never fails. The command code is cleared on the first failure, so the
    // control throws only once.
    uint16_t FailsAt = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && FailsAt && SkinCommandOf(Message.WParam) == FailsAt) {
            FailsAt = 0;
            throw EInvalidOperation("failed while hearing a skin command");
        }
        inherited::WndProc(Message);
    }
};
}

TEST_F(TSkinLoadFixture, AControlThatFailsWhileItHearsASkinCommandLeavesTheFormsDrawing)
{
    AddTarnFolder();
    auto* Skinned = MakeForm<TProviderForm>(100, 60, 200);
    Skinned->Provider->SkinData()->SetSkinManager(Manager);
    auto* Failing = New<TFailingControl>(Skinned);
    Failing->SetParent(Skinned);
    Skinned->Show();
    // Scans the log from its newest entry for Skinned's last redraw switch and answers its wParam,
    // or -1 if none was sent.
    const auto LastRedrawSwitch = [&] {
        for (auto Sent = TMessageSpy::Log().rbegin(); Sent != TMessageSpy::Log().rend(); ++Sent)
            if (Sent->Wnd == Skinned->Handle() && Sent->Msg == WM_SETREDRAW)
                return static_cast<int>(Sent->WParam);
        return -1;
    };
    const struct {
        uint16_t FailsAt;
        std::function<void()> Change;
    } Cases[] = {
        {SMC_SETNEWSKIN, [&] { Manager->SetSkinName("Tarn"); }},
        {SMC_REFRESH, [&] { Manager->RepaintForms(); }},
    };
    for (const auto& Case : Cases) {
        TMessageSpy Spy;
        Spy.Clear();
        Failing->FailsAt = Case.FailsAt;
        // The control's exception must reach the caller of the change.
        EXPECT_THROW(Case.Change(), EInvalidOperation) << Case.FailsAt;
        // The forms draw again: redraw switched back on, no animation held, no change going on.
        EXPECT_EQ(LastRedrawSwitch(), 1) << Case.FailsAt;
        EXPECT_FALSE(FormAnimationRunning) << Case.FailsAt;
        EXPECT_FALSE(SkinChangeInProgress) << Case.FailsAt;
    }
    Skinned->Free();
}

TEST_F(TSkinLoadFixture, RepaintFadesFormsInAndBeforeVersionSixGivesThemTheirRegion)
{
    AddTarnFolder();
    auto* Form = MakeForm<TProviderForm>(100, 60, 200);
    // Borderless: a skinned frame would cut its own region at its first paint, and the
    // region looked at here is the one the repaint gives.
    Form->SetBorderStyle(bsNone);
    Form->Provider->SkinData()->SetSkinSection("PANEL");
    Form->Provider->SkinData()->SetSkinManager(Manager);
    auto* Plain = MakeForm<TForm>(100, 60);
    Form->Show();
    Plain->Show();
    Manager->SetSkinName("Tarn");
    // The change at version 10 fades only the provider form, with the default time of 100, and
    // cuts no window region.
    EXPECT_EQ(Fades(), (TFades{{Form, 100}}));
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Region), ERROR);
    EXPECT_TRUE(Form->Provider->FrameAreas().empty());

    struct TCase {
        int MajorVersion;
        bool Animate;
        uint16_t Time;
        // Major versions below 6 give the region. With animation on one fade is logged at the
        // given time, with it off none is, and the form always gets redraw switched on once.
        bool Region;  // the form's window region is cut from its border mask's corners
    } Cases[] = {{10, false, 100, false}, {6, true, 40, false}, {5, true, 40, true}, {5, false, 100, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.MajorVersion << " " << Case.Animate);
        // The region left by the previous case is removed, so each case sees only what its own
        // repaint gives.
        SetWindowRgn(Form->Handle(), nullptr, FALSE);
        SetFormRedrawSupport({Case.MajorVersion, &RecordFade});
        Fades().clear();
        Manager->AnimEffects().SkinChanging = {Case.Animate, Case.Time};
        TMessageSpy Spy;
        Spy.Clear();
        Manager->RepaintForms();
        EXPECT_EQ(Fades(), (Case.Animate ? TFades{{Form, Case.Time}} : TFades{}));
        EXPECT_EQ(Spy.Count(Form, WM_SETREDRAW, 1), 1);
        EXPECT_EQ(Spy.Count(Plain, WM_SETREDRAW, 1), 0);
        ASSERT_EQ(GetWindowRgn(Form->Handle(), Region) != ERROR, Case.Region);
        if (!Case.Region)
            continue;
        // The four key-coloured corner pixels of the 12 x 12 cell, at the window's corners.
        EXPECT_EQ(Form->Provider->FrameAreas().size(), 4u);
        // Right and Bottom are the last column and row of pixels. The four corners are cut, while
        // their neighbours and the middle stay inside.
        const int Right = Form->Width() - 1;
        const int Bottom = Form->Height() - 1;
        for (TPoint Out : {TPoint{0, 0}, TPoint{Right, 0}, TPoint{0, Bottom}, TPoint{Right, Bottom}})
            EXPECT_FALSE(PtInRegion(Region, Out.X, Out.Y)) << Out.X << "," << Out.Y;
        for (TPoint In : {TPoint{1, 0}, TPoint{0, 1}, TPoint{Right - 1, Bottom}, TPoint{50, 30}})
            EXPECT_TRUE(PtInRegion(Region, In.X, In.Y)) << In.X << "," << In.Y;
    }
    DeleteObject(Region);
    Form->Free();
    Plain->Free();
}

// The fade-in after a skin change prints each form, which runs its paint handler; a
// handler that frees its own form, the next form to be shown, or the skin manager itself
// leaves the rest to come back as they were, and nothing freed is touched.
TEST_F(TSkinLoadFixture, AFormFreedByAPaintHandlerDuringTheFadeInIsNotShownAgain)
{
    AddTarnFolder();
    // FadeInForm is used here instead of the recording fade, so the fade really prints each form.
    SetFormRedrawSupport({10, &FadeInForm});
    // Too short for any frame: the fade prints the forms and shows nothing.
    Manager->AnimEffects().SkinChanging = {true, 5};
    Manager->SetSkinName("Tarn");
    // The last three cases free the manager during a change started by a new name, a new hue, or
    // being made the default. Freed >= TheManager picks all three.
    enum TFreed : uint8_t { ItsOwnForm, TheNextForm, TheManager, TheManagerAtNewColours, TheManagerMadeDefault };
    const std::pair<const char*, TFreed> Cases[] = {{"its own form", ItsOwnForm},
                                                    {"the next form", TheNextForm},
                                                    {"the skin manager", TheManager},
                                                    {"the skin manager at new colours", TheManagerAtNewColours},
                                                    {"the skin manager made the default", TheManagerMadeDefault}};
    for (const auto& [Name, Freed] : Cases) {
        SCOPED_TRACE(Name);
        // A previous case freed the manager, so a new one is made and loaded before forms are made
        // for it.
        if (!Manager) {
            Manager = New<TkSkinManager>(nullptr);
            Manager->SetSkinDirectory(Skins.Root);
            Manager->AnimEffects().SkinChanging = {true, 5};
            Manager->SetSkinName("Tarn");
        }
        auto* First = MakeForm<TProviderForm>(100, 60, 200);
        auto* Second = MakeForm<TProviderForm>(100, 60, 360);
        for (TProviderForm* Form : {First, Second}) {
            Form->Provider->SkinData()->SetSkinManager(Manager);
            Form->Show();
        }
        const HWND Windows[] = {First->Handle(), Second->Handle()};
        // FreesManager selects the handler: one that frees the manager only while the fade runs,
        // or one that frees a form.
        const bool FreesManager = Freed >= TheManager;
        if (FreesManager)
            // Not as the form takes the new skin: as the fade prints it.
            First->OnPaint = [this](TObject*) {
                if (FormAnimationRunning)
                    FreeAndNil(Manager);
            };
        else
            First->OnPaint = [&Doomed = Freed == ItsOwnForm ? First : Second](TObject*) { FreeAndNil(Doomed); };
        TMessageSpy Spy;
        {
            // The change runs inside a TFreedMemoryWatch scope, which ends before the pointers are
            // checked.
            TFreedMemoryWatch Watch;
            if (Freed == TheManager)
                // A skin chosen again, as the program's user chooses it.
                Manager->SetSkinName("Tarn");
            else if (Freed == TheManagerAtNewColours)
                Manager->SetHueOffset(40);
            else if (Freed == TheManagerMadeDefault)
                Manager->SetIsDefault(true);
            else
                Manager->RepaintForms();
        }
        // The form that was freed must have a null pointer, and so must the manager whenever a
        // case freed it.
        EXPECT_EQ(Freed == ItsOwnForm ? First : Freed == TheNextForm ? Second : nullptr, nullptr);
        EXPECT_EQ(FreesManager ? Manager : nullptr, nullptr);
        TProviderForm* const Forms[] = {First, Second};
        for (int I = 0; I < 2; ++I) {
            if (!Forms[I])
                continue;
            // Each surviving form must have had its redraw switched back on at least once.
            EXPECT_GE(Spy.Count(Windows[I], WM_SETREDRAW, 1), 1) << "form " << I;
            Forms[I]->OnPaint = nullptr;
            Forms[I]->Free();
        }
    }
    // The fixture frees a manager of its own at the end.
    if (!Manager)
        Manager = New<TkSkinManager>(nullptr);
}

// A hooked dialog that tells when the hook's list frees it.
class TWatchedDialog : public TskProvider {
    TARN_CLASS(TWatchedDialog, TskProvider)
public:
    // Holds a reference to the caller's flag, which must outlive the dialog. The destructor sets
    // it.
    TWatchedDialog(HWND Dialog, bool& Freed) : TskProvider(Dialog), FFreed(Freed) {}
    ~TWatchedDialog() override { FFreed = true; }

private:
    bool& FFreed;
};

TEST_F(TSkinLoadFixture, TheDefaultManagersDialogHookLivesWithItsSkin)
{
    AddTarnFolder();
    TkSkinManager* Second = New<TkSkinManager>(nullptr);
    Second->SetSkinDirectory(Skins.Root);
    Second->SetSkinName("Tarn");
    ASSERT_TRUE(Second->SkinData()->Active);
    // Only the default manager installs the dialog hook, and only once it has a skin loaded.
    EXPECT_FALSE(Second->DialogHookInstalled());
    EXPECT_FALSE(Manager->DialogHookInstalled());
    Manager->SetSkinName("Tarn");
    EXPECT_TRUE(Manager->DialogHookInstalled());

    bool Freed = false;
    HookedDialogs().emplace_back(New<TWatchedDialog>(nullptr, Freed));
    // A null entry in the menu-window array must be tolerated: the removal is expected to empty
    // the array with it.
    TskMnuArray.push_back(nullptr);
    // The non-default manager going inactive leaves both the hook and the hooked dialogs in place.
    Second->SetActive(false);
    EXPECT_TRUE(Manager->DialogHookInstalled());
    EXPECT_FALSE(Freed);
    // The default manager's removal takes the hook off, frees each hooked dialog and empties both
    // lists; turning it on again puts the hook back.
    Manager->SetActive(false);
    EXPECT_FALSE(Manager->DialogHookInstalled());
    EXPECT_TRUE(Freed);
    EXPECT_TRUE(HookedDialogs().empty());
    EXPECT_TRUE(TskMnuArray.empty());
    Manager->SetActive(true);
    EXPECT_TRUE(Manager->DialogHookInstalled());
    Second->Free();
}

TEST_F(TSkinLoadFixture, ANewDefaultManagerTakesTheDialogHookOverSoTheOldOnesRemovalLeavesItInPlace)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Manager->DialogHookInstalled());
    TkSkinManager* Second = New<TkSkinManager>(nullptr);
    Second->SetSkinDirectory(Skins.Root);
    // The second manager becomes the default before it loads, so it takes the hook over and the
    // first manager loses it.
    Second->SetIsDefault(true);
    Second->SetSkinName("Tarn");
    ASSERT_TRUE(Second->DialogHookInstalled());
    EXPECT_FALSE(Manager->DialogHookInstalled());
    // The old default goes: the dialogs of the new one are still skinned.
    Manager->SetActive(false);
    EXPECT_TRUE(Second->DialogHookInstalled());
    bool Freed = false;
    HookedDialogs().emplace_back(New<TWatchedDialog>(nullptr, Freed));
    Second->SetActive(false);
    EXPECT_FALSE(Second->DialogHookInstalled());
    EXPECT_TRUE(Freed);
    Second->Free();
}

// Paints of windows of a class that counts them.
std::vector<HWND>& Painted()
{
    // A static list shared by every window of the counting class, which the test clears before
    // repainting.
    static std::vector<HWND> Windows;
    return Windows;
}

// BeginPaint and EndPaint validate the update region, so one invalidation gives exactly one logged
// WM_PAINT.
LRESULT CALLBACK CountingPaintProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_PAINT) {
        PAINTSTRUCT Paint;
        BeginPaint(Wnd, &Paint);
        EndPaint(Wnd, &Paint);
        Painted().push_back(Wnd);
        return 0;
    }
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

HWND MakePaintCountingWindow(bool Visible)
{
    // The class is registered once, by a static initialiser, and every window made here shares it.
    static const ATOM Class = [] {
        WNDCLASSA Info{};
        Info.lpfnWndProc = &CountingPaintProc;
        Info.hInstance = GetModuleHandleA(nullptr);
        Info.lpszClassName = "TarnPaintCounter";
        return RegisterClassA(&Info);
    }();
    // Visible chooses WS_VISIBLE, so one hidden window can show that only visible dialogs are
    // redrawn.
    return CreateWindowExA(0, MAKEINTATOM(Class), "dialog", WS_POPUP | (Visible ? WS_VISIBLE : 0), 0, 0, 40, 30,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST_F(TSkinLoadFixture, RepaintRefreshesTheAnimationWindowAndRedrawsVisibleHookedDialogs)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    auto* Host = MakeForm<TForm>(100, 60);
    // AnimationWindow is a global that the repaint refreshes. It is set here and cleared before
    // its owner, Host, is freed.
    AnimationWindow = New<TOutputWindow>(Host);
    AnimationWindow->HandleNeeded();
    const HWND Shown = MakePaintCountingWindow(true);
    const HWND Hidden = MakePaintCountingWindow(false);
    for (HWND Dialog : {Shown, Hidden})
        HookedDialogs().emplace_back(New<TskProvider>(Dialog));
    TMessageSpy Spy;
    Spy.Clear();
    Painted().clear();
    Manager->RepaintForms();
    EXPECT_EQ(TMessageSpy::Count(AnimationWindow->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH)), 1);
    // One WM_PAINT for the shown dialog and none for the hidden one.
    EXPECT_EQ(std::count(Painted().begin(), Painted().end(), Shown), 1);
    EXPECT_EQ(std::count(Painted().begin(), Painted().end(), Hidden), 0);
    // The visible dialog hears the broadcasts too.
    EXPECT_EQ(TMessageSpy::Count(Shown, SM_SKINCMD, SkinCommandWParam(SMC_REFRESH)), 1);
    EXPECT_EQ(TMessageSpy::Count(Hidden, SM_SKINCMD, SkinCommandWParam(SMC_REFRESH)), 0);
    HookedDialogs().clear();
    DestroyWindow(Shown);
    DestroyWindow(Hidden);
    AnimationWindow = nullptr;
    Host->Free();
}

TEST_F(TSkinLoadFixture, TheMainWindowHookHandlesThemeAndPopupMessagesWhilePopupsAreSkinned)
{
    auto* Form = MakeForm<TForm>(100, 60);
    auto* Popup = New<TPopupMenu>(Form);
    auto* Item = New<TMenuItem>(Form);
    Item->SetCaption("Open");
    Popup->Items()->Add(Item);
    int NotAnItem = 0;
    // Handled is what HandleMenuMessage reports. Theme and popup-window messages are handled only
    // while popups are skinned, popup-item messages whatever their lParam, and other messages
    // never.
    struct TCase {
        bool SkinnedPopups;
        UINT Msg;
        LPARAM LParam;
        bool Handled;
    } Cases[] = {
        {true, WM_THEMECHANGED, 0, true},
        {false, WM_THEMECHANGED, 0, false},
        {true, SM_MENUPOPUPITEM, 0, true},
        // The item's popup is not on the screen: no window is found.
        {true, SM_MENUPOPUPITEM, reinterpret_cast<LPARAM>(Item), true},
        {true, SM_MENUPOPUPITEM, reinterpret_cast<LPARAM>(&NotAnItem), true},
        {true, SM_MENUPOPUPWND, reinterpret_cast<LPARAM>(Form->Handle()), true},
        {false, SM_MENUPOPUPWND, reinterpret_cast<LPARAM>(Form->Handle()), false},
        {true, WM_USER, 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << Case.Msg << " " << Case.SkinnedPopups);
        Manager->SetSkinnedPopups(Case.SkinnedPopups);
        // No wParam is set; only Msg and LParam vary between the cases.
        TMessage Message{Case.Msg, 0, Case.LParam, 0};
        EXPECT_EQ(Manager->HandleMenuMessage(Message), Case.Handled);
    }
    Form->Free();
}

TEST_F(TSkinLoadFixture, TheMenuPainterTakesItsBorderWidthFromEveryNewSkin)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    TkSkinableMenus* Menus = Manager->SkinableMenus();
    EXPECT_EQ(Menus->Manager(), Manager);
    std::unique_ptr<TStringList, TObjectDeleter> Common(New<TStringList>());
    // The expected width comes from MAINMENU's own BORDERSMASK: its BorderWidth of 2, or 3 when
    // that is 0. An inherited mask gives 0.
    struct TCase {
        const char* Common;
        int Width;
    } Cases[] = {
        {"[MAINMENU]\nBORDERSMASK=Menu#(0,0,36,24)(3,1,2)\n", 2},
        {"[MAINMENU]\nBORDERSMASK=Menu#(0,0,36,24)(3,1,0)\n", 3},
        // Only MAINMENU's own image counts, not one it inherits.
        {"[MAINMENU]\nPARENTCLASS=PANEL\n", 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Common);
        // Each case starts from 7, so a stale value cannot pass. Setting the common sections
        // reloads the skin and must overwrite the width, and a direct set of 5 afterwards is kept.
        Menus->SetSkinBorderWidth(7);
        Common->SetText(Case.Common);
        Manager->SetCommonSections(Common.get());
        EXPECT_EQ(Menus->SkinBorderWidth(), Case.Width);
        Menus->SetSkinBorderWidth(5);
        EXPECT_EQ(Menus->SkinBorderWidth(), 5);
    }
}

TEST_F(TSkinLoadFixture, SkinnedPopupsLetTheDefaultManagersPainterHookMenusWhileASkinIsLoaded)
{
    AddTarnFolder();
    TkSkinManager* Second = New<TkSkinManager>(nullptr);
    Second->SetSkinDirectory(Skins.Root);
    EXPECT_TRUE(Manager->SkinnedPopups());
    // Toggling popups before any skin places no hooks. After loading, only the default manager's
    // painter is expected to hook.
    for (TkSkinManager* Each : {Manager, Second}) {
        Each->SetSkinnedPopups(false);
        Each->SetSkinnedPopups(true);
        EXPECT_FALSE(Each->SkinableMenus()->HooksActive());
        Each->SetSkinName("Tarn");
        Each->SetSkinnedPopups(false);
        Each->SetSkinnedPopups(true);
    }
    EXPECT_TRUE(Manager->SkinableMenus()->HooksActive());
    EXPECT_FALSE(Second->SkinableMenus()->HooksActive());
    Second->Free();
}

// A form that notes whether a skin load was under way when it heard of a new or removed skin.
class TLoadWatchForm : public TForm {
    TARN_CLASS(TLoadWatchForm, TForm)
public:
    using TForm::TForm;
    // Pairs of a command and whether SkinLoadingInProgress was set when that command arrived.
    std::vector<std::pair<uint16_t, bool>> Heard;

protected:
    // Dispatch is overridden instead of WndProc, so the record is taken where the form itself
    // handles the message.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD)
            if (const uint16_t Command = SkinCommandOf(Message.WParam);
                Command == SMC_SETNEWSKIN || Command == SMC_REMOVESKIN)
                Heard.emplace_back(Command, SkinLoadingInProgress);
        inherited::Dispatch(Message);
    }
};

// A control that fails as it hears that the skin goes.
class TFailingMark : public TGraphicControl {
    TARN_CLASS(TFailingMark, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;

protected:
    void WndProc(TMessage& Message) override
    {
        // Throws on every removal, not just once, so each removal this control hears fails.
        if (IsSkinCommand(Message, SMC_REMOVESKIN))
            throw Exception("the mark cannot let the skin go");
        inherited::WndProc(Message);
    }
};

// The failure ends the removal and reaches the caller; no removal is then under way, so
// the subclasses of an inactive manager no longer take its skin commands.
TEST_F(TSkinLoadFixture, ARemovalThatAControlFailsToHearIsOverWhenTheFailureReachesTheCaller)
{
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Manager->SkinData()->Active);
    auto* Form = MakeForm(100, 60);
    Place<TFailingMark>(Form, 5, 5, 20, 20);
    // The control's throw ends the removal, and the removal flag must be clear all the same.
    EXPECT_THROW(Manager->SetActive(false), Exception);
    EXPECT_FALSE(SkinRemovalInProgress);
    Form->Free();
}

TEST_F(TSkinLoadFixture, ALoadLastsUntilItsSkinIsAnnouncedAndAManagerBeingBuiltAnnouncesOnlyWhenLoaded)
{
    AddTarnFolder();
    auto* Form = MakeForm<TLoadWatchForm>(100, 60);
    using THeard = std::vector<std::pair<uint16_t, bool>>;
    Manager->SetSkinName("Tarn");
    Manager->SetSkinName("Missing");
    // Both announcements arrive with the loading flag still set. A load lasts until its
    // announcement, and the removal caused by the missing name is part of that load.
    EXPECT_EQ(Form->Heard, (THeard{{SMC_SETNEWSKIN, true}, {SMC_REMOVESKIN, true}}));
    EXPECT_FALSE(SkinLoadingInProgress);

    Manager->SetActive(false);
    Manager->SetSkinName("Tarn");
    Form->Heard.clear();
    // Between BeginLoading and Loaded, turning the manager on tells no form and SkinInfo still
    // reads N/A.
    Manager->BeginLoading();
    Manager->SetActive(true);
    EXPECT_TRUE(Form->Heard.empty()) << "read, not announced";
    EXPECT_EQ(Manager->SkinInfo(), "N/A");
    Manager->Loaded();
    // Loaded announces the skin once, this time outside the loading flag.
    EXPECT_EQ(Form->Heard, (THeard{{SMC_SETNEWSKIN, false}}));
    EXPECT_EQ(Manager->SkinInfo(), "7.25");
    Form->Free();
}

TEST_F(TSkinLoadFixture, LoadedFillsEmptySettingsAndAnnouncesTheSkinWithoutRepainting)
{
    TskMenuSupport& Menu = Manager->MenuSupport();
    // Menu support starts with no icon line skin, no extra line and an extra line width of 32.
    EXPECT_EQ(Menu.IcoLineSkin, "");
    EXPECT_FALSE(Menu.UseExtraLine);
    EXPECT_EQ(Menu.ExtraLineWidth, 32);
    AddTarnFolder();
    Manager->SetSkinName("Tarn");
    auto* Skinned = MakeForm<TProviderForm>(100, 60, 200);
    Skinned->Provider->SkinData()->SetSkinManager(Manager);
    Skinned->Show();
    TMessageSpy Spy;
    Spy.Clear();
    // An emptied third-party text is refilled with a single space by Loaded.
    Manager->ThirdParty().SetByIndex(3, "");
    Manager->Loaded();
    // Loaded fills an empty IcoLineSkin with ICOLINE and announces the skin without a refresh or a
    // redraw lock.
    EXPECT_EQ(Menu.IcoLineSkin, "ICOLINE");
    EXPECT_EQ(Manager->ThirdPartyNames(3)->Strings(0), " ");
    EXPECT_EQ(Spy.Command(Skinned, SMC_SETNEWSKIN), 1);
    EXPECT_EQ(Spy.Command(Skinned, SMC_REFRESH), 0);
    EXPECT_EQ(Spy.Count(Skinned, WM_SETREDRAW, 0), 0);
    // A set IcoLineSkin is kept, an empty skin directory gets a default, and an inactive manager
    // announces nothing.
    Menu.IcoLineSkin = "MYLINE";
    Manager->SetSkinDirectory("");
    Manager->SetActive(false);
    Spy.Clear();
    Manager->Loaded();
    EXPECT_EQ(Menu.IcoLineSkin, "MYLINE");
    EXPECT_EQ(Manager->SkinDirectory(), "c:\\Skins");
    EXPECT_EQ(Spy.Command(Skinned, SMC_SETNEWSKIN), 0);
    Skinned->Free();
}
}  // namespace

TEST_F(TSkinLoadFixture, WhileTheApplicationIsMinimisedLockingAndUnlockingChangeNothing)
{
    AddTarnFolder();
    auto* Skinned = MakeForm<TProviderForm>(100, 60, 200);
    Skinned->Provider->SkinData()->SetSkinManager(Manager);
    Skinned->Show();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Application->Handle());
    // With the application window minimised, locking sets no animation mark and neither call
    // switches the form's redraw.
    ShowWindow(Application->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Application->Handle()));
    TMessageSpy Spy;
    LockFormsRedraw(Manager);
    EXPECT_FALSE(FormAnimationRunning);
    UnlockFormsRedraw(Manager, true);
    EXPECT_EQ(Spy.Count(Skinned, WM_SETREDRAW, 0) + Spy.Count(Skinned, WM_SETREDRAW, 1), 0);
    ShowWindow(Application->Handle(), SW_RESTORE);
    Skinned->Free();
}

TEST_F(TSkinLoadFixture, AManagerBuiltWithASkinNameFoundNowhereAnnouncesNoSkinWhenLoaded)
{
    auto* Form = MakeForm<TLoadWatchForm>(100, 60);
    Manager->SetActive(false);
    // A name found nowhere, given while the manager is off, is only tried when the manager is
    // built with BeginLoading and Loaded.
    Manager->SetSkinName("Missing");
    Manager->BeginLoading();
    Manager->SetActive(true);
    Manager->Loaded();
    for (const auto& [Command, Loading] : Form->Heard)
        EXPECT_NE(Command, SMC_SETNEWSKIN);
    // After Loaded there is no skin, no announcement and no dialog hook.
    EXPECT_FALSE(Manager->SkinData()->Active);
    EXPECT_EQ(Manager->SkinInfo(), "N/A");
    EXPECT_FALSE(Manager->DialogHookInstalled());
    Form->Free();
}

// A handler may free the manager whose change called it: the change then ends there, and
// nothing of the freed manager is touched or sent to the forms.
TEST_F(TSkinLoadFixture, AChangeHandlerThatFreesTheManagerEndsTheChange)
{
    AddTarnFolder();
    auto* Form = MakeForm<TLoadWatchForm>(100, 60);
    for (const bool Before : {true, false}) {
        // Freed copies Manager's value. The handler nulls only Freed, so Manager keeps the freed
        // address until it is reassigned below.
        TkSkinManager* Freed = Manager;
        (Before ? Freed->OnBeforeChange : Freed->OnAfterChange) = [&](TObject*) { FreeAndNil(Freed); };
        Form->Heard.clear();
        {
            TFreedMemoryWatch Watch;
            Manager->SetSkinName("Tarn");
        }
        EXPECT_EQ(Freed, nullptr) << Before;
        const auto Announced = std::count_if(Form->Heard.begin(), Form->Heard.end(),
                                             [](const auto& Heard) { return Heard.first == SMC_SETNEWSKIN; });
        // A manager freed before the change never announces the skin; one freed after it has
        // already announced once.
        EXPECT_EQ(Announced, Before ? 0 : 1);
        EXPECT_FALSE(SkinLoadingInProgress);
        Manager = New<TkSkinManager>(nullptr);
        Manager->SetSkinDirectory(Skins.Root);
    }
    Form->Free();
}

// A form's own handler run as the form takes a new skin or gives one back (its menu's
// OnChange, as the menu bar is built again) may free the manager: the change ends there,
// nothing of the freed manager is touched, and the form held from drawing draws again.
TEST_F(TSkinLoadFixture, AManagerFreedByAFormsHandlerDuringTheChangeIsNotUsedAfterwards)
{
    AddTarnFolder();
    const struct {
        const char* Change;
        bool Skinned;  // before the change
        // Run is a plain function pointer, which works because none of the lambdas capture
        // anything.
        void (*Run)(TkSkinManager*);
    } Cases[] = {
        {"a new skin", false, [](TkSkinManager* Each) { Each->SetSkinName("Tarn"); }},
        {"the skin removed", true, [](TkSkinManager* Each) { Each->SetActive(false); }},
        {"the manager made the default", true, [](TkSkinManager* Each) { Each->SetIsDefault(true); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Change);
        if (Case.Skinned)
            Manager->SetSkinName("Tarn");
        auto* Form = MakeForm<TProviderForm>(100, 60, 200);
        Form->Provider->SkinData()->SetSkinManager(Manager);
        std::unique_ptr<TMainMenu, TObjectDeleter> Menu(New<TMainMenu>(Application));
        auto* File = New<TMenuItem>(Menu.get());
        File->SetCaption("File");
        Menu->Items()->Add(File);
        Form->SetMenu(Menu.get());
        Form->Show();
        // Pending messages are handled, so the menu bar exists before the freeing handler is set.
        Application->ProcessMessages();
        // FreeingHandler(Manager) becomes the menu's OnChange, and Manager is expected to be null
        // once the change is over.
        Menu->OnChange = FreeingHandler(Manager);
        {
            TFreedMemoryWatch Watch;
            Case.Run(Manager);
        }
        EXPECT_EQ(Manager, nullptr);
        // The form must be visible again, so the change did not end with the form still locked.
        EXPECT_TRUE(IsWindowVisible(Form->Handle())) << "the form is still held from drawing";
        EXPECT_FALSE(FormAnimationRunning);
        Menu->OnChange = nullptr;
        Form->Free();
        if (!Manager) {
            Manager = New<TkSkinManager>(nullptr);
            Manager->SetSkinDirectory(Skins.Root);
        }
    }
}

// Whatever breaks a skin's files, the error names the skin and keeps the reader's own
// words, and the change's handlers still come in pairs.
TEST_F(TSkinLoadFixture, ABrokenSkinFileRaisesAnErrorThatNamesTheSkin)
{
    const testskin::TBytes Good = testskin::BuiltPack("Tarn.skz");
    testskin::TBytes Spoiled = Good;
    // Every 97th byte from offset 20 is flipped with 0x5A and the first twenty bytes stay intact.
    // The reader's expected words are data error.
    for (size_t I = 20; I < Spoiled.size(); I += 97)
        Spoiled[I] ^= 0x5A;
    testskin::TItems BadDescription = testskin::SmallItems();
    std::string Text(BadDescription[0].second.begin(), BadDescription[0].second.end());
    Text.insert(Text.find("[GLOBALINFO]") + 12, "\r\nSHADOW1BLUR=wide");
    BadDescription[0].second.assign(Text.begin(), Text.end());
    Skins.AddFolder("Blur", BadDescription);
    // Cut keeps only the first 12 bytes and Half the first half; both are expected to end in a
    // stream read error.
    Skins.AddFile("Cut.skz", testskin::TBytes(Good.begin(), Good.begin() + 12));
    Skins.AddFile("Half.skz", testskin::TBytes(Good.begin(), Good.begin() + long(Good.size() / 2)));
    Skins.AddFile("Spoiled.skz", Spoiled);
    struct TCase {
        const char* Skin;
        const char* Reader;
    };
    const TCase Cases[] = {
        {"Cut", "Stream read error"},
        {"Half", "Stream read error"},
        {"Spoiled", "data error"},
        {"Blur", "'wide' is not a valid integer value"},
    };
    int Before = 0;
    int After = 0;
    Manager->OnBeforeChange = [&](TObject*) { ++Before; };
    Manager->OnAfterChange = [&](TObject*) { ++After; };
    for (const TCase& Case : Cases) {
        std::string Message;
        try {
            Manager->SetSkinName(Case.Skin);
        } catch (const Exception& E) {
            Message = E.Message();
        }
        // Every message is the skin's name, a colon and the reader's own words, whatever the
        // reader raised.
        EXPECT_EQ(Message, "The skin \"" + std::string(Case.Skin) + "\" cannot be read: " + Case.Reader);
        EXPECT_EQ(Manager->SkinInfo(), "N/A") << Case.Skin;
        // Handler calls stay paired even when the load fails.
        EXPECT_EQ(After, Before) << Case.Skin;
        EXPECT_FALSE(SkinLoadingInProgress);
    }
}

namespace {
// The designer's notice of an old skin, noting whether a skin counted as active while its
// box showed.
class TNotingBoxes : public TScriptedDialogs {
public:
    // Installs itself as the dialog service for its lifetime and puts the scripted dialogs back
    // when it is destroyed.
    explicit TNotingBoxes(TkSkinManager* Manager) : Manager(Manager) { SetDialogService(this); }
    ~TNotingBoxes() override { SetDialogService(&ScriptedDialogs()); }
    int MessageBox(const std::string&, const std::string&, uint32_t) override
    {
        // Records whether the skin counted as active at the moment the box was shown.
        ActiveThen.push_back(Manager->SkinData()->Active);
        return IDOK;
    }
    TkSkinManager* Manager;
    std::vector<bool> ActiveThen;
};
}  // namespace

// A new hue or saturation reads the skin again: while it is read there is no skin to paint
// from, and a box shown meanwhile lets the controls paint.
TEST_F(TSkinLoadFixture, WhileANewHueReadsTheSkinAgainNoSkinCountsAsActive)
{
    Skins.AddFolder("Old", {{"Options.dat", BytesOf("[GLOBALINFO]\r\nVERSION=5\r\n")}});
    auto* Designed = New<TDesignedManager>(nullptr);
    Designed->Design();
    Designed->SetSkinDirectory(Skins.Root);
    {
        TNotingBoxes Boxes(Designed);
        Designed->SetSkinName("Old");
        Designed->SetHueOffset(40);
        // The first load and the reload for the new hue each show the old-version notice, and in
        // both the skin does not yet count as active.
        EXPECT_EQ(Boxes.ActiveThen, (std::vector<bool>{false, false}));
    }
    EXPECT_TRUE(Designed->SkinData()->Active);
    Designed->Free();
}

namespace {
// The reader's warning box, in whose loop the manager's owner goes and frees it.
class TFreeingWarnings : public TSkinPackWarnings {
public:
    // Installs itself as the packed reader's warning sink and removes itself when destroyed.
    explicit TFreeingWarnings(TkSkinManager*& Freed) : Freed(Freed) { SetSkinPackWarnings(this); }
    ~TFreeingWarnings() override { SetSkinPackWarnings(nullptr); }
    void Warn(const std::string& Text) override
    {
        Seen.push_back(Text);
        // Frees the manager from inside the warning, as an owner might from the box's loop.
        FreeAndNil(Freed);
    }
    TkSkinManager*& Freed;
    std::vector<std::string> Seen;
};
}  // namespace

// The packed reader's warning shows once the change is over, so a manager freed while its
// box shows is touched no more, whichever change read the skin.
TEST_F(TSkinLoadFixture, AManagerFreedWhileTheReadersWarningShowsIsTouchedNoMore)
{
    const struct {
        const char* Change;
        std::function<void(TkSkinManager*)> Run;
    } Cases[] = {
        {"a new name", [](TkSkinManager* Each) { Each->SetSkinName("Tarn"); }},
        {"a new hue", [](TkSkinManager* Each) { Each->SetHueOffset(40); }},
        {"a new saturation", [](TkSkinManager* Each) { Each->SetSaturation(30); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Change);
        AddTarnPacked();
        Manager->SetSkinName("Tarn");
        ASSERT_TRUE(Manager->SkinData()->Active);
        // Overwriting the packed file with plain text makes the next read warn.
        Skins.AddFile("Tarn.skz", BytesOf("not a packed skin"));
        TkSkinManager* Freed = Manager;
        {
            TFreeingWarnings Warnings(Freed);
            TFreedMemoryWatch Watch;
            Case.Run(Freed);
            // The warning appears exactly once, and after it the manager is freed and must not be
            // touched.
            EXPECT_EQ(Warnings.Seen, (std::vector<std::string>{"Loaded data is not packed skin file"}));
        }
        EXPECT_EQ(Freed, nullptr);
        EXPECT_FALSE(SkinLoadingInProgress);
        Manager = New<TkSkinManager>(nullptr);
        Manager->SetSkinDirectory(Skins.Root);
    }
}

// A manager being built takes a new hue or saturation given after its skin name: the skin
// it announces when loaded has the colours asked for.
TEST_F(TSkinLoadFixture, AManagerBeingBuiltAppliesColoursGivenAfterItsSkinName)
{
    AddTarnFolder();
    auto* Form = MakeForm<TLoadWatchForm>(100, 60);
    Manager->SetActive(false);
    Manager->SetSkinName("Tarn");
    Form->Heard.clear();
    Manager->BeginLoading();
    Manager->SetActive(true);
    // Hue and saturation given while the manager is being built must apply to the skin that Loaded
    // announces.
    Manager->SetHueOffset(120);
    Manager->SetSaturation(40);
    EXPECT_TRUE(Form->Heard.empty()) << "read, not announced";
    EXPECT_EQ(Manager->SkinInfo(), "N/A");
    Manager->Loaded();
    EXPECT_EQ(Manager->SkinInfo(), "7.25");
    // PANEL's colour 255 goes through hue 120 first and then saturation -40.
    EXPECT_EQ(Section("PANEL").Color, ChangeSaturation(ChangeHue(120, 255), -40));
    Form->Free();
}

// A form's handler run during a skin change, while the forms' redrawing is held, that hides
// a form leaves it hidden when the change lets the forms draw again: a menu's handler as the
// form takes the skin (also when it frees the manager), or a paint handler as the change's
// fade prints the forms (hiding its own form or the next one).
TEST_F(TSkinLoadFixture, AFormHiddenByAHandlerDuringTheChangeStaysHidden)
{
    AddTarnFolder();
    struct TCase {
        const char* Name;
        bool Fade;
        bool FreesManager;
        bool HidesTheNext;
    };
    const TCase Cases[] = {
        {"a menu's handler, the manager kept", false, false, false},
        {"a menu's handler, the manager freed", false, true, false},
        {"its own paint handler in the fade", true, false, false},
        {"the paint handler of the form before it in the fade", true, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The fade cases use FadeInForm with a time of 5 and load the skin first, so RepaintForms
        // is what runs the fade.
        if (C.Fade) {
            SetFormRedrawSupport({10, &FadeInForm});
            // Too short for any frame: the fade prints the forms and shows nothing.
            Manager->AnimEffects().SkinChanging = {true, 5};
            Manager->SetSkinName("Tarn");
        }
        auto* First = MakeForm<TProviderForm>(100, 60, 200);
        auto* Second = MakeForm<TProviderForm>(100, 60, 360);
        for (TProviderForm* Form : {First, Second})
            Form->Provider->SkinData()->SetSkinManager(Manager);
        // Hidden is First, whose own handler hides it, or Second when First's paint handler hides
        // the form after it.
        TProviderForm* const Hidden = C.HidesTheNext ? Second : First;
        std::unique_ptr<TMainMenu, TObjectDeleter> Menu(New<TMainMenu>(Application));
        auto* File = New<TMenuItem>(Menu.get());
        File->SetCaption("File");
        Menu->Items()->Add(File);
        First->SetMenu(Menu.get());
        for (TProviderForm* Form : {First, Second})
            Form->Show();
        Application->ProcessMessages();
        if (C.Fade) {
            First->OnPaint = [Hidden](TObject*) {
                if (FormAnimationRunning)
                    Hidden->Hide();
            };
            Manager->RepaintForms();
        } else {
            Menu->OnChange = [this, Hidden, Frees = C.FreesManager](TObject*) {
                Hidden->Hide();
                if (Frees)
                    FreeAndNil(Manager);
            };
            Manager->SetSkinName("Tarn");
        }
        Menu->OnChange = nullptr;
        First->OnPaint = nullptr;
        // Reset before the messages are handled, so no later fade runs FadeInForm.
        ResetFormRedrawSupport();
        Application->ProcessMessages();
        EXPECT_FALSE(Hidden->Visible());
        EXPECT_FALSE(IsWindowVisible(Hidden->Handle()));
        First->Free();
        Second->Free();
        // The next case changes the skin of a manager that has none yet.
        FreeAndNil(Manager);
        // The next case needs a manager with no skin loaded yet, so a fresh one is made.
        Manager = New<TkSkinManager>(nullptr);
        Manager->SetSkinDirectory(Skins.Root);
    }
}

// Freeing the default manager takes its skin off every form before it stops being the default.
TEST_F(TSkinLoadFixture, AFreedManagerRemovesItsSkinBeforeItGoes)
{
    AddTarnFolder();
    auto* Plain = MakeForm<TForm>(100, 60);
    auto* Skinned = MakeForm<TProviderForm>(100, 60, 200);
    Skinned->Provider->SkinData()->SetSkinManager(Manager);
    Plain->Show();
    Skinned->Show();
    Manager->SetSkinName("Tarn");
    ASSERT_TRUE(Manager->SkinData()->Active);
    TMessageSpy Spy;
    // Freeing the default manager sends the removal to every form, clears the default and leaves
    // the provider without a skin.
    FreeAndNil(Manager);
    EXPECT_EQ(Spy.Command(Plain, SMC_REMOVESKIN), 1);
    EXPECT_EQ(Spy.Command(Skinned, SMC_REMOVESKIN), 1);
    EXPECT_EQ(DefaultSkinManager, nullptr);
    EXPECT_FALSE(Skinned->Provider->SkinData()->Skinned(true));
    Plain->Free();
    Skinned->Free();
    // The fixture's destructor frees this replacement manager.
    Manager = New<TkSkinManager>(nullptr);
}
