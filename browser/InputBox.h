// The numeric keypad entry box: a small display in which the user types a number (a
// channel, a level, a universe.channel address, a time) that the next command takes.
// The entry is live (green) while typed and consumed (red) once a command used it; a new
// digit after a consumed entry starts a new one, so a used number stays visible until
// the next key. Every box shows the same entry: a box that changes tells all the others.
//
// Commands read the entry of the active box through the accessors below; while no box
// is active they do nothing and answer 0, False or empty. The accessors have the shape
// of key events, so a control can hand its keys on directly:
//
//   View->OnKeyPress = InputKeyPress;
//   if (InputHasEntry(true)) SelectChannel(InputAsInteger(false));
//
// A number the entry gives must fit what it is read as: an entry beyond it shows the
// error box "Number is out of range!" and stops the command silently (EAbort), the entry
// left as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/ui/Forms.h"

class TkFrameAdapter;
class TPanel;
class TStaticText;

// A box tells the others about its new entry; LParam is the box that changed.
constexpr uint32_t OM_InputMirror = 0x851A;

class TInpBox : public TFrame {
    TARN_CLASS(TInpBox, TFrame)
public:
    explicit TInpBox(TComponent* AOwner);
    ~TInpBox() override;

    void AfterConstruction() override;

    // Appends Ch to the entry, starting a new one when the entry was consumed.
    void AddChar(char Ch);
    // An empty live entry.
    void Clear();
    // Shows S; Live also makes the entry live, else it keeps its state.
    void SetText(const std::string& S, bool Live);
    void Consume();
    bool IsConsumed() const;
    // Live and not empty.
    bool HasEntry();
    bool EndsWithPoint();

    // The value of the digits the entry begins with ("12.5" gives 12); a leading "-"
    // counts only when the rest is all digits.
    int32_t AsInteger(bool AndConsume);
    // The entry in tenths: "12.5" gives 125, "12." 120, "12.55" 125.
    uint16_t AsTenths(bool AndConsume);
    // A plain number or universe.channel ("2.1" gives 513).
    int32_t AsDmxAddress(bool AndConsume);
    // A time in tenths of a second ("1:30" gives 900); 0 when the entry is not a time.
    uint16_t AsTime(bool AndConsume);

    // Shows the entry of every other box as this one's.
    void Mirror();
    // Takes the entry and its state from Box, without telling anyone.
    void CopyFrom(TInpBox* Box);

    // Keys typed into the box or handed on by the control the user works in: digits,
    // "," and "." build the entry, Backspace empties it, the numeric-pad minus starts a
    // negative entry; other keys go to the box's key events.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;

    TPanel* InpviewPanel;
    TStaticText* InputView;
    TkFrameAdapter* kFrameAdapter1;

protected:
    void Dispatch(TMessage& Message) override;

private:
    void Register();
    void Unregister();
};

// Every existing keypad box, in the order they were made.
const std::vector<TInpBox*>& InputBoxes();
// The box the accessors read; nil while none is active. A box that goes stops being it.
extern TInpBox* ActiveInputBox;

void InputKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
// Digits, "," and "." are taken from Key in any case, with or without an active box.
void InputKeyPress(TObject* Sender, char& Key);
void InputConsume();
std::string InputText(bool Consume);
int32_t InputAsInteger(bool Consume);
int32_t InputAsNumber(bool Consume);
// 0 also when OnlyLive is set and the entry is consumed.
uint16_t InputAsTenths(bool Consume, bool OnlyLive);
int32_t InputAsDmxAddress(bool Consume);
uint16_t InputAsTime(bool Consume);
TDateTime InputAsDateTime(bool Consume);
// The box has a live entry; Consume consumes it when it had one.
bool InputHasEntry(bool Consume);
// A live entry, or with Alt held any text at all (so a used number can be taken again).
bool InputHasText(TShiftState Flags);
