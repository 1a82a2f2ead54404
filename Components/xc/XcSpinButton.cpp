#include "Components/xc/XcSpinButton.h"

#include <algorithm>
#include <bit>

#include <vssym32.h>

#include "Components/xc/XcClass.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {
constexpr std::array<TXcSpinButtonKind, 4> SpinKinds{sbUp, sbDown, sbLeft, sbRight};

int ButtonCount(TXcSpinButtons Buttons)
{
    return std::popcount(Buttons.Bits());
}

// The upper half of a pair takes the odd row; each half is drawn at its own height, so
// that both keep their outer edges.
int UpperHalfHeight(int Height)
{
    return (Height + 1) / 2;
}

int HalfCellHeight(TXcSpinButtonKind Kind, int Height)
{
    return Kind == sbUp ? UpperHalfHeight(Height) : Height - UpperHalfHeight(Height);
}

// DrawArrowGlyph takes the arrow's left/top corner; this puts the arrow's middle at (X, Y).
void DrawArrowAround(TCanvas* Canvas, int X, int Y, int Size, TColor Color, bool PointsDown, bool Enabled)
{
    const int Left = PointsDown ? X - (Size - 1) : X - Size / 2;
    DrawArrowGlyph(Canvas, Left, Y - (Size - 1) / 2, Size, Color, PointsDown, Enabled);
}

HRGN TriangleRegion(TPoint A, TPoint B, TPoint C)
{
    const POINT Points[3]{{A.X, A.Y}, {B.X, B.Y}, {C.X, C.Y}};
    return CreatePolygonRgn(Points, 3, WINDING);
}

// A small triangle pointing left or right with its centre at (X, Y).
void DrawSideTriangle(TCanvas* Canvas, int X, int Y, int Size, TColor Color, bool PointsLeft)
{
    Canvas->Pen()->SetColor(Color);
    for (int I = 0; I <= Size; ++I) {
        const int Column = PointsLeft ? X - Size / 2 + I : X + Size / 2 - I;
        Canvas->MoveTo(Column, Y - I);
        Canvas->LineTo(Column, Y + I + 1);
    }
}

int SpinThemePart(TXcSpinButtonKind Kind)
{
    switch (Kind) {
    case sbUp: return SPNP_UP;
    case sbDown: return SPNP_DOWN;
    case sbLeft: return SPNP_DOWNHORZ;
    case sbRight: return SPNP_UPHORZ;
    }
    return SPNP_UP;
}

int ScrollArrowState(TXcSpinButtonKind Kind, uint8_t State)
{
    static constexpr int First[4] = {ABS_UPNORMAL, ABS_DOWNNORMAL, ABS_LEFTNORMAL, ABS_RIGHTNORMAL};
    return First[Kind] + State;
}
}

TXcSpinButton::TXcSpinButton(TComponent* AOwner) : TXcGraphicControl(AOwner), FFaces(New<TBitmap>())
{
    SetCtlXP(true);
    SetBounds(Left(), Top(), 20, 20);
}

TXcSpinButton::~TXcSpinButton()
{
    DeleteRegions();
    if (FTimer)
        FTimer->StopTimer();
    FTimer.reset();
    CloseThemes();
}

void TXcSpinButton::SetButtons(TXcSpinButtons Value)
{
    if (FButtons == Value)
        return;
    FButtons = Value;
    Invalidate();
}

void TXcSpinButton::SetSpinStyle(uint8_t Value)
{
    if (FSpinStyle == Value)
        return;
    FSpinStyle = Value;
    Invalidate();
}

void TXcSpinButton::SetDiagonal(bool Value)
{
    if (FDiagonal == Value)
        return;
    FDiagonal = Value;
    if (!HasState(this, csLoading))
        Invalidate();
}

void TXcSpinButton::SetFrameStyle(TXcBorderStyle Value)
{
    if (FFrameStyle == Value)
        return;
    FFrameStyle = Value;
    Invalidate();
}

void TXcSpinButton::SetHotColor(TColor Value)
{
    if (FHotColor == Value)
        return;
    FHotColor = Value;
    Invalidate();
}

bool TXcSpinButton::IsThemedPainting()
{
    TXcApplication* App = xc::LibraryApplication;
    return ThemeSupported() && App && App->UseThemes() && GetCtlXP();
}

bool TXcSpinButton::HalfMode()
{
    return FButtons == TXcSpinButtons{sbUp, sbDown} && (IsThemedPainting() || (FSpinStyle == 0 && !FDiagonal));
}

