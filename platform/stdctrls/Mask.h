// The masked edit: an edit whose text follows an edit mask.
//
// An edit mask has up to three fields separated by ";": the mask, whether Text keeps the
// mask's literal characters ("1", the default, or "0"), and the character that shows an
// empty position (default "_"). Mask characters:
//   0  digit, required          9  digit, optional          #  digit or sign, optional
//   L  letter, required         l  letter, optional
//   A  letter or digit, required   a  letter or digit, optional
//   C  any character, required     c  any character, optional
//   >  upper case from here    <  lower case from here    <>  case as typed
//   \  the next character is a literal     !  (accepted, no effect)
//   any other character is a literal (":" and "/" included).
// For "999;1;_" an edit holding "12" shows "12_" and its Text is "12 ".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stdctrls/StdCtrls.h"

TARN_DECLARE_EXCEPTION(EDBEditError, Exception);

// A parsed edit mask.
class TEditMask {
public:
    explicit TEditMask(const std::string& Mask = {});

    bool Empty() const { return FPositions.empty(); }
    int Length() const { return static_cast<int>(FPositions.size()); }
    bool SaveLiterals() const { return FSaveLiterals; }
    char Blank() const { return FBlank; }
    bool IsLiteral(int Index) const;
    // The character typed at an input position, case applied; 0 when it does not fit.
    char Accept(int Index, char C) const;
    bool Required(int Index) const;
    // The edit text of Text: literals in place, empty positions blank.
    std::string EditTextOf(const std::string& Text) const;
    // Text of an edit text: blanks as spaces; literals only when they are saved.
    std::string TextOf(const std::string& EditText) const;
    // The first position of an empty required input, -1 when all are filled.
    int FirstMissing(const std::string& EditText) const;

private:
    enum TKind : uint8_t { pkLiteral, pkDigit, pkDigitSign, pkLetter, pkAlnum, pkAny };
    enum TCase : uint8_t { ccNone, ccUpper, ccLower };
    struct TPosition {
        TKind Kind = pkLiteral;
        char Literal = ' ';
        bool Required = false;
        TCase Case = ccNone;
    };

    std::vector<TPosition> FPositions;
    bool FSaveLiterals = true;
    char FBlank = '_';
};

// An edit with an edit mask; without a mask it is a plain edit. Typing fills the mask's
// input positions and skips its literals; characters that do not fit are refused with a
// beep. Leaving the edit with a required position empty raises EDBEditError.
class TCustomMaskEdit : public TCustomEdit {
    TARN_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(TComponent* AOwner);

    const std::string& EditMask() const { return FEditMask; }
    // Keeps the text as far as it fits the new mask.
    void SetEditMask(const std::string& Value);
    bool IsMasked() const { return !FMask.Empty(); }
    // The text with blanks and literals as shown. Text (and Caption) follow the mask: the
    // shown text with blanks as spaces, with the literals when the mask saves them.
    std::string EditText();
    void SetEditText(const std::string& Value);
    void SetMaxLength(int Value) override;
    // Raises EDBEditError "Invalid input value.  Use escape key to abandon changes" when a
    // required position is empty.
    virtual void ValidateEdit();

protected:
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

private:
    std::string RawText();
    void SetRawText(const std::string& Value);
    void CMExit(TMessage& Message);
    void TypeChar(char C);
    void Erase(bool Backward);
    void PasteText(const std::string& Value);
    void SetMaskedText(const std::string& Value, int Cursor);
    int NextInput(int From) const;
    int PreviousInput(int From) const;

    std::string FEditMask;
    TEditMask FMask;
    // Typed since the edit was entered; leaving it then checks the mask.
    bool FUserModified = false;
    std::string FEnteredText;
};

class TMaskEdit : public TCustomMaskEdit {
    TARN_CLASS(TMaskEdit, TCustomMaskEdit)
public:
    using TCustomMaskEdit::TCustomMaskEdit;
};
