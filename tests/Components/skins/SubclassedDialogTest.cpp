// A form of system windows, each with its skin subclass: painted together, pictured in the
// build tree, and repainted many times without using up GDI objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skEditWnds.h"
#include "Components/skins/engine/skListWnds.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "platform/CommandLine.h"
#include "tests/Components/skins/SubclassTestWindows.h"

using subclasstest::TScrollSkin;

namespace {
constexpr TColor ButtonFace = RGB(70, 90, 160);
constexpr TColor BoxFace = RGB(230, 220, 170);
constexpr TColor GroupFrame = RGB(140, 60, 40);

// Adds four sections, each painted in one colour whether hot or not with black state-0 text, then
// refreshes the manager's common indexes once every section is in place.
struct TDialogSkin : TScrollSkin {
    TDialogSkin()
    {
        for (auto [Name, Color] : {std::pair{"BUTTON", ButtonFace}, std::pair{"CHECKBOX", BoxFace},
                                   std::pair{"GROUPBOX", GroupFrame}, std::pair{"GLOBALINFO", BoxFace}}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = Color;
            Data.HotColor = Color;
            Data.FontColor[0] = clBlack;
            Manager->Sections().push_back(Data);
        }
        Manager->UpdateCommonIndexes();
    }
};

// Makes a visible child of the given system class at form-client coordinates, owned by the running
// module.
HWND Child(HWND Parent, const char* Class, const char* Text, DWORD Style, int X, int Y, int W, int H)
{
    return CreateWindowExA(0, Class, Text, WS_CHILD | WS_VISIBLE | Style, X, Y, W, H, Parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Five system controls on one form, each wrapped in the skin subclass whose section the test
// expects. The static uses the "CHECKBOX" section, so it should paint BoxFace.
struct TSubclassedDialog {
    TSubclassedDialog()
    {
        Form = MakeForm(300, 200);
        // The form's window must exist before the children are created inside it.
        Form->HandleNeeded();
        HWND P = Form->Handle();
        TkSkinManager* M = Skin.Manager;
        Group = Child(P, "BUTTON", "Settings", BS_GROUPBOX, 10, 10, 280, 80);
        Button = Child(P, "BUTTON", "Apply", BS_PUSHBUTTON, 10, 160, 80, 26);
        Check = Child(P, "BUTTON", "Enabled", BS_AUTOCHECKBOX, 20, 30, 100, 20);
        Edit = Child(P, "EDIT", "Text", WS_BORDER | WS_VSCROLL | ES_MULTILINE, 10, 100, 150, 50);
        Static = Child(P, "STATIC", "Name", 0, 180, 100, 100, 20);
        Subclasses.emplace_back(New<TskGroupBoxWnd>(Group, false, "GROUPBOX", M, nullptr));
        Subclasses.emplace_back(New<TskBtnWnd>(Button, false, "BUTTON", M, nullptr));
        Subclasses.emplace_back(New<TskCheckBoxWnd>(Check, false, "CHECKBOX", M, nullptr));
        Subclasses.emplace_back(New<TskEditWnd>(Edit, true, "EDIT", M, nullptr));
        Subclasses.emplace_back(New<TskStaticWnd>(Static, false, "CHECKBOX", M, nullptr));
        // Shows the form without taking activation from other windows.
        ShowWindow(P, SW_SHOWNOACTIVATE);
    }
    ~TSubclassedDialog()
    {
        // The subclasses are released first, while their child windows still exist; freeing the
        // form destroys those windows.
        Subclasses.clear();
        Form->Free();
    }
    // Every child erases and prints itself into the picture at its place.
    void Print(TBitmap* Picture)
    {
        // Each child gets its own saved DC state, so one child's origin and clip never affect the
        // next. For example, the button at (10,160), 80 by 26, gets origin (10,160) and clip
        // (0,0)-(80,26).
        for (HWND Wnd : {Group, Button, Check, Edit, Static}) {
            RECT R{};
            GetWindowRect(Wnd, &R);
            // GetWindowRect gives screen coordinates, and mapping both corners into the form's
            // client area gives the picture's coordinates.
            MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&R), 2);
            HDC DC = Picture->Canvas()->Handle();
            const int Saved = SaveDC(DC);
            SetViewportOrgEx(DC, R.left, R.top, nullptr);
            IntersectClipRect(DC, 0, 0, R.right - R.left, R.bottom - R.top);
            SendMessageA(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
            SendMessageA(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
            RestoreDC(DC, Saved);
        }
    }

    // Declared before the other members, so the skin is built before the constructor uses its
    // Manager and is destroyed after the destructor body has released the subclasses.
    TDialogSkin Skin;
    TForm* Form = nullptr;
    HWND Group, Button, Check, Edit, Static;
    std::vector<std::unique_ptr<TskMainWnd, TObjectDeleter>> Subclasses;
};
}

TEST(SubclassedDialog, ThePicturedDialogShowsEveryChildInItsSkinSection)
{
    TSubclassedDialog Dialog;
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(300, 200));
    FillDC(Picture->Canvas()->Handle(), Rect(0, 0, 300, 200), clWhite);
    Dialog.Print(Picture.get());
    TCanvas* C = Picture->Canvas();
    // Each point lies inside its control near an edge: the button spans 10..90 by 160..186, and
    // the check box spans 20..120 by 30..50.
    EXPECT_EQ(C->Pixels(12, 162), ButtonFace) << "push button";
    EXPECT_EQ(C->Pixels(200, 85), GroupFrame) << "group box frame";
    EXPECT_EQ(C->Pixels(118, 32), BoxFace) << "check box";
    EXPECT_EQ(C->Pixels(275, 118), BoxFace) << "static";
    int Unskinned = 0;
    for (int Y = 100; Y < 120; ++Y)
        for (int X = 180; X < 280; ++X)
            Unskinned += C->Pixels(X, Y) == clWhite ? 1 : 0;
    EXPECT_EQ(Unskinned, 0) << "the static's text lies on the section, with no box of its own";
    const std::filesystem::path Out = std::filesystem::path(ParamStr(0)).parent_path() / "subclassed-dialog.bmp";
    Picture->SaveToFile(Out.string());
    EXPECT_TRUE(std::filesystem::exists(Out));
}

TEST(SubclassedDialog, RepaintsLeaveTheGdiObjectCountFlat)
{
    TSubclassedDialog Dialog;
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(CreateBmp24(300, 200));
    // One print before counting, so objects created on the first paint are not counted as growth.
    Dialog.Print(Picture.get());
    const DWORD Before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int I = 0; I < 1000; ++I) {
        Dialog.Print(Picture.get());
        for (const auto& Sub : Dialog.Subclasses)
            if (auto* Scroll = dynamic_cast<TskScrollWnd*>(Sub.get()))
                Scroll->PaintScrollBars(Scroll->WndHandle, nullptr);
    }
    const DWORD After = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // After 1000 rounds of printing and scroll-bar painting, at most two more GDI objects are
    // allowed.
    EXPECT_LE(After, Before + 2);
}
