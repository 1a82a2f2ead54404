// System dialogs for the dialog-hook tests: a skin written for them (plain section colours
// and the caption buttons of the painters' master bitmap), dialogs made from the team's
// own in-memory templates, and a log of the system commands they received.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/TestSkinFolder.h"

namespace dialogtest {
// A step run once a system dialog or the program's message dialog shows and its own loop
// runs: the loop carries out the thread's timers, and a tick of LookForTheDialog finds the
// dialog in front. A step may set the next one.
inline std::function<void(HWND Dialog)> WhileTheDialogWaits;

inline void CALLBACK LookForTheDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND Dialog = GetForegroundWindow();
    char Class[16]{};
    GetClassNameA(Dialog, Class, sizeof(Class));
    const std::string Name = Class;
    if (!WhileTheDialogWaits || (Name != "#32770" && Name != "TMessageForm") || !IsWindowVisible(Dialog))
        return;
    const std::function<void(HWND)> Step = std::move(WhileTheDialogWaits);
    WhileTheDialogWaits = nullptr;
    Step(Dialog);
}

constexpr TColor DialogColor = RGB(200, 180, 120);
constexpr TColor TitleColor = RGB(40, 60, 150);
constexpr TColor GlobalColor = RGB(150, 200, 170);
constexpr TColor ButtonColor = RGB(90, 140, 60);

// The colour of a section in its normal and its active state.
inline std::string ColorLine(TColor Color)
{
    const std::string Value = std::to_string(static_cast<uint32_t>(Color)) + "\n";
    return "COLOR=" + Value + "HOTCOLOR=" + Value;
}

// Caption images in the master bitmap, cells 18 rows high: close 20 wide, maximise 18,
// restore 17, minimise 16, help 15; the small close 12 wide when SmallImages is set.
// With Bordered the dialog's border is the painters' masked 12 x 12 cell, whose key-coloured
// corner pixels the window region leaves out.
inline std::string DialogSkinText(bool SmallImages, bool Bordered)
{
    std::string Text =
        "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\nBILEFT=4\nBIRIGHT=0\nBIVALIGN=0\n" + ColorLine(GlobalColor);
    Text += "BICONCLOSE=@0000,0000,0060,0018,3,0\nBICONMAX=@0000,0000,0054,0018,3,0\n"
            "BICONNORM=@0000,0000,0051,0018,3,0\nBICONMIN=@0000,0000,0048,0018,3,0\n"
            "BICONHELP=@0000,0000,0045,0018,3,0\n";
    if (SmallImages)
        Text += "SICONCLOSE=@0000,0000,0036,0012,3,0\n";
    Text += "[DIALOG]\n" + ColorLine(DialogColor);
    if (Bordered)
        Text += "BORDERSMASK=^0000,0000,0036,0024,0004,0004,0004,0004,3,1,1,0\n";
    Text += "[FORMTITLE]\n" + ColorLine(TitleColor);
    Text += "[BUTTON]\n" + ColorLine(ButtonColor);
    for (const char* Name :
         {"CHECKBOX", "GROUPBOX", "EDIT", "COMBOBOX", "PAGECONTROL", "PANEL", "BAR", "SPEEDBUTTON_SMALL"})
        Text += "[" + std::string(Name) + "]\n" + ColorLine(DialogColor);
    return Text;
}

// The dialog skin loaded by a manager that is the default one while it lives; loading it
// installs the dialog hook. Sections adds sections of its own, such as one for forms.
struct TDialogSkin {
    explicit TDialogSkin(bool SmallImages = true, bool Bordered = false, const std::string& Sections = {})
        : Manager(New<TkSkinManager>(nullptr))
    {
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        const std::string Text = DialogSkinText(SmallImages, Bordered) + Sections;
        Skins.AddFolder("Dialogs", {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                    {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}});
        Manager->SetSkinDirectory(Skins.Root);
        Manager->SetSkinName("Dialogs");
    }
    ~TDialogSkin() { Manager->Free(); }
    TDialogSkin(const TDialogSkin&) = delete;
    TDialogSkin& operator=(const TDialogSkin&) = delete;

    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
};

