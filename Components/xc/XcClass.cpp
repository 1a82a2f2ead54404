/*
 * Sets up the library's shared application state and the timers built on it. The constructor
 * records whether the theme library is present, uses a named mutex to detect an earlier copy of
 * the program, creates the timer pool and the INI control, and measures one check-box cell from
 * the system bitmap strip. Pool timers take identifiers from a slot table that lasts for the whole
 * process; AddGlobalTimer and RemoveGlobalTimer keep that table in step with the pool, and the
 * destructor frees the slots of any timers still in the pool. TXcTimer runs either on a pool slot
 * through xc::LibraryApplication or on a TTimer of its own, and its setters pass each change to
 * whichever of the two it uses.
 */
#include "Components/xc/XcClass.h"

#include <algorithm>
#include <array>

#include "Components/xc/XcIniCtrl.h"
#include "Components/xc/core/XcStrUtils.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/Timer.h"
#include "platform/core/FilePaths.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"

TXcApplication* xc::LibraryApplication = nullptr;

namespace {

// OBM_CHECKBOXES: the platform's strip of 4 x 3 check-box images.
constexpr int SystemCheckBoxes = 32759;
// The check bitmap holds this many glyphs side by side, so GetCheckGlyphWidth divides the bitmap's
// width by it.
constexpr int CheckGlyphsInStrip = 6;

// Which pool identifiers of the application are taken, for the whole process.
std::array<bool, XcGlobalTimerSlots> GlobalTimerSlots{};

// WM_THEMECHANGED to every windowed descendant that has a window, the deepest first.
void SendThemeChangedToChildren(TWinControl* Parent)
{
    for (int I = 0; I < Parent->ControlCount(); ++I) {
        auto* Child = dynamic_cast<TWinControl*>(Parent->Controls(I));
        // Controls that are not windowed get neither the message nor a walk of their own.
        if (!Child)
            continue;
        // The recursion comes before the send, so grandchildren hear the message before their
        // parent does.
        SendThemeChangedToChildren(Child);
        if (Child->HandleAllocated())
            SendMessageA(Child->Handle(), WM_THEMECHANGED, 0, 0);
    }
}

}  // namespace

TXcApplication::TXcApplication(TComponent* AOwner) : TComponent(AOwner)
{
    // Theme-library presence is read only once, here. ThemesAvailable adds the program's current
    // themed state on each call.
    FThemeLibrary = ThemeService().Available();
    // Gives the log its default name, the program file with ".LOG", placed in the directory of the
    // default prefix ppProgram.
    SetLogFileName("");
    if (!HasState(this, csDesigning)) {
        // The name is the upper-cased program file name, so every copy of the same executable
        // opens the same mutex.
        const std::string MutexName = AnsiUpperCase(ExtractFileName(GetProgramFileName()));
        FMutex = CreateMutexA(nullptr, FALSE, MutexName.c_str());
        // GetLastError is read right after CreateMutexA: a handle together with
        // ERROR_ALREADY_EXISTS means another copy made the mutex first. The handle stays open
        // until the destructor.
        FPrevInstance = FMutex && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    FTimerPool.reset(New<TXcTimerPool>(nullptr, TXcTimerInterval(50)));
    FIniCtrl.reset(New<TXcIniCtrl>(nullptr));
    LARGE_INTEGER Frequency{};
    QueryPerformanceFrequency(&Frequency);
    FPerformanceFrequency = Frequency.QuadPart;

    // The system strip has 4 columns and 3 rows, so a 52x39 strip gives 13x13 cells. If loading
    // fails, both sizes stay 0. Only the size is needed, so the bitmap is deleted at once.
    if (HBITMAP Boxes = LoadBitmapA(nullptr, MAKEINTRESOURCEA(SystemCheckBoxes))) {
        BITMAP Info{};
        GetObjectA(Boxes, sizeof(Info), &Info);
        FCheckWidth = Info.bmWidth / 4;
        FCheckHeight = Info.bmHeight / 3;
        DeleteObject(Boxes);
    }
}

TXcApplication::~TXcApplication()
{
    // The slot table outlives the application: the slots of timers still in its pool are
    // free again.
    for (int I = 0; I < FTimerPool->ItemCount(); ++I) {
        const uint16_t Ident = FTimerPool->Items(I)->Ident();
        // Only identifiers from XcGlobalTimerBase+1 to +250 own a slot. For example, 0xFD01 clears
        // index 0.
        if (Ident > XcGlobalTimerBase && Ident <= XcGlobalTimerBase + XcGlobalTimerSlots)
            GlobalTimerSlots[Ident - XcGlobalTimerBase - 1] = false;
    }
    FIniCtrl.reset();
    FPatternBitmap.reset();
    FCheckBitmap.reset();
    FTimerPool.reset();
    if (FMutex)
        CloseHandle(FMutex);
}

bool TXcApplication::ThemesAvailable() const
{
    return FThemeLibrary && ThemeService().IsAppThemed();
}

void TXcApplication::SetUseThemes(bool Value)
{
    // Switching off is always allowed; switching on needs ThemesAvailable. An unchanged value does
    // nothing.
    if (Value == FUseThemes || (Value && !ThemesAvailable()))
        return;
    FUseThemes = Value;
    // The value is stored, but nothing is announced while designing or when the theme library was
    // missing at start-up.
    if (HasState(this, csDesigning) || !FThemeLibrary)
        return;
    if (Application)
        SendMessageA(Application->Handle(), WM_THEMECHANGED, 0, 0);
    // In library-only mode, switching off leaves the program's theme properties as they were.
    if (Value)
        ThemeService().SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS);
    else if (!FLibraryOnlyTheming)
        ThemeService().SetThemeAppProperties(0);
    BroadcastThemeChange();
}

