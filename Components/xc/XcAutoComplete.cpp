/*
 * Offers completions for a custom edit from the item at ListIndex of a TXcStringList. The edit
 * calls UpdateSuggestions, FillIn and AddToList, and every comparison goes through Key, which
 * folds case unless CaseSensitive is set. Suggestions appear in an owned list box that is moved to
 * the desktop as a topmost tool window under the edit. While the list is shown, the edit's
 * WindowProc is replaced so that losing the focus hides it. Notification drops every reference
 * whose component is freed.
 */
#include "Components/xc/XcAutoComplete.h"

#include <windows.h>

#include <algorithm>

#include "Components/xc/XcCustomEdit.h"
#include "Components/xc/XcStringList.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/StdCtrls.h"

TXcAutoComplete::TXcAutoComplete(TComponent* AOwner) : TComponent(AOwner) {}

TXcAutoComplete::~TXcAutoComplete()
{
    // Restores the hooked edit's window procedure and frees the list box before the component
    // goes.
    HideSuggestions();
}

void TXcAutoComplete::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FStringList)
        FStringList = nullptr;
    if (AComponent == FList)
        FList = nullptr;
    if (AComponent == FHookedEdit) {
        // The edit is going: its window procedure needs no restoring.
        FHookedEdit = nullptr;
        FEditWindowProc = nullptr;
    }
}

void TXcAutoComplete::SetStringList(TXcStringList* Value)
{
    SetReference(FStringList, Value);
}

TStringList* TXcAutoComplete::Items() const
{
    if (!FStringList)
        return nullptr;
    // Only an item of class TXcStringListItem supplies strings. Another class, or no item at
    // ListIndex, gives nullptr.
    auto* Item = dynamic_cast<TXcStringListItem*>(FStringList->GetItem(FListIndex));
    return Item ? Item->Items() : nullptr;
}

std::string TXcAutoComplete::Key(const std::string& S) const
{
    return FCaseSensitive ? S : AnsiUpperCase(S);
}

bool TXcAutoComplete::StartsWith(const std::string& Item, const std::string& Typed) const
{
    return Item.size() >= Typed.size() && Key(Item.substr(0, Typed.size())) == Key(Typed);
}

// Returns the first match in the list's own order, not the sorted order. An empty Typed gives no
// candidate.
std::string TXcAutoComplete::Candidate(const std::string& Typed) const
{
    const TStringList* List = Items();
    if (!List || Typed.empty())
        return {};
    for (int I = 0; I < List->Count(); ++I)
        if (StartsWith(List->Strings(I), Typed))
            return List->Strings(I);
    return {};
}

std::vector<std::string> TXcAutoComplete::Matches(const std::string& Typed) const
{
    std::vector<std::string> Sorted;
    if (const TStringList* List = Items())
        for (int I = 0; I < List->Count(); ++I)
            Sorted.push_back(List->Strings(I));
    // The sort is stable, so items with equal keys keep their list order. Items sharing a prefix
    // then sit next to each other, which lets one range hold every match.
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [this](const std::string& A, const std::string& B) { return Key(A) < Key(B); });
    auto First = std::find_if(Sorted.begin(), Sorted.end(), [&](const std::string& S) { return StartsWith(S, Typed); });
    if (First == Sorted.end())
        return {};
    // As long as at least one item matches, the whole sorted list is returned unfiltered.
    if (!FOptions.Contains(acFilterList))
        return Sorted;
    // Example, ignoring case: items "beta", "Alpha", "alps", "b" sort to Alpha, alps, b, beta, and
    // typing "al" keeps Alpha and alps.
    auto Last = std::find_if(First, Sorted.end(), [&](const std::string& S) { return !StartsWith(S, Typed); });
    return {First, Last};
}

void TXcAutoComplete::UpdateSuggestions(TXcCustomEdit* Edit)
{
    if (!FActive || !FOptions.Contains(acDropDownList))
        return;
    if (Edit->Text().empty())
        HideSuggestions();
    else
        ShowSuggestions(Edit, Matches(Edit->Text()));
}

void TXcAutoComplete::FillIn(TXcCustomEdit* Edit)
{
    if (!FActive || !FOptions.Contains(acFillIn))
        return;
    const std::string Typed = Edit->Text();
    const std::string Found = Candidate(Typed);
    // Example: typing "al" with "Alpha" found first calls CompleteText("Alpha", 2). Typing "ALPHA"
    // finds "Alpha", which equals it under Key, so nothing is filled in.
    if (Found.empty() || Key(Found) == Key(Typed))
        return;
    Edit->CompleteText(Found, static_cast<int>(Typed.size()));
}

