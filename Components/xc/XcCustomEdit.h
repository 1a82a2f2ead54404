// TXcCustomEdit: the own-drawn edit complete: it paints its text and selection, scrolls
// the text sideways to keep the caret in view, maps points to caret positions, shows a
// password character, sizes itself to its font, carries a row of side buttons at its
// right edge, and serves an attached auto-complete source.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/xc/XcBaseEdit.h"
#include "Components/xc/XcButtonBase.h"
#include "Components/xc/XcSBtn.h"

class TXcAutoComplete;
enum TXcAutoCompleteOption : uint8_t;

using TXcCustomButtonClickEvent = std::function<void(TObject* Sender, TXcSpeedButton* Button, int Index)>;

class TXcCustomEdit : public TXcBaseEdit {
    TARN_CLASS(TXcCustomEdit, TXcBaseEdit)
public:
    explicit TXcCustomEdit(TComponent* AOwner);
    ~TXcCustomEdit() override;

    void BeforeDestruction() override;
    void Loaded() override;

    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    const std::string& DisplayText() const { return FDisplayText; }
    // The edit's own sizing to its font, not the toolkit's fitting to the children.
    bool AutoSize() const { return FAutoSize; }
    // A change sizes the edit again.
    void SetAutoSize(bool Value) override;
    // Copies Value, then tells the edit its font changed.
    void SetFont3D(TXc3DCaption* Value);

    TXcSpecialButtons* CustomButtons() const { return FCustomButtons.get(); }
    void SetCustomButtons(TXcSpecialButtons* Value);
    int CustomButtonWidth() const { return FCustomButtonWidth; }
    void SetCustomButtonWidth(int Value);
    TXcUserButtonStyle CustomButtonsStyle() const { return FCustomButtonsStyle; }
    virtual void SetCustomButtonsStyle(TXcUserButtonStyle Value);
    bool CustomButtonParentCtlXP() const { return FCustomButtonParentCtlXP; }
    void SetCustomButtonParentCtlXP(bool Value);
    // The legacy form-stream property "CustomButtonStyle": the style by its old name,
    // the first button's CtlXP by whether the name was a themed one.
    void ReadLegacyButtonStyle(const std::string& Name);

    // The auto-complete source; cleared when the source is freed.
    TXcAutoComplete* AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(TXcAutoComplete* Value);
    // The source's fill-in: Candidate as the whole text, its part after the first
    // TypedLength characters selected, so that the next character replaces it.
    void CompleteText(const std::string& Candidate, int TypedLength);

    // A side button was clicked (after the item's own event).
    virtual void CustomButtonClick(TXcSpeedButton* Button, int Index);
    // Height by the font with AutoSize; wide enough for the side buttons.
    virtual void AdjustSize();

    TXcCustomButtonClickEvent OnCustomButtonClick;

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void ThemeChanged() override;
    uint16_t LineFromY(int) override { return 0; }
    uint16_t CharFromX(int) override { return 0; }
    void UpdateCaret() override;
    void AfterGetText() override {}
    int PosFromPoint(TPoint Point) override;
    void TextChanged() override;
    void TextChangedAt(int At) override;
    void RepaintText(int Pos) override;
    bool CanCopy() override { return FPasswordChar == '\0'; }
    bool IsAutoCompleting() override;
    void EndChange() override;
    void AdjustInnerRect() override;
    void HandleEditKey(uint16_t& Key, TShiftState Shift) override;

    virtual void GetDisplayText(std::string& S);
    virtual void PaintExtra(TCanvas*, const TRect&) {}

    // S is the shown text (DisplayText), whose measured widths place it and its selection.
    void PaintText(const std::string& S);
    void PlaceCustomButtons();

private:
    // PaintText's drawing, with the caret hidden.
    void DrawShownText(const std::string& S);
    // The x where the text starts in TextRect by the alignment (without 3D offsets), and
    // the width of the first Count characters of the shown text; both after
    // PrepareMeasure.
    int TextOrigin();
    int PrefixWidth(int Count);
    void PrepareMeasure(TCanvas* C);
    const std::vector<int>& PrefixWidths();
    // Offers the text to the source when Option is set.
    void OfferToAutoComplete(TXcAutoCompleteOption Option);

    char FPasswordChar = '\0';
    std::string FDisplayText;
    bool FAutoSize = false;
    std::unique_ptr<TXcSpecialButtons, TObjectDeleter> FCustomButtons;
    int FCustomButtonWidth = 16;
    TXcUserButtonStyle FCustomButtonsStyle = ubsIntegrated;
    bool FCustomButtonParentCtlXP = false;
    TXcAutoComplete* FAutoComplete = nullptr;
    // The text's tail after CursorPos was filled in and is still selected.
    bool FCompleted = false;
    // The width of every prefix of the shown text, measured once per text, font and
    // tracing (the key; empty when the text changed), so that a click or a caret move
    // in a long text looks its place up instead of measuring the text again.
    std::vector<int> FPrefixWidths;
    std::string FPrefixWidthsKey;
};