void TXcSpinButton::OpenThemes()
{
    if (!IsThemedPainting() || !Parent() || !Parent()->HandleAllocated())
        return;
    // Opened for no window: a theme opened for the parent's window would become that window's
    // theme, and a system control standing there would draw itself as a scroll bar or a spin
    // control from then on.
    FScrollTheme = ThemeService().OpenThemeData(nullptr, "SCROLLBAR");
    FSpinTheme = ThemeService().OpenThemeData(nullptr, "SPIN");
    // A theme without these classes stays without them until the theme or the parent changes.
    FThemesOpened = true;
}

void TXcSpinButton::CloseThemes()
{
    for (HTHEME* Theme : {&FScrollTheme, &FSpinTheme}) {
        if (*Theme && ThemeService().Available())
            ThemeService().CloseThemeData(*Theme);
        *Theme = nullptr;
    }
    FThemesOpened = false;
}

void TXcSpinButton::SetParent(TWinControl* AParent)
{
    TXcGraphicControl::SetParent(AParent);
    CloseThemes();
    OpenThemes();
}

void TXcSpinButton::ThemeChanged()
{
    TXcGraphicControl::ThemeChanged();
    CloseThemes();
    OpenThemes();
    Invalidate();
}

void TXcSpinButton::DeleteRegions()
{
    for (HRGN& Region : FRegions) {
        if (Region)
            DeleteObject(Region);
        Region = nullptr;
    }
}

void TXcSpinButton::BuildRegions()
{
    DeleteRegions();
    const int W = Width();
    const int H = Height();
    if (ButtonCount(FButtons) == 1) {
        for (TXcSpinButtonKind Kind : SpinKinds)
            if (FButtons.Contains(Kind))
                FRegions[Kind] = CreateRectRgn(0, 0, W, H);
    } else if (FButtons == TXcSpinButtons{sbUp, sbDown}) {
        if (HalfMode()) {
            FRegions[sbUp] = CreateRectRgn(0, 0, W, UpperHalfHeight(H));
            FRegions[sbDown] = CreateRectRgn(0, UpperHalfHeight(H), W, H);
        } else {
            FRegions[sbUp] = TriangleRegion({0, H}, {W, 0}, {0, 0});
            FRegions[sbDown] = TriangleRegion({0, H}, {W, H}, {W, 0});
        }
    }
    for (HRGN Region : FRegions)
        if (Region)
            OffsetRgn(Region, Left(), Top());
}

TRect TXcSpinButton::ButtonBox(TXcSpinButtonKind Kind)
{
    BuildRegions();
    RECT Box{0, 0, 0, 0};
    if (FRegions[Kind])
        GetRgnBox(FRegions[Kind], &Box);
    return {Box.left, Box.top, Box.right, Box.bottom};
}

int TXcSpinButton::ColumnOf(TXcSpinButtonKind Kind) const
{
    int Column = 0;
    for (TXcSpinButtonKind Other : SpinKinds) {
        if (Other == Kind)
            return Column;
        if (FButtons.Contains(Other))
            ++Column;
    }
    return Column;
}

void TXcSpinButton::DrawFullFace(TCanvas* C, TXcSpinButtonKind Kind, uint8_t State, const TRect& Cell)
{
    const int W = Cell.Right - Cell.Left;
    const int H = Cell.Bottom - Cell.Top;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(Cell);
    TRect Frame{Cell.Left, Cell.Top, Cell.Left + (FSpinStyle == 1 ? W : W - 1), Cell.Top + H - 1};
    DrawBorderStyle(C, Frame, State == SpinPressed ? lsLowered : FFrameStyle, 0);
    const TColor Arrow = State == SpinDisabled ? clGray : State == SpinHot ? FHotColor : clBlack;
    const bool Enabled = State != SpinDisabled;
    const bool Pair = ButtonCount(FButtons) == 2;
    const int MiddleX = Frame.Left + (Frame.Width() - 1) / 2;
    const int MiddleY = Frame.Top + (Frame.Height() - 1) / 2;
    if (Kind == sbUp || Kind == sbDown) {
        int X = MiddleX;
        int Y = MiddleY;
        if (Pair) {
            X = Cell.Left + (Kind == sbUp ? W / 4 : 3 * W / 4);
            Y = Cell.Top + (Kind == sbUp ? H / 4 : 3 * H / 4);
        }
        DrawArrowAround(C, X, Y, 3, Arrow, Kind == sbDown, Enabled);
    } else {
        DrawSideTriangle(C, MiddleX, MiddleY, 2, Arrow, Kind == sbLeft);
    }
    if (!Pair)
        return;
    // The diagonal from the upper right to the lower left.
    const bool Pressed = State == SpinPressed;
    const TColor Line = Pressed ? static_cast<TColor>(0x808080) : Kind == sbUp ? static_cast<TColor>(0xC0C0C0) : clWhite;
    C->Pen()->SetColor(Line);
    C->MoveTo(Cell.Left + W - 1, Cell.Top);
    C->LineTo(Cell.Left - 1, Cell.Top + H);
    if (!Pressed)
        return;
    C->Pen()->SetColor(Kind == sbUp ? clWhite : static_cast<TColor>(0xC0C0C0));
    const int Side = Kind == sbUp ? -1 : 1;
    C->MoveTo(Cell.Left + W - 1 + Side, Cell.Top);
    C->LineTo(Cell.Left - 1 + Side, Cell.Top + H);
}

