// The skin component that a frame carries. It owns the frame's skin state, takes over
// the frame's WindowProc, answers the skin queries on the frame's behalf and passes every
// other message on unchanged. While no skin is active (always, in this system) the frame
// keeps its standard look; with an active skin the adapter paints the frame's background
// from its section (a plain fill inside the section's border, or the section's item over
// the parent's background kept in a cached image), leaves the non-client area unpainted,
// and keeps the frame's state and children informed of background changes.
//
// A frame creates it among its components; the frame frees it with itself:
//
//   kFrameAdapter1 = New<TkFrameAdapter>(this);            // section "GROUPBOX"
//   kFrameAdapter1->SkinData()->SetSkinSection("BAR");     // a frame with another section
#pragma once

#include <functional>
#include <memory>

#include "Components/skins/engine/kCommonData.h"
#include "platform/core/Component.h"
#include "platform/ui/Forms.h"

class TskScrollWnd;

class TkFrameAdapter : public TComponent {
    TARN_CLASS(TkFrameAdapter, TComponent)
public:
    // An owner that is not a frame gets an error box; the adapter then hooks nothing.
    explicit TkFrameAdapter(TComponent* AOwner);
    // Gives a frame that lives on its previous WindowProc back.
    ~TkFrameAdapter() override;

    void AfterConstruction() override;
    void Loaded() override;

    TkCommonData* SkinData() const { return FSkinData.get(); }
    // The owner when it is a frame, else nil.
    TFrame* HandledFrame() const { return FHandledFrame; }
    // The skinned scroll bars of an AutoScroll frame while a skin is loaded; nil otherwise.
    TskScrollWnd* ScrollSubclass() const { return FScrollSubclass; }

    // The frame's window procedure while the adapter lives.
    void NewWndProc(TMessage& Message);

private:
    bool AnswerWhateverTheSkin(TMessage& Message);
    // WM_PAINT: a frame whose image depends on its parent paints its background here; any
    // other is invalidated with erase, so that WM_ERASEBKGND paints it.
    void PaintFrame(HDC GivenDC);
    // False when a graphic child's OnPaint freed the frame (its form), and this adapter
    // with it.
    bool PaintBg(HDC DC);
    bool PaintsInto(HDC DC) const;
    // The section's look into DC as it is laid out; false as PaintBg.
    bool PaintLook(HDC DC);
    bool PaintComplexBg(HDC DC);
    bool PaintSimpleBg(HDC GivenDC);
    // The section's item over the parent's background, at the frame's place, into the
    // cached image; false when the frame, and the adapter with it, went while the parent's
    // background was asked (its form's OnPaint, run to build the form's image, freed it).
    bool PrepareCache();
    bool ReachesOutsideParent() const;
    // False when a popup's OnChange freed the frame, and this adapter with it.
    bool SkinOwnedPopups();
    bool SkinActive() const;
    void HandleSkinnedCommand(TMessage& Message);
    void HandleSkinnedMessage(TMessage& Message);
    void MovedOrSized(TMessage& Message);
    void ChildNotified(TMessage& Message);
    void PaintMessage(TMessage& Message);
    void EraseBackground(TMessage& Message);
    void NcPaint(TMessage& Message);
    void PrintFrame(TMessage& Message);
    void VisibleChanged(TMessage& Message);
    void MouseEntered(TMessage& Message);
    void ShowingChanged(TMessage& Message);
    void CallPrevWindowProc(TMessage& Message);
    void BroadcastToChildren(TMessage& Message);
    void RedrawFrame(UINT Flags);
    bool ScrollingNeedsRedrawLock();
    bool TakesThirdPartyControls() const;
    void UpdateScrollSubclass();

    std::unique_ptr<TkCommonData, TObjectDeleter> FSkinData;
    TFrame* FHandledFrame = nullptr;
    std::function<void(TMessage&)> FPrevWindowProc;
    TskScrollWnd* FScrollSubclass = nullptr;
};
