// Window subclasses of the skin engine: an object that sits between a window the engine
// does not own and that window's procedure. It answers the skin command message, paints
// the window from the active skin (in descendants) and passes every other message on.
// While its skin manager is not Active it passes every message on unchanged, apart from
// the few the base handles first (destruction, WM_UPDATEUISTATE, WM_SETTEXT, WM_PRINT).
//
// Two kinds exist. A toolkit-side subclass (skin data with an owner control, or owned by
// a form's skin provider) takes over the control's or form's WindowProc. A raw subclass
// joins the window's subclass chain (SetWindowSubclass), so several can sit on one window
// and leave it in any order. Either way the window's property "SKSBSC" names the object.
//
// The creator owns the object and frees it. On WM_DESTROY the subclass takes itself off
// the window, passes the message on and stays detached until its owner frees it:
//
//   auto* Subclass = New<TskMainWnd>(Wnd, false, "EDIT", Manager, nullptr);
//   ...
//   Subclass->Free();             // the window gets its procedure back, if it still lives
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/core/Colors.h"
#include "platform/core/LifeFlag.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Types.h"

class TComponent;
class TControl;
class TkCommonData;
class TkSkinManager;
struct TskCacheInfo;

// Raised by the system-dialog skinner while it subclasses one child of a dialog; read by
// the constructors.
extern bool SubclassingDialogChild;
// Raised by a form's control adapter while it tells its controls that the skin goes: each
// adapted control hears it from the adapter, so a container passes it on to nobody.
extern bool AdapterTellingRemoval;

class TskMainWnd : public TObject {
    TARN_CLASS(TskMainWnd, TObject)
public:
    // Data nil makes the subclass own a skin state of its own (with a cache bitmap). An
    // empty section of the skin state takes Section. RepaintFrame recalculates the
    // window's frame after installation (used by the scroll-bar subclass).
    TskMainWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
               TkCommonData* Data);
    ~TskMainWnd() override;
    // Saves the window's own colours and installs the subclass.
    void AfterConstruction() override;
    // Takes the subclass off a live window it is still attached to.
    void BeforeDestruction() override;

    // Saves and restores a foreign window's own colours; nothing in the base.
    virtual void StoreDefaults() {}
    virtual void RestoreDefaults() {}
    // Applies the section's colours; the base only notes that it ran.
    virtual void ApplySkinParams() { ParamsApplied = true; }
    // The subclass's window procedure: every message of the window arrives here.
    virtual void WndProc(TMessage& Message);
    // The window's frame is the subclass's own now: a skinned subclass paints it and its
    // print shows it. Asked by the platform's PrintsOwnFrameMessage, so that a print of the
    // window's parent, and a toolkit control's PaintTo, take the window's print whole and
    // draw no system frame around it.
    virtual bool OwnsFrame() const { return SkinnedNow(); }
    // Where the window's messages enter: WndProc, and after a print that asks for the
    // children, the visible child windows printed at their places. While the skin is
    // active a client print is the client part of the window's print.
    void Receive(TMessage& Message);

    // The replaced procedure's answer; it may change WParam and LParam (a caller that must
    // keep its WParam passes a copy).
    intptr_t CallPrevWndProc(HWND Handle, UINT Msg, WPARAM& WParam, LPARAM& LParam);
    // Passes Message on and stores the answer in it.
    void PassOn(TMessage& Message);

    // Tells a caller whether the subclass still lives once a message passed on returns: the
    // window's owner frees it with the window, and the owner's paint runs caller's handlers.
    TLifeFlag::TWatch LifeWatch() const { return FLife.Watch(); }

    // The subclass's procedure is in place (toolkit-side or raw).
    bool HasPrevProc() const { return static_cast<bool>(PrevControlProc) || RawInstalled; }
    bool IsToolkitSide() const;

    bool InDialog = false;
    std::string WndText;
    TRect WindowRect;
    TPoint WindowSize;
    TPoint PosInParent;
    TRect ParentWindowRect;
    HWND ParentHandle = nullptr;
    std::function<void(TMessage&)> PrevControlProc;
    bool RawInstalled = false;
    HWND WndHandle = nullptr;
    TkSkinManager* SkinManager = nullptr;
    // An active skin, and the window's skin state skinned.
    bool SkinnedNow() const;
    // The window's rectangle, its place in its parent and its size, read anew.
    void UpdateGeometry();
    // The parent's background (GetParentCacheInfoOfWnd); false when the question freed the
    // subclass or destroyed its window (its form's OnPaint, run to build the form's image):
    // the subclass's paint ends there.
    [[nodiscard]] bool GetParentCacheInfo(TskCacheInfo& Info);

    TkCommonData* SkinData = nullptr;
    bool PaintLocked = false;
    bool ParamsApplied = false;
    TColor SavedColor = 0;
    TColor SavedFontColor = 0;
    bool Detached = false;
    bool OwnsSkinData = false;

