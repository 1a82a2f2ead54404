// How skinned controls, adapters and subclasses talk to their neighbours: sending skin
// commands to controls and windows, passing a message to all children, offering a
// control to its form's adapter, readiness tests and background colours; painting the
// graphic children of a container and printing a control tree; and the fade-in of a
// form through an output window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/ui/Controls.h"

// SendMessage of SM_SKINCMD to a window; its answer.
intptr_t SendSkinCommandToWnd(HWND Wnd, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0);
// A windowless control hears the command through Perform, a windowed one through its
// window; a windowed control that is being destroyed or has no window yet answers 0
// without being asked, and no window is made for it.
intptr_t SendSkinCommand(TControl* Control, uint16_t Command, intptr_t LParam = 0, uint16_t Low = 0);
intptr_t QuerySkinCommand(TControl* Control, uint16_t Command);
// True when the window answers exactly 1 (used with SMC_ISSKINNED).
bool WndAnswersSkinCommand(HWND Wnd, uint16_t Command);

// Passes a message to every child control, in index order: windowless children and
// windowed ones without a window through Perform, skin-aware windowed children through
// their window (they pass it on themselves); other windowed children are not told, but
// their own children are. A child that is being destroyed ends the broadcast. Message
// keeps its fields; its Result is the last child's answer.
void BroadcastToChildControls(TWinControl* Container, TMessage& Message);

// Asks the nearest form up the parents (the control itself included) to let its skin
// adapter take the control (SMC_ADAPTCONTROL); nothing while the control is designed or
// loading.
void AddToAdapter(TControl* Control);

// The control has its window (when windowed) and a parent, and is neither being created,
// reading its state, loading nor being destroyed.
bool ControlIsReady(TControl* Control);

// The colour a control shows as background, as RGB: a skin-aware control's answer to
// SMC_GETBGCOLOR, else its Color; TransparentColor for nil.
TColor GetControlColor(TControl* Control);
// A window's answer to SMC_GETBGCOLOR as RGB; TransparentColor for no window.
TColor GetWndBgColor(HWND Wnd);

// True while a form animation or a redraw-locked skin change runs.
extern bool FormAnimationRunning;
// A window that let a paint go unpainted while the flag stood; it is drawn again once the
// flag is down (PaintHeldBackWindows).
void NoteHeldBackPaint(HWND Wnd);
// A WM_PAINT let go while the flag stands: the window is validated, or the paint would be
// asked for again at once for as long as the flag stands (a handler pumping messages then
// never returns), and noted.
void HoldBackWindowPaint(HWND Wnd);
// Draws again, frame included, each window noted since the last call that is still shown.
// Called where the animation flag goes down; the paints may free any control.
void PaintHeldBackWindows();

// The visual-styles entry point SetWindowTheme, nil where the platform lacks it.
using TSetWindowThemeProc = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
TSetWindowThemeProc SetWindowThemeProc();
// Switches the platform's visual style off for the window, which the skin paints instead;
// nothing where the platform lacks visual styles.
void VisualStyleOff(HWND Wnd);
// The platform's visual style back for the window, as it was before VisualStyleOff.
void VisualStyleBack(HWND Wnd);
// The application draws with visual styles.
bool ThemesInUse();
// The major version of the running Windows; 0 when the system does not tell it.
int WindowsMajorVersion();
// The common controls' version, major in the high word and minor in the low; 4.0 when the
// library does not tell it.
uint32_t ComCtlPackedVersion();

// Sends Message to every direct child window of Wnd; grandchildren are not told. Message
// keeps its fields; its Result is the last child's answer.
void BroadcastToChildWnds(HWND Wnd, TMessage& Message);
// Tells the children of Container that it has painted (SMC_PARENTPAINTED), so that those
// holding their painting back paint now: windowed children that have a window and are
// showing, and windowless children that are not graphic controls. Nothing while a form
// animation runs, as the children then paint into the animation's image. A child's paint
// may free Container (its form, say): the walk ends then.
void RepaintChildrenAfterParent(TWinControl* Container);
// SMC_PARENTPAINTED to every child window (WS_CHILD) of Wnd.
void SendParentPaintedToChildWnds(HWND Wnd);
class TkCommonData;

