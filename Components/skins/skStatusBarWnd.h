// The subclass of a foreign status bar: the bar, its panels with their dividers and their
// texts drawn from the STATUSBAR section.
#pragma once

#include <windows.h>

#include <string>

#include "Components/skins/skSBUtils.h"

class TskStatusBarWnd : public TskMainWnd {
    TARN_CLASS(TskStatusBarWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    void PrepareCache();
    // The text of a simple bar, read whole, its length asked first; the parts of a bar
    // without a toolkit owner show no texts.
    std::string SimpleText() const;

private:
    void PaintStatusPanel(int Index, const TRect& R);
    void PaintToDC(HDC DC);
};
