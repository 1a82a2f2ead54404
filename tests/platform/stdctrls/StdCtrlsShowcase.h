// A form with each of the standard controls, laid out by Align and Anchors as the
// program's forms and frames are, and its picture.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ImageList.h"
#include "platform/core/FilePaths.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/Mask.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"

// Builds a 560 by 400 form in its constructor holding one of each standard control, and frees the
// form on destruction. The pointer fields keep only the controls whose places the showcase test
// checks.
struct TShowcase {
    TShowcase()
    {
        Form = MakeForm(560, 400);
        Form->SetCaption("Tarn Device Browser - standard controls");
        BuildMenu();
        // The menu bar took its height from the client area.
        Form->SetClientSize(560, 400);
        // The steps run in this order, and the showcase test expects the result: the toolbar along
        // the top, the status panel at the bottom, the side panel at 0, and the pages at 233, just
        // past the splitter.
        BuildTools();
        BuildStatus();
        BuildSide();
        auto* Splitter = New<TSplitter>(Form);
        Splitter->SetName("Splitter");
        // Left 230 is the side panel's width, so the splitter stands between the side panel and
        // the pages.
        Splitter->SetLeft(230);
        Splitter->SetParent(Form);
        BuildPages();
    }
    ~TShowcase() { Form->Free(); }

    // Every control is made with New<T>(Form) whatever Parent is. A status panel, group box or tab
    // sheet passed as Parent only holds it on screen.
    template <class T>
    T* Add(TWinControl* Parent, int Left, int Top, int Width, int Height, const std::string& Name)
    {
        T* Control = New<T>(Form);
        Control->SetName(Name);
        Control->SetBounds(Left, Top, Width, Height);
        Control->SetParent(Parent);
        return Control;
    }

    // The 10 by 10 size is only a start, since a label grows to fit its caption.
    TLabel* AddLabel(TWinControl* Parent, int Left, int Top, const std::string& Caption, const std::string& Name)
    {
        auto* Label = Add<TLabel>(Parent, Left, Top, 10, 10, Name);
        Label->SetCaption(Caption);
        return Label;
    }

    void BuildMenu()
    {
        auto* Menu = New<TMainMenu>(Form);
        for (const char* Caption : {"&File", "&About"}) {
            auto* Item = New<TMenuItem>(Form);
            Item->SetCaption(Caption);
            Menu->Items()->Add(Item);
        }
        Form->SetMenu(Menu);
    }

    void BuildTools()
    {
        auto* Images = New<TImageList>(Form);
        auto Strip = std::unique_ptr<TBitmap, TObjectDeleter>(New<TBitmap>());
        // The 48 by 16 strip holds three 16-pixel images side by side. Each image gets a clBtnFace
        // background, which AddMasked is given as the mask colour, and a circle inset by 2 pixels.
        // For image 1 that fills x 16 to 32 and draws the circle from 18 to 30.
        Strip->SetSize(48, 16);
        const TColor Colours[] = {clRed, clGreen, clBlue};
        for (int I = 0; I < 3; ++I) {
            Strip->Canvas()->Brush()->SetColor(clBtnFace);
            Strip->Canvas()->FillRect({I * 16, 0, I * 16 + 16, 16});
            Strip->Canvas()->Brush()->SetColor(Colours[I]);
            Strip->Canvas()->Ellipse(I * 16 + 2, 2, I * 16 + 14, 14);
        }
        // The strip is freed by TObjectDeleter when BuildTools returns.
        Images->AddMasked(Strip.get(), clBtnFace);
        Tools = New<TToolBar>(Form);
        Tools->SetName("Tools");
        Tools->SetParent(Form);
        Tools->SetImages(Images);
        Tools->SetFlat(true);
        Tools->SetAutoSize(true);
        // The sequence 0, 1, -1, 2 gives two plain buttons, an 8-pixel separator with image index
        // -1, and a check button showing image 2.
        for (int Image : {0, 1, -1, 2}) {
            auto* Button = New<TToolButton>(Form);
            Button->SetStyle(Image < 0 ? tbsSeparator : (Image == 2 ? tbsCheck : tbsButton));
            if (Image < 0)
                Button->SetWidth(8);
            Button->SetImageIndex(Image);
            Button->SetParent(Tools);
        }
    }