// The skinned speed buttons sit above the engine: their library fills this in as a button
// is made, so that the engine can ask a child for a speed button's skin state.
struct TkSpeedButtonLink {
    // The child's skin state when it is a skinned speed button; nil for any other child.
    TkCommonData* (*SkinStateOf)(TControl* Child) = nullptr;
};
extern TkSpeedButtonLink SpeedButtonLink;
// The pointer came back to Container from one of its children (Entered, as CM_MOUSEENTER
// names it; nil for none): the other skinned speed buttons on Container whose skin state
// still has the mouse above them are told that the pointer left them. A button's OnMouseLeave
// may free Container: false when it did.
bool LeaveOtherHotSpeedButtons(TWinControl* Container, const TControl* Entered);
// A container's OnMouseEnter or OnMouseLeave for a CM_MOUSEENTER or CM_MOUSELEAVE that tells
// of the container itself; the pointer passing through one of its controls is not on it.
void FireOwnMouseCrossing(TObject* Sender, TMessage& Message, const TNotifyEvent& OnEnter, const TNotifyEvent& OnLeave);

class TCustomForm;
class TCustomFrame;

// The component itself or its first owner up the chain that is a form (a frame); nil
// when there is none.
TCustomForm* GetOwnerForm(TComponent* Component);
TCustomFrame* GetOwnerFrame(TComponent* Component);
// Tells the form's skin provider (the first among its components that is not being
// destroyed) that something of the form changed.
void NotifyFormProvider(TCustomForm* Form);
// The window at the top of Wnd's parent (and owner) chain.
HWND GetTopParentWnd(HWND Wnd);

// DrawText flags for the alignment in the control's reading direction, with
// DT_EXPANDTABS and DT_VCENTER.
uint32_t DrawTextFlagsFor(TControl* Control, TAlignment Alignment);
// The window's client rectangle, relative to the top-left corner of its window
// rectangle.
TRect GetClientRectInWindow(HWND Wnd);
// WM_PRINT or WM_PRINTCLIENT to a window that paints its own frame. A print with
// PRF_NONCLIENT is in window coordinates: the frame, and the client at its place inside
// it; otherwise the client alone starts at the DC's origin. Each painter gets the DC.
// Prints the visible window Part over the picture of Owner's window in DC, at the place
// where Part stands in it, with its frame as the screen shows it (PrintWindowWithFrame).
void PrintAtItsPlace(HWND Owner, HWND Part, HDC DC, LPARAM Flags);
// With PRF_CHILDREN in Flags, the visible child windows of Wnd (but Except) printed over
// its picture in DC at their places, the lowest in the z-order first so that overlapping
// ones show as on the screen.
void PrintChildWindows(HWND Wnd, HDC DC, LPARAM Flags, HWND Except = nullptr);
// Draw's picture laid out as the window's own DC lays it: a right-to-left window's own DC
// mirrors what the system and the engine draw through it (the system's text, items and
// tabs, the bars), where a print's memory DC, left to right, would show it unmirrored.
// Draw gets, for such a window and DC, a mirrored picture of Width x Height that holds the
// DC's pixels from its origin and goes back to them when Draw ends; else the DC itself.
void DrawLaidOutAsWindow(HWND Wnd, HDC DC, int Width, int Height, const std::function<void(HDC)>& Draw);
// The same, the picture going back to DC only while Draw answers that DC still stands (a
// drawing handler may free the owner of the DC).
void DrawLaidOutAsWindowWhile(HWND Wnd, HDC DC, int Width, int Height, const std::function<bool(HDC)>& Draw);
// A print message (WM_PRINT, WM_PRINTCLIENT) handled by Handle as DrawLaidOutAsWindow lays
// out its DC: Handle gets the message with that DC, and its answer is the message's.
void PrintLaidOutAsWindow(HWND Wnd, TMessage& Print, int Width, int Height,
                          const std::function<void(TMessage&)>& Handle);
