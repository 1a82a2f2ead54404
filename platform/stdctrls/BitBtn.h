// The toolkit's bit button as far as code that paints it anew needs it: a push button
// with a glyph strip of NumGlyphs images side by side (up, disabled, down, held down)
// placed beside its caption by Layout, Margin and Spacing.
//
//   auto* Ok = New<TBitBtn>(Form);
//   Ok->Glyph()->LoadFromFile("ok.bmp");
//   Ok->SetNumGlyphs(2);
#pragma once

#include <memory>

#include "platform/Graphics.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/UiTypes.h"

class TBitBtn : public TButton {
    TARN_CLASS(TBitBtn, TButton)
public:
    explicit TBitBtn(TComponent* AOwner);

    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value) { FNumGlyphs = Value < 1 ? 1 : Value; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value) { FLayout = Value; }
    // Pixels from the edge to the glyph; -1 centres glyph and caption together.
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; }
    // Pixels between glyph and caption.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }

private:
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
};
