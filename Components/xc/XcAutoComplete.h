// TXcAutoComplete: a source of completions that a custom edit may be attached to. After
// text was typed or pasted the edit asks it to fill in the first list item that starts
// with the text (the added tail selected, so the next character replaces it) and to show
// the matching items in a suggestion list below the edit; Enter or leaving the edit may
// add the text to the list. The list comes from a string-list container at a list index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Sets.h"

class TCustomListBox;
struct TMessage;
class TStringList;
class TXcCustomEdit;
class TXcStringList;

enum TXcAutoCompleteOption : uint8_t { acFilterList, acFillIn, acDropDownList, acAddOnExit, acAddOnEnter };
using TXcAutoCompleteOptions = TSet<TXcAutoCompleteOption>;

// Before Text is added to the list: Handled or a cleared Add keep it out; Text may change.
using TXcAutoCompleteAddEvent =
    std::function<void(TObject* Sender, TXcCustomEdit* Edit, bool& Handled, bool& Add, std::string& Text)>;

class TXcAutoComplete : public TComponent {
    TARN_CLASS(TXcAutoComplete, TComponent)
public:
    explicit TXcAutoComplete(TComponent* AOwner);
    ~TXcAutoComplete() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    // Otherwise texts are compared as upper-cased copies.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    TXcAutoCompleteOptions Options() const { return FOptions; }
    void SetOptions(TXcAutoCompleteOptions Value) { FOptions = Value; }
    // The most items the suggestion list shows at once.
    int Rows() const { return FRows; }
    void SetRows(int Value) { FRows = Value; }
    TXcStringList* StringList() const { return FStringList; }
    void SetStringList(TXcStringList* Value);
    int ListIndex() const { return FListIndex; }
    void SetListIndex(int Value) { FListIndex = Value; }
    // The list at ListIndex of StringList; nil when there is none.
    TStringList* Items() const;

    // The first item that starts with Typed; empty when none does.
    std::string Candidate(const std::string& Typed) const;
    // The items sorted, with acFilterList only the block of those starting with Typed.
    std::vector<std::string> Matches(const std::string& Typed) const;

    // After every edit of Edit's text: the suggestion list shows the matches of a
    // non-empty text and goes with an empty one.
    void UpdateSuggestions(TXcCustomEdit* Edit);
    // After an edit of Edit's text that inserted something: the candidate fills it in.
    void FillIn(TXcCustomEdit* Edit);
    // Appends Text unless the list holds it or the add event keeps it out.
    void AddToList(TXcCustomEdit* Edit, const std::string& Text);

    TCustomListBox* SuggestionList() const { return FList; }
    void HideSuggestions();

    TXcAutoCompleteAddEvent OnAddItem;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::string Key(const std::string& S) const;
    bool StartsWith(const std::string& Item, const std::string& Typed) const;
    void ShowSuggestions(TXcCustomEdit* Edit, const std::vector<std::string>& Items);
    void HookEdit(TXcCustomEdit* Edit);
    void UnhookEdit();
    void EditMessage(TMessage& Message);

    bool FActive = true;
    bool FCaseSensitive = false;
    TXcAutoCompleteOptions FOptions{acFillIn};
    int FRows = 8;
    TXcStringList* FStringList = nullptr;
    int FListIndex = 0;
    TCustomListBox* FList = nullptr;
    // The edit whose window procedure the source holds while its list is shown.
    TXcCustomEdit* FHookedEdit = nullptr;
    std::function<void(TMessage&)> FEditWindowProc;
};