// A print message for Wnd: with WM_PRINT and PRF_NONCLIENT, PaintFrame draws the whole window
// into the print's DC, then PaintClient draws the client with the DC's origin at the client's
// corner where the DC shows it (from the window's right edge in a DC laid out right to left),
// clipped to it; otherwise PaintClient alone at the DC's origin. Nothing for a hidden window
// asked to print only if shown.
void PrintFrameAndClient(HWND Wnd, TMessage& Message, const std::function<void(HDC)>& PaintFrame,
                         const std::function<void(HDC)>& PaintClient);
// The heights (alTop, alBottom) or widths (alLeft, alRight) of the visible children with
// exactly that alignment, added up; graphic controls count only WithGraphic. 0 for any
// other alignment.
int ControlsSizeByAlign(TWinControl* Container, TAlign Align, bool WithGraphic);
TPoint GetCursorPosition();
// The size of the control's window as it stands: a minimised form's window is not the size the
// toolkit keeps for the form, which is the one it comes back to.
TPoint ShownSize(TControl* Control);

// Paints the visible graphic children of Container into DC, where the container's
// top-left corner lies at Offset, over the container's background (SMC_GETBG): each child
// paints into an image of the container, and a child is copied to DC unless the first
// pixel of its place is still the key colour. Tool buttons are left to their tool bar,
// except separators and dividers. A DC with nothing visible marks the container partly
// painted (SMC_SETPARTLYPAINTED), and so is a child that is not wholly visible in it.
// A child's OnPaint may free it, a sibling or the container: false when the container is
// gone, and the walk ends there.
bool PaintGraphicChildren(HDC DC, TWinControl* Container, TPoint Offset);
// Paints a visible control and its visible windowed descendants into the bitmap, each once,
// the control's top-left at the bitmap's origin, each child at its place in its parent's
// window, an MDI form's children over its client, the windows the system made inside a
// control with it. Skin-aware controls print themselves (WM_PRINT), others paint (PaintTo).
void PrintControlTree(TBitmap* Bitmap, TControl* Control);

// The window on which a form animation shows: a popup owned by the application window
// (topmost when its owner control's window is), or a child window in place of a
// control. It never erases its background and paints no frame.
class TOutputWindow : public TCustomControl {
    TARN_CLASS(TOutputWindow, TCustomControl)
public:
    explicit TOutputWindow(TComponent* AOwner);
    ~TOutputWindow() override;

    // Moves the window in its parent's child order to just above Control, when Control is
    // one of the parent's children.
    void PlaceAfter(TControl* Control);

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
};

// While a form animation runs, controls paint only into this DC (the animation's image
// of the form); 0 otherwise.
extern HDC FormAnimationDC;
// The output window of the running animation (owned by the animated control), and the
// screen's picture under the control taken before the animation began.
extern TOutputWindow* AnimationWindow;
extern std::unique_ptr<TBitmap, TObjectDeleter> AnimationSnapshot;

// Takes the snapshot of the screen under the control (once), makes the output window
// (once) and shows it in the control's place without activating it.
void ShowAnimationWindow(TControl* Control);
// Shows Form by fading it in over the screen's picture in Time div 8 frames of 8 ms
// (none for a Time of 7 or less), then the finished form; its redrawing is switched on
// again and it is repainted; the output window and the images are freed. The output
// window of a form with a skin provider takes the form's skinned window region.
void FadeInForm(TWinControl* Form, int Time);
// The levels of the frames of a fade-in of Time ms: the share of the old screen picture
// in 256ths, from 255 down; empty for a Time of 7 or less, at most 256 frames.
std::vector<int> FadeLevels(int Time);
