// The skinned panel: the platform's panel with its skin state (kind ckPanel, section
// "PANEL"), an OnPaint that replaces its own painting, and mouse enter and leave events.
// Without a skin manager it is the platform's panel; a panel with OnPaint neither erases
// its background nor draws its own face, and prints through OnPaint.
//
// While its skin manager holds its section the panel paints the section behind its
// children: from a cached image of the section's item over the parent's background when
// its look depends on the parent, else directly (border image, then the section's
// colour), with the caption in the section's font colours.
#pragma once

#include <functional>

#include "Components/skins/controls/kSkinnedControlState.h"
#include "platform/stdctrls/ExtCtrls.h"

using TkPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

class TkPanel : public TPanel {
    TARN_CLASS(TkPanel, TPanel)
public:
    explicit TkPanel(TComponent* AOwner);
    ~TkPanel() override;

    void AfterConstruction() override;
    void Loaded() override;

    // A skinned panel paints as it prints, laid out as its window is.
    void PaintTo(HDC DC, int X, int Y) override;
    TkCommonData* SkinData() const { return FSkin.SkinData(); }

    TkPaintEvent OnPaint;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void PaintWindow(HDC DC) override;

    // The skinned look into DC, behind the children; SendParentPainted then tells the
    // children that hold their painting back. Nothing while not skinned or not showing.
    // False, as from PrepareCache, once the caller's OnPaint (the panel's, or a graphic
    // child's) freed the panel (its form, say).
    virtual bool PaintSkinnedContainer(HDC DC, bool SendParentPainted);
    // The caption centred on R, on Canvas or, without one, on DC.
    virtual void WriteCaption(TRect R, TCanvas* Canvas, HDC DC);
    bool PrepareCache();

private:
    bool HandleOwnSkinCommand(TMessage& Message);
    void AnswerBackground(TMessage& Message);
    void SkinnedWndProc(TMessage& Message);
    bool HandleSkinnedFirst(TMessage& Message);
    void AnswerSkinCommand(TMessage& Message);
    void PaintHeldBack();
    bool PaintMessage(TMessage& Message);
    void PrintPanel(TMessage& Message);
    bool CachedMode() const;
    // False once a graphic child's OnPaint freed the panel.
    bool PaintDirect(HDC DC);
    // Where the client lies in the panel's image, which covers the whole window.
    TRect ClientInImage();
    bool HasFrame();
    bool PaintFrame(HDC DC);
    bool PaintFrameMessage(TMessage& Message);
    TRect CaptionRect();

    TkSkinnedControlState FSkin;
};
