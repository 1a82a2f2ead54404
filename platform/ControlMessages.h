// The toolkit's own control messages (CM_*), the notifications that a parent reflects to
// the child they concern (CN_*), and typed views of the message records they travel in.
//
// A view reads and writes the fields of one kind of message in place, over the TMessage
// that the window procedure received, so a message method changes the real record:
//   void WMLButtonDown(TWMMouse Message) { ... Message.Pos() ... Message.SetResult(1); }
// Every field that carries a pointer, an object or a handle is pointer-sized.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/core/Colors.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Sets.h"
#include "platform/core/Types.h"

class TControl;
class TWinControl;
class TDragObject;
class TFont;

// The toolkit's messages. The range 0xB0CD..0xB0D9 belongs to the extended control
// library, 0xA100 to the skin engine; nothing here reaches them.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ACTIVATE = CM_BASE + 0;
constexpr uint32_t CM_DEACTIVATE = CM_BASE + 1;
constexpr uint32_t CM_GOTFOCUS = CM_BASE + 2;
constexpr uint32_t CM_LOSTFOCUS = CM_BASE + 3;
constexpr uint32_t CM_CANCELMODE = CM_BASE + 4;
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr uint32_t CM_HITTEST = CM_BASE + 10;
constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr uint32_t CM_COLORCHANGED = CM_BASE + 13;
constexpr uint32_t CM_FONTCHANGED = CM_BASE + 14;
constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 15;
constexpr uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
constexpr uint32_t CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr uint32_t CM_MENUCHANGED = CM_BASE + 21;
constexpr uint32_t CM_APPKEYDOWN = CM_BASE + 22;
constexpr uint32_t CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr uint32_t CM_BUTTONPRESSED = CM_BASE + 24;
constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr uint32_t CM_ENTER = CM_BASE + 26;
constexpr uint32_t CM_EXIT = CM_BASE + 27;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_ICONCHANGED = CM_BASE + 29;
constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
constexpr uint32_t CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr uint32_t CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr uint32_t CM_FONTCHANGE = CM_BASE + 38;
constexpr uint32_t CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr uint32_t CM_UIACTIVATE = CM_BASE + 41;
constexpr uint32_t CM_UIDEACTIVATE = CM_BASE + 42;
constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr uint32_t CM_CHILDKEY = CM_BASE + 46;
constexpr uint32_t CM_DRAG = CM_BASE + 47;
constexpr uint32_t CM_HINTSHOW = CM_BASE + 48;
constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;
constexpr uint32_t CM_INVALIDATE = CM_BASE + 52;
constexpr uint32_t CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr uint32_t CM_CONTROLCHANGE = CM_BASE + 54;
constexpr uint32_t CM_CHANGED = CM_BASE + 55;
constexpr uint32_t CM_DOCKCLIENT = CM_BASE + 56;
constexpr uint32_t CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr uint32_t CM_FLOAT = CM_BASE + 58;
constexpr uint32_t CM_BORDERCHANGED = CM_BASE + 59;
constexpr uint32_t CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr uint32_t CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr uint32_t CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr uint32_t CM_MOUSEWHEEL = CM_BASE + 67;

// Notifications of a child window (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, colour requests,
// scrolling, key messages before translation) come back to the child's own control as
// CN_BASE + the window message.
constexpr uint32_t CN_BASE = 0xBC00;
constexpr uint32_t CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr uint32_t CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr uint32_t CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr uint32_t CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr uint32_t CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr uint32_t CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr uint32_t CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr uint32_t CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr uint32_t CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr uint32_t CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr uint32_t CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr uint32_t CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr uint32_t CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr uint32_t CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr uint32_t CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr uint32_t CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr uint32_t CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr uint32_t CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr uint32_t CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr uint32_t CN_CHAR = CN_BASE + WM_CHAR;
constexpr uint32_t CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr uint32_t CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr uint32_t CN_NOTIFY = CN_BASE + WM_NOTIFY;
// Sent by a combo box or a tool bar to itself when its drop-down list or menu closed.
constexpr uint32_t CN_DROPDOWNCLOSED = WM_USER + 0x1000;
// Posted by a tool bar to itself: the user changed the order of its platform buttons.
constexpr uint32_t CM_TAKEUSERSORDER = CN_DROPDOWNCLOSED + 1;
// Posted by a cool bar to itself: its bands changed while it was inside a message.
constexpr uint32_t CM_COOLBARCHANGED = CM_TAKEUSERSORDER + 1;
// Posted by a control to itself: a handler of its press disabled or hid it, and the platform
// took the mouse for it afterwards.
constexpr uint32_t CM_LETGOOFMOUSE = CM_COOLBARCHANGED + 1;

