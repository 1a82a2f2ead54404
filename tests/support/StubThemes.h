// A theme service for tests: visual styles in use, no theme data, and every paint
// reported done without painting. A test's fake overrides only the answers it drives or
// records.
#pragma once

#include <string>

#include "platform/Themes.h"

class TStubThemes : public TThemeService {
public:
    bool Available() override { return true; }
    bool IsThemeActive() override { return true; }
    bool IsAppThemed() override { return true; }
    HTHEME OpenThemeData(HWND, const std::string&) override { return nullptr; }
    void CloseThemeData(HTHEME) override {}
    bool DrawThemeBackground(HTHEME, HDC, int, int, const TRect&, const TRect*) override { return true; }
    bool DrawThemeParentBackground(HWND, HDC, const TRect*) override { return true; }
    TRect ThemeBackgroundContentRect(HTHEME, HDC, int, int, const TRect& R) override { return R; }
    TSize ThemePartSize(HTHEME, HDC, int, int) override { return {}; }
    void SetThemeAppProperties(uint32_t) override {}
};

// Puts a theme service in place for one test and the platform's back after it.
struct TThemesInPlace {
    explicit TThemesInPlace(TThemeService* Service) { SetThemeService(Service); }
    ~TThemesInPlace() { SetThemeService(nullptr); }
    TThemesInPlace(const TThemesInPlace&) = delete;
    TThemesInPlace& operator=(const TThemesInPlace&) = delete;
};
