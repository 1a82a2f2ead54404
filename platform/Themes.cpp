/*
 * This is the platform's theme service. It loads the visual-styles library once and looks up each
 * entry it needs by name. Every call falls back to a neutral answer (false, nullptr, R or a zero
 * size) when the library, the entry or the theme handle is missing. The service sits in a slot
 * that ThemeService hands out and SetThemeService replaces. Controls can therefore call through
 * the interface without checking for the library themselves.
 */
#include "platform/Themes.h"

#include "platform/ServiceSlot.h"

namespace {
// When the module did not load, this gives nullptr without calling GetProcAddress. The cast
// through void* turns the looked-up address into the entry's own pointer type.
template <class TProc>
TProc ThemeEntry(HMODULE Module, const char* Name)
{
    return Module ? reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}

// This converts in the system ANSI code page. One wide character per byte is always enough room,
// because a byte or byte pair yields at most one UTF-16 unit here. If the conversion fails, Length
// is 0 and the result is empty.
std::wstring WideText(const std::string& Text)
{
    std::wstring Result(Text.size(), L'\0');
    int Length = MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Result.data(),
                                     static_cast<int>(Result.size()));
    Result.resize(Length > 0 ? Length : 0);
    return Result;
}

// The theme library, loaded with the service at start-up and released at the end; every
// entry is nil when the library or the entry is missing.
class TSystemThemeService : public TThemeService {
public:
    // Members are initialised in declaration order, and FModule is declared first. So every lookup
    // below sees the module that has already been loaded, or nullptr.
    TSystemThemeService()
        : FModule(LoadLibraryA("uxtheme.dll")),
          FIsThemeActive(ThemeEntry<BOOL(WINAPI*)()>(FModule, "IsThemeActive")),
          FIsAppThemed(ThemeEntry<BOOL(WINAPI*)()>(FModule, "IsAppThemed")),
          FOpenThemeData(ThemeEntry<HTHEME(WINAPI*)(HWND, LPCWSTR)>(FModule, "OpenThemeData")),
          FCloseThemeData(ThemeEntry<HRESULT(WINAPI*)(HTHEME)>(FModule, "CloseThemeData")),
          FDrawThemeBackground(
              ThemeEntry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(FModule,
                                                                                            "DrawThemeBackground")),
          FDrawThemeParentBackground(
              ThemeEntry<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>(FModule, "DrawThemeParentBackground")),
          FGetThemeBackgroundContentRect(
              ThemeEntry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, RECT*)>(FModule,
                                                                                      "GetThemeBackgroundContentRect")),
          FGetThemePartSize(
              ThemeEntry<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*)>(FModule,
                                                                                                 "GetThemePartSize")),
          FSetThemeAppProperties(ThemeEntry<void(WINAPI*)(DWORD)>(FModule, "SetThemeAppProperties"))
    {
    }
    ~TSystemThemeService() override
    {
        if (FModule)
            FreeLibrary(FModule);
    }
    // Copying is removed because the destructor frees the module, and two copies would free it
    // twice.
    TSystemThemeService(const TSystemThemeService&) = delete;
    TSystemThemeService& operator=(const TSystemThemeService&) = delete;

    bool Available() override { return FModule != nullptr; }
    bool IsThemeActive() override { return FIsThemeActive && FIsThemeActive(); }
    bool IsAppThemed() override { return FIsAppThemed && FIsAppThemed(); }

    HTHEME OpenThemeData(HWND Wnd, const std::string& ClassList) override
    {
        return FOpenThemeData ? FOpenThemeData(Wnd, WideText(ClassList).c_str()) : nullptr;
    }

    void CloseThemeData(HTHEME Theme) override
    {
        if (Theme && FCloseThemeData)
            FCloseThemeData(Theme);
    }

    // R and Clip are handed over as RECTs by reinterpreting their addresses, so TRect must keep
    // the same layout as RECT. A null Clip passes through as "no clip".
    bool DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const TRect& R, const TRect* Clip) override
    {
        if (!Theme || !FDrawThemeBackground)
            return false;
        return SUCCEEDED(FDrawThemeBackground(Theme, DC, Part, State, reinterpret_cast<const RECT*>(&R),
                                              reinterpret_cast<const RECT*>(Clip)));
    }

    bool DrawThemeParentBackground(HWND Wnd, HDC DC, const TRect* R) override
    {
        return FDrawThemeParentBackground &&
               SUCCEEDED(FDrawThemeParentBackground(Wnd, DC, reinterpret_cast<const RECT*>(R)));
    }

    // Content starts as a copy of R so that the call has somewhere to write. A failed call returns
    // R rather than anything the call may have left in Content.
    TRect ThemeBackgroundContentRect(HTHEME Theme, HDC DC, int Part, int State, const TRect& R) override
    {
        TRect Content = R;
        if (Theme && FGetThemeBackgroundContentRect &&
            SUCCEEDED(FGetThemeBackgroundContentRect(Theme, DC, Part, State, reinterpret_cast<const RECT*>(&R),
                                                     reinterpret_cast<RECT*>(&Content))))
            return Content;
        return R;
    }

    // This asks for the true size (TS_TRUE) with no bounding rectangle. Size is zeroed first, so
    // any failure gives (0, 0).
    TSize ThemePartSize(HTHEME Theme, HDC DC, int Part, int State) override
    {
        SIZE Size{};
        if (Theme && FGetThemePartSize && SUCCEEDED(FGetThemePartSize(Theme, DC, Part, State, nullptr, TS_TRUE, &Size)))
            return {Size.cx, Size.cy};
        return {};
    }

    void SetThemeAppProperties(uint32_t Flags) override
    {
        if (FSetThemeAppProperties)
            FSetThemeAppProperties(Flags);
    }

private:
    HMODULE FModule;
    BOOL(WINAPI* FIsThemeActive)();
    BOOL(WINAPI* FIsAppThemed)();
    HTHEME(WINAPI* FOpenThemeData)(HWND, LPCWSTR);
    HRESULT(WINAPI* FCloseThemeData)(HTHEME);
    HRESULT(WINAPI* FDrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*);
    HRESULT(WINAPI* FDrawThemeParentBackground)(HWND, HDC, const RECT*);
    HRESULT(WINAPI* FGetThemeBackgroundContentRect)(HTHEME, HDC, int, int, const RECT*, RECT*);
    HRESULT(WINAPI* FGetThemePartSize)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*);
    void(WINAPI* FSetThemeAppProperties)(DWORD);
};

TServiceSlot<TThemeService, TSystemThemeService> Themes;
}

TThemeService& ThemeService()
{
    return Themes.Get();
}

// From here on, every ThemeService call returns whatever the slot holds after this call.
void SetThemeService(TThemeService* Service)
{
    Themes.Set(Service);
}
