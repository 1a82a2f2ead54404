// Subclasses of the common tab control: the tab strip, its tabs and the page frame drawn
// from the skin; a page control's pages take the background of the control behind them.
#pragma once

#include <windows.h>

#include <string>

#include "Components/skins/engine/skSBUtils.h"
#include "platform/stdctrls/ComCtrls.h"

class TskSpinWnd;
class TBitmap;
struct TskCacheInfo;

// Where the tabs sit and how they look, read from the control's style.
namespace skintabs {
TTabPosition PositionOfStyle(LONG_PTR Style);
TTabStyle TabStyleOfStyle(LONG_PTR Style);
// A tab's item rectangle grown into the rectangle its skinned look covers; button styles
// and empty items keep their rectangle.
TRect AdjustTabRect(TRect Item, TTabPosition Position, TTabStyle Style, bool Active);
// The 1-based row of a tab; row 1 lies farthest from the page. Strip is the tab strip.
int TabRowOf(const TRect& Item, TTabPosition Position, int Rows, const TRect& Strip);
// The font of side tabs: the base font's size and decorations, turned to run upwards
// (left tabs) or downwards (right tabs).
LOGFONTA SideTabFont(const LOGFONTA& Base, TTabPosition Position);
}

class TskTabControlWnd : public TskMainWnd {
    TARN_CLASS(TskTabControlWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    ~TskTabControlWnd() override;
    void RestoreDefaults() override;
    void WndProc(TMessage& Message) override;
    virtual void PageClientRect(TRect& R);
    virtual void PageFrameRect(TRect& R);

    TRect TabsRect();
    // Empty unless Index names a tab.
    TRect TabRect(int Index, bool Active);
    int TabRow(int Index);
    // Keeps the subclass of the scroll arrows in step with the arrows window.
    void UpdateSpinSubclass();

    TskSpinWnd* SpinSubclass = nullptr;

protected:
    // False when a graphic child's OnPaint freed the control, and this subclass with it.
    bool PaintTabControl(TMessage& Message);
    void HandleTabCommand(TMessage& Message);
    void TakeHotTrackingOff();
    void Install(bool RepaintFrame) override;

private:
    void PaintTabsArea(const TskCacheInfo& Background);
    void PaintTab(int Index, int State, TPoint Offset, TBitmap* Bmp);
    void PaintTabText(int Index, int State, TRect R, TBitmap* Bmp, int Section);
    void WriteTabLabel(int Index, int State, const TRect& R, TBitmap* Bmp, int Section);
    void PaintTabToDC(int Index, int State, HDC DC);
    int TabCount() const;
    int Selected() const;
    void ForgetSystemHotTab();
    std::string PaintSection;
    // The control's TCS_HOTTRACK, taken off while skinned.
    bool HotTrackingTaken = false;
};

// A page control: the tab control's look, and every page subclassed with TskPageWnd.
class TskPageControlWnd : public TskTabControlWnd {
    TARN_CLASS(TskPageControlWnd, TskTabControlWnd)
public:
    using TskTabControlWnd::TskTabControlWnd;
    void WndProc(TMessage& Message) override;
    void SubclassPages();
};

// A page: the part of its page control's image that lies behind it.
class TskPageWnd : public TskMainWnd {
    TARN_CLASS(TskPageWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;

private:
    void PaintPage(HDC DC);
};

// The page subclasses alive now; those of destroyed pages are freed at the next subclassing
// of pages, the rest once at shut-down.
int PageSubclassCount();
