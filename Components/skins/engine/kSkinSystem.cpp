/*
 * Wraps platform calls for the skin engine: message boxes, the caption font height, the
 * application folder, a filtered file search and file icons. ShowMessageBox turns a dialog type
 * and button set into platform box flags, picks a caption, and publishes the requested position in
 * MessageBoxX and MessageBoxY for the duration of the call through TBoxPosition. The search
 * functions share one TkSearchRec: FindFirstEntry opens the handle, FindNextEntry continues it,
 * and FindCloseEntry releases it, with entries carrying excluded attributes skipped.
 */
#include "Components/skins/engine/kSkinSystem.h"

#include <shellapi.h>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/DialogService.h"
#include "platform/core/FilePaths.h"

// Both stay -1 except while ShowMessageBox is showing a box.
int MessageBoxX = -1;
int MessageBoxY = -1;

namespace {
uint32_t IconFlags(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONERROR;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    // A custom dialog gets no icon flag.
    case mtCustom: break;
    }
    return 0;
}

// The platform's boxes know fewer button sets than a dialog; the nearest one is taken.
uint32_t MessageBoxFlags(TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    uint32_t Flags = IconFlags(DlgType);
    // For example, mtConfirmation with mbYes, mbNo and mbCancel gives MB_ICONQUESTION |
    // MB_YESNOCANCEL.
    if (Buttons.Contains(mbOK))
        Flags |= Buttons.Contains(mbCancel) ? MB_OKCANCEL : MB_OK;
    else if (Buttons.ContainsAny({mbAbort, mbIgnore}))
        Flags = MB_ABORTRETRYIGNORE;
    else if (Buttons.ContainsAny({mbYes, mbNo}))
        Flags |= Buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if (Buttons.Contains(mbRetry))
        Flags |= MB_RETRYCANCEL;
    else
        Flags |= MB_OK;
    // Help is added on top of whichever button set was chosen.
    if (Buttons.Contains(mbHelp))
        Flags |= MB_HELP;
    return Flags;
}

// Holds the position of the box while it shows, also when showing it fails.
class TBoxPosition {
public:
    TBoxPosition(int X, int Y)
    {
        MessageBoxX = X;
        MessageBoxY = Y;
    }
    // The destructor resets the position whether the box returns or throws.
    ~TBoxPosition()
    {
        MessageBoxX = -1;
        MessageBoxY = -1;
    }
    TBoxPosition(const TBoxPosition&) = delete;
    TBoxPosition& operator=(const TBoxPosition&) = delete;
};

bool FoundEntryTaken(TkSearchRec& Search, const WIN32_FIND_DATAA& Data)
{
    // An entry is skipped if it carries any attribute in ExcludeAttr.
    if (Data.dwFileAttributes & Search.ExcludeAttr)
        return false;
    Search.Name = Data.cFileName;
    Search.Attr = Data.dwFileAttributes;
    // The two 32-bit halves are joined, so a high part of 1 and a low part of 0 give 4294967296
    // bytes.
    Search.Size = (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
    return true;
}

// Steps on from the entry in Data to the first one the search takes.
int TakeFirstAcceptable(TkSearchRec& Search, WIN32_FIND_DATAA& Data)
{
    // A nonzero result is FindNextFileA's error, usually ERROR_NO_MORE_FILES, and 0 means Search
    // now describes a taken entry.
    while (!FoundEntryTaken(Search, Data))
        if (!FindNextFileA(Search.FindHandle, &Data))
            return static_cast<int>(GetLastError());
    return 0;
}
}

const std::string& MessageBoxCaption(TMsgDlgType DlgType)
{
    static const std::string Captions[] = {"Warning", "Error", "Information", "Confirm", ""};
    // Captions are indexed by the type's value, and types past mtCustom take mtCustom's caption.
    return DlgType <= mtCustom ? Captions[DlgType] : Captions[mtCustom];
}

TForm* CreateMsgDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons)
{
    return CreateMessageDialog(Msg, DlgType, Buttons);
}

int ShowMessageBox(const std::string& Caption, const std::string& Text, TMsgDlgType DlgType, int X, int Y,
                   TMsgDlgButtons Buttons)
{
    const std::string& Shown = Caption.empty() ? MessageBoxCaption(DlgType) : Caption;
    const uint32_t Flags = MessageBoxFlags(DlgType, Buttons);
    // The position is set before the box shows and cleared when this function leaves.
    TBoxPosition Position(X, Y);
    // Without an Application object, the dialog service shows the box instead.
    if (Application)
        return Application->MessageBox(Text, Shown, Flags);
    return DialogService().MessageBox(Text, Shown, Flags);
}

int ShowWarningBox(const std::string& Text)
{
    return ShowMessageBox("", Text, mtWarning, -1, -1, {mbOK});
}

int ShowErrorBox(const std::string& Text)
{
    return ShowMessageBox("", Text, mtError, -1, -1, {mbOK});
}

int GetCaptionFontHeight()
{
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    // It returns 0 if the metrics cannot be read, and lfHeight may be negative under the usual
    // font height convention.
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
        return 0;
    return Metrics.lfCaptionFont.lfHeight;
}

std::string GetAppPath()
{
    return ExtractFilePath(ParamStr(0));
}

int FindFirstEntry(const std::string& Path, uint32_t Attr, TkSearchRec& Search)
{
    // Hidden, system and directory entries are excluded unless Attr asks for them, so Attr =
    // FILE_ATTRIBUTE_DIRECTORY still excludes hidden and system ones.
    Search.ExcludeAttr = ~Attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FIND_DATAA Data;
    Search.FindHandle = FindFirstFileA(Path.c_str(), &Data);
    if (Search.FindHandle == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
    int Result = TakeFirstAcceptable(Search, Data);
    // On failure the handle is already closed, so the caller need not call FindCloseEntry.
    if (Result != 0)
        FindCloseEntry(Search);
    return Result;
}

int FindNextEntry(TkSearchRec& Search)
{
    // After a close or a failed first search, the handle is invalid and the search reports that
    // there are no more entries.
    if (Search.FindHandle == INVALID_HANDLE_VALUE)
        return ERROR_NO_MORE_FILES;
    WIN32_FIND_DATAA Data;
    if (!FindNextFileA(Search.FindHandle, &Data))
        return static_cast<int>(GetLastError());
    return TakeFirstAcceptable(Search, Data);
}

void FindCloseEntry(TkSearchRec& Search)
{
    if (Search.FindHandle == INVALID_HANDLE_VALUE)
        return;
    FindClose(Search.FindHandle);
    // Resetting the handle lets a repeated close, or a later FindNextEntry, return early.
    Search.FindHandle = INVALID_HANDLE_VALUE;
}

std::unique_ptr<TIcon, TObjectDeleter> GetFileIcon(const std::string& FileName, uint32_t Flags)
{
    if (!FileExists(FileName))
        return nullptr;
    SHFILEINFOA Info{};
    // Flags can add further SHGFI options to the icon request.
    if (!SHGetFileInfoA(FileName.c_str(), 0, &Info, sizeof(Info), SHGFI_ICON | Flags) || !Info.hIcon)
        return nullptr;
    std::unique_ptr<TIcon, TObjectDeleter> Icon(New<TIcon>());
    Icon->SetHandle(Info.hIcon);
    return Icon;
}
