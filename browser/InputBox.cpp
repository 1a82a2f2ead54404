/*
 * Keeps one shared keypad entry across every input box. Each box registers in a static list after
 * construction and leaves it on destruction, clearing ActiveInputBox when it was the active box.
 * Every change to a box's caption or colour ends in Mirror, which sends OM_InputMirror to each
 * other registered box; Dispatch copies the sender only while it is still registered. The colour
 * is the state: green is live, red is consumed. The free Input functions forward to
 * ActiveInputBox. Their number reads go through EntryInteger, which shows the error box and throws
 * EAbort when a value is beyond an Integer.
 */
#include "browser/InputBox.h"

#include <algorithm>
#include <optional>

#include "Components/skins/engine/kFrameAdapter.h"
#include "browser/DialogHelpers.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnobject/core/DmxText.h"

TInpBox* ActiveInputBox = nullptr;

namespace {

// OM_InputMirror: the box whose input the others are to show.
struct TOMInputMirror {
    // LParam carries the sender pointer that Mirror put there.
    TMessage& Message;
    TInpBox* Sender() const { return reinterpret_cast<TInpBox*>(Message.LParam); }
};

constexpr TColor LiveColor = clGreen;
constexpr TColor ConsumedColor = clRed;
// The magnitude of the most negative Integer; one less is the largest.
constexpr uint64_t IntegerLimit = 0x80000000ull;

std::vector<TInpBox*>& Boxes()
{
    // Built on first use, so the list exists whenever the first box registers.
    static std::vector<TInpBox*> List;
    return List;
}

bool IsRegistered(const TInpBox* Box)
{
    return std::find(Boxes().begin(), Boxes().end(), Box) != Boxes().end();
}

bool IsDigit(char Ch)
{
    return Ch >= '0' && Ch <= '9';
}

// The keypad's reading of an integer: the whole text when it is a "-" and digits, else the
// digits it begins with (0 without any). Nothing when the number is beyond an Integer.
std::optional<int32_t> EntryInteger(const std::string& S)
{
    // The sign counts only when all the rest are digits. For "-1.5" the loop starts at the "-",
    // finds no digit and reads 0.
    const bool Negative = S.size() > 1 && S[0] == '-' && std::all_of(S.begin() + 1, S.end(), IsDigit);
    uint64_t Magnitude = 0;
    for (size_t I = Negative ? 1 : 0; I < S.size() && IsDigit(S[I]); ++I) {
        Magnitude = Magnitude * 10 + static_cast<uint64_t>(S[I] - '0');
        // The check after each digit keeps Magnitude from overflowing. Allowing exactly the limit
        // lets "-2147483648" through, while its positive is refused below.
        if (Magnitude > IntegerLimit)
            return std::nullopt;
    }
    if (Negative)
        return static_cast<int32_t>(-static_cast<int64_t>(Magnitude));
    if (Magnitude == IntegerLimit)
        return std::nullopt;
    return static_cast<int32_t>(Magnitude);
}

// Tells the user that the entry does not fit; the caller raises the answer, which ends
// the command without a further message.
EAbort OutOfRange()
{
    // The caller throws the returned EAbort, so the command ends without a second message.
    ErrorBox("Number is out of range!", "Error", {mbOK});
    return EAbort("Operation aborted");
}

int32_t CheckedInteger(const std::string& S)
{
    std::optional<int32_t> Value = EntryInteger(S);
    if (!Value)
        throw OutOfRange();
    return *Value;
}

} // namespace

TInpBox::TInpBox(TComponent* AOwner) : TFrame(AOwner)
{
    // A new box starts live with the caption "1234". Registration does not copy the entry from the
    // other boxes, so the box shows this caption until some box changes.
    SetBounds(0, 0, 121, 17);
    InpviewPanel = New<TPanel>(this);
    InpviewPanel->SetParent(this);
    InpviewPanel->SetAlign(alClient);
    InpviewPanel->SetBevelInner(bvLowered);
    InputView = New<TStaticText>(this);
    InputView->SetParent(InpviewPanel);
    InputView->SetAlign(alClient);
    InputView->SetAlignment(taRightJustify);
    InputView->SetAutoSize(false);
    InputView->SetColor(LiveColor);
    InputView->Font()->SetName("MS Sans Serif");
    InputView->Font()->SetHeight(-13);
    InputView->Font()->SetStyle({fsBold});
    InputView->Font()->SetColor(clWhite);
    InputView->SetCaption("1234");
    kFrameAdapter1 = New<TkFrameAdapter>(this);
}

