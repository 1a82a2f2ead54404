// What the skin engine asks of the system: message boxes and message dialogs (through
// the application and so through the dialog service), the caption font of the window
// frames, the program's folder, directory searches and the shell's icon of a file.
//
// The engine's warnings and errors, and the confirmations of the browser:
//
//   ShowErrorBox("Loaded data is not packed skin file");
//   if (ShowMessageBox("", "Delete?", mtConfirmation, -1, -1, {mbYes, mbNo}) == IDYES) ...
//
//   TForm* Dialog = CreateMsgDialog("Confirm delete\rBox 1", mtConfirmation, {mbYes, mbNo});
//   int Answer = Dialog->ShowModal();   // mrYes or mrNo; the caller frees Dialog
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/stdctrls/Dialogs.h"

// The screen position of the next message box of ShowMessageBox, -1 for the default
// place; set while that box shows, -1 otherwise.
extern int MessageBoxX;
extern int MessageBoxY;

// The caption a message box of the type gets when none is given: "Warning", "Error",
// "Information", "Confirm"; empty for mtCustom.
const std::string& MessageBoxCaption(TMsgDlgType DlgType);

// The platform's message dialog for Msg: caption and icon by type, one button per kind
// in Buttons, centred on the screen. The caller shows and frees it.
TForm* CreateMsgDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// A message box with the type's icon and the buttons nearest to Buttons, captioned with
// Caption, or with the type's caption when Caption is empty; at (X, Y) of the screen
// unless both are -1. Answers the id of the pressed button (IDOK, IDYES, ...).
int ShowMessageBox(const std::string& Caption, const std::string& Text, TMsgDlgType DlgType, int X, int Y,
                   TMsgDlgButtons Buttons);
// An OK box captioned "Warning" or "Error".
int ShowWarningBox(const std::string& Text);
int ShowErrorBox(const std::string& Text);

// The height of the caption font of the window frames (a font height, negative for a
// character height); 0 when the system does not tell.
int GetCaptionFontHeight();
// The folder of the program file, with a final backslash.
std::string GetAppPath();

// A directory search: Path is a folder and a pattern ("C:\Skins\*.*"). Entries that are
// hidden, system files or folders are found only when Attr has that attribute
// (FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_DIRECTORY).
struct TkSearchRec {
    std::string Name;
    uint32_t Attr = 0;
    int64_t Size = 0;
    HANDLE FindHandle = INVALID_HANDLE_VALUE;
    uint32_t ExcludeAttr = 0;
};
// 0 with the first (next) entry in Search, else the system's error code
// (ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_FILES, ...). A search that found an entry is
// ended with FindCloseEntry.
int FindFirstEntry(const std::string& Path, uint32_t Attr, TkSearchRec& Search);
int FindNextEntry(TkSearchRec& Search);
void FindCloseEntry(TkSearchRec& Search);

// The shell's icon of an existing file (Flags are SHGFI_ flags added to SHGFI_ICON, 1 =
// SHGFI_SMALLICON for the small one); nil when the file does not exist or the shell
// gives no icon.
std::unique_ptr<TIcon, TObjectDeleter> GetFileIcon(const std::string& FileName, uint32_t Flags);