    void BuildStatus()
    {
        // These bounds only give the 30-pixel height. With alBottom the panel spans the width and
        // sits at the bottom, which is Bounds(0, 370, 560, 30) in a 400-high client.
        Status = Add<TPanel>(Form, 0, 0, 560, 30, "Status");
        Status->SetAlign(alBottom);
        Status->SetBevelOuter(bvLowered);
        Status->SetAlignment(taLeftJustify);
        Status->SetCaption("  Ready");
        // Left 560 - 8 - 75 = 477 leaves 8 pixels to the panel's right edge. akRight keeps that
        // gap as the form widens, so at 640 the button's left is 557.
        Close = Add<TButton>(Status, 560 - 8 - 75, 3, 75, 24, "Close");
        Close->SetCaption("Close");
        Close->SetAnchors({akRight, akTop});
        // The divider is anchored right too, so it moves with Close rather than staying at 380.
        auto* Bevel = Add<TBevel>(Status, 380, 4, 2, 22, "Divider");
        Bevel->SetShape(bsLeftLine);
        Bevel->SetAnchors({akRight, akTop});
    }

    void BuildSide()
    {
        Side = Add<TPanel>(Form, 0, 0, 230, 100, "Side");
        Side->SetAlign(alLeft);
        Side->SetBevelOuter(bvNone);
        AddLabel(Side, 8, 12, "Name", "NameLabel");
        auto* Name = Add<TEdit>(Side, 49, 8, 170, 21, "BoxName");
        Name->SetText("KEL2-10 stage left");
        AddLabel(Side, 8, 40, "IP", "IpLabel");
        // Four mask edits 34 wide at a 38-pixel step leave 4-pixel gaps; the fourth starts at 49 +
        // 3 * 38 = 163.
        const char* Octets[] = {"192", "168", "0", "197"};
        for (int I = 0; I < 4; ++I) {
            auto* Octet = Add<TMaskEdit>(Side, 49 + I * 38, 36, 34, 21, "Octet" + std::to_string(I + 1));
            Octet->SetEditMask("999;1;_");
            Octet->SetText(Octets[I]);
        }
        auto* Dhcp = Add<TCheckBox>(Side, 8, 64, 97, 17, "DHCP");
        Dhcp->SetCaption("Use DHCP");
        Dhcp->SetAlignment(taLeftJustify);
        Dhcp->SetChecked(true);
        AddLabel(Side, 8, 88, "DHCP Timeout", "TimeoutLabel");
        auto* Timeout = Add<TComboBox>(Side, 8, 104, 150, 21, "Timeout");
        Timeout->SetStyle(csDropDownList);
        // Quoting keeps the spaces and the parentheses inside an item, so this makes three items.
        // Index 2 selects "6 seconds (2+4)".
        Timeout->Items()->SetCommaText("\"No DHCP\",\"2 seconds\",\"6 seconds (2+4)\"");
        Timeout->SetItemIndex(2);

        auto* Port = Add<TGroupBox>(Side, 8, 134, 214, 92, "Port1");
        Port->SetCaption("Port 1");
        AddLabel(Port, 8, 22, "Mode", "ModeLabel");
        auto* Mode = Add<TComboBox>(Port, 60, 18, 140, 21, "Mode");
        Mode->SetStyle(csDropDownList);
        Mode->Items()->SetCommaText("Disabled,\"DMX Out\",\"DMX In\"");
        Mode->SetItemIndex(1);
        AddLabel(Port, 8, 50, "Universe", "UniverseLabel");
        auto* Universe = Add<TEdit>(Port, 60, 46, 50, 21, "UniverseEdit");
        Universe->SetReadOnly(true);
        // The up-down is tied to the read-only Universe edit, with a maximum of 32767 and position
        // 1.
        auto* UpDown = Add<TUpDown>(Port, 110, 46, 17, 21, "Universe");
        UpDown->SetMax(32767);
        UpDown->SetAssociate(Universe);
        UpDown->SetPosition(1);
        auto* Termination = Add<TCheckBox>(Port, 136, 48, 70, 17, "Termination");
        Termination->SetCaption("Term.");
        auto* Boxes = Add<TListBox>(Side, 8, 232, 214, 60, "Boxes");
        Boxes->Items()->SetCommaText("KEL2-10,KEL2-10/100,KEL8");
        Boxes->SetItemIndex(2);
        // Anchored top and bottom, the list box stretches as the side panel grows. The scroll bar
        // and the static text below it are anchored only to the bottom, so they move down instead.
        Boxes->SetAnchors({akLeft, akTop, akBottom});
        auto* Scroll = Add<TScrollBar>(Side, 8, 298, 214, 17, "Scroll");
        Scroll->SetPosition(30);
        Scroll->SetAnchors({akLeft, akBottom});
        auto* Static = Add<TStaticText>(Side, 8, 320, 100, 17, "Static");
        Static->SetCaption("Static text");
        Static->SetBorderStyle(sbsSunken);
        Static->SetAnchors({akLeft, akBottom});
    }