// The WM_SYSCOMMAND codes the template dialogs received.
inline std::vector<UINT>& SysCommands()
{
    static std::vector<UINT> Commands;
    return Commands;
}

// WM_INITDIALOG answers FALSE: focusing the first control would activate the dialog, and
// the hook would skin it before the test does.
inline INT_PTR CALLBACK TemplateDialogProc(HWND, UINT Msg, WPARAM WParam, LPARAM)
{
    if (Msg == WM_SYSCOMMAND)
        SysCommands().push_back(static_cast<UINT>(WParam & 0xFFF0));
    return FALSE;
}

// An in-memory dialog template: the dialog and its items in dialog units, the items'
// classes by name.
class TDialogTemplate {
public:
    TDialogTemplate(DWORD Style, const wchar_t* Caption, int Width, int Height)
    {
        AddDWord(Style | DS_SETFONT);
        AddDWord(0);
        FCountAt = FWords.size();
        FWords.push_back(0);
        for (int Value : {0, 0, Width, Height})
            FWords.push_back(static_cast<WORD>(Value));
        FWords.push_back(0);  // no menu
        FWords.push_back(0);  // the dialog class
        AddText(Caption);
        FWords.push_back(8);
        AddText(L"MS Shell Dlg");
    }

    void Add(const wchar_t* Class, DWORD Style, int X, int Y, int Width, int Height, WORD Id)
    {
        if (FWords.size() % 2)
            FWords.push_back(0);
        AddDWord(Style | WS_CHILD | WS_VISIBLE);
        AddDWord(0);
        for (int Value : {X, Y, Width, Height})
            FWords.push_back(static_cast<WORD>(Value));
        FWords.push_back(Id);
        AddText(Class);
        AddText(L"");
        FWords.push_back(0);
        ++FWords[FCountAt];
    }

    // A modeless dialog; nothing is shown or activated.
    HWND Create(DLGPROC Proc = &TemplateDialogProc) const
    {
        return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(FWords.data()),
                                          nullptr, Proc, 0);
    }

private:
    void AddDWord(DWORD Value)
    {
        FWords.push_back(LOWORD(Value));
        FWords.push_back(HIWORD(Value));
    }
    void AddText(const wchar_t* Text)
    {
        for (; *Text; ++Text)
            FWords.push_back(static_cast<WORD>(*Text));
        FWords.push_back(0);
    }

    std::vector<WORD> FWords;
    size_t FCountAt = 0;
};

// A dialog window destroyed with the holder.
struct TDialogWindow {
    explicit TDialogWindow(HWND Wnd) : Handle(Wnd) {}
    ~TDialogWindow()
    {
        if (IsWindow(Handle))
            DestroyWindow(Handle);
    }
    TDialogWindow(const TDialogWindow&) = delete;
    TDialogWindow& operator=(const TDialogWindow&) = delete;

    HWND Handle;
};

// A dialog of the given style with one push button.
inline HWND DialogWithButton(DWORD Style)
{
    TDialogTemplate Template(Style, L"Settings", 200, 120);
    Template.Add(L"BUTTON", BS_PUSHBUTTON, 10, 90, 50, 14, IDOK);
    return Template.Create();
}

// A captioned dialog with a system menu and the given extra styles.
inline HWND CaptionedDialog(DWORD Style)
{
    return DialogWithButton(WS_POPUP | WS_CAPTION | WS_SYSMENU | Style);
}

// A dialog with a system menu but no caption, and the given extra styles.
inline HWND CaptionlessDialog(DWORD Style)
{
    return DialogWithButton(WS_POPUP | WS_SYSMENU | Style);
}
}  // namespace dialogtest
