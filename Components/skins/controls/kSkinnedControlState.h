// What every skinned control holds, in one place: its skin state (TkCommonData, with the
// control's kind and default section), the caption label an edit or combo box shows
// beside itself, and the look of a disabled skinned image. The control makes one in its
// constructor and routes its AfterConstruction, Loaded, SetParent and handled messages
// here:
//
//   TkMaskEdit::TkMaskEdit(TComponent* AOwner)
//       : TMaskEdit(AOwner),
//         FSkin(this, {.Kind = ckEdit, .Section = "EDIT", .CacheBmp = true, .BoundLabel = true})
//   {
//   }
//
//   void TkMaskEdit::Loaded()
//   {
//       inherited::Loaded();
//       FSkin.Loaded();
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Components/skins/controls/kBoundLabel.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"

// Called with a skinned control's finished cached image.
using TBmpPaintEvent = std::function<void(TObject* Sender, TBitmap* Bmp)>;

struct TkSkinSetup {
    int Kind = 0;                   // ckEdit, ckCheckBox, ...
    const char* Section = nullptr;  // taken while the control names no section; nil: by kind
    bool CacheBmp = false;          // the state keeps a cached image of the control
    bool BoundLabel = false;        // the control can show a caption label
};

class TkSkinnedControlState {
public:
    TkSkinnedControlState(TControl* Control, const TkSkinSetup& Setup);
    ~TkSkinnedControlState();
    TkSkinnedControlState(const TkSkinnedControlState&) = delete;
    TkSkinnedControlState& operator=(const TkSkinnedControlState&) = delete;

    TkCommonData* SkinData() const { return FCommonData.get(); }
    // Nil for a control made without one.
    TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
    TkDisabledKind DisabledKind() const { return FDisabledKind; }
    // A change repaints the skinned image.
    void SetDisabledKind(TkDisabledKind Value);

    // The control's AfterConstruction and Loaded, after the inherited ones: the skin state
    // picks its section; a loaded control's bound label follows it.
    void AfterConstruction();
    void Loaded();
    // After the control's SetParent.
    void ParentChanged();
    // A message the control has handled, for the bound label; a control without a window
    // forgets the pointer here when it leaves.
    void MessageHandled(const TMessage& Message);

    // SMC_PARENTPAINTED while the state is updating ends the update: true then, and the
    // control shows itself again.
    bool EndsParentUpdate(const TMessage& Message);
    // HandleSkinAwareCommand on this state.
    bool SkinAwareCommand(TMessage& Message, const std::function<void(uint16_t Command)>& Redraw);
    // The PaintTo of a windowed control whose skinned look has a frame: while skinned the
    // control paints into DC at (X, Y) what its print gives, frame and children included
    // (the platform's PaintTo paints the client area alone), and the answer is true.
    bool PaintTo(HDC DC, int X, int Y);
    // What the windowed control's print gives, painted into DC at (X, Y); nothing before
    // it has its window, and the answer is false then.
    bool PrintTo(HDC DC, int X, int Y);

private:
    // Declared first, freed last: the bound label goes before the skin state.
    std::unique_ptr<TkCommonData, TObjectDeleter> FCommonData;
    std::unique_ptr<TkBoundLabel, TObjectDeleter> FBoundLabel;
    TkDisabledKind FDisabledKind{dkBlended};
};