    void BuildPages()
    {
        // alClient makes these placeholder bounds irrelevant: the page control takes whatever the
        // other aligned controls leave.
        Pages = Add<TPageControl>(Form, 0, 0, 100, 100, "Pages");
        Pages->SetAlign(alClient);
        auto* Boxes = New<TTabSheet>(Form);
        Boxes->SetName("BoxesSheet");
        Boxes->SetCaption("Predefined Boxes");
        Boxes->SetPageControl(Pages);
        auto* Other = New<TTabSheet>(Form);
        Other->SetName("OtherSheet");
        Other->SetCaption("Other");
        Other->SetPageControl(Pages);

        // Each sheet is made with the form passed to New and then joined to Pages. The grid fills
        // the "Predefined Boxes" sheet.
        Grid = Add<TStringGrid>(Boxes, 0, 0, 100, 100, "Grid");
        Grid->SetAlign(alClient);
        Grid->SetColCount(4);
        Grid->SetColWidths(0, 60);
        Grid->SetColWidths(1, 100);
        // Adds row selection and column sizing to the grid's current options instead of replacing
        // them.
        Grid->SetOptions(Grid->Options() + TGridOptions{goRowSelect, goColSizing});
        const char* Header[] = {"", "IP", "Range 1", "Range 2"};
        const char* Row[] = {"KEL2/10", "192.168.0.10", "1-512", "1-512"};
        // SetCells takes the column first. Row 0 holds the header and row 1 the one box.
        for (int C = 0; C < 4; ++C) {
            Grid->SetCells(C, 0, Header[C]);
            Grid->SetCells(C, 1, Row[C]);
        }

        auto* Memo = Add<TMemo>(Other, 8, 8, 150, 60, "Notes");
        Memo->Lines()->Add("A memo with");
        Memo->Lines()->Add("two lines");
        auto* Paint = Add<TPaintBox>(Other, 170, 8, 60, 60, "Paint");
        // The handler captures Paint itself and draws a teal circle filling the 60 by 60 box on
        // each paint.
        Paint->OnPaint = [Paint](TObject*) {
            Paint->Canvas()->Brush()->SetColor(clTeal);
            Paint->Canvas()->Ellipse(0, 0, 60, 60);
        };
        auto* Speed = Add<TSpeedButton>(Other, 8, 76, 60, 24, "Speed");
        Speed->SetCaption("Speed");
        auto* Box = Add<TScrollBox>(Other, 8, 108, 150, 60, "ScrollBox");
        // The inner panel, 200 by 100, is larger than the 150 by 60 scroll box, so the box has
        // content beyond its view.
        Add<TPanel>(Box, 0, 0, 200, 100, "Inside")->SetCaption("Scrolled");
    }

    // These stay null until the constructor's build steps assign them.
    TForm* Form = nullptr;
    TToolBar* Tools = nullptr;
    TPanel* Status = nullptr;
    TButton* Close = nullptr;
    TPanel* Side = nullptr;
    TPageControl* Pages = nullptr;
    TStringGrid* Grid = nullptr;
};

// The folder of the test program, where pictures for people are left.
inline std::string PictureFolder()
{
    char Path[MAX_PATH] = {};
    // A null module gives the path of the running test program; ExtractFilePath keeps its folder.
    GetModuleFileNameA(nullptr, Path, MAX_PATH);
    return ExtractFilePath(Path);
}

// The whole window of a form, frame and all, as the screen shows it.
inline TBitmapPtr PrintForm(TForm* Form)
{
    RECT Window;
    // The window rectangle is in screen coordinates and includes the frame, so the picture takes
    // the whole window's size.
    GetWindowRect(Form->Handle(), &Window);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Window.right - Window.left, Window.bottom - Window.top);
    // The whole window, frame and children, is redrawn at once, and Pump runs what that posts,
    // before the screen is copied.
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    HDC Screen = GetDC(nullptr);
    // BitBlt copies from the screen rather than from the window, so anything covering the form at
    // that moment shows in the picture.
    BitBlt(Picture->Canvas()->Handle(), 0, 0, Picture->Width(), Picture->Height(), Screen, Window.left, Window.top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    return Picture;
}
