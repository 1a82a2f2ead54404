// The subclass of a foreign status bar: the bar, its panels with their dividers and their
// texts drawn from the STATUSBAR section. A toolkit status bar (platform/stdctrls/StatusBar.h) as
// owner gives the panel texts, the font and the border.
#pragma once

#include <windows.h>

#include <string>

#include "Components/skins/engine/skSBUtils.h"

class TStatusBar;

class TskStatusBarWnd : public TskMainWnd {
    TARN_CLASS(TskStatusBarWnd, TskMainWnd)
public:
    TskStatusBarWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                    TkCommonData* Data);
    void WndProc(TMessage& Message) override;
    // False when the subclass went while the cache asked the parent's background (its form's
    // OnPaint, run to build the form's image, freed it): the paint ends there.
    bool PrepareCache();
    // The text of a simple bar, read whole, its length asked first.
    std::string SimpleText() const;
    // What panel Index shows: in simple mode the simple text; otherwise the toolkit
    // owner's panel text (its simple text while it has no panels); the parts of a bar
    // without a toolkit owner show no texts.
    std::string StatusPanelText(int Index) const;

    // The owner control when it is a toolkit status bar; not owned.
    TStatusBar* StatusBar = nullptr;

private:
    void PaintStatusPanel(int Index, const TRect& R);
    void PaintToDC(HDC DC);
    // The owner's border strips from the cache into the window's frame.
    void PaintBorder();
};