TInpBox::~TInpBox()
{
    Unregister();
}

void TInpBox::AfterConstruction()
{
    // The box enters the list only after construction has finished, so Mirror never reaches a
    // partly built box.
    inherited::AfterConstruction();
    Register();
}

void TInpBox::Register()
{
    Boxes().push_back(this);
}

void TInpBox::Unregister()
{
    // Removes every occurrence, so a box registered twice is still fully gone.
    std::erase(Boxes(), this);
    if (ActiveInputBox == this)
        ActiveInputBox = nullptr;
}

void TInpBox::AddChar(char Ch)
{
    // Clear turns a consumed entry live and empty before the append; each of the two steps
    // mirrors.
    if (IsConsumed())
        Clear();
    InputView->SetCaption(InputView->Caption() + Ch);
    Mirror();
}

void TInpBox::Clear()
{
    InputView->SetColor(LiveColor);
    InputView->SetCaption("");
    Mirror();
}

void TInpBox::SetText(const std::string& S, bool Live)
{
    InputView->SetCaption(S);
    // With Live false the colour stays, so a consumed entry given new text remains consumed.
    if (Live)
        InputView->SetColor(LiveColor);
    Mirror();
}

void TInpBox::Consume()
{
    InputView->SetColor(ConsumedColor);
    Mirror();
}

bool TInpBox::IsConsumed() const
{
    // The state is read back from the colour, so any other code that recolours InputView changes
    // it too.
    return InputView->Color() == ConsumedColor;
}

bool TInpBox::HasEntry()
{
    return !IsConsumed() && !InputView->Caption().empty();
}

bool TInpBox::EndsWithPoint()
{
    const std::string S = InputView->Caption();
    return !S.empty() && S.back() == '.';
}

int32_t TInpBox::AsInteger(bool AndConsume)
{
    // CheckedInteger throws before Consume, so a refused entry keeps its state.
    const int32_t Value = CheckedInteger(InputView->Caption());
    if (AndConsume)
        Consume();
    return Value;
}

uint16_t TInpBox::AsTenths(bool AndConsume)
{
    const std::string S = Trim(InputView->Caption());
    // "12.5" gives 12 * 10 + 5 = 125; "-3" gives -30 and is refused below, as is anything above
    // 6553.5.
    int64_t Tenths = int64_t{CheckedInteger(S)} * 10;
    const size_t Point = S.find('.');
    if (Point != std::string::npos && Point + 1 < S.size() && IsDigit(S[Point + 1]))
        Tenths += S[Point + 1] - '0';
    if (Tenths < 0 || Tenths > UINT16_MAX)
        throw OutOfRange();
    if (AndConsume)
        Consume();
    return static_cast<uint16_t>(Tenths);
}

int32_t TInpBox::AsDmxAddress(bool AndConsume)
{
    int32_t Address = 0;
    // Keypad texts hold only digits, points and a minus, so an address that cannot be
    // read is one beyond the universes and channels there are.
    try {
        Address = TextToDmxAddress(InputView->Caption());
    } catch (const EConvertError&) {
        throw OutOfRange();
    }
    if (AndConsume)
        Consume();
    return Address;
}

uint16_t TInpBox::AsTime(bool AndConsume)
{
    // A refused time may have written part of a value into Tenths, so it is reset to 0.
    uint16_t Tenths = 0;
    // A text that is no time may leave part of a value behind.
    if (!TextToTenths(Tenths, InputView->Caption()))
        Tenths = 0;
    if (AndConsume)
        Consume();
    return Tenths;
}

void TInpBox::Mirror()
{
    TMessage Message;
    Message.Msg = OM_InputMirror;
    // Receivers read the sender through this pointer and check it against the list.
    Message.LParam = reinterpret_cast<intptr_t>(this);
    for (TInpBox* Box : Boxes())
        if (Box != this)
            Box->Perform(Message);
}

