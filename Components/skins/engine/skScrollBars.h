// Non-client scroll bars painted from the skin: the window subclass TskScrollWnd reserves
// the bars' space in WM_NCCALCSIZE, paints them in WM_NCPAINT, answers WM_NCHITTEST and
// runs the mouse interaction (hot part, arrow and page presses with auto-repeat, thumb
// drag). It sends the window ordinary WM_HSCROLL and WM_VSCROLL requests: the window's
// own scroll information stays the model.
//
// A skinned scrollable control keeps its subclass up to date with UpdateScrollWnd:
//
//   UpdateScrollWnd(SkinData(), FScrollWnd);   // on skin changes and new windows
//   FreeAndNil(FScrollWnd);                    // in the destructor
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "Components/skins/engine/skSBUtils.h"

class TkSkinManager;

constexpr int DefaultMinThumbSize = 10;

// Parts of a bar; the code is also the scroll request the part sends.
constexpr int sbpNone = -1;
constexpr int sbpLineUp = SB_LINEUP;         // left or up arrow
constexpr int sbpLineDown = SB_LINEDOWN;     // right or down arrow
constexpr int sbpPageUp = SB_PAGEUP;         // track before the thumb
constexpr int sbpPageDown = SB_PAGEDOWN;     // track after the thumb
constexpr int sbpThumb = SB_THUMBTRACK;

// The timers of the interaction, set on the scrolled window.
constexpr UINT_PTR sbHoverTimer = 0xFFF2;         // 20 ms
constexpr UINT_PTR sbRepeatDelayTimer = 0xFFFD;   // 300 ms, then the repeat timer
constexpr UINT_PTR sbRepeatTimer = 0xFFFE;        // 55 ms

class TskScrollWnd;

class TskScrollBar : public TObject {
    TARN_CLASS(TskScrollBar, TObject)
public:
    uint16_t Flags = 0;          // 8: the window's style carries this bar
    bool Visible = false;        // the last frame calculation reserved space for it
    SCROLLINFO ScrollInfo{};     // the window's scroll information as last read
    int ButtonLength = -1;       // below 0: that many times the default arrow length
    int BarWidth = -1;           // below 0: that many times the system's bar thickness
    int MarginBefore = 0;        // free space before the first arrow, while MarginBeforeOn
    int MarginAfter = 0;         // free space after the last arrow, while MarginAfterOn
    bool MarginBeforeOn = false;
    bool MarginAfterOn = false;
    uint16_t BarKind = 0;        // SB_HORZ or SB_VERT
    int MinThumbSize = DefaultMinThumbSize;
    TskScrollWnd* Owner = nullptr;
};

// The pointer's interaction with the bars: one hovered bar and one press in the program.
struct TskScrollTracking {
    HWND MouseWnd = nullptr;     // hot and pressed looks show only in this window
    HWND HoverWnd = nullptr;     // the window whose bar HoverBar is
    int HoverBar = -1;
    int HoverPart = sbpNone;
    int LastHoverPart = sbpNone;
    TRect HoverRect;
    UINT_PTR HoverTimerId = 0;
    int PressedBar = -1;
    int PressedPart = sbpNone;
    int RepeatPart = sbpNone;    // the pressed part while the pointer is over it
    UINT ScrollMsg = 0;
    UINT_PTR RepeatTimerId = 0;
    int DragThumbSize = 0;
    int DragThumbPos = 0;
    // Once the dragged thumb moved: where it was last drawn (screen coordinates along the bar),
    // away from the window's position until the drag ends.
    bool DragShown = false;
    int DragShownStart = 0;
    TRect DragBarRect;  // the dragged bar less its margins, screen coordinates
    int DragGrabOffset = 0;
    int LastTrackPos = -1;       // the last position sent with SB_THUMBTRACK
    int DragStartPos = 0;        // the position the thumb drag began at
    TPoint Pointer;              // the pointer at the last mouse message, screen coordinates
};
extern TskScrollTracking ScrollTracking;

// Metric 0 the arrow length, 1 the bar's thickness; UseSkin lets the skin's arrow images
// lengthen the arrows.
int GetScrollBarMetric(const TskScrollBar* Bar, int Metric, bool UseSkin);
// The bar rectangle R less the margins switched on: where the arrows and the track lie.
TRect InsideMargins(const TskScrollBar* Bar, TRect R);
// Number × Numerator / Denominator rounded as MulDiv rounds, over 64 bits: a scroll range
// may span the whole integer range, which neither an int nor MulDiv holds. -1 for a zero
// Denominator, as MulDiv answers.
int64_t ScrollMulDiv(int64_t Number, int64_t Numerator, int64_t Denominator);
// The thumb's length and start along the bar rectangle R.
void CalcThumb(const TskScrollBar* Bar, const TRect& R, int& ThumbSize, int& ThumbPos);
// The part of the bar rectangle R at the screen point (X, Y).
int GetPartAt(const TskScrollBar* Bar, const TRect& R, int X, int Y);
// The position of a thumb dragged to Offset pixels into a track of TrackLength.
int ThumbDragPosition(const SCROLLINFO& Info, int Offset, int TrackLength, int ThumbSize);
// The system does not report the bar unavailable.
bool IsScrollBarActive(const TskScrollBar* Bar);
// SMC_BEFORESCROLL, the request, SMC_AFTERSCROLL. A window that answers SMC_BEFORESCROLL
// with 1 gets the full position in LParam; any other has its position set for a
// SB_THUMBTRACK first and gets LParam 0.
void SendScrollMessage(HWND Handle, UINT Msg, int Code, int Pos);
// The client area printed into DC, a picture of the whole window from its top left corner,
// where the screen shows it: Print paints into a DC of the client's size laid out as the
// client's own.
void DrawClientInPlace(HWND Wnd, HDC DC, const std::function<void(HDC)>& Print);

