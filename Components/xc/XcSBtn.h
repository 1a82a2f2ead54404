// The side buttons of a custom edit: each item of TXcSpecialButtons owns a speed button
// placed on the edit, mirrors its settings onto that button, and reports a click through
// its own event and then to the edit. The edit lays the buttons out.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Components/xc/XcBase.h"
#include "platform/ui/Controls.h"

class TBitmap;
class TFont;
class TXcButtonLayout;
class TXcFxCaption;
class TXcSpeedButton;

using TXcOnCustomBtnClick = std::function<void(TObject* Sender, int Index)>;

class TXcSpecialButtons;

class TXcSpecialButton : public TXcCollectionItem {
    TARN_CLASS(TXcSpecialButton, TXcCollectionItem)
public:
    // Makes the speed button on the collection's owner.
    explicit TXcSpecialButton(TXcCollection* Collection);
    ~TXcSpecialButton() override;

    // From another item: everything but AllowAllUp and CtlXP.
    void Assign(TPersistent* Source) override;

    TXcSpeedButton* Button() const { return FButton; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool AllowAllUp() const;
    void SetAllowAllUp(bool Value);
    bool CtlXP() const;
    void SetCtlXP(bool Value);
    bool ParentFont() const;
    void SetParentFont(bool Value);
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    TXcButtonLayout* Layout() const { return FLayout.get(); }
    void SetLayout(TXcButtonLayout* Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TXcFxCaption* FontFX() const { return FFontFX.get(); }
    void SetFontFX(TXcFxCaption* Value);

    TXcOnCustomBtnClick OnClick;

private:
    // The glyph, layout and caption effect to the button; the font goes when it changes.
    void SyncButton();
    void ButtonClicked();
    TXcSpecialButtons* Buttons() const;

    std::string FHint;
    std::string FCaption;
    std::unique_ptr<TBitmap, TObjectDeleter> FGlyph;
    std::unique_ptr<TXcButtonLayout, TObjectDeleter> FLayout;
    std::unique_ptr<TFont, TObjectDeleter> FFont;
    std::unique_ptr<TXcFxCaption, TObjectDeleter> FFontFX;
    TXcSpeedButton* FButton = nullptr;
    TCursor FCursor = crArrow;
    int FGroupIndex = 0;
    bool FParentFont = true;
    bool FEnabled = true;
    // Set while the button's click runs; told when the item is deleted meanwhile.
    bool* FDeletedInClick = nullptr;
};

class TXcSpecialButtons : public TXcCollection {
    TARN_CLASS(TXcSpecialButtons, TXcCollection)
public:
    // With RelayoutOwner a change asks the owner edit to place its buttons again.
    TXcSpecialButtons(TPersistent* AOwner, bool RelayoutOwner);

    TXcSpecialButton* Add();
    TXcSpecialButton* Items(int Index) const { return static_cast<TXcSpecialButton*>(TXcCollection::Items(Index)); }
    void Delete(int Index);
    // Fires OnChange; then, with RelayoutOwner and an owner edit with a window, posts it
    // WM_SIZE.
    void Update(TXcSpecialButton* Item);

    TNotifyEvent OnChange;

private:
    bool FRelayoutOwner;
};
