// The library's application object, LibraryApplication: library-wide settings, the
// previous-instance flag, the timer pool the library's timers share, the default INI
// control and the program's default registry key. TXcTimer is the timer the controls
// make, on the pool or on a platform timer of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Components/xc/XcPaths.h"
#include "Components/xc/XcTimerPool.h"
#include "Components/xc/core/XcEditKeys.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TBitmap;
class TCustomForm;
class TTimer;
class TXcIniCtrl;

// Pool identifiers of the application's timers are XcGlobalTimerBase + 1..250.
constexpr uint16_t XcGlobalTimerBase = 0xFD00;
constexpr int XcGlobalTimerSlots = 250;

// Bit of the application's options: leave bitmap palettes unrealised on screens of
// 8 bits per pixel or fewer.
constexpr uint8_t aoNoPaletteRealizing = 0x01;

// The library's component message telling controls that the theme use changed.
constexpr uint32_t CM_XcTHEMECHANGED = 0xB0D6;

class TXcApplication : public TComponent {
    TARN_CLASS(TXcApplication, TComponent)
public:
    explicit TXcApplication(TComponent* AOwner);
    ~TXcApplication() override;

    // The theme library was there at start-up and the program is themed.
    bool ThemesAvailable() const;
    // False while themes are not available, whatever was set.
    bool UseThemes() const { return FUseThemes && ThemesAvailable(); }
    // Switching themes on needs them available. Unless designing or without the theme
    // library, the program's theme properties follow and every visible form hears it
    // (BroadcastThemeChange).
    void SetUseThemes(bool Value);
    void InitThemeUse() { FUseThemes = ThemesAvailable(); }
    // Theme changes reach the library's controls only, not the forms themselves.
    bool LibraryOnlyTheming() const { return FLibraryOnlyTheming; }
    void SetLibraryOnlyTheming(bool Value) { FLibraryOnlyTheming = Value; }
    // For every visible form: CM_XcTHEMECHANGED to its controls, WM_THEMECHANGED to each
    // windowed descendant with a window (depth first) and, unless library-only, to the form.
    void BroadcastThemeChange();

    uint8_t Options() const { return FOptions; }
    void SetOptions(uint8_t Value) { FOptions = Value; }
    const std::string& Company() const { return FCompany; }
    void SetCompany(const std::string& Value) { FCompany = Value; }
    const std::string& Version() const { return FVersion; }
    void SetVersion(const std::string& Value) { FVersion = Value; }
    TXcIniCtrl* IniCtrl() const { return FIniCtrl.get(); }
    TXcTimerPool* TimerPool() const { return FTimerPool.get(); }
    // Milliseconds each step of the explode animations waits.
    uint8_t EffectDelay() const { return FEffectDelay; }
    void SetEffectDelay(uint8_t Value) { FEffectDelay = Value; }
    bool PrevInstance() const { return FPrevInstance; }
    int64_t PerformanceFrequency() const { return FPerformanceFrequency; }
    int CheckWidth() const { return FCheckWidth; }
    int CheckHeight() const { return FCheckHeight; }

    // The keyboard state all library edits share (es... bits).
    uint8_t SharedEditState() const { return FSharedEditState; }
    void SetSharedEditState(uint8_t State);
    TNotifyEvent OnEditStateChange;

    // The 8x8 dither pattern: white, with the pixels whose x and y differ in parity in
    // Color; rebuilt only for another colour.
    TBitmap* GetPatternBitmap(TColor Color);
    // One image of the strip of six check marks; 0 without a strip.
    int GetCheckGlyphWidth() const;
    int GetCheckGlyphHeight() const;
    TBitmap* CheckBitmap() const { return FCheckBitmap.get(); }
    void SetCheckBitmap(std::unique_ptr<TBitmap, TObjectDeleter> Bitmap);

    // "Software\" + company + title (or, without one, the program file's path) + version,
    // each part with its "\" and left out when blank.
    std::string GetDefaultRegistryKey() const;

