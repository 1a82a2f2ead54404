/*
 * Tests the skin system's dialog, path, icon and directory-search helpers. Message boxes go to the
 * global scripted dialog service, so each test queues its answers before the call and then checks
 * the caption, text and MB_ flags the service received. Message dialogs are answered by a scripted
 * ShowModal that clicks one button. The box position globals are checked while the box shows and
 * after it returns or throws, using a recording service installed for that test only. Directory
 * searches run against real files in a per-process temporary folder.
 */
#include "Components/skins/engine/kSkinSystem.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// A dialog service that notes where the box was to be placed while it showed.
class TPlacedBoxes : public TScriptedDialogs {
public:
    // Notes MessageBoxX and MessageBoxY before refusing or delegating, so the position in force
    // while the box shows is kept even for a call that then throws.
    int MessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags) override
    {
        Places.emplace_back(MessageBoxX, MessageBoxY);
        if (Refuse)
            throw std::runtime_error("no box");
        return TScriptedDialogs::MessageBox(Text, Caption, Flags);
    }
    std::vector<std::pair<int, int>> Places;
    bool Refuse = false;
};

// Installs a service for one test and gives the test main's back afterwards.
class TServiceSwap {
public:
    // Installs the given service; the destructor always puts back ScriptedDialogs(), not whatever
    // service was installed before. Copying is deleted so each install is restored exactly once.
    explicit TServiceSwap(TDialogService* Service) { SetDialogService(Service); }
    ~TServiceSwap() { SetDialogService(&ScriptedDialogs()); }
    TServiceSwap(const TServiceSwap&) = delete;
    TServiceSwap& operator=(const TServiceSwap&) = delete;
};

// Clicks the button of the given kind with BM_CLICK and returns the form's resulting ModalResult.
// Gives mrNone when the form is not a TMessageForm or has no such button.
int Press(TObject* Form, TMsgDlgBtn Kind)
{
    auto* Dialog = dynamic_cast<TMessageForm*>(Form);
    if (!Dialog || !Dialog->Button(Kind))
        return mrNone;
    SendMessageA(Dialog->Button(Kind)->Handle(), BM_CLICK, 0, 0);
    return Dialog->ModalResult();
}

// A fresh folder under the temporary folder, removed with the fixture.
struct TTempFolder {
    // The name carries the process id, and any leftover folder with that name is removed before
    // the folder is made again.
    TTempFolder()
    {
        char Base[MAX_PATH];
        GetTempPathA(MAX_PATH, Base);
        Path = std::string(Base) + "kSkinSystemTest" + std::to_string(GetCurrentProcessId());
        std::filesystem::remove_all(Path);
        std::filesystem::create_directory(Path);
    }
    ~TTempFolder() { std::filesystem::remove_all(Path); }
    void AddFile(const std::string& Name, const std::string& Contents) const
    {
        // Binary mode writes the contents byte for byte, so "[GLOBALINFO]" gives the 12-byte size
        // checked later.
        std::ofstream(Path + "\\" + Name, std::ios::binary) << Contents;
    }
    std::string Path;
};

// Gathers names until a search call returns non-zero. FindCloseEntry runs once after the loop,
// even when the first call found nothing.
std::set<std::string> FoundNames(const std::string& Pattern, uint32_t Attr)
{
    std::set<std::string> Names;
    TkSearchRec Search;
    for (int Result = FindFirstEntry(Pattern, Attr, Search); Result == 0; Result = FindNextEntry(Search))
        Names.insert(Search.Name);
    FindCloseEntry(Search);
    return Names;
}
}

