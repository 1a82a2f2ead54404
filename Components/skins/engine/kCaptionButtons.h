// The buttons a skinned form draws on its caption: the state of each system button, the
// user's own title buttons, and the caption icon's override. The provider lays them out
// right to left from the skin's images (see TkSkinProvider::PlaceCaptionButtons).
//
//   auto* Pin = Provider->TitleButtons()->Add();
//   Pin->SetName("Pin");
//   Pin->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) { ... };
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/Types.h"
#include "platform/ui/Controls.h"

// One caption button: its look, its skin image and its place in window coordinates.
struct TkCaptionBtnInfo {
    int Look = 0;       // 0 normal, 1 hot, 2 pressed; -1 not drawn
    int ImageIdx = -1;  // into the skin manager's images; -1 none
    TRect Bounds;
    bool BigImage = false;  // a large (BICON) image, aligned by the skin's BIVALIGN
    int GlowSlot = -1;
    unsigned GlowRound = 0;  // the round of the glow list GlowSlot was given in
};

// Hit-test codes of the buttons of a maximised MDI child, drawn on the MDI parent's menu
// line; user title button i is reported as TitleButtonHitBase + i.
constexpr int HTMDICLOSE = 101;
constexpr int HTMDIRESTORE = 102;
constexpr int HTMDIMINIMIZE = 103;
constexpr int TitleButtonHitBase = 1000;

class TkTitleButtons;

// The sender of its own mouse events.
class TkTitleButton : public TObject {
    TARN_CLASS(TkTitleButton, TObject)
public:
    TkTitleButton();

    // The collection holding the button; nil for a button of none.
    TkTitleButtons* Collection() const { return FCollection; }
    // Its place in the collection, -1 outside one. SetIndex moves it to Value (kept
    // within the collection); the buttons between move one place.
    int Index() const;
    void SetIndex(int Value);
    // What a list of the buttons shows for it: its Name.
    const std::string& GetDisplayName() const { return FName; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    // Drawn centred on the button.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    // The skin's "TITLEBUTTON" image lies under the glyph.
    bool UseSkinData() const { return FUseSkinData; }
    void SetUseSkinData(bool Value) { FUseSkinData = Value; }

    TkCaptionBtnInfo Info;
    // Told the pointer's screen point.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

private:
    friend class TkTitleButtons;

    TkTitleButtons* FCollection = nullptr;
    bool FEnabled = true;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyph;
    std::string FName = "TkTitleButton";
    bool FUseSkinData = true;
};

// The user's title buttons in their order; changing one, or which there are, does not
// repaint the caption. Index errors raise EListError "List index out of bounds (n)".
class TkTitleButtons {
public:
    // Owner is the provider whose caption shows the buttons.
    explicit TkTitleButtons(TPersistent* Owner = nullptr) : FOwner(Owner) {}

    TPersistent* GetOwner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TkTitleButton* Items(int Index) const;
    TkTitleButton* Add();
    // A new button at Index (0 to Count); those from Index on move one place on.
    TkTitleButton* Insert(int Index);
    // Frees the button at Index; those after it move one place back.
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    // The buttons become copies of Source's: name, glyph, Enabled, UseSkinData and the
    // mouse handlers; their place and look are laid out anew.
    void Assign(const TkTitleButtons& Source);

private:
    friend class TkTitleButton;

    void CheckIndex(int Index, int Last) const;

    TPersistent* FOwner;
    std::vector<std::unique_ptr<TkTitleButton, TObjectDeleter>> FItems;
};

// The caption icon's own glyph and size; 0 takes the size from the caption's height.
class TkTitleIcon {
public:
    TkTitleIcon();

    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }

private:
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyph;
    int FWidth = 0;
    int FHeight = 0;
};

// The icon side that suits a caption H pixels high: 0, 8, 16 or 32.
int IconSideFor(int H);