    TXcPathPrefix LogPrefix() const { return FLogPrefix; }
    void SetLogPrefix(TXcPathPrefix Value) { FLogPrefix = Value; }
    int32_t LogSizeLimit() const { return FLogSizeLimit; }
    void SetLogSizeLimit(int32_t Value) { FLogSizeLimit = Value; }
    const std::string& LogFileName() const { return FLogFileName; }
    // Blank: the program's name with ".LOG"; a name without extension gets ".LOG"; unless
    // the prefix is ppFixed the file lies in the prefix's directory.
    void SetLogFileName(const std::string& Name);

    TXcTimerItem* FindTimerItem(uint16_t Ident) const;
    // A pool timer in the first free slot: answers its identifier, or 0 when all slots
    // are taken. Errors of the pool pass through and leave the slot free.
    uint16_t AddGlobalTimer(uint16_t Interval, TNotifyEvent Handler);
    void RemoveGlobalTimer(uint16_t Ident);

private:
    uint8_t FOptions = 0x36;
    std::string FCompany;
    std::string FVersion;
    std::unique_ptr<TXcIniCtrl, TObjectDeleter> FIniCtrl;
    uint8_t FSharedEditState = esInsert;
    uint8_t FEffectDelay = 3;
    std::unique_ptr<TBitmap, TObjectDeleter> FPatternBitmap;
    TColor FLastPatternColor = clNone;
    std::unique_ptr<TXcTimerPool, TObjectDeleter> FTimerPool;
    TXcPathPrefix FLogPrefix = ppProgram;
    std::string FLogFileName;
    int32_t FLogSizeLimit = -1;
    int64_t FPerformanceFrequency = 0;
    std::unique_ptr<TBitmap, TObjectDeleter> FCheckBitmap;
    int FCheckWidth = 0;
    int FCheckHeight = 0;
    HANDLE FMutex = nullptr;
    bool FPrevInstance = false;
    bool FThemeLibrary = false;
    bool FLibraryOnlyTheming = false;
    bool FUseThemes = true;
};

// Made at start-up, freed at shut-down (XcUnits.h). In a namespace: the platform's OLE
// headers declare an enumerator of the same name.
namespace xc {
extern TXcApplication* LibraryApplication;
}

class TXcTimer : public TObject {
    TARN_CLASS(TXcTimer, TObject)
public:
    // Starts at once. A pool timer's interval runs rounded up to a multiple of the pool's
    // minimum; EOutOfResources "Not enough timers available" when no timer is left.
    TXcTimer(uint16_t Interval, TNotifyEvent Handler, bool Enabled, bool UsePool);
    ~TXcTimer() override;

    uint16_t Interval() const { return FInterval; }
    void SetInterval(uint16_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool UsesPool() const { return FUsePool; }
    // The pool identifier; 0 for a timer of its own.
    uint16_t PoolIdent() const { return FPoolIdent; }

    void StartTimer();
    void StopTimer();

    // Sender = this timer.
    TNotifyEvent OnTimer;

private:
    uint16_t PoolInterval(uint16_t Value) const;

    uint16_t FInterval;
    bool FEnabled;
    bool FUsePool;
    uint16_t FPoolIdent = 0;
    std::unique_ptr<TTimer, TObjectDeleter> FTimer;
};

// Raised at design time for a component placed where only one may be.
class XcEOneInstError : public Exception {
public:
    // Kind 0: "<name>:\rInvalid owner (<>TForm) or second instance on a form"; kind 1:
    // "<name>:\rAlready one <name> control in this project!".
    XcEOneInstError(const std::string& ComponentName, int Kind);
};

// True when Owner is nil or not a form (a data module passes with AllowDataModule), or
// when Owner holds more than one component of CountedClass.
bool CheckOneInstance(TComponent* Owner, TClass CountedClass, bool AllowDataModule);