TEST(SkinSystem, MessageBoxesTakeTheTypesIconCaptionAndNearestButtons)
{
    struct TCase {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        uint32_t Flags;
        const char* Caption;
    };
    // The rows show the mapping: the icon flag is dropped whenever MB_ABORTRETRYIGNORE is chosen,
    // {mbOK, mbYes} stays MB_OK, a lone mbNo still gives MB_YESNO, mtCustom and an empty set give
    // a bare MB_OK with no caption, and mbHelp only adds MB_HELP.
    const TCase Cases[] = {
        {mtWarning, {mbOK}, MB_ICONWARNING | MB_OK, "Warning"},
        {mtError, {mbOK, mbCancel}, MB_ICONERROR | MB_OKCANCEL, "Error"},
        {mtInformation, {mbOK, mbYes}, MB_ICONINFORMATION | MB_OK, "Information"},
        {mtConfirmation, {mbYes, mbNo}, MB_ICONQUESTION | MB_YESNO, "Confirm"},
        {mtError, {mbYes, mbNo, mbCancel}, MB_ICONERROR | MB_YESNOCANCEL, "Error"},
        {mtConfirmation, {mbNo}, MB_ICONQUESTION | MB_YESNO, "Confirm"},
        {mtError, {mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE, "Error"},
        {mtWarning, {mbIgnore, mbYes}, MB_ABORTRETRYIGNORE, "Warning"},
        {mtWarning, {mbRetry}, MB_ICONWARNING | MB_RETRYCANCEL, "Warning"},
        {mtCustom, {mbCancel}, MB_OK, ""},
        {mtCustom, {}, MB_OK, ""},
        {mtInformation, {mbOK, mbHelp}, MB_ICONINFORMATION | MB_OK | MB_HELP, "Information"},
        {mtError, {mbAbort, mbHelp}, MB_ABORTRETRYIGNORE | MB_HELP, "Error"},
    };
    for (const TCase& Case : Cases) {
        // Resetting for each case leaves exactly one logged call to inspect. The IDRETRY answer is
        // returned unchanged whatever the flags are, so the service's result passes straight
        // through.
        ScriptedDialogs().Reset();
        ScriptedDialogs().AnswerMessageBox(IDRETRY);
        // An empty caption means the type's caption is used, and -1, -1 asks for no position.
        EXPECT_EQ(ShowMessageBox("", "Port settings were not sent", Case.Type, -1, -1, Case.Buttons), IDRETRY);
        std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
        ASSERT_EQ(Calls.size(), 1u);
        EXPECT_EQ(Calls[0].Kind, dkMessageBox);
        EXPECT_EQ(Calls[0].Text, "Port settings were not sent");
        EXPECT_EQ(Calls[0].Caption, Case.Caption) << Case.Flags;
        EXPECT_EQ(Calls[0].Flags, Case.Flags) << Case.Caption << " " << Case.Buttons.Bits();
    }
}

TEST(SkinSystem, AGivenCaptionReplacesTheTypesCaption)
{
    ScriptedDialogs().AnswerMessageBox(IDOK);
    ShowMessageBox("Kel box", "Saved", mtInformation, -1, -1, {mbOK});
    EXPECT_EQ(ScriptedDialogs().Calls().at(0).Caption, "Kel box");
}

TEST(SkinSystem, WarningAndErrorBoxesHaveOneOkButton)
{
    ScriptedDialogs().AnswerMessageBox(IDOK);
    ScriptedDialogs().AnswerMessageBox(IDOK);
    EXPECT_EQ(ShowWarningBox("Loaded data is not packed skin file"), IDOK);
    EXPECT_EQ(ShowErrorBox("Some items can not be deleted!"), IDOK);
    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Caption, "Warning");
    EXPECT_EQ(Calls[0].Flags, uint32_t(MB_ICONWARNING | MB_OK));
    EXPECT_EQ(Calls[0].Text, "Loaded data is not packed skin file");
    EXPECT_EQ(Calls[1].Caption, "Error");
    EXPECT_EQ(Calls[1].Flags, uint32_t(MB_ICONERROR | MB_OK));
}

TEST(SkinSystem, TheBoxPositionHoldsOnlyWhileTheBoxShows)
{
    TPlacedBoxes Boxes;
    // Swap is declared after Boxes, so it is destroyed first and restores the service before Boxes
    // goes away.
    TServiceSwap Swap(&Boxes);
    Boxes.AnswerMessageBox(IDOK);
    Boxes.AnswerMessageBox(IDOK);
    ShowMessageBox("", "Here", mtInformation, 120, 80, {mbOK});
    // Once the box has returned, both position values are back to -1.
    EXPECT_EQ(MessageBoxX, -1);
    EXPECT_EQ(MessageBoxY, -1);
    // A box shown without a position is recorded as -1, -1, the second expected place.
    ShowWarningBox("Anywhere");

    Boxes.Refuse = true;
    // The service's exception passes out of ShowMessageBox, yet the position is still reset
    // afterwards.
    EXPECT_THROW(ShowMessageBox("", "There", mtError, 5, 6, {mbOK}), std::runtime_error);
    EXPECT_EQ(MessageBoxX, -1);
    EXPECT_EQ(MessageBoxY, -1);
    const std::vector<std::pair<int, int>> Expected{{120, 80}, {-1, -1}, {5, 6}};
    EXPECT_EQ(Boxes.Places, Expected);
}

TEST(SkinSystem, TheMessageDialogIsAnsweredThroughTheDialogService)
{
    struct TCase {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TMsgDlgBtn Pressed;
        const char* Caption;
        int Answer;
    };
    const TCase Cases[] = {
        {mtConfirmation, {mbYes, mbNo}, mbYes, "Confirm", mrYes},
        {mtConfirmation, {mbYes, mbNo}, mbNo, "Confirm", mrNo},
        {mtError, {mbOK}, mbOK, "Error", mrOk},
        {mtWarning, {mbOK, mbCancel}, mbCancel, "Warning", mrCancel},
        {mtInformation, {mbAbort, mbRetry, mbIgnore}, mbRetry, "Information", mrRetry},
    };
    for (const TCase& Case : Cases) {
        // The "\r" in the text is kept as it is in the message label's caption.
        TForm* Dialog = CreateMsgDialog("Confirm delete\rKEL2-10-00:50:C2", Case.Type, Case.Buttons);
        auto* Message = dynamic_cast<TMessageForm*>(Dialog);
        ASSERT_NE(Message, nullptr);
        EXPECT_EQ(Dialog->Caption(), Case.Caption);
        EXPECT_EQ(Message->Message()->Caption(), "Confirm delete\rKEL2-10-00:50:C2");
        // One button is made for each bit set in the requested button set.
        EXPECT_EQ(Message->Buttons().size(), static_cast<size_t>(__builtin_popcountll(Case.Buttons.Bits())));
        EXPECT_EQ(Dialog->Position(), poScreenCenter);
        TMsgDlgBtn Pressed = Case.Pressed;
        // The queued answer is used by the next ShowModal, and each such use logs a call, giving
        // one call per case at the end.
        ScriptedDialogs().AnswerShowModal([Pressed](TObject* Form) { return Press(Form, Pressed); });
        EXPECT_EQ(Dialog->ShowModal(), Case.Answer) << Case.Caption;
        // The caller owns the dialog and frees it after every case.
        Dialog->Free();
    }
    EXPECT_EQ(ScriptedDialogs().Calls().size(), std::size(Cases));
}

