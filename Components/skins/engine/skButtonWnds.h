// Subclasses that paint small standard windows from the skin: static texts, links and
// icons, push buttons, check boxes and radio buttons, up-down controls and the size grip.
// Each keeps the window's behaviour and replaces its painting: the look is built in the
// skin state's cached image and copied to the window.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "Components/skins/engine/skSBUtils.h"

class TFont;

// Text of a static window, drawn on its erase in the system's message font.
class TskStaticWnd : public TskMainWnd {
    TARN_CLASS(TskStaticWnd, TskMainWnd)
public:
    TskStaticWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                 TkCommonData* Data);
    ~TskStaticWnd() override;
    void WndProc(TMessage& Message) override;
    // A static leaves its frame (an edge, a border) to the system, skinned or left alone.
    bool OwnsFrame() const override { return false; }
    // The window's content over the prepared cache.
    virtual void PaintContent();
    // True for a static with no content to show.
    virtual bool ShowsNothing() const { return false; }

protected:
    bool IsLeftAlone() const;
    // Text in the subclass's font, in the section's colours; Align is DT_LEFT, DT_CENTER or
    // DT_RIGHT.
    void WriteText(const std::string& Text, UINT Align);
    void PaintStatic(HDC DC);
    // The one font of the subclass: the system's message font.
    std::unique_ptr<TFont, TObjectDeleter> FFont;
};

// "<A>" and "</A>" taken out of a link's text.
std::string StripLinkTags(std::string Text);

class TskLinkWnd : public TskStaticWnd {
    TARN_CLASS(TskLinkWnd, TskStaticWnd)
public:
    using TskStaticWnd::TskStaticWnd;
    void PaintContent() override;
};

// The picture of an icon, bitmap or metafile static.
class TskIconWnd : public TskStaticWnd {
    TARN_CLASS(TskIconWnd, TskStaticWnd)
public:
    using TskStaticWnd::TskStaticWnd;
    void PaintContent() override;
    bool ShowsNothing() const override;
};

// Push buttons: the section's item in the button's state and the caption.
class TskBtnWnd : public TskMainWnd {
    TARN_CLASS(TskBtnWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    // 2 pushed, 1 focused, hot or default, else 0.
    int ButtonState() const;
    // Rebuilds the cached look; false when the subclass is gone (its form's OnPaint, run
    // for the background, freed it).
    virtual bool PrepareCache();
    virtual TRect CaptionRect();
    // The glyph beside the caption: none for a push button.
    virtual TSize GlyphSize() const { return {0, 0}; }
    // Paints the glyph into the cache after the caption: nothing for a push button.
    virtual void DrawGlyph() {}
    // The widest the caption may be: the button less 2, and less the glyph and a gap.
    virtual int MaxCaptionWidth() const;

protected:
    void PaintButton(HDC DC);
    void DrawCaption();
    TSize TextSize();
    // The caption's DrawText flags.
    uint32_t CaptionFlags() const;

private:
    // The message handled with the window's redraw off, then one repaint after Then. The
    // owner's handler, run as the message passes on (OnEnter, OnExit, a foreign control's
    // OnChange), may free it and so this subclass: nothing of it is touched then.
    void RepaintAround(const std::function<void()>& Handle, const std::function<void()>& Then = {});
    bool HandleSkinned(TMessage& Message);
    bool AnswerSkinCommand(TMessage& Message);
    bool PaintHeldBack();
    bool PointerEntered();
    void PointerLeft();
    bool FocusChanged(TMessage& Message);
    bool RepaintAfter(TMessage& Message);
    void Moved();
};

class TBitBtn;

// Push buttons with a bitmap (BM_GETIMAGE): the caption moves right by half the glyph. A
// toolkit bit button (platform/stdctrls/BitBtn.h) as owner places its glyph cell and caption by its
// own Layout, Margin and Spacing, and the subclass draws the glyph.
class TskBitBtnWnd : public TskBtnWnd {
    TARN_CLASS(TskBitBtnWnd, TskBtnWnd)
public:
    using TskBtnWnd::TskBtnWnd;
    // A toolkit bit button's glyph cell; else the bitmap's set dimension, or its own size
    // when none is set.
    TSize GlyphSize() const override;
    TRect CaptionRect() override;
    int MaxCaptionWidth() const override;
    // The toolkit bit button's glyph cell of the state, its pixel (0, 0) transparent.
    void DrawGlyph() override;
    // Where the glyph goes: by the toolkit button's layout, else left of the caption,
    // centred in height.
    TRect GlyphRect();
    // The owner control when it is a toolkit bit button.
    TBitBtn* BitBtn() const;

private:
    bool Pushed() const;
};

// Check boxes and radio buttons: the section's item, the check glyph and the text.
class TskCheckBoxWnd : public TskMainWnd {
    TARN_CLASS(TskCheckBoxWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    // The GLOBALINFO image of the check state: check-box or radio images.
    int GlyphImage() const;
    // False when the subclass is gone, as the button's.
    bool PrepareCache();

private:
    void PaintCheckBox(HDC DC);
};

// Up-down controls: two buttons of the section (BUTTON when the skin lacks it), each with
// the arrow glyph of the matching scroll-bar button; a skin without it shows no arrow.
class TskSpinWnd : public TskMainWnd {
    TARN_CLASS(TskSpinWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;
    virtual bool IsVertical() const;
    // False when the subclass is gone, as the button's.
    bool PrepareCache();

    int ArrowOffset = 0;     // columns left out at the left of a vertical spin
    bool Pressed = false;
    int FirstState = 0;      // up or left button
    int SecondState = 0;     // down or right button

private:
    void PaintSpin(HDC DC);
};

// The size grip: the skin's grip over the parent's background.
class TskSizerWnd : public TskMainWnd {
    TARN_CLASS(TskSizerWnd, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    void WndProc(TMessage& Message) override;

private:
    void PaintGrip(HDC Given);
};
