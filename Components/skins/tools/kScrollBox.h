// The skinned scroll box: the platform's scroll box with its skin state (kind ckScrollBox,
// section "PANEL_LOW"), 185 x 41 when made, scrolling automatically, with a single border
// (a sunken client edge with Ctl3D). OnBeforeScroll and OnAfterScroll fire around every
// skinned scroll command (SMC_BEFORESCROLL, SMC_AFTERSCROLL).
//
// While its skin manager holds its section the box paints its frame from a cached image
// of the section's item over the parent's background (or from the section's border
// image) and its client area in the section's colour, or from that image inside the
// frame when its look depends on the parent or OnPaint is assigned. An AutoScroll box's
// scroll bars are painted from the skin too (a scroll subclass while skinned); without
// the skin they are the platform's flat bars again.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/ExtCtrls.h"

class TskScrollWnd;

class TkScrollBox : public TScrollBox {
    TARN_CLASS(TkScrollBox, TScrollBox)
public:
    explicit TkScrollBox(TComponent* AOwner);
    ~TkScrollBox() override;

    void AfterConstruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;
    // Skinned: its frame and scroll bars too.
    void PaintTo(HDC DC, int X, int Y) override;

    TkCommonData* SkinData() const { return FSkin.SkinData(); }
    // 2 for a single border, plus BorderWidth.
    int FrameWidth() const;
    // The subclass that paints the skinned scroll bars; nil while unskinned.
    TskScrollWnd* ScrollWnd() const { return FScrollWnd; }
    // A canvas on the box's window, for a caller's drawing; owned.
    TCanvas* Canvas() const { return FCanvas.get(); }

    TNotifyEvent OnBeforeScroll;
    TNotifyEvent OnAfterScroll;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    // Called with the cached image after it is rebuilt.
    TBmpPaintEvent OnPaint;

protected:
    void WndProc(TMessage& Message) override;
    // False, as from PaintSkinnedContainer, once the caller's OnPaint freed the box (its
    // form, say).
    virtual bool PrepareCache();
    // The client area's skinned look into DC, behind the children.
    virtual bool PaintSkinnedContainer(HDC DC);

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    void SkinRemoved(TMessage& Message);
    void SkinRefreshed(TMessage& Message);
    void Redraw(uint32_t Flags);
    bool SkinnedWndProc(TMessage& Message);
    void AnswerSkinCommand(TMessage& Message);
    void PaintMessage(TMessage& Message);
    void PaintFrame();
    void PrintSkinned(TMessage& Message);
    void PaintBars(HDC DC);
    void RemoveScrollWnd();
    void UpdateBarsAfter(TMessage& Message);
    void HoldDrawingForScroll();
    void ScrollDone();

    TkSkinnedControlState FSkin;
    TskScrollWnd* FScrollWnd = nullptr;
    std::unique_ptr<TControlCanvas, TObjectDeleter> FCanvas;
    // Where a scroll with drawing held started: the bars' positions, the child windows' places.
    TPoint FScrollFrom;
    std::vector<std::pair<HWND, TPoint>> FWindowsBeforeScroll;
};