void TXcApplication::BroadcastThemeChange()
{
    if (!Screen)
        return;
    for (int I = 0; I < Screen->CustomFormCount(); ++I) {
        TCustomForm* Form = Screen->CustomForms(I);
        // Hidden forms are skipped and get no message at all.
        if (!Form->Visible())
            continue;
        TMessage Message{CM_XcTHEMECHANGED, 0, 0, 0};
        Form->Broadcast(Message);
        SendThemeChangedToChildren(Form);
        if (!FLibraryOnlyTheming && Form->HandleAllocated())
            SendMessageA(Form->Handle(), WM_THEMECHANGED, 0, 0);
    }
}

void TXcApplication::SetSharedEditState(uint8_t State)
{
    // An unchanged state does not fire OnEditStateChange.
    if (State == FSharedEditState)
        return;
    FSharedEditState = State;
    Fire(OnEditStateChange, this);
}

TBitmap* TXcApplication::GetPatternBitmap(TColor Color)
{
    // The bitmap is created once and filled white. Later calls only repaint the odd cells, so even
    // cells stay white.
    if (!FPatternBitmap) {
        FPatternBitmap.reset(New<TBitmap>());
        FPatternBitmap->SetSize(8, 8);
        FPatternBitmap->Canvas()->Brush()->SetColor(clWhite);
        FPatternBitmap->Canvas()->FillRect(Rect(0, 0, 8, 8));
    }
    // For example, (0,1) takes Color and (0,0) stays white. FLastPatternColor starts at clNone, so
    // a first call with clNone returns the all-white bitmap.
    if (Color != FLastPatternColor) {
        FLastPatternColor = Color;
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                if ((X + Y) % 2 == 1)
                    FPatternBitmap->Canvas()->SetPixels(X, Y, Color);
    }
    return FPatternBitmap.get();
}

int TXcApplication::GetCheckGlyphWidth() const
{
    // For example, a strip 90 pixels wide gives glyphs 15 pixels wide.
    return FCheckBitmap ? FCheckBitmap->Width() / CheckGlyphsInStrip : 0;
}

int TXcApplication::GetCheckGlyphHeight() const
{
    return FCheckBitmap ? FCheckBitmap->Height() : 0;
}

void TXcApplication::SetCheckBitmap(std::unique_ptr<TBitmap, TObjectDeleter> Bitmap)
{
    // Takes ownership of the new strip; the previous strip is freed.
    FCheckBitmap = std::move(Bitmap);
}

std::string TXcApplication::GetDefaultRegistryKey() const
{
    std::string Key = "Software\\";
    if (!xcstr::IsBlank(FCompany))
        Key += xcstr::AddSlash(FCompany);
    // With no Application, or a blank title, the program file name is used instead. For example, a
    // blank company and version with the title "Editor" give "Software\Editor\".
    const std::string Title = Application ? Application->Title() : std::string();
    Key += xcstr::AddSlash(xcstr::IsBlank(Title) ? GetProgramFileName() : Title);
    if (!xcstr::IsBlank(FVersion))
        Key += xcstr::AddSlash(FVersion);
    return Key;
}

void TXcApplication::SetLogFileName(const std::string& Name)
{
    // For example, "trace" becomes "trace.LOG".
    std::string File = xcstr::IsBlank(Name) ? ChangeFileExt(GetProgramFileName(), ".LOG") : Name;
    if (ExtractFileExt(File).empty())
        File += ".LOG";
    // Unless the prefix is ppFixed, the directory part of the name is dropped and the prefix's
    // directory is used.
    FLogFileName = FLogPrefix == ppFixed ? File : GetPrefixPath(FLogPrefix, true) + ExtractFileName(File);
}

TXcTimerItem* TXcApplication::FindTimerItem(uint16_t Ident) const
{
    return FTimerPool->FindItem(Ident);
}

uint16_t TXcApplication::AddGlobalTimer(uint16_t Interval, TNotifyEvent Handler)
{
    // Takes the lowest free slot. Index 0 gives identifier 0xFD01, and index 249 gives 0xFDFA.
    auto Free = std::find(GlobalTimerSlots.begin(), GlobalTimerSlots.end(), false);
    if (Free == GlobalTimerSlots.end())
        return 0;
    const uint16_t Ident = static_cast<uint16_t>(XcGlobalTimerBase + 1 + (Free - GlobalTimerSlots.begin()));
    FTimerPool->AddTimer(Ident, Interval, std::move(Handler));
    *Free = true;
    return Ident;
}