class TskScrollWnd : public TskMainWnd {
    TARN_CLASS(TskScrollWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    ~TskScrollWnd() override;
    void BeforeDestruction() override;

    void WndProc(TMessage& Message) override;
    // Both bars and the corner box; DC 0 takes the window DC. False when this subclass went
    // while its stale image was built, or its bars while they asked for the background
    // (BarGone): the parent's answer may run its form's OnPaint, which may free the form,
    // the control or the form's provider (and this with any).
    bool PaintScrollBars(HWND Handle, HDC DC);
    // Both bars into a print's DC (the window's corner at its origin) as the screen shows
    // them: the skinned ones, and where the skin leaves the bars to the system the system's,
    // which its frame paint shows on the screen and its print of the frame leaves out. False
    // as for PaintScrollBars.
    bool PrintScrollBars(HWND Handle, HDC DC);
    // The skin has no section for a bar's track: the system's bar shows there.
    bool LeavesBarsToTheSystem() const;
    // Both bars over a frame just painted, on the window DC: the system's where the skin
    // leaves them to it, then the skinned ones. False as for PaintScrollBars.
    bool PaintBarsOverFrame();
    // Re-reads both bars' scroll information; with Repaint the bars are painted again. False
    // as for PaintScrollBars.
    bool UpdateScrollInfo(bool Repaint);

    // Bar rectangles in screen coordinates, beside the client where the frame left room.
    bool VertBarOnTheLeft(HWND Handle) const;
    void GetHorzBarRect(HWND Handle, TRect& R) const;
    void GetVertBarRect(HWND Handle, TRect& R) const;
    bool GetBarRect(int Kind, HWND Handle, TRect& R) const;
    // The corner box between the bars, screen coordinates.
    TRect CornerBox(HWND Handle) const;
    // The corner box is where a size grip belongs: the window fills the bottom corner of a
    // top-level parent's client area on the side its vertical bar shows, or has no parent.
    bool IsSizeGripPos(HWND Handle) const;
    TskScrollBar* Bar(int Kind) const;

    void WMNCCalcSize(TMessage& Message);
    void PrintWithBars(TMessage& Message);
    // After the bars' paint: the border beside them, where the system's bars reach into it.
    void RedrawBorderBesideBars();
    void WMNCHitTest(TMessage& Message);
    void WMNCLButtonDown(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void WMSetCursor(TMessage& Message) { PassOn(Message); }

    std::unique_ptr<TskScrollBar, TObjectDeleter> HorzBar;
    std::unique_ptr<TskScrollBar, TObjectDeleter> VertBar;
    bool ThumbTracking = false;
    bool LeftScrollBar = false;
    int LeftEdge = 0;
    int RightEdge = 0;
    int TopEdge = 0;
    int BottomEdge = 0;
    bool StyleChangeLocked = false;

protected:
    void Install(bool RepaintFrame) override;
    // The bars go with the subclass.
    void TakeOff(bool FrameChanged) override;
    // A drop-down list that is not a simple combo box's keeps the mouse capture at release.
    virtual bool KeepsCaptureAtRelease() const { return false; }

private:
    void ForgetTracking();
    void HandleSkinCommand(TMessage& Message);
    void HandleMessage(TMessage& Message);
    void WMNCMouseMove(TMessage& Message);
    // A press on the corner box where it is the size grip of the form around the window:
    // the form is sized. False for any other press.
    bool PressOnSizeGrip(TMessage& Message);
    // Passes on a pointer message of the frame, after which the system may have drawn its
    // own bars' look over the skinned ones: they are drawn again.
    void PassOnOverBars(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void WMTimer(TMessage& Message);
    void HoverTick();
    // The pressed part shown pressed while the pointer stays on it; false when the bar went
    // with its paint (BarGone).
    bool TrackPressedPart();
    void TrackThumb(TPoint Pointer);
    // The end requests of the press, its state cleared and its bar drawn unpressed. False
    // when a request freed the subclass (see SendLocked).
    [[nodiscard]] bool EndPress();
    // False when a request of the press hid or disabled the window: the press is then let
    // go (its end requests sent), as the window takes no more of it.
    bool PressGoesOn();
    // False when the bar went with its paint (BarGone).
    bool RepaintBar(int Kind, int PressedPart);
    // A scroll request with the paint lock raised around it. The window's own scroll
    // handling is its owner's code, which may free the owner and with it this subclass:
    // false then, and the caller touches the subclass no more.
    [[nodiscard]] bool SendLocked(UINT Msg, int Code, int Pos);
};

// The bar of the window's subclass: Kind 0 horizontal, 1 vertical; nil otherwise.
TskScrollBar* GetWndScrollBar(HWND Handle, int Kind);
// Which 0 horizontal, 1 vertical, 3 both; False when the window has no scroll subclass.
bool SetMinThumbSize(HWND Handle, int Which, uint16_t Size);
// Gives a skinned control its scroll subclass, or takes it off an unskinned one.
void UpdateScrollWnd(TkCommonData* Data, TskScrollWnd*& ScrollWnd);
// Takes a scroll subclass off; the bars go with it.
void RemoveWndSubclass(HWND Handle, bool FreeObject, bool FrameChanged, TskScrollWnd*& Subclass);