TEST(SkinSystem, CaptionsOfTheTypes)
{
    EXPECT_EQ(MessageBoxCaption(mtWarning), "Warning");
    EXPECT_EQ(MessageBoxCaption(mtError), "Error");
    EXPECT_EQ(MessageBoxCaption(mtInformation), "Information");
    EXPECT_EQ(MessageBoxCaption(mtConfirmation), "Confirm");
    EXPECT_EQ(MessageBoxCaption(mtCustom), "");
}

TEST(SkinSystem, TheProgramsFolderEndsInABackslash)
{
    const std::string Path = GetAppPath();
    ASSERT_FALSE(Path.empty());
    EXPECT_EQ(Path.back(), '\\');
    // The path is a prefix of ParamStr(0) with no further backslash after it, so it is exactly the
    // executable's folder.
    EXPECT_EQ(ParamStr(0).rfind(Path, 0), 0u);
    EXPECT_EQ(ParamStr(0).find('\\', Path.size()), std::string::npos);
    EXPECT_NE(GetCaptionFontHeight(), 0);
}

TEST(SkinSystem, AFileIconIsGivenOnlyForAnExistingFile)
{
    // A missing file and an empty name both give nullptr. Flag 0 asks for the large icon and
    // SHGFI_SMALLICON for the small one.
    EXPECT_EQ(GetFileIcon(GetAppPath() + "no such file.exe", 0), nullptr);
    EXPECT_EQ(GetFileIcon("", SHGFI_SMALLICON), nullptr);
    auto Large = GetFileIcon(ParamStr(0), 0);
    auto Small = GetFileIcon(ParamStr(0), SHGFI_SMALLICON);
    ASSERT_NE(Large, nullptr);
    ASSERT_NE(Small, nullptr);
    EXPECT_TRUE(Large->HandleAllocated());
    EXPECT_TRUE(Small->HandleAllocated());
}

TEST(SkinSystem, ADirectorySearchFindsFoldersAndHiddenFilesOnlyWhenAsked)
{
    TTempFolder Folder;
    Folder.AddFile("Options.dat", "[GLOBALINFO]");
    Folder.AddFile("Hidden.bmp", "BM");
    SetFileAttributesA((Folder.Path + "\\Hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::filesystem::create_directory(Folder.Path + "\\Blue");

    // With attribute 0, only plain files are found. The hidden file needs FILE_ATTRIBUTE_HIDDEN,
    // while "." and ".." appear only with FILE_ATTRIBUTE_DIRECTORY; neither attribute brings in
    // the other's entries.
    EXPECT_EQ(FoundNames(Folder.Path + "\\*", 0), (std::set<std::string>{"Options.dat"}));
    EXPECT_EQ(FoundNames(Folder.Path + "\\*", FILE_ATTRIBUTE_HIDDEN),
              (std::set<std::string>{"Options.dat", "Hidden.bmp"}));
    EXPECT_EQ(FoundNames(Folder.Path + "\\*", FILE_ATTRIBUTE_DIRECTORY),
              (std::set<std::string>{".", "..", "Blue", "Options.dat"}));

    TkSearchRec Search;
    ASSERT_EQ(FindFirstEntry(Folder.Path + "\\Options.dat", 0, Search), 0);
    EXPECT_EQ(Search.Size, 12);
    EXPECT_EQ(FindNextEntry(Search), ERROR_NO_MORE_FILES);
    FindCloseEntry(Search);
    // A search that has been closed still answers ERROR_NO_MORE_FILES.
    EXPECT_EQ(FindNextEntry(Search), ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindFirstEntry(Folder.Path + "\\*.skz", 0, Search), ERROR_FILE_NOT_FOUND);
    // A pattern that names only a directory, searched with attribute 0, finds no entry: the result
    // is ERROR_NO_MORE_FILES rather than ERROR_FILE_NOT_FOUND, and no search handle is left open.
    EXPECT_EQ(FindFirstEntry(Folder.Path + "\\Blue", 0, Search), ERROR_NO_MORE_FILES);
    EXPECT_EQ(Search.FindHandle, INVALID_HANDLE_VALUE);
}
