// A form skinned by a small skin of its own, for the tests of the form skin provider:
// the form counts the WM_NCPAINT messages reaching its window and records the system
// commands it gets instead of acting on them.
#pragma once

#include <algorithm>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/ControlMessages.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/TestSkinFolder.h"

namespace skinframe {
constexpr TColor TitleColor = RGB(30, 60, 150);
constexpr TColor FormColor = RGB(200, 190, 170);
constexpr TColor MDIAreaColor = RGB(90, 140, 60);

// The form's border is the painters' masked 12 x 12 border cell, whose key-coloured
// corner pixels the window region leaves out; the caption is a plain colour, the close
// button a 20 x 18 glyph and the size grip the painters' 8 x 8 glyph; the MDI area is a
// plain colour. FormExtra adds keys to the form's section, GlobalExtra to GLOBALINFO.
inline std::string FrameSkinText(int BorderCells, const std::string& FormExtra, const std::string& GlobalExtra = {})
{
    return "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\nBISPACE=2\nBIRIGHT=5\nBILEFT=4\n"
           "BICONCLOSE=@0000,0000,0060,0018,3,0\nGRIPIMAGE=@0040,0000,0064,0008,3,0\n" +
           GlobalExtra + "[FORM]\nCOLOR=" + std::to_string(FormColor) + "\nHOTCOLOR=" + std::to_string(FormColor) +
           "\nBORDERSMASK=^0000,0000,0036,0024,0004,0004,0004,0004," + std::to_string(BorderCells) + ",1,1,0\n" +
           FormExtra + "[FORMTITLE]\nCOLOR=" + std::to_string(TitleColor) + "\nHOTCOLOR=" + std::to_string(TitleColor) +
           "\n"
           "[MDIAREA]\nCOLOR=" +
           std::to_string(MDIAreaColor) + "\nHOTCOLOR=" + std::to_string(MDIAreaColor) + "\n";
}

// A form that counts the WM_NCPAINT messages reaching its window, before the provider.
class TFrameForm : public TForm {
    TARN_CLASS(TFrameForm, TForm)
public:
    explicit TFrameForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this))
    {
        auto Hooked = WindowProc;
        WindowProc = [this, Hooked](TMessage& Message) {
            if (Message.Msg == WM_NCPAINT)
                ++NcPaints;
            Hooked(Message);
        };
    }

    TkSkinProvider* Provider;
    int NcPaints = 0;
    int RecreatesHeard = 0;
    int NcPressesHeard = 0;
    std::vector<uintptr_t> SysCommands;
    // Told every message that reaches the form's own handling.
    std::function<void(const TMessage&)> OnOwnMessage;
    // Messages the form's own handling drops, so that the system's modal loops never start.
    std::vector<UINT> Dropped;
    // System commands carried out, besides SC_MAXIMIZE and SC_RESTORE, instead of recorded.
    std::vector<uintptr_t> Carried;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (OnOwnMessage)
            OnOwnMessage(Message);
        if (std::find(Dropped.begin(), Dropped.end(), Message.Msg) != Dropped.end())
            return;
        if (Message.Msg == CM_RECREATEWND)
            ++RecreatesHeard;
        if (Message.Msg == WM_NCLBUTTONDOWN)
            ++NcPressesHeard;
        // System commands are only recorded: the tests' forms neither close nor move.
        if (Message.Msg == WM_SYSCOMMAND && (Message.WParam & 0xFFF0) != SC_MAXIMIZE &&
            (Message.WParam & 0xFFF0) != SC_RESTORE &&
            std::find(Carried.begin(), Carried.end(), Message.WParam & 0xFFF0) == Carried.end()) {
            SysCommands.push_back(Message.WParam);
            return;
        }
        inherited::Dispatch(Message);
    }
};

// A 16 x 16 icon of one colour; the caller frees it.
inline TIcon* SolidIcon(TColor Color)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Pixels(CreateBmp24(16, 16));
    FillDC(Pixels->Canvas()->Handle(), Rect(0, 0, 16, 16), Color);
    const std::vector<uint8_t> NoMask(32, 0);
    HBITMAP Mask = CreateBitmap(16, 16, 1, 1, NoMask.data());
    ICONINFO Info{TRUE, 0, 0, Mask, Pixels->Handle()};
    auto* Icon = New<TIcon>();
    Icon->SetHandle(CreateIconIndirect(&Info));
    DeleteObject(Mask);
    return Icon;
}

struct TFrameFixture {
    // The border image has three state cells unless asked otherwise; Files are laid into
    // the skin's folder beside its description and master bitmap.
    explicit TFrameFixture(int BorderCells = 3, const std::string& FormExtra = {}, const std::string& GlobalExtra = {},
                           const testskin::TItems& Files = {})
        : Manager(New<TkSkinManager>(nullptr))
    {
        skinfixture::TBmpHolder Master(skinfixture::MakeMaster());
        const std::string Text = FrameSkinText(BorderCells, FormExtra, GlobalExtra);
        testskin::TItems Items = {{"Options.dat", testskin::TBytes(Text.begin(), Text.end())},
                                  {"Master.bmp", testskin::BitmapFile(Master.get(), Skins.Scratch())}};
        Items.insert(Items.end(), Files.begin(), Files.end());
        Skins.AddFolder("Frame", Items);
        Manager->SetSkinDirectory(Skins.Root);
        Form = MakeForm<TFrameForm>(320, 200);
        Form->SetCaption("Skinned");
        Form->HandleNeeded();
        Manager->SetSkinName("Frame");
    }
    ~TFrameFixture()
    {
        FreeObject(Form);
        FreeObject(Manager);
    }

    void Show()
    {
        Form->Show();
        Application->ProcessMessages();
    }
    // A box beyond the client area both ways: the AutoScroll form shows both scroll bars.
    void ScrollBothWays()
    {
        Form->SetAutoScroll(true);
        Place<TPlainBox>(Form, 600, 500, 40, 20);
    }
    // Whether the window region holds the window point; the whole window without region.
    bool InRegion(int X, int Y) const
    {
        HRGN Region = CreateRectRgn(0, 0, 0, 0);
        const bool Has = GetWindowRgn(Form->Handle(), Region) != ERROR;
        const bool In = !Has || PtInRegion(Region, X, Y);
        DeleteObject(Region);
        return In;
    }
    // The screen point of a window point.
    LPARAM ScreenAt(int X, int Y) const
    {
        RECT Window;
        GetWindowRect(Form->Handle(), &Window);
        return MAKELPARAM(Window.left + X, Window.top + Y);
    }
    intptr_t HitTest(int X, int Y) const { return SendMessageA(Form->Handle(), WM_NCHITTEST, 0, ScreenAt(X, Y)); }
    static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
    bool HasRegion() const
    {
        HRGN Region = CreateRectRgn(0, 0, 0, 0);
        const bool Has = GetWindowRgn(Form->Handle(), Region) != ERROR;
        DeleteObject(Region);
        return Has;
    }

    testskin::TSkinFolder Skins;
    TkSkinManager* Manager;
    TFrameForm* Form;
};
}  // namespace skinframe