void TXcAutoComplete::AddToList(TXcCustomEdit* Edit, const std::string& Text)
{
    TStringList* List = Items();
    if (!FActive || !List)
        return;
    // A text already present under Key is neither added nor passed to OnAddItem.
    for (int I = 0; I < List->Count(); ++I)
        if (Key(List->Strings(I)) == Key(Text))
            return;
    bool Handled = false;
    bool Add = true;
    std::string Added = Text;
    // The caller's OnAddItem may free the source, with the lists that its owner frees.
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The handler may set Handled, clear Add or change Added before the text is added.
    Fire(OnAddItem, this, Edit, Handled, Add, Added);
    if (Alive() && !Handled && Add)
        List->Add(Added);
}

void TXcAutoComplete::ShowSuggestions(TXcCustomEdit* Edit, const std::vector<std::string>& Items)
{
    // No match leaves a list that is already shown as it stands.
    if (Items.empty())
        return;
    // A single suggestion that equals the typed text adds nothing, so the list closes.
    if (Items.size() == 1 && Key(Items[0]) == Key(Edit->Text())) {
        HideSuggestions();
        return;
    }
    if (!FList) {
        // Owned by this component, so its freeing reaches Notification. It is hidden and parented
        // to the edit until its window is moved below.
        FList = New<TListBox>(this);
        FList->SetVisible(false);
        FList->SetParent(Edit);
    }
    HookEdit(Edit);
    RECT Bounds;
    GetWindowRect(Edit->Handle(), &Bounds);
    // Example: 10 matches with Rows 8 and a "Qp" height of 13 give 8 * 13 + 5 = 109 pixels.
    const int Shown = std::min(static_cast<int>(Items.size()), FRows);
    const int Height = Edit->GetTextHeight("Qp") * Shown + 5;
    HWND Window = FList->Handle();
    ::SetParent(Window, GetDesktopWindow());
    // This replaces the whole extended style with WS_EX_TOOLWINDOW, which keeps the floating list
    // off the taskbar.
    SetWindowLongPtrA(Window, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    SetWindowLongPtrA(Window, GWL_STYLE, GetWindowLongPtrA(Window, GWL_STYLE) | WS_BORDER);
    // The list is placed at the edit's bottom-left screen corner at the edit's width.
    // SWP_NOACTIVATE leaves the focus in the edit.
    SetWindowPos(Window, HWND_TOPMOST, Bounds.left, Bounds.bottom, Bounds.right - Bounds.left, Height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    FList->Items()->Clear();
    for (const std::string& Item : Items)
        FList->Items()->Add(Item);
}

void TXcAutoComplete::HideSuggestions()
{
    UnhookEdit();
    if (FList) {
        // FList is cleared before Free, so the opRemove notice that freeing the owned list raises
        // finds no reference left to clear.
        TCustomListBox* List = FList;
        FList = nullptr;
        List->Free();
    }
}

void TXcAutoComplete::HookEdit(TXcCustomEdit* Edit)
{
    // The same edit returns early. Otherwise the saved procedure would be overwritten with this
    // component's own hook, and the edit's original procedure would be lost.
    if (FHookedEdit == Edit)
        return;
    UnhookEdit();
    FHookedEdit = Edit;
    // A freed edit clears FHookedEdit through Notification, so UnhookEdit never writes to it.
    FreeNotification(Edit);
    FEditWindowProc = Edit->WindowProc;
    Edit->WindowProc = [this](TMessage& Message) { EditMessage(Message); };
}

void TXcAutoComplete::UnhookEdit()
{
    if (!FHookedEdit)
        return;
    FHookedEdit->WindowProc = FEditWindowProc;
    FHookedEdit = nullptr;
    FEditWindowProc = nullptr;
}

void TXcAutoComplete::EditMessage(TMessage& Message)
{
    // Copied first: hiding the list below puts the edit's own procedure back mid-call.
    const std::function<void(TMessage&)> Previous = FEditWindowProc;
    // Every message reaches the edit's own procedure before this component reacts.
    Previous(Message);
    // A list left open would float above other windows once its edit loses the focus.
    if (Message.Msg == WM_KILLFOCUS)
        HideSuggestions();
}