protected:
    // Joins the window; the scroll-bar subclass first prepares its bars.
    virtual void Install(bool RepaintFrame);
    // Puts the replaced procedure back and drops the property; RestoreDefaults runs.
    void RestoreWindow();
    // Leaves the window: RestoreWindow, the frame of a visible window refreshed, detached.
    virtual void TakeOff(bool FrameChanged);
    // WM_DESTROY and WM_NCDESTROY: the subclass leaves the window and passes the message
    // on to the procedure it replaced; its owner frees it later.
    void LeaveOnDestroy(TMessage& Message);
    // The skin manager is active: the subclass paints and answers skin commands.
    bool SkinIsActive() const;
    // The manager wants a skin (its Active): the base answers skin commands, also while a
    // new skin is announced and not yet marked loaded.
    bool ManagerActive() const;
    // A skin command while a manager announces the removal of its skin: the manager marks
    // the skin inactive before it broadcasts, and the subclass must still say that it is
    // skinned for the broadcast to reach it, and take the removal.
    bool DuringSkinRemoval(const TMessage& Message) const;
    // Skin commands are answered: the manager is Active, or a removal is announced.
    bool TakesSkinCommand(const TMessage& Message) const;
    // The message is the subclass's own manager announcing that its skin goes. Unlike
    // DuringSkinRemoval it also holds for a removal performed outside a broadcast (a new
    // manager or section), and never for another manager's or for the broadcaster's query.
    bool RemovesOwnSkin(const TMessage& Message) const;
    // The window's text, wide text converted to the ANSI code page.
    void ReadWndText();
    // The window's text is read at construction; a subclass that never paints it says no.
    virtual bool ReadsTextAtStart() const { return true; }
    // A press of the subclass's own (a bar's, a caption button's) that ended when another
    // window took the mouse, the left button still held: if the mouse is given back, the
    // release is still that press's, as the system's own tracking takes it. NoteReleaseOwed
    // at the capture's change; TakeOwedRelease at a left-button release answers whether it
    // was that one, with the mouse let go (unless KeepCapture), for the caller to keep the
    // release from the window; a press of any kind forgets it (ForgetOwedRelease).
    void NoteReleaseOwed();
    [[nodiscard]] bool TakeOwedRelease(bool KeepCapture = false);
    void ForgetOwedRelease() { FReleaseOwed = false; }

private:
    friend void InstallWndSubclass(TskMainWnd* Subclass, HWND Handle);
    friend void UninstallWndSubclass(HWND Handle, bool FreeObject, bool FrameChanged, TskMainWnd*& Subclass);
    friend LRESULT CALLBACK SkinSubclassEntry(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void HandleSkinCommand(TMessage& Message);
    void PrintClientOfWindow(TMessage& Message);
    void PrintUnskinned(TMessage& Message);
    bool FRepaintFrame = false;
    // Above 0 while the window prints itself.
    int FPrinting = 0;
    bool FReleaseOwed = false;
    TLifeFlag FLife;
};

// Joins an already constructed subclass to the window.
void InstallWndSubclass(TskMainWnd* Subclass, HWND Handle);
// Takes a subclass off; with FreeObject the object is freed and the variable set to nil.
// A nil subclass changes nothing; a detached one is only freed (with FreeObject).
// FrameChanged decides how the frame of a visible window is refreshed.
void UninstallWndSubclass(HWND Handle, bool FreeObject, bool FrameChanged, TskMainWnd*& Subclass);
// SWP_FRAMECHANGED with True, else a WM_NCPAINT.
void RefreshWndFrame(HWND Handle, bool FrameChanged);
// The subclass of the window, nil when none holds it.
TskMainWnd* GetWndSubclass(HWND Handle);

// The geometry of a window: its rectangle and size, its parent and the parent's
// rectangle, its place in the parent's picture less the parent's client offset (counted
// from the parent's right edge when the parent is mirrored).
void UpdateWndGeometry(HWND Handle, HWND& ParentHandle, TRect& WindowRect, TPoint& PosInParent, TPoint& WindowSize,
                       TRect& ParentWindowRect);
// Rebuilds a subclassed window's cached image when it is stale: the skin item over the
// parent's background, or (BorderOnly with a skin border colour) a window-coloured fill
// framed in it. The image is as high as the window, or Height when that is above 0.
// False when the window or Data is gone: the parent's answer may build its form's image,
// whose OnPaint may free the form, or its provider with the subclass's state; the window's
// paint ends there.
[[nodiscard]] bool PaintEditCache(TkCommonData* Data, HWND Handle, bool BorderOnly, int Height = 0);
// The parent's background in the key-coloured corner pixels of the border in the cache;
// false when the subclass is gone, as PaintEditCache.
[[nodiscard]] bool FillTransparentCorners(TkCommonData* Data, int State, TskMainWnd* Subclass);
// The message to the owner control's child controls, or to the window's child windows;
// a removal told by the form's adapter stays with the container (see AdapterTellingRemoval).
void BroadcastToChildren(TControl* OwnerControl, HWND Handle, TMessage& Message);
// Asks the window's top-level window to adapt its controls (SMC_ADAPTCONTROL), so that a
// child made after skinning gets its subclass too.
void AdaptTopLevelWindow(HWND Handle);
// A skin manager, a section and a border image with more than one state cell.
bool BorderHasStates(TkCommonData* Data);
// The pointer lies within the window's rectangle (over it or over one of its children).
bool CursorInWindow(HWND Wnd);
// The client area's place in a picture of the whole window laid left to right, as the
// screen shows it: a mirrored window's too.
TRect ClientPlaceInWindow(HWND Wnd);
// A named ordinal property of a foreign control (platform/core/NamedProperties.h), written when
// the instance offers it. Reads go to TOrdinalProperties::Get itself: its empty answer tells
// a missing property from a black one, which a plain 0 would not.
void SetColorPropIfPresent(TObject* Instance, const std::string& PropName, TColor Value);
// Depth-first over the components Root owns: the windowed control with that window.
TComponent* FindControlByHandle(HWND Handle, TComponent* Root);
