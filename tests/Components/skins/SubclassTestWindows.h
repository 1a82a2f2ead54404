// Windows for the subclass tests: a raw probe window whose own procedure logs what reaches
// it, and a skin made in code whose manager can be switched on and off.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollBars.h"
#include "tests/Components/skins/SkinTestControls.h"

namespace subclasstest {
// Skin state for a toolkit control, in the manager's hands; a section is set when given
// (without one the subclass made over it sets its own).
inline TkCommonData* ControlSkinData(TControl* Control, TkSkinManager* Manager, const std::string& Section = {})
{
    auto* Data = New<TkCommonData>(nullptr, true);
    Data->OwnerControl = Control;
    Data->SetSkinManager(Manager);
    if (!Section.empty())
        Data->SetSkinSection(Section);
    return Data;
}

// A top-level or child window of a class of its own, not made by the toolkit. Its
// procedure logs every message and answers SMC_GETBGCOLOR with BgColorAnswer.
class TProbeWindow {
public:
    explicit TProbeWindow(HWND Parent = nullptr, DWORD Style = WS_OVERLAPPEDWINDOW, int Width = 120, int Height = 90,
                          const char* ClassName = "TarnSubclassProbe", DWORD ExStyle = 0)
    {
        Register(ClassName);
        const DWORD Kind = Parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
        Handle = CreateWindowExA(ExStyle, ClassName, "Probe", Kind | Style, 10, 10, Width, Height, Parent, nullptr,
                                 GetModuleHandleA(nullptr), this);
        Log.clear();
    }
    ~TProbeWindow()
    {
        if (IsWindow(Handle))
            DestroyWindow(Handle);
    }
    TProbeWindow(const TProbeWindow&) = delete;
    TProbeWindow& operator=(const TProbeWindow&) = delete;

    intptr_t Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) const
    {
        return SendMessageA(Handle, Msg, WParam, LParam);
    }
    intptr_t Command(uint16_t Code, intptr_t LParam = 0) const { return Send(SM_SKINCMD, SkinCommandWParam(Code), LParam); }
    // How often the window's own procedure saw the message (and skin command).
    int Heard(UINT Msg, uint16_t Code = 0) const
    {
        int Count = 0;
        for (const TMessage& Message : Log)
            Count += Message.Msg == Msg && (Msg != SM_SKINCMD || SkinCommandOf(Message.WParam) == Code) ? 1 : 0;
        return Count;
    }
    std::vector<UINT> Codes(UINT Msg) const
    {
        std::vector<UINT> Found;
        for (const TMessage& Message : Log)
            if (Message.Msg == Msg)
                Found.push_back(LOWORD(Message.WParam));
        return Found;
    }

    HWND Handle = nullptr;
    std::vector<TMessage> Log;
    intptr_t BgColorAnswer = 0;
    intptr_t BeforeScrollAnswer = 0;
    // The answer to BM_GETSTATE: the probe stands in for a button.
    intptr_t ButtonState = 0;
    // Answers SMC_GETBG with this image when set.
    TBitmap* Background = nullptr;
    // Lines and pages move the position as a list would.
    bool ScrollsItself = false;