// Keyboard and mouse-button state of an input message.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// From the MK_* flags of a mouse message (Alt comes from the keyboard).
TShiftState KeysToShiftState(uintptr_t Keys);
// From the key data of a key message and the keyboard (Shift, Ctrl; Alt from bit 29).
TShiftState KeyDataToShiftState(intptr_t KeyData);
// The keyboard's Shift, Ctrl and Alt keys at this moment.
TShiftState KeyboardStateToShiftState();

// A point packed as the mouse messages pack it: X in the low, Y in the high 16 bits,
// both signed.
inline TPoint LParamToPoint(intptr_t Value)
{
    return {static_cast<int16_t>(Value & 0xFFFF), static_cast<int16_t>((Value >> 16) & 0xFFFF)};
}

// Mouse messages in client coordinates: WM_xBUTTONxxx, WM_MOUSEMOVE.
struct TWMMouse {
    TMessage& Message;
    uint32_t Keys() const { return static_cast<uint32_t>(Message.WParam); }
    int32_t XPos() const { return static_cast<int16_t>(Message.LParam & 0xFFFF); }
    int32_t YPos() const { return static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF); }
    TPoint Pos() const { return {XPos(), YPos()}; }
    // The position as packed in the message, to keep and unpack later.
    intptr_t PackedPos() const { return Message.LParam; }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_CONTEXTMENU: the pointer in screen coordinates; a menu key sends (-1, -1) instead.
struct TWMContextMenu {
    TMessage& Message;
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
    bool FromKeyboard() const { return Pos() == TPoint{-1, -1}; }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// A point packed as the mouse messages pack it: X in the low, Y in the high 16 bits.
inline intptr_t PointToLParam(TPoint P)
{
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(P.X)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(P.Y)) << 16));
}