void TXcApplication::RemoveGlobalTimer(uint16_t Ident)
{
    // Identifiers outside the application's range are ignored, and they are not removed from the
    // pool either.
    if (Ident <= XcGlobalTimerBase || Ident > XcGlobalTimerBase + XcGlobalTimerSlots)
        return;
    FTimerPool->RemoveTimer(Ident);
    GlobalTimerSlots[Ident - XcGlobalTimerBase - 1] = false;
}

TXcTimer::TXcTimer(uint16_t Interval, TNotifyEvent Handler, bool Enabled, bool UsePool)
    : OnTimer(std::move(Handler)), FInterval(Interval), FEnabled(Enabled), FUsePool(UsePool)
{
    // Starting inside the constructor means a full pool makes construction itself throw.
    StartTimer();
}

TXcTimer::~TXcTimer()
{
    StopTimer();
}

// The interval rounded up to the pool's step, but never past the last step below 65536:
// beyond it the 16-bit interval would wrap to a short one.
uint16_t TXcTimer::PoolInterval(uint16_t Value) const
{
    const uint32_t Step = xc::LibraryApplication->TimerPool()->MinInterval();
    // The arithmetic is done in 32 bits so it cannot wrap. With a step of 50, 120 becomes 150, and
    // 65530 would round to 65550 but is capped at 65500.
    return static_cast<uint16_t>(std::min<uint32_t>((Value + Step - 1) / Step * Step, UINT16_MAX / Step * Step));
}

void TXcTimer::StartTimer()
{
    // Stopping first means a second StartTimer neither holds two slots nor leaves an old TTimer
    // behind.
    StopTimer();
    // From a copy: a handler that frees this timer must not free itself while it runs.
    auto FireTimer = [this](TObject*) {
        const TNotifyEvent Handler = OnTimer;
        Fire(Handler, this);
    };
    if (FUsePool) {
        FPoolIdent = xc::LibraryApplication->AddGlobalTimer(PoolInterval(FInterval), FireTimer);
        if (FPoolIdent == 0)
            throw EOutOfResources("Not enough timers available");
        // The pool item takes FEnabled only after it has been added.
        xc::LibraryApplication->FindTimerItem(FPoolIdent)->SetItemEnabled(FEnabled);
        return;
    }
    FTimer.reset(New<TTimer>(nullptr));
    FTimer->SetEnabled(FEnabled);
    FTimer->SetInterval(FInterval);
    FTimer->OnTimer = FireTimer;
}

void TXcTimer::StopTimer()
{
    if (FUsePool) {
        if (FPoolIdent == 0)
            return;
        if (TXcTimerItem* Item = xc::LibraryApplication->FindTimerItem(FPoolIdent)) {
            Item->SetItemEnabled(false);
            Item->OnTimer = nullptr;
        }
        xc::LibraryApplication->RemoveGlobalTimer(FPoolIdent);
        // Clearing the identifier makes a second StopTimer return at once.
        FPoolIdent = 0;
        return;
    }
    if (FTimer)
        FTimer->SetEnabled(false);
    FTimer.reset();
}

void TXcTimer::SetInterval(uint16_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    // A timer of its own takes the exact value; only pool timers are rounded.
    if (FTimer)
        FTimer->SetInterval(Value);
    // Rounded up as at the start: the pool item would ignore a value off its step and keep
    // running at the old interval while this timer reports the new one.
    else if (TXcTimerItem* Item = FPoolIdent ? xc::LibraryApplication->FindTimerItem(FPoolIdent) : nullptr)
        Item->SetItemInterval(PoolInterval(Value));
}

void TXcTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    // With neither a TTimer nor a pool identifier, only the field changes.
    if (FTimer)
        FTimer->SetEnabled(Value);
    else if (TXcTimerItem* Item = FPoolIdent ? xc::LibraryApplication->FindTimerItem(FPoolIdent) : nullptr)
        Item->SetItemEnabled(Value);
}

// Any nonzero Kind gives the second message.
XcEOneInstError::XcEOneInstError(const std::string& ComponentName, int Kind)
    : Exception(ComponentName + ":\r" +
                (Kind == 0 ? std::string("Invalid owner (<>TForm) or second instance on a form")
                           : "Already one " + ComponentName + " control in this project!"))
{
}

bool CheckOneInstance(TComponent* Owner, TClass CountedClass, bool AllowDataModule)
{
    if (!Owner)
        return true;
    const bool Allowed = Is<TCustomForm>(Owner) || (AllowDataModule && Is<TDataModule>(Owner));
    if (!Allowed)
        return true;
    int Count = 0;
    for (int I = 0; I < Owner->ComponentCount(); ++I)
        if (Owner->Components(I)->InheritsFrom(CountedClass))
            ++Count;
    // Both a form holding two components of the class and a form holding three give true.
    return Count > 1;
}