    static WNDPROC OwnProc() { return &Proc; }

private:
    void Scroll(int Bar, int Code)
    {
        SCROLLINFO Info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(Handle, Bar, &Info);
        const int Page = static_cast<int>(Info.nPage);
        const int Moves[] = {-1, 1, -Page, Page};
        if (Code > SB_PAGEDOWN)
            return;
        Info.fMask = SIF_POS;
        Info.nPos += Moves[Code];
        SetScrollInfo(Handle, Bar, &Info, FALSE);
    }

public:
    // The class registered once; a window made of it without a probe logs nothing.
    static void Register(const char* ClassName)
    {
        WNDCLASSA Class{};
        if (GetClassInfoA(GetModuleHandleA(nullptr), ClassName, &Class))
            return;
        Class.lpfnWndProc = &Proc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.lpszClassName = ClassName;
        Class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&Class);
    }
    static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
    {
        if (Msg == WM_NCCREATE)
            SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
        auto* Self = reinterpret_cast<TProbeWindow*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
        if (Self)
            Self->Log.push_back({Msg, WParam, LParam, 0});
        if (Msg == WM_NCDESTROY)
            SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
        if (Self && Msg == SM_SKINCMD && SkinCommandOf(WParam) == SMC_GETBGCOLOR)
            return Self->BgColorAnswer;
        if (Self && Msg == SM_SKINCMD && SkinCommandOf(WParam) == SMC_BEFORESCROLL)
            return Self->BeforeScrollAnswer;
        if (Self && Msg == BM_GETSTATE)
            return Self->ButtonState;
        if (Self && Msg == SM_SKINCMD && SkinCommandOf(WParam) == SMC_GETBG && Self->Background) {
            auto* Info = reinterpret_cast<TskBackgroundInfo*>(LParam);
            Info->BgType = bgCachedImage;
            Info->Bmp = Self->Background;
            Info->OffsetX = Info->OffsetY = 0;
            return 0;
        }
        if (Self && Self->ScrollsItself && (Msg == WM_VSCROLL || Msg == WM_HSCROLL)) {
            Self->Scroll(Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(WParam));
            return 0;
        }
        if (Msg == WM_PAINT && WParam != 0)
            return 0;
        return DefWindowProcA(Wnd, Msg, WParam, LParam);
    }
};

// A manager with one section, active from the start.
struct TActiveSkin : TOneSectionSkin {
    explicit TActiveSkin(const std::string& Name) : TOneSectionSkin(Name) { Manager->SkinData()->Active = true; }
};

// The colours of the scroll-bar sections of TScrollSkin: normal, then hot.
struct TScrollSectionColor {
    const char* Name;
    TColor Normal;
    TColor Hot;
};
inline constexpr TScrollSectionColor ScrollSections[] = {
    {"SCROLLBAR1H", RGB(200, 10, 10), RGB(250, 10, 10)},    {"SCROLLBAR2H", RGB(10, 200, 10), RGB(10, 250, 10)},
    {"SCROLLBAR1V", RGB(200, 100, 10), RGB(250, 100, 10)},  {"SCROLLBAR2V", RGB(10, 100, 200), RGB(10, 100, 250)},
    {"SCROLLBTNLEFT", RGB(30, 30, 30), RGB(60, 60, 60)},    {"SCROLLBTNRIGHT", RGB(40, 40, 40), RGB(70, 70, 70)},
    {"SCROLLBTNTOP", RGB(80, 30, 30), RGB(120, 30, 30)},    {"SCROLLBTNBOTTOM", RGB(30, 80, 30), RGB(30, 120, 30)},
    {"SCROLLSLIDERH", RGB(90, 90, 20), RGB(130, 130, 20)},  {"SCROLLSLIDERV", RGB(20, 90, 90), RGB(20, 130, 130)},
};
inline TScrollSectionColor ScrollSection(const std::string& Name)
{
    for (const TScrollSectionColor& Section : ScrollSections)
        if (Name == Section.Name)
            return Section;
    return {"", 0, 0};
}

// The scroll-bar sections in their plain colours, added to Manager's skin.
inline void AddScrollSections(TkSkinManager* Manager)
{
    for (const TScrollSectionColor& Colors : ScrollSections) {
        TkGeneralData Data;
        Data.ClassName = Colors.Name;
        Data.Color = Colors.Normal;
        Data.HotColor = Colors.Hot;
        Manager->Sections().push_back(Data);
    }
    Manager->UpdateCommonIndexes();
}

