// The visual-styles (theme) calls of the controls, behind one interface. The platform's
// service looks the theme library up at run time, so a program without one (or with
// visual styles off, as under Wine) runs its classic branches; tests install a fake to
// drive the themed ones.
#pragma once

#include <windows.h>

#include <uxtheme.h>

#include <string>

#include "platform/core/Types.h"

class TThemeService {
public:
    virtual ~TThemeService() = default;

    // The theme library could be loaded.
    virtual bool Available() = 0;
    // Visual styles are on for the user and for this program.
    virtual bool IsThemeActive() = 0;
    virtual bool IsAppThemed() = 0;
    // Theme data of a window class list ("BUTTON", "EDIT"); nullptr when there is none.
    virtual HTHEME OpenThemeData(HWND Wnd, const std::string& ClassList) = 0;
    // Ignores nullptr.
    virtual void CloseThemeData(HTHEME Theme) = 0;
    // Paints Part in State over R, clipped to Clip when one is given; False when the
    // theme could not paint.
    virtual bool DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const TRect& R, const TRect* Clip) = 0;
    // Paints the parent's themed background under Wnd; False when it could not.
    virtual bool DrawThemeParentBackground(HWND Wnd, HDC DC, const TRect* R) = 0;
    // The content area of Part inside R; R itself when the theme gives none.
    virtual TRect ThemeBackgroundContentRect(HTHEME Theme, HDC DC, int Part, int State, const TRect& R) = 0;
    // The part's true size; (0, 0) when the theme gives none.
    virtual TSize ThemePartSize(HTHEME Theme, HDC DC, int Part, int State) = 0;
    // STAP_ flags: which parts of the program's windows are themed.
    virtual void SetThemeAppProperties(uint32_t Flags) = 0;
};

TThemeService& ThemeService();
// Installs Service (not owned) for every later call; nullptr restores the platform's.
void SetThemeService(TThemeService* Service);
