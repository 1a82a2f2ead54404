// The skinned labels: windowless texts without skin state of their own that read the
// default skin manager directly. While its skin is active a label takes its font colour
// from the skin (or from a section of its own, which it also paints as its background)
// and draws a disabled text blended into its parent's colour; without one it is the
// platform's transparent label that fires its own mouse-enter and mouse-leave events.
//
// TkEditLabel is the caption a TkBoundLabel places beside an edit or combo box.
#pragma once

#include <string>

#include "platform/core/Events.h"
#include "platform/stdctrls/StdCtrls.h"

class TkBoundLabel;

// Set while a label copies the skin's font colour into its Font, so that the change
// neither resizes nor repaints the label.
extern bool LabelFontUpdating;

class TkCustomLabel : public TCustomLabel {
    TARN_CLASS(TkCustomLabel, TCustomLabel)
public:
    explicit TkCustomLabel(TComponent* AOwner);

    // A section of the skin painted behind the label, whose font colour it takes; empty:
    // none.
    const std::string& SkinSection() const { return FSkinSection; }
    void SetSkinSection(const std::string& Value);

    // The label's own events; the platform control's events of the same names stay unset.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void DoDrawText(TRect& Rect, uint32_t Flags) override;
    // Copies the active skin's font colour into Font; answers Font.
    virtual TFont* SkinFont();

private:
    // The section's item over the parent's background at the label's place; false when the
    // label went while the background was asked (its form's OnPaint, run to build the form's
    // image, freed it).
    bool PaintSectionBackground();

    std::string FSkinSection;
};

class TkLabel : public TkCustomLabel {
    TARN_CLASS(TkLabel, TkCustomLabel)
public:
    explicit TkLabel(TComponent* AOwner);

    // The font colour follows the skin. Switched off, the label keeps the colour the skin
    // last gave its font: that colour is the font's own by then, which its caller may read or
    // have set since, so nothing is taken back and nothing shown changes.
    bool UseSkinColor() const { return FUseSkinColor; }
    void SetUseSkinColor(bool Value) { FUseSkinColor = Value; }

protected:
    void WndProc(TMessage& Message) override;
    TFont* SkinFont() override;

private:
    // The label takes the skin's font colour and gives it back when the skin goes.
    bool FollowsSkinColor();

    bool FUseSkinColor = true;
};

class TkEditLabel : public TkLabel {
    TARN_CLASS(TkEditLabel, TkLabel)
public:
    // Owned by the edit it names; BoundLabel is the edit's bound label.
    TkEditLabel(TComponent* AOwner, TkBoundLabel* BoundLabel);
    // The bound label stops being active: its label is gone.
    ~TkEditLabel() override;

    TkBoundLabel* OwnerBoundLabel() const { return FOwnerBoundLabel; }

private:
    TkBoundLabel* FOwnerBoundLabel;
};