// An active skin whose scroll-bar sections are plain colours, with the section EDIT for
// the scrolled windows.
struct TScrollSkin : TActiveSkin {
    static constexpr TColor EditColor = RGB(240, 240, 200);
    TScrollSkin() : TActiveSkin("EDIT")
    {
        Section().Color = EditColor;
        AddScrollSections(Manager);
    }
};
// The skin's size grip (GLOBALINFO's GRIPIMAGE), added to Manager's skin: three cells of
// 6 x 6 in Colour, each with its outer half, towards the corner it sizes from, in
// CornerColour.
inline void AddGripImage(TkSkinManager* Manager, TColor Colour, TColor CornerColour)
{
    if (Manager->GetSkinIndex("GLOBALINFO") < 0) {
        TkGeneralData Global;
        Global.ClassName = "GLOBALINFO";
        Manager->Sections().push_back(Global);
    }
    TkMaskData Grip;
    Grip.Bmp = CreateBmp24(18, 6);
    for (int Cell = 0; Cell < 18; Cell += 6) {
        FillDC(Grip.Bmp->Canvas()->Handle(), Rect(Cell, 0, Cell + 3, 6), Colour);
        FillDC(Grip.Bmp->Canvas()->Handle(), Rect(Cell + 3, 0, Cell + 6, 6), CornerColour);
    }
    Grip.ClassName = "GLOBALINFO";
    Grip.PropertyName = "GRIPIMAGE";
    Grip.R = Rect(0, 0, 18, 6);
    Grip.ImageCount = 3;
    Grip.ImgType = itisaGlyph;
    Grip.Manager = Manager;
    Manager->Images().push_back(Grip);
    Manager->UpdateCommonIndexes();
}
inline SCROLLINFO Info(int Min, int Max, int Page, int Pos)
{
    SCROLLINFO SI{};
    SI.cbSize = sizeof(SI);
    SI.fMask = SIF_ALL;
    SI.nMin = Min;
    SI.nMax = Max;
    SI.nPage = static_cast<UINT>(Page);
    SI.nPos = Pos;
    return SI;
}

// A top-level form with a scrollable probe in its client area (or in a panel in it),
// subclassed with a TskScrollWnd of the scroll skin.
struct TScrolledProbe {
    explicit TScrolledProbe(bool Active = true, bool Nested = false)
    {
        Skin.Manager->SkinData()->Active = Active;
        Form = MakeForm(220, 160);
        Form->HandleNeeded();
        HWND Parent = Form->Handle();
        if (Nested) {
            Panel = std::make_unique<TProbeWindow>(Parent, 0, 200, 150);
            Parent = Panel->Handle;
        }
        // The probe fills the bottom-right corner of its parent's client area.
        RECT Client{};
        GetClientRect(Parent, &Client);
        Probe = std::make_unique<TProbeWindow>(Parent, WS_VSCROLL | WS_HSCROLL | WS_BORDER, 150, 110);
        SetWindowPos(Probe->Handle, nullptr, Client.right - 150, Client.bottom - 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (int Bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO SI = Info(0, 99, 10, 0);
            SetScrollInfo(Probe->Handle, Bar, &SI, FALSE);
        }
        Scroll = New<TskScrollWnd>(Probe->Handle, true, "EDIT", Skin.Manager, nullptr);
        Probe->Log.clear();
    }
    ~TScrolledProbe()
    {
        FreeAndNil(Scroll);
        Probe.reset();
        Panel.reset();
        Form->Free();
    }

    TRect BarRect(int Kind) const
    {
        TRect R;
        Scroll->GetBarRect(Kind, Probe->Handle, R);
        return R;
    }
    // A screen point as the client coordinates a captured mouse message carries.
    LPARAM ClientPoint(int X, int Y) const
    {
        POINT P{X, Y};
        ScreenToClient(Probe->Handle, &P);
        return MAKELPARAM(P.x, P.y);
    }
    void Press(int Kind, int X, int Y) const
    {
        Probe->Send(WM_NCLBUTTONDOWN, Kind == SB_HORZ ? HTHSCROLL : HTVSCROLL, MAKELPARAM(X, Y));
    }
    void MoveTo(int X, int Y) const { Probe->Send(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(X, Y)); }
    void Release() const { Probe->Send(WM_LBUTTONUP, 0, 0); }
    void Tick(UINT_PTR Id) const { Probe->Send(WM_TIMER, Id, 0); }

    // The scroll requests the probe received: code and the position of the high word.
    std::vector<std::pair<int, int>> Requests(UINT Msg) const
    {
        std::vector<std::pair<int, int>> Found;
        for (const TMessage& Message : Probe->Log)
            if (Message.Msg == Msg)
                Found.emplace_back(LOWORD(Message.WParam), static_cast<int16_t>(HIWORD(Message.WParam)));
        return Found;
    }

    TScrollSkin Skin;
    TForm* Form = nullptr;
    std::unique_ptr<TProbeWindow> Panel;
    std::unique_ptr<TProbeWindow> Probe;
    TskScrollWnd* Scroll = nullptr;
};

}  // namespace subclasstest
