// Glows: a soft light around a hot control (or a whole form) that reaches outside the
// control's window. Each is a borderless top-level layered window showing a 32-bit image
// painted from the section's glow image; it lets every click through to what lies below.
// Glows live in one list and are addressed by index; a hidden glow leaves an empty slot,
// so every index stays valid until HideAllGlows. Without UpdateLayeredWindow (looked up
// at the skin engine's start-up) no glow is shown. The unit carries the k of the painters
// it is built on (kBlendGraph, kGraphUtils); nothing finds it by its name.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/Types.h"
#include "platform/ui/Forms.h"

class TkSkinManager;

class TskGlowEffect : public TObject {
    TARN_CLASS(TskGlowEffect, TObject)
public:
    TskGlowEffect() = default;
    // Hides the window and frees it.
    ~TskGlowEffect() override;

    // Builds and shows the window around R (the control's screen rectangle), cut to
    // VisibleR (the visible part in the control's own coordinates); once only.
    void Show(const TRect& R, const TRect& VisibleR, HWND Wnd);
    // A new 32-bit W x H image, black and fully transparent, with the glow image's
    // nine-part frame painted into it.
    void PrepareImage(int W, int H);

    std::unique_ptr<TForm, TObjectDeleter> Wnd;
    std::function<void(TMessage&)> OldWndProc;
    std::unique_ptr<TBitmap, TObjectDeleter> AlphaBmp;
    TkSkinManager* SkinManager = nullptr;
    int MaskIndex = -1;
    int Margin = 0;             // pulled in over the control on every side

private:
    void WndProc(TMessage& Message);
};

// Shows the glow image ImageName + "0" of exactly that section (Manager nil means the
// default manager) around R; answers its index, or -1 when there are no layered windows,
// no such image or no memory for so large a glow.
int ShowGlow(const TRect& R, const TRect& VisibleR, const std::string& SectionName, const std::string& ImageName,
             int Margin, HWND Wnd, TkSkinManager* Manager);
// Frees the glow of that slot; negative or unknown indexes and empty slots are ignored.
void HideGlow(int Index);
// HideAllGlows gives every slot out again while their holders may still keep them, so a
// holder names the round its slot was given in: a slot from an earlier round is no longer its
// glow and is left alone.
void HideGlow(int Index, unsigned InRound);
void HideAllGlows();
// How many times HideAllGlows has emptied the list.
unsigned CurrentGlowRound();
// The slots, nil where a glow was hidden.
const std::vector<TskGlowEffect*>& GlowList();

// Source-over with per-pixel alpha at full constant alpha.
inline constexpr BLENDFUNCTION GlowBlendFunction{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