// WM_MOUSEWHEEL and CM_MOUSEWHEEL; the position is in screen coordinates. For
// CM_MOUSEWHEEL the low word of WParam holds the shift state's bits instead of MK_*.
struct TWMMouseWheel {
    TMessage& Message;
    int32_t WheelDelta() const { return static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF); }
    uint32_t Keys() const { return static_cast<uint32_t>(Message.WParam & 0xFFFF); }
    TShiftState ShiftState() const { return TShiftState::FromBits(Message.WParam & 0xFF); }
    int32_t XPos() const { return static_cast<int16_t>(Message.LParam & 0xFFFF); }
    int32_t YPos() const { return static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF); }
    TPoint Pos() const { return {XPos(), YPos()}; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
using TCMMouseWheel = TWMMouseWheel;

inline uintptr_t MouseWheelWParam(TShiftState Shift, int32_t WheelDelta)
{
    return static_cast<uintptr_t>((Shift.Bits() & 0xFF) |
                                  (static_cast<uint32_t>(static_cast<uint16_t>(WheelDelta)) << 16));
}

// Key messages: WM_KEYDOWN/UP, WM_CHAR, their CN_ forms, CM_DIALOGKEY, CM_DIALOGCHAR,
// CM_WANTSPECIALKEY, CM_CHILDKEY. A handler that consumes the key sets CharCode to 0.
struct TWMKey {
    TMessage& Message;
    uint16_t CharCode() const { return static_cast<uint16_t>(Message.WParam); }
    void SetCharCode(uint16_t Value) { Message.WParam = Value; }
    intptr_t KeyData() const { return Message.LParam; }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
using TCMDialogKey = TWMKey;
using TCMDialogChar = TWMKey;
using TCMWantSpecialKey = TWMKey;

// CM_FOCUSCHANGED: the control that now has the focus in LParam.
struct TCMFocusChanged {
    TMessage& Message;
    TWinControl* Sender() const { return reinterpret_cast<TWinControl*>(Message.LParam); }
};

// CM_CONTROLCHANGE: a control is inserted into or removed from a parent.
struct TCMControlChange {
    TMessage& Message;
    TControl* Control() const { return reinterpret_cast<TControl*>(Message.WParam); }
    bool Inserting() const { return Message.LParam != 0; }
};
using TCMControlListChange = TCMControlChange;

// CM_CHANGED: a child control reports a change of its own.
struct TCMChanged {
    TMessage& Message;
    TControl* Child() const { return reinterpret_cast<TControl*>(Message.LParam); }
};

// CM_CANCELMODE: the control that asks the others to stop what they track.
struct TCMCancelMode {
    TMessage& Message;
    TControl* Sender() const { return reinterpret_cast<TControl*>(Message.LParam); }
};

// The toolkit's drag messages, CM_DRAG with the kind in WParam and the record in LParam.
// The first three values equal the drag states (dsDragEnter, dsDragLeave, dsDragMove).
enum TDragMessage : uint8_t { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };

struct TDragRec {
    TPoint Pos;                  // screen coordinates
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;  // dmFindTarget answers the target here and in Result
    bool Docking = false;
};

struct TCMDrag {
    TMessage& Message;
    TDragMessage DragMessage() const { return static_cast<TDragMessage>(Message.WParam); }
    TDragRec* DragRec() const { return reinterpret_cast<TDragRec*>(Message.LParam); }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// The hint request: a control fills or changes it while answering CM_HINTSHOW (0 shows
// the hint, non-zero refuses it).
struct THintInfo {
    TControl* HintControl = nullptr;
    TClass HintWindowClass = nullptr;   // a THintWindow class; nil takes the application's
    TPoint HintPos;                     // screen coordinates of the window's top left
    int32_t HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;                   // client coordinates; leaving it hides the hint
    TPoint CursorPos;                   // client coordinates
    int32_t ReshowTimeout = 0;          // ms; 0 = none
    int32_t HideTimeout = 0;            // ms
    std::string HintStr;
    void* HintData = nullptr;
};

struct TCMHintShow {
    TMessage& Message;
    THintInfo* HintInfo() const { return reinterpret_cast<THintInfo*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// CM_HINTSHOWPAUSE: WParam tells whether a hint was showing; LParam points to the delay
// (ms) that the control may change.
struct TCMHintShowPause {
    TMessage& Message;
    bool WasActive() const { return Message.WParam != 0; }
    int32_t* Pause() const { return reinterpret_cast<int32_t*>(Message.LParam); }
};

// WM_NOTIFY and CN_NOTIFY.
struct TWMNotify {
    TMessage& Message;
    NMHDR* NMHdr() const { return reinterpret_cast<NMHDR*>(Message.LParam); }
    // The whole record of a notification whose record begins with the NMHDR, such as
    // NMUPDOWN or NMTBCUSTOMDRAW; the code tells which one it is.
    template <class T>
    T* Record() const
    {
        return reinterpret_cast<T*>(Message.LParam);
    }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_COMMAND and CN_COMMAND.
struct TWMCommand {
    TMessage& Message;
    uint16_t ItemID() const { return static_cast<uint16_t>(Message.WParam & 0xFFFF); }
    uint16_t NotifyCode() const { return static_cast<uint16_t>((Message.WParam >> 16) & 0xFFFF); }
    HWND Ctl() const { return reinterpret_cast<HWND>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_DRAWITEM/CN_DRAWITEM and WM_MEASUREITEM/CN_MEASUREITEM.
struct TWMDrawItem {
    TMessage& Message;
    DRAWITEMSTRUCT* DrawItemStruct() const { return reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
struct TWMMeasureItem {
    TMessage& Message;
    MEASUREITEMSTRUCT* MeasureItemStruct() const { return reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_HSCROLL/WM_VSCROLL and their CN_ forms.
struct TWMScroll {
    TMessage& Message;
    int32_t ScrollCode() const { return static_cast<int32_t>(Message.WParam & 0xFFFF); }
    int32_t Pos() const { return static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF); }
    HWND ScrollBar() const { return reinterpret_cast<HWND>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_PAINT as a control receives it from its parent: a device context in WParam (0 when
// the window paints itself).
struct TWMPaint {
    TMessage& Message;
    HDC DC() const { return reinterpret_cast<HDC>(Message.WParam); }
};

// WM_ERASEBKGND: the device context to fill; a non-zero result says it was filled.
struct TWMEraseBkgnd {
    TMessage& Message;
    HDC DC() const { return reinterpret_cast<HDC>(Message.WParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_PRINT and WM_PRINTCLIENT: the device context and the PRF_* flags of what to draw.
struct TWMPrint {
    TMessage& Message;
    HDC DC() const { return reinterpret_cast<HDC>(Message.WParam); }
    intptr_t Flags() const { return Message.LParam; }
    bool Has(intptr_t Flag) const { return (Message.LParam & Flag) != 0; }
    void SetFlags(intptr_t Value) { Message.LParam = Value; }
};

// WM_SETCURSOR: the window under the pointer, its hit-test code and the mouse message
// that moved the pointer; a non-zero result says the cursor was set.
struct TWMSetCursor {
    TMessage& Message;
    HWND CursorWnd() const { return reinterpret_cast<HWND>(Message.WParam); }
    int16_t HitTest() const { return static_cast<int16_t>(Message.LParam & 0xFFFF); }
    uint16_t MouseMsg() const { return static_cast<uint16_t>((Message.LParam >> 16) & 0xFFFF); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_NCHITTEST: the pointer in screen coordinates; the result is the HT* code.
struct TWMNCHitTest {
    TMessage& Message;
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_SIZE: the kind of change (SIZE_*) and the new client size.
struct TWMSize {
    TMessage& Message;
    uint32_t SizeType() const { return static_cast<uint32_t>(Message.WParam); }
    int32_t Width() const { return static_cast<uint16_t>(Message.LParam & 0xFFFF); }
    int32_t Height() const { return static_cast<uint16_t>((Message.LParam >> 16) & 0xFFFF); }
};

// WM_MOVE: the new client origin in the parent's coordinates.
struct TWMMove {
    TMessage& Message;
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};

// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED: the place the window takes; while it is
// changing a handler may change the record.
struct TWMWindowPosMsg {
    TMessage& Message;
    WINDOWPOS* WindowPos() const { return reinterpret_cast<WINDOWPOS*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
using TWMWindowPosChanged = TWMWindowPosMsg;
using TWMWindowPosChanging = TWMWindowPosMsg;

// WM_NCCALCSIZE: the window rectangle that the handler turns into the client rectangle.
// Both forms of the record begin with that rectangle.
struct TWMNCCalcSize {
    TMessage& Message;
    bool CalcValidRects() const { return Message.WParam != 0; }
    RECT* ClientRect() const { return reinterpret_cast<RECT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_SETFOCUS and WM_KILLFOCUS: the window that loses or gets the focus (may be 0).
struct TWMFocus {
    TMessage& Message;
    HWND FocusedWnd() const { return reinterpret_cast<HWND>(Message.WParam); }
};
using TWMSetFocus = TWMFocus;
using TWMKillFocus = TWMFocus;

// WM_TIMER: the timer's identifier.
struct TWMTimer {
    TMessage& Message;
    uintptr_t TimerID() const { return Message.WParam; }
};

// WM_SETTEXT: the new text, zero-terminated; a nil text is treated as empty.
struct TWMSetText {
    TMessage& Message;
    const char* Text() const { return reinterpret_cast<const char*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_GETTEXT: the buffer and its room in characters, the terminating zero included; the
// result is the count copied without the zero.
struct TWMGetText {
    TMessage& Message;
    size_t TextMax() const { return Message.WParam; }
    char* Text() const { return reinterpret_cast<char*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
    // Copies as much of Value as the buffer holds, zero-terminated, and answers the
    // count; a missing or empty buffer gets nothing.
    void Answer(const std::string& Value);
};

// WM_GETDLGCODE: the key message being asked about, if any; the result is DLGC_* bits.
struct TWMGetDlgCode {
    TMessage& Message;
    uint16_t CharCode() const { return static_cast<uint16_t>(Message.WParam); }
    intptr_t Result() const { return Message.Result; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_SYSCOMMAND: the command (SC_* or an item of the system menu) and the pointer.
struct TWMSysCommand {
    TMessage& Message;
    uint32_t CmdType() const { return static_cast<uint32_t>(Message.WParam); }
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
    // SC_KEYMENU: the character typed with Alt (' ' asks for the system menu).
    char Key() const { return static_cast<char>(Message.LParam); }
};

// WM_ACTIVATE: the kind of activation (WA_*), whether the window is minimised, and the
// window on the other side of the change.
struct TWMActivate {
    TMessage& Message;
    uint16_t Active() const { return static_cast<uint16_t>(Message.WParam & 0xFFFF); }
    bool Minimized() const { return ((Message.WParam >> 16) & 0xFFFF) != 0; }
    HWND ActiveWindow() const { return reinterpret_cast<HWND>(Message.LParam); }
};

// WM_NCACTIVATE: whether the title bar is to show the window as active.
struct TWMNCActivate {
    TMessage& Message;
    bool Active() const { return Message.WParam != 0; }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_SHOWWINDOW: shown or hidden, and the SW_PARENT* status when a parent caused it.
struct TWMShowWindow {
    TMessage& Message;
    bool Show() const { return Message.WParam != 0; }
    uint32_t Status() const { return static_cast<uint32_t>(Message.LParam); }
};

// WM_SETREDRAW: whether the window is to redraw after changes.
struct TWMSetRedraw {
    TMessage& Message;
    bool Redraw() const { return Message.WParam != 0; }
};

// WM_CTLCOLOR* and their CN_ forms: the child's device context and window; the result
// is the brush to paint its background with.
struct TWMCtlColor {
    TMessage& Message;
    HDC ChildDC() const { return reinterpret_cast<HDC>(Message.WParam); }
    HWND ChildWnd() const { return reinterpret_cast<HWND>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_SETFONT: the font (0 for the system font) and whether to redraw at once.
struct TWMSetFont {
    TMessage& Message;
    HFONT Font() const { return reinterpret_cast<HFONT>(Message.WParam); }
    bool Redraw() const { return Message.LParam != 0; }
};

// WM_DELETEITEM/CN_DELETEITEM and WM_COMPAREITEM/CN_COMPAREITEM.
struct TWMDeleteItem {
    TMessage& Message;
    DELETEITEMSTRUCT* DeleteItemStruct() const { return reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
struct TWMCompareItem {
    TMessage& Message;
    COMPAREITEMSTRUCT* CompareItemStruct() const { return reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// WM_VKEYTOITEM and WM_CHARTOITEM: the key, the list box's caret and the list box.
struct TWMVKeyToItem {
    TMessage& Message;
    uint16_t Key() const { return static_cast<uint16_t>(Message.WParam & 0xFFFF); }
    int32_t CaretPos() const { return static_cast<uint16_t>((Message.WParam >> 16) & 0xFFFF); }
    HWND ListBox() const { return reinterpret_cast<HWND>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
using TWMCharToItem = TWMVKeyToItem;

// WM_INITMENUPOPUP: the menu about to open, its place in the parent menu, and whether
// it is the window menu.
struct TWMInitMenuPopup {
    TMessage& Message;
    HMENU MenuPopup() const { return reinterpret_cast<HMENU>(Message.WParam); }
    uint16_t Pos() const { return static_cast<uint16_t>(Message.LParam & 0xFFFF); }
    bool SystemMenu() const { return ((Message.LParam >> 16) & 0xFFFF) != 0; }
};

// WM_CAPTURECHANGED: the window that takes the mouse capture.
struct TWMCaptureChanged {
    TMessage& Message;
    HWND NewCapture() const { return reinterpret_cast<HWND>(Message.LParam); }
};

// CM_BUTTONPRESSED: a grouped button went down; the others of its group let go. The
// button sends itself as the class it is.
struct TCMButtonPressed {
    TMessage& Message;
    uintptr_t GroupIndex() const { return Message.WParam; }
    template <class T>
    T* Sender() const
    {
        return reinterpret_cast<T*>(Message.LParam);
    }
};

// CM_PARENTFONTCHANGED: a font to take in LParam when WParam is set; otherwise the
// parent's own.
struct TCMParentFontChanged {
    TMessage& Message;
    bool HasFont() const { return Message.WParam != 0; }
    TFont* Font() const { return reinterpret_cast<TFont*>(Message.LParam); }
};

// CM_PARENTCOLORCHANGED: a colour to take in LParam when WParam is set; otherwise the
// parent's own.
struct TCMParentColorChanged {
    TMessage& Message;
    bool HasColor() const { return Message.WParam != 0; }
    TColor Color() const { return static_cast<TColor>(Message.LParam); }
};

// The edit messages that a control drawn by the library answers itself. Character
// positions are 0-based; -1 stands for "none" or "to the end" as each message says.
// EM_GETSEL: optional places for the start and end of the selection.
struct TEMGetSel {
    TMessage& Message;
    DWORD* StartPtr() const { return reinterpret_cast<DWORD*>(Message.WParam); }
    DWORD* EndPtr() const { return reinterpret_cast<DWORD*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
// EM_SETSEL: the start and the end of the selection.
struct TEMSetSel {
    TMessage& Message;
    int32_t StartPos() const { return static_cast<int32_t>(Message.WParam); }
    int32_t EndPos() const { return static_cast<int32_t>(Message.LParam); }
};
// EM_REPLACESEL: whether the replacement can be undone, and the text.
struct TEMReplaceSel {
    TMessage& Message;
    bool CanUndo() const { return Message.WParam != 0; }
    const char* Text() const { return reinterpret_cast<const char*>(Message.LParam); }
};
// EM_GETLINE: the line asked for, and the buffer whose first word holds its room.
struct TEMGetLine {
    TMessage& Message;
    uintptr_t Line() const { return Message.WParam; }
    char* Buffer() const { return reinterpret_cast<char*>(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
// EM_GETRECT: where to write the formatting rectangle.
struct TEMGetRect {
    TMessage& Message;
    RECT* Rect() const { return reinterpret_cast<RECT*>(Message.LParam); }
};
// EM_LIMITTEXT, EM_POSFROMCHAR and other messages with one count or index in WParam.
struct TEMIndex {
    TMessage& Message;
    int32_t Index() const { return static_cast<int32_t>(Message.WParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
using TEMLimitText = TEMIndex;
using TEMPosFromChar = TEMIndex;
// EM_CHARFROMPOS: a point in client coordinates.
struct TEMCharFromPos {
    TMessage& Message;
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};
// EM_SETPASSWORDCHAR: the character shown in place of each typed one (0: none).
struct TEMSetPasswordChar {
    TMessage& Message;
    char Ch() const { return static_cast<char>(Message.WParam & 0xFF); }
};

// LB_DELETESTRING: the index of the item going.
struct TLBDeleteString {
    TMessage& Message;
    int32_t Index() const { return static_cast<int32_t>(Message.WParam); }
};

// The window messages that only the skinned windows read.

// The mouse messages of the non-client area (WM_NCxBUTTONxxx, WM_NCMOUSEMOVE) and
// WM_POPUPSYSTEMMENU: the hit-test code of the part under the pointer, and the pointer in
// screen coordinates.
struct TWMNCHitMessage {
    TMessage& Message;
    intptr_t HitTest() const { return static_cast<intptr_t>(Message.WParam); }
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};

// WM_NCPAINT as the skinned windows send it to themselves: the device context to draw the
// frame into (the system sends the region to draw there instead).
struct TWMNCPaint {
    TMessage& Message;
    HDC DC() const { return reinterpret_cast<HDC>(Message.WParam); }
};

// WM_PARENTNOTIFY: what happened to a child (WM_CREATE, WM_DESTROY or a button press),
// and for the first two the child's window.
struct TWMParentNotify {
    TMessage& Message;
    uint16_t Event() const { return static_cast<uint16_t>(Message.WParam & 0xFFFF); }
    bool ChildCreatedOrDestroyed() const { return Event() == WM_CREATE || Event() == WM_DESTROY; }
    HWND ChildWnd() const { return reinterpret_cast<HWND>(Message.LParam); }
};

// WM_STYLECHANGING and WM_STYLECHANGED: which style (GWL_STYLE or GWL_EXSTYLE) and its old
// and new values.
struct TWMStyleChanged {
    TMessage& Message;
    intptr_t StyleType() const { return static_cast<intptr_t>(Message.WParam); }
    const STYLESTRUCT* StyleStruct() const { return reinterpret_cast<const STYLESTRUCT*>(Message.LParam); }
};

// SBM_SETSCROLLINFO and SBM_GETSCROLLINFO: whether to redraw (set only), and the record.
struct TSBMScrollInfo {
    TMessage& Message;
    bool Redraw() const { return Message.WParam != 0; }
    SCROLLINFO* ScrollInfo() const { return reinterpret_cast<SCROLLINFO*>(Message.LParam); }
};

// CM_MOUSEENTER and CM_MOUSELEAVE: the control of the receiver's own through which the
// pointer came into it or left it; nil when the pointer came onto or left the receiver
// itself.
struct TCMMouseEnter {
    TMessage& Message;
    TControl* Control() const { return reinterpret_cast<TControl*>(Message.LParam); }
};
using TCMMouseLeave = TCMMouseEnter;