// CopyFrom does not call Mirror, so a mirrored change does not echo back to the other boxes.
void TInpBox::CopyFrom(TInpBox* Box)
{
    InputView->SetColor(Box->InputView->Color());
    InputView->SetCaption(Box->InputView->Caption());
}

void TInpBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case OM_InputMirror:
        // Only a box that still exists is read, whatever sent the message.
        if (TInpBox* Sender = TOMInputMirror{Message}.Sender(); IsRegistered(Sender))
            CopyFrom(Sender);
        return;
    }
    inherited::Dispatch(Message);
}

void TInpBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Backspace clears on KeyDown and is also swallowed on KeyUp.
    if (Key == VK_BACK) {
        Clear();
        Key = 0;
        return;
    }
    // The numeric-pad minus without Shift starts a new "-" entry only when the entry is empty or
    // consumed; otherwise it goes to the inherited handler.
    if (Key == VK_SUBTRACT && !Shift.Contains(ssShift) && (IsConsumed() || InputView->Caption().empty())) {
        SetText("-", true);
        Key = 0;
        return;
    }
    inherited::KeyDown(Key, Shift);
}

void TInpBox::KeyPress(char& Key)
{
    if (Key == '\b')
        Clear();
    else if (Key == ',' || Key == '.')
        AddChar('.');
    else if (IsDigit(Key))
        AddChar(Key);
    else {
        inherited::KeyPress(Key);
        return;
    }
    // Handled keys are zeroed so nothing else processes them.
    Key = 0;
}

void TInpBox::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_BACK) {
        Key = 0;
        return;
    }
    inherited::KeyUp(Key, Shift);
}

const std::vector<TInpBox*>& InputBoxes()
{
    return Boxes();
}

void InputKeyDown(TObject* /*Sender*/, uint16_t& Key, TShiftState Shift)
{
    if (ActiveInputBox)
        ActiveInputBox->KeyDown(Key, Shift);
}

void InputKeyPress(TObject* /*Sender*/, char& Key)
{
    if (ActiveInputBox)
        ActiveInputBox->KeyPress(Key);
    // The keys are taken even with no active box, so the control that hands them on never types
    // them itself.
    if (IsDigit(Key) || Key == ',' || Key == '.')
        Key = 0;
}

void InputConsume()
{
    if (ActiveInputBox)
        ActiveInputBox->Consume();
}

std::string InputText(bool Consume)
{
    if (!ActiveInputBox)
        return {};
    std::string S = ActiveInputBox->InputView->Caption();
    if (Consume)
        ActiveInputBox->Consume();
    return S;
}

int32_t InputAsInteger(bool Consume)
{
    return ActiveInputBox ? ActiveInputBox->AsInteger(Consume) : 0;
}

int32_t InputAsNumber(bool Consume)
{
    return InputAsInteger(Consume);
}

uint16_t InputAsTenths(bool Consume, bool OnlyLive)
{
    // With no active box, or a consumed entry while OnlyLive is set, the result is 0 and AsTenths
    // never runs.
    if (!ActiveInputBox || (OnlyLive && ActiveInputBox->IsConsumed()))
        return 0;
    return ActiveInputBox->AsTenths(Consume);
}

int32_t InputAsDmxAddress(bool Consume)
{
    return ActiveInputBox ? ActiveInputBox->AsDmxAddress(Consume) : 0;
}

uint16_t InputAsTime(bool Consume)
{
    return ActiveInputBox ? ActiveInputBox->AsTime(Consume) : 0;
}

TDateTime InputAsDateTime(bool Consume)
{
    // With no active box this converts 0 tenths.
    return TenthsToTime(InputAsTime(Consume));
}

bool InputHasEntry(bool Consume)
{
    if (!ActiveInputBox || !ActiveInputBox->HasEntry())
        return false;
    if (Consume)
        ActiveInputBox->Consume();
    return true;
}

bool InputHasText(TShiftState Flags)
{
    if (InputHasEntry(false))
        return true;
    // With Alt held, a consumed entry that still has text counts too.
    return ActiveInputBox && Flags.Contains(ssAlt) && !ActiveInputBox->InputView->Caption().empty();
}
