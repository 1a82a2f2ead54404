#include "browser/BitSetEditor.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/core/StringList.h"
#include "tarnobject/core/SConstants.h"

namespace {

// Room beside an item's text for its check button and margins.
constexpr int BitItemMargin = 40;

}  // namespace

TXcTarnCheckListCombo::TXcTarnCheckListCombo(TComponent* AOwner)
    : inherited(AOwner, Fk_LongBits)
{
    GetListBox()->OnClickCheck = [this](TObject*) { WriteBit(); };
    OnDropDown = [this](TObject*) { ReloadItems(); };
    SetMaskType(FreeTextMaskKind);
}

int TXcTarnCheckListCombo::BitsPerWord() const
{
    switch (FBinding.Kind()) {
    case Fk_LongBits: return 32;
    case FK_ByteBits: return 8;
    case FK_WordBits: return 16;
    default: return 0;
    }
}

void TXcTarnCheckListCombo::ReloadItems()
{
    Items()->Clear();
    TXcCustomEdit::SetText("");
    TTarnObject* Obj = FBinding.Object();
    if (!Obj)
        return;
    if (std::unique_ptr<TStringList, TObjectDeleter> Names = Obj->GetFieldStrings(FBinding.Kind(), FBinding.Id()))
        SetItems(Names.get());
    TListBoxHack* List = GetListBox();
    TCanvas* Canvas = List->Canvas();
    Canvas->Font()->Assign(List->Font());
    int Widest = Width();
    for (int I = 0; I < Items()->Count(); ++I)
        Widest = std::max(Widest, Canvas->TextWidth(Items()->Strings(I)) + BitItemMargin);
    SetDropDownWidth(Widest);
    List->SetWidth(Widest);
    RefreshChecks();
}

void TXcTarnCheckListCombo::RefreshChecks()
{
    const int Bits = BitsPerWord();
    TTarnObject* Obj = FBinding.Object();
    if (Bits == 0 || !Obj)
        return;
    const TCounterGuard Showing = FBinding.Showing();
    for (int I = 0; I < Items()->Count(); ++I) {
        const uint32_t Word = static_cast<uint32_t>(Obj->GetFieldValue(FBinding.Kind(), WordId(I / Bits), 0, 0));
        const bool Set = ((Word >> (I % Bits)) & 1) != 0;
        if (GetChecked(I) != Set)
            SetChecked(I, Set);
    }
}

void TXcTarnCheckListCombo::WriteBit()
{
    const int Bits = BitsPerWord();
    TTarnObject* Obj = FBinding.Object();
    const int Index = GetListBox()->ItemIndex();
    if (FBinding.IsShowing() || !Obj || Index < 0 || Bits == 0)
        return;
    // The record goes by address to the object's write and no further: no stream, file or
    // datagram carries it, so its fields are read by name and its layout is the compiler's
    // (Mask aligned after Set), not a packed byte layout.
    TBitsChange Change;
    Change.Set = GetListBox()->GetChecked(Index) ? 1 : 0;
    Change.Mask = uint32_t{1} << (Index % Bits);
    Obj->SetFieldChecked(true, FBinding.Kind(), WordId(Index / Bits), &Change, 0, 0);
    DropDownAccept();
}

void TXcTarnCheckListCombo::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // The open list's own Space toggles the current item; the key goes no further,
        // so that one press writes once.
        if (Message.WParam == VK_SPACE && DroppedDown()) {
            if (const int Index = GetListBox()->ItemIndex(); Index >= 0)
                GetListBox()->ToggleItem(Index);
            return;
        }
        break;
    case WM_CHAR:
        if (Message.WParam == ' ' && DroppedDown())
            return;
        break;
    default: break;
    }
    inherited::Dispatch(Message);
}