void TXcSpinButton::DrawHalfFace(TCanvas* C, TXcSpinButtonKind Kind, uint8_t State, const TRect& Cell)
{
    RECT Edge{Cell.Left, Cell.Top, Cell.Right, Cell.Bottom};
    DrawEdge(C->Handle(), &Edge, State == SpinPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const TColor Arrow = State == SpinDisabled ? clGray : State == SpinHot ? FHotColor : clBlack;
    // The middle row of the half, also for the odd heights that halves of odd controls have.
    DrawArrowAround(C, Cell.Left + Width() / 2, Cell.Top + (Cell.Height() - 1) / 2, 3, Arrow, Kind == sbDown,
                    State != SpinDisabled);
}

void TXcSpinButton::BuildFaces()
{
    const int W = Width();
    const bool Half = HalfMode();
    const int H = Half ? UpperHalfHeight(Height()) : Height();
    FFaces->SetPixelFormat(pf24bit);
    FFaces->SetSize(ButtonCount(FButtons) * W * 4, H);
    TCanvas* C = FFaces->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(TRect{0, 0, FFaces->Width(), H});
    // The handles may not be open yet: the parent got its window after it took this control.
    if (!FThemesOpened)
        OpenThemes();
    const bool Themed = IsThemedPainting() && (FSpinTheme || FScrollTheme);
    for (TXcSpinButtonKind Kind : SpinKinds) {
        if (!FButtons.Contains(Kind))
            continue;
        const int CellHeight = Half ? HalfCellHeight(Kind, Height()) : H;
        for (uint8_t State = 0; State < 4; ++State) {
            const int Left = (ColumnOf(Kind) * 4 + State) * W;
            const TRect Cell{Left, 0, Left + W, CellHeight};
            if (Themed && FSpinStyle == 1 && FScrollTheme)
                ThemeService().DrawThemeBackground(FScrollTheme, C->Handle(), SBP_ARROWBTN, ScrollArrowState(Kind, State),
                                                   Cell, nullptr);
            else if (Themed && FSpinTheme)
                ThemeService().DrawThemeBackground(FSpinTheme, C->Handle(), SpinThemePart(Kind), State + 1, Cell, nullptr);
            else if (Half)
                DrawHalfFace(C, Kind, State, Cell);
            else
                DrawFullFace(C, Kind, State, Cell);
        }
    }
}

void TXcSpinButton::Paint()
{
    if (!Parent() || !Parent()->Showing() || HasState(Parent(), csLoading) || IsDestroying(Parent()))
        return;
    BuildFaces();
    BuildRegions();
    const bool Half = HalfMode();
    const int W = Width();
    HDC DC = Canvas()->Handle();
    POINT Origin{0, 0};
    GetViewportOrgEx(DC, &Origin);
    for (TXcSpinButtonKind Kind : SpinKinds) {
        if (!FButtons.Contains(Kind) || !FRegions[Kind])
            continue;
        RECT Box;
        GetRgnBox(FRegions[Kind], &Box);
        OffsetRect(&Box, -Left(), -Top());
        const int CellLeft = (ColumnOf(Kind) * 4 + FStates[Kind]) * W;
        const int BoxWidth = Box.right - Box.left;
        const int BoxHeight = Box.bottom - Box.top;
        if (Half) {
            BitBlt(DC, Box.left, Box.top, BoxWidth, BoxHeight, FFaces->Canvas()->Handle(), CellLeft, 0, SRCCOPY);
            continue;
        }
        // The clip region is in device coordinates: the region's place on the parent,
        // moved as the canvas's origin is.
        HRGN Clip = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(Clip, FRegions[Kind], nullptr, RGN_COPY);
        OffsetRgn(Clip, Origin.x - Left(), Origin.y - Top());
        const int Saved = SaveDC(DC);
        ExtSelectClipRgn(DC, Clip, RGN_AND);
        StretchBlt(DC, Box.left, Box.top, BoxWidth, BoxHeight, FFaces->Canvas()->Handle(), CellLeft, 0, W,
                   FFaces->Height(), SRCCOPY);
        RestoreDC(DC, Saved);
        DeleteObject(Clip);
    }
}

bool TXcSpinButton::UpdateStates(bool LeftHeld, int X, int Y, std::array<bool, 4>& Changed)
{
    BuildRegions();
    bool Any = false;
    for (TXcSpinButtonKind Kind : SpinKinds) {
        uint8_t State = SpinDisabled;
        if (Enabled()) {
            const bool Inside = FRegions[Kind] && PtInRegion(FRegions[Kind], X + Left(), Y + Top());
            State = !Inside ? SpinNormal : LeftHeld ? SpinPressed : SpinHot;
        }
        Changed[Kind] = State != FStates[Kind];
        Any = Any || Changed[Kind];
        FStates[Kind] = State;
    }
    return Any;
}

void TXcSpinButton::FireButton(TXcSpinButtonKind Kind)
{
    switch (Kind) {
    case sbUp: Fire(OnUpClick, this); break;
    case sbDown: Fire(OnDownClick, this); break;
    case sbLeft: Fire(OnLeftClick, this); break;
    case sbRight: Fire(OnRightClick, this); break;
    }
}

bool TXcSpinButton::FireHeldButtons()
{
    // A click's handler may free the spin button: then the others are not clicked.
    const TLifeFlag::TWatch Alive = LifeWatch();
    for (TXcSpinButtonKind Kind : SpinKinds) {
        if (FStates[Kind] != SpinPressed || !FButtons.Contains(Kind))
            continue;
        FireButton(Kind);
        if (!Alive())
            return false;
    }
    return true;
}

void TXcSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The press's event and the clicks may free the spin button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcGraphicControl::MouseDown(Button, Shift, X, Y);
    if (!Alive() || Button != mbLeft || !Enabled())
        return;
    std::array<bool, 4> Changed{};
    UpdateStates(true, X, Y, Changed);
    // Every press clicks the button under it, also one still marked pressed because the
    // release of an earlier press never came here.
    if (!FireHeldButtons())
        return;
    // The timer's interval is 16 bits: the longer first wait stops at its largest value
    // rather than wrapping round to a short one.
    const auto FirstWait = static_cast<uint16_t>(std::min(FInterval + 200, 0xFFFF));
    if (!FTimer)
        FTimer.reset(New<TXcTimer>(
            FirstWait, [this](TObject*) { RepeatTick(); }, true, false));
    FTimer->SetInterval(FirstWait);
    FTimer->SetEnabled(true);
    Invalidate();
}

