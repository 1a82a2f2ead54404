// Subclasses of scrollable windows the skin engine does not own: edits, memos and list
// boxes, grids and tree views. Each keeps the control's own client painting, paints the
// window's frame from the skin state's cached image, keeps the skinned scroll bars
// current and recolours the control from its section, through the control's named
// properties (platform/core/NamedProperties.h) or window messages. A property the control does
// not offer is skipped.
//
//   auto* Edit = New<TskEditWnd>(Memo->Handle(), false, "EDIT", nullptr, MemoSkinData);
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <optional>

#include "Components/skins/engine/skScrollBars.h"
#include "platform/core/Colors.h"

class TFont;

// The common handling of the family: frame refresh after a skin refresh, the cache kept
// stale on size changes, the bars re-read after scrolling.
class TskBaseWnd : public TskScrollWnd {
    TARN_CLASS(TskBaseWnd, TskScrollWnd)
public:
    using TskScrollWnd::TskScrollWnd;
    void WndProc(TMessage& Message) override;

protected:
    bool IsSkinnedNow() const;
    void RepaintFrameIfVisible();
};

class TskEditWnd : public TskBaseWnd {
    TARN_CLASS(TskEditWnd, TskBaseWnd)
public:
    using TskBaseWnd::TskBaseWnd;
    void StoreDefaults() override;
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;

    TColor EditColor = clWindow;     // the background of a window without owner control
    TColor SavedFocusColor = 0;
    bool HasFocusColor = false;
    TColor FrameColor = clBlack;
    // Each bar's range, page and position when the frame was last painted on the screen.
    std::array<int, 8> BarsPainted{};
    // Frame paints under way (NcPaint; one may start inside another).
    int FramePaints = 0;

protected:
    // Rebuilds a stale cache (border only in a dialog), the colours applied first; false
    // when the window went meanwhile (see PaintEditCache).
    bool PrepareCache();
    // The frame strips from the cache and the bars, into DC; false when the bars went with
    // their paint, and this subclass may be gone (BarGone).
    bool PaintFrame(HDC DC);
    // The system's bars where the frame reserves them, into DC (the window's origin).
    void DrawSystemBarsInPlace(HDC DC);
    // The frame is painted on the screen with the bars as they stand now.
    void NoteBarsPainted();
    // The system draws its own bars anew wherever the window's scroll information changes
    // (a scroll by the bar, a key, the wheel, new lines): over the skinned frame, and in a
    // mirrored window at the mirror place, over the client. Since the frame's last paint
    // they changed: the window is painted again where the system drew.
    void RepaintOverChangedSystemBars();
    // The client part of a print, drawn where the screen shows the client.
    void PrintClient(HDC DC, const std::function<void(HDC)>& Print);
    // A print's client area into DC, laid out as the client's own: the erase, then the paint
    // and the client print (a control may answer only one of the two).
    virtual void PrintClientArea(HDC DC);
    // The control paints its own text, which may be a password or a memo's long text: the
    // subclass keeps no copy of it.
    bool ReadsTextAtStart() const override { return false; }

private:
    bool HandleBefore(TMessage& Message);
    bool AnswerSkinCommand(TMessage& Message);
    void PaintHeldBack();
    bool NcPaint();
    bool EraseBackground(TMessage& Message);
    bool PaintMessage(TMessage& Message);
    void PrintEdit(TMessage& Message);
    void HandleAfter(const TMessage& Message);
    void ShowStateChange();
};

// Grids: the fixed cells, titles, lines and selection take skin colours.
class TskGridWnd : public TskEditWnd {
    TARN_CLASS(TskGridWnd, TskEditWnd)
public:
    using TskEditWnd::TskEditWnd;
    void StoreDefaults() override;
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;

    // The grid's own colours, in the order of GridColorNames, and its title font colour.
    static constexpr std::array<const char*, 11> GridColorNames{
        "FixedColor",    "FooterColor",    "FooterCellColor",    "TitleColor",        "IndicatorIconColor",
        "SelectionColor", "SelectionTextColor", "GridLineColor", "GridFixedLineColor", "FixedGradientFrom",
        "FixedGradientTo"};
    std::array<std::optional<int32_t>, 11> SavedGridColors;
    std::optional<TColor> SavedTitleFontColor;

private:
    TFont* TitleFont() const;
};

class TskGridEhWnd : public TskGridWnd {
    TARN_CLASS(TskGridEhWnd, TskGridWnd)
public:
    using TskGridWnd::TskGridWnd;
};

// Tree views: the background through TVM_SETBKCOLOR and the erase in the section's colour;
// a toolkit tree view with a drawing event erases itself.
class TskTreeViewWnd : public TskEditWnd {
    TARN_CLASS(TskTreeViewWnd, TskEditWnd)
public:
    using TskEditWnd::TskEditWnd;
    void RestoreDefaults() override;
    void ApplySkinParams() override;
    void WndProc(TMessage& Message) override;

protected:
    void PrintClientArea(HDC DC) override;
};
