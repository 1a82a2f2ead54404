// Facts about the running system (colour depth, version, user, locale, metrics), the
// geometry of a window's caption bar, the placement of dialogs and the explode animations
// shown when one opens. What the system answers comes through TXcSystemService, which
// tests replace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

class TCustomForm;

class TXcSystemService {
public:
    virtual ~TXcSystemService() = default;
    virtual int Metric(int Index);
    // A text of the thread's locale.
    virtual std::string LocaleText(LCTYPE Item);
    // False when the platform cannot tell.
    virtual bool LogonUserName(std::string& Name);
    // The platform draws the Windows 95 style user interface.
    virtual bool NewStyleControls() { return true; }
    // Planes times bits per pixel of the display.
    virtual int ScreenColorDepth();
    virtual TRect WorkArea();
    virtual TPoint CursorPos();
    // An XOR focus rectangle on the screen; drawn twice it is gone.
    virtual void DrawFocusFrame(const TRect& R);
    // An animation step waits the effect delay in milliseconds: a counted busy loop would
    // last as long as the processor makes it and hold the processor meanwhile.
    virtual void Wait(int Milliseconds);
};

TXcSystemService& XcSystemService();
// Installs Service (not owned); nullptr restores the platform's.
void SetXcSystemService(TXcSystemService* Service);

// The version flags, computed once from the platform's version record.
struct TXcVersionFlags {
    bool IsWin9x = false;
    bool IsWin98Up = false;
    bool IsWinME = false;
    bool HasWindowsExtension = false;
    bool IsWinNT = false;
    bool IsWin2000 = false;
    bool IsWin2000Suite2 = false;
    bool IsWinXP = false;
    bool IsWinXPSuite3 = false;
    bool IsWinXPOtherSuite = false;
    bool IsWinXPSuite2 = false;
};
struct TXcOSVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t PlatformId = 0;
    uint32_t SuiteMask = 0;
};
// WindowsExtension answers the Windows 95 family's extension query; asked only there.
TXcVersionFlags VersionFlagsOf(const TXcOSVersion& Version, bool (*WindowsExtension)());
const TXcVersionFlags& XcVersionFlags();

int GetScreenColorDepth();
// 0 major, 1 minor, 2 platform id, 3 build, 4 service-pack major, 5 service-pack minor,
// 6 suite mask, 7 product type; 0 when the query fails or Which is out of range.
uint32_t GetOSVersionField(int Which);
uint16_t GetOSMajorVersion();
uint16_t GetOSMinorVersion();
uint32_t GetOSSuiteMask();
// Up to 63 characters; "(Unknown)" when the platform cannot tell.
std::string GetLogonUserName();
// Which 0..27 picks a locale text in the order of the locale table; another Which asks
// for item 0.
std::string GetLocaleText(int Which);

int CaptionButtonWidth();  // SM_CXSIZE
int CaptionHeight();       // SM_CYCAPTION
int DialogFrameWidth();    // SM_CXDLGFRAME
int DialogFrameHeight();   // SM_CYDLGFRAME
int BorderWidth();         // SM_CXBORDER
int BorderHeight();        // SM_CYBORDER
int FrameWidth();          // SM_CXFRAME
int FrameHeight();         // SM_CYFRAME
int SmallCaptionHeight();
int SmallButtonWidth();
int SmallIconWidth();

// Caption flags, passed in and out of GetCaptionRects.
constexpr uint16_t cfRightFromText = 0x0001;    // the caption ends where the text does
constexpr uint16_t cfIconAreaAlways = 0x0002;   // the icon area counts with new-style controls too
constexpr uint16_t cfToolWindow = 0x0004;       // set: a small caption
constexpr uint16_t cfHasIconArea = 0x0008;      // set
constexpr uint16_t cfIconic = 0x0010;           // set
constexpr uint16_t cfTreatAsIconArea = 0x0020;  // the window is taken to have an icon area

// The caption bar and its title text, in window coordinates.
void GetCaptionRects(HWND Window, TRect& CaptionRect, TRect& TextRect, uint16_t& Flags);

enum TXcDlgPosition : uint8_t {
    bpCustom,
    bpTopLeft,
    bpTopCenter,
    bpTopRight,
    bpCenterLeft,
    bpCenter,
    bpCenterRight,
    bpBottomLeft,
    bpBottomCenter,
    bpBottomRight,
};
enum TXcDlgPosRel : uint8_t { brScreen, brScreenWorkArea, brMainForm, brActiveWindow };
enum TXcDlgEffect : uint8_t { deNone, deExplode, deExplodeExt };

// Moves the window inside Area, never past the desktop's right or bottom edge nor
// before its top-left corner; its size, activation and z-order stay.
void PlaceWindow(HWND Window, const TRect& Area, TXcDlgPosition Position);
TRect GetScreenRect();
// The rectangle a dialog is placed in; the screen when the form asked for is missing.
TRect GetPositionBase(TXcDlgPosRel Relation);

// Opening animations towards Target from Start (a negative X: the mouse cursor), in Steps
// steps (3 or fewer: 40), each waiting Delay milliseconds (below 1: 1); each sequence is
// drawn, then drawn again to erase it.
void ExplodeRect(const TRect& Target, TPoint Start, int Steps, int Delay);
// A small rectangle first travels from Start to halfway towards the target's left at its
// bottom, then grows from there into the target.
void ExplodeRectExt(const TRect& Target, TPoint Start, int Steps, int Delay);
// The two animations from the cursor to the form, 40 steps, each waiting the library
// application's effect delay.
void ExplodeWindow(TCustomForm* Form);
void ExplodeWindowExt(TCustomForm* Form);