void TXcSpinButton::MouseMove(TShiftState Shift, int X, int Y)
{
    TXcGraphicControl::MouseMove(Shift, X, Y);
    std::array<bool, 4> Changed{};
    if (UpdateStates(Shift.Contains(ssLeft), X, Y, Changed))
        Invalidate();
}

void TXcSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The release's event may free the spin button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!Alive())
        return;
    // Releasing ends the repetition at once, not only at the next tick, and the button
    // is no longer pressed, so that the next press on it clicks again.
    if (FTimer)
        FTimer->SetEnabled(false);
    std::array<bool, 4> Changed{};
    if (UpdateStates(false, X, Y, Changed))
        Invalidate();
}

void TXcSpinButton::EndPress()
{
    if (FTimer)
        FTimer->SetEnabled(false);
    std::array<bool, 4> Changed{};
    if (UpdateStates(false, -1, -1, Changed))
        Invalidate();
}

void TXcSpinButton::ClearHover()
{
    MouseMove(TShiftState(), -1, -1);
}

// The platform tells a control that the pointer came only once it rests there, after the
// moves that brought it: the owner, which lost the pointer to this button, may have
// cleared the hover in between.
void TXcSpinButton::DoMouseEnter()
{
    // The caller's OnMouseEnter may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcGraphicControl::DoMouseEnter();
    if (!Alive())
        return;
    const TPoint P = ScreenToClient(Mouse->CursorPos());
    std::array<bool, 4> Changed{};
    if (UpdateStates(GetKeyState(VK_LBUTTON) < 0, P.X, P.Y, Changed))
        Invalidate();
}

// No move reaches a control without a window once the pointer is off it.
void TXcSpinButton::DoMouseExit()
{
    // The caller's OnMouseExit may free the button.
    const TLifeFlag::TWatch Alive = LifeWatch();
    TXcGraphicControl::DoMouseExit();
    if (Alive())
        ClearHover();
}

void TXcSpinButton::RepeatTick()
{
    FTimer->SetInterval(FInterval);
    try {
        FireHeldButtons();
    } catch (...) {
        // Stopped, not freed: this runs inside the timer's own tick.
        FTimer->SetEnabled(false);
        throw;
    }
}

void TXcSpinButton::Dispatch(TMessage& Message)
{
    TXcGraphicControl::Dispatch(Message);
    // Cancel mode or another window taking the mouse ends the press: its repetition stops.
    if (PressCancelled(Message)) {
        EndPress();
        return;
    }
    if (Message.Msg != CM_ENABLEDCHANGED)
        return;
    FStates.fill(Enabled() ? SpinNormal : SpinDisabled);
    Invalidate();
}
