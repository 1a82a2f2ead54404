// The bit-set field editor: item i is bit (i mod B) of word (i div B), ticks are read
// from the object and every tick the user changes is written through the checked write.
#include "browser/BitSetEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"
#include "tarnobject/core/SConstants.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

// The field's id in the high word; the low word is the word index.
constexpr uint32_t BitsField = 0x00050000;

// An object with a byte-bit field of two words (12 named bits), a switch that refuses
// writes, and a record of every bit write.
class TBitsObject : public TRealTime {
    TARN_CLASS(TBitsObject, TRealTime)
public:
    // Items 0 to 7 are the bits of Words[0] and items 8 to 11 are bits 0 to 3 of Words[1]; the
    // high four bits of Words[1] have no item.
    uint8_t Words[2] = {};
    // When set, CanSetField answers false before asking the base class, and the tests expect no
    // SetFieldValue to follow.
    bool Refuse = false;
    struct TWrite {
        uint32_t Id;
        uint8_t Set;
        uint32_t Mask;
    };
    // Each entry is pushed before the base class applies the change, so Writes counts every write
    // that got past CanSetField.
    std::vector<TWrite> Writes;
    // Only the read of index 0 is counted, so each full reload of the name list adds exactly one.
    int NameReads = 0;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        // Only the byte-bit kind, this field's id and a word index of 0 or 1 reach Words. For
        // example 0x00050001 gives &Words[1], while 0x00050002 falls through to the base class.
        if (FieldKind != FK_ByteBits || (Id & 0xFFFF0000) != BitsField || (Id & 0xFFFF) > 1)
            return inherited::GetFieldPtr(FieldKind, Id, P);
        P = &Words[Id & 0xFFFF];
        return true;
    }
    std::string GetEnumText(TSFieldKind FieldKind, uint32_t Id, int32_t Index, int32_t& Value) override
    {
        // Names are asked with the bare field id and no word index in the low word.
        if (FieldKind != FK_ByteBits || Id != BitsField)
            return inherited::GetEnumText(FieldKind, Id, Index, Value);
        if (Index == 0)
            ++NameReads;
        // Indexes outside 0..11 get an empty name, so the object offers exactly 12 names.
        if (Index < 0 || Index >= 12)
            return {};
        Value = Index;
        // The last name is far longer than the rest so that the drop-down width test has a clear
        // widest item.
        return Index == 11 ? "A rather long name of the last bit" : "Bit " + std::to_string(Index);
    }
    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& Id) override
    {
        return !Refuse && inherited::CanSetField(IsIncrement, FieldKind, Data, Id);
    }
    void SetFieldValue(TSFieldKind FieldKind, uint32_t Id, const void* Data, bool Notify) override
    {
        // The data of a byte-bit write is read as a TBitsChange, and its Set flag and Mask are
        // kept alongside the word id.
        const auto* Change = static_cast<const TBitsChange*>(Data);
        Writes.push_back({Id, Change->Set, Change->Mask});
        inherited::SetFieldValue(FieldKind, Id, Data, Notify);
    }
};

class BitSetEditor : public StatusListFixture {
protected:
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TBitsObject>();
        Other = New<TBitsObject>();
        Form = MakeForm(300, 200);
        Combo = Place<TXcTarnCheckListCombo>(Form, 8, 8, 120, 21);
        Combo->SetFieldKind(FK_ByteBits);
        Combo->SetFieldId(BitsField);
        // The form is shown and its messages are processed, so the combo has a window before any
        // test sends keys to its handle.
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        FreeAndNil(Form);
        FreeAndNil(Other);
        FreeAndNil(Obj);
        StatusListFixture::TearDown();
    }

    // A data change of Sender as the notification hub hands it on.
    void DataChanged(TTarnObject* Sender)
    {
        // The message goes straight to the combo's WindowProc, with no hub in between, so the test
        // picks which object the notice is about.
        TObjMessage Message;
        Message.Msg = OM_DataChanged;
        Message.Obj = Sender;
        Combo->WindowProc(Message);
    }
    void Click(int Index)
    {
        // The row is selected first, as a user's click would do, and then toggled.
        Combo->GetListBox()->SetItemIndex(Index);
        Combo->GetListBox()->ToggleItem(Index);
    }
    std::vector<bool> Ticks()
    {
        std::vector<bool> T;
        for (int I = 0; I < Combo->Items()->Count(); ++I)
            T.push_back(Combo->GetChecked(I));
        return T;
    }

    TBitsObject* Obj = nullptr;
    TBitsObject* Other = nullptr;
    TForm* Form = nullptr;
    TXcTarnCheckListCombo* Combo = nullptr;
};

}  // namespace

TEST_F(BitSetEditor, ItemsAreTheBitsOfEachWordInTurn)
{
    // With 8 bits per word, 0x81 ticks items 0 and 7, and 0x02 in word 1 ticks item 1*8+1 = 9.
    Obj->Words[0] = 0x81;
    Obj->Words[1] = 0x02;
    Combo->SetObject(Obj);
    ASSERT_EQ(Combo->Items()->Count(), 12);
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, false, false, false, false, false, true, false, true, false,
                                          false}));
    // The text joins the names of the ticked items in item order, with ", " between them.
    EXPECT_EQ(Combo->Text(), "Bit 0, Bit 7, Bit 9");
    EXPECT_EQ(Combo->MaskType(), 9);
}

TEST_F(BitSetEditor, ItemNineWritesBitOneOfWordOne)
{
    Combo->SetObject(Obj);
    // Item 9 is word 9 div 8 = 1 and bit 9 mod 8 = 1, so the write goes to BitsField|1 with Mask
    // 1<<1 = 2.
    Click(9);
    ASSERT_EQ(Obj->Writes.size(), 1u);
    EXPECT_EQ(Obj->Writes[0].Id, BitsField | 1);
    EXPECT_EQ(Obj->Writes[0].Set, 1);
    EXPECT_EQ(Obj->Writes[0].Mask, 2u);
    EXPECT_EQ(Obj->Words[1], 0x02);
    // The same item clicked again sends Set 0 with the same mask, and the base write clears the
    // bit again.
    Click(9);
    ASSERT_EQ(Obj->Writes.size(), 2u);
    EXPECT_EQ(Obj->Writes[1].Set, 0);
    EXPECT_EQ(Obj->Words[1], 0);
}

TEST_F(BitSetEditor, OneSpaceInTheOpenListTogglesAndWritesOnce)
{
    Combo->SetObject(Obj);
    Combo->SetFocus();
    Combo->DropDown(nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    Combo->GetListBox()->SetItemIndex(3);
    // Both the key-down and the character for the same space are sent, and the test expects only
    // one toggle and one write between them. Item 3 gives mask 1<<3 = 8.
    SendMessageA(Combo->Handle(), WM_KEYDOWN, VK_SPACE, 1);
    SendMessageA(Combo->Handle(), WM_CHAR, ' ', 1);
    Application->ProcessMessages();
    ASSERT_EQ(Obj->Writes.size(), 1u);
    EXPECT_EQ(Obj->Writes[0].Mask, 8u);
    EXPECT_EQ(Obj->Words[0], 0x08);
    EXPECT_TRUE(Combo->GetChecked(3));
}

TEST_F(BitSetEditor, BindingTheSameObjectTwiceLoadsOnce)
{
    Combo->SetObject(Obj);
    // Binding the object that is already bound must not reload, so NameReads stays at 1.
    Combo->SetObject(Obj);
    EXPECT_EQ(Obj->NameReads, 1);
    Combo->SetObject(nullptr);
    EXPECT_EQ(Combo->BoundObject(), nullptr);
    EXPECT_EQ(Combo->Items()->Count(), 0);
    EXPECT_EQ(Combo->Text(), "");
}

TEST_F(BitSetEditor, ShowingTheFieldReloadsEvenForTheBoundObject)
{
    Combo->ShowField(Obj);
    EXPECT_EQ(Obj->NameReads, 1);
    // A reused row may stand for another field of the same object: no notice comes.
    Obj->Words[0] = 0x04;
    // ShowField reloads on every call, even for the bound object, and so picks up the changed
    // word: 0x04 ticks item 2.
    Combo->ShowField(Obj);
    EXPECT_EQ(Obj->NameReads, 2);
    EXPECT_EQ(Combo->BoundObject(), Obj);
    EXPECT_TRUE(Combo->GetChecked(2));
}

TEST_F(BitSetEditor, OnlyTheBoundObjectsDataChangeRereadsTheTicks)
{
    Combo->SetObject(Obj);
    Obj->Words[0] = 0x01;
    // A notice from an object other than the bound one leaves the ticks as they were, even though
    // Obj's word has changed.
    DataChanged(Other);
    EXPECT_FALSE(Combo->GetChecked(0));
    DataChanged(Obj);
    EXPECT_TRUE(Combo->GetChecked(0));
    EXPECT_EQ(Combo->Text(), "Bit 0");
    // Rereading the ticks after a notice must not write them back to the object.
    EXPECT_TRUE(Obj->Writes.empty());
}

TEST_F(BitSetEditor, ARefusedWriteIsUndoneByTheNextDataChange)
{
    Combo->SetObject(Obj);
    Obj->Refuse = true;
    // The refused write never reaches SetFieldValue, so Words stays 0 while the combo still shows
    // the user's tick.
    Click(2);
    EXPECT_TRUE(Obj->Writes.empty());
    EXPECT_EQ(Obj->Words[0], 0);
    // The next data change rereads the word, which drops the tick the object refused.
    DataChanged(Obj);
    EXPECT_FALSE(Combo->GetChecked(2));
    EXPECT_EQ(Combo->Text(), "");
}

TEST_F(BitSetEditor, TheDropDownIsWideEnoughForTheLongestName)
{
    Combo->SetObject(Obj);
    TCanvas* Canvas = Combo->GetListBox()->Canvas();
    // The canvas takes the list box's font so that the measured text width matches what the list
    // draws.
    Canvas->Font()->Assign(Combo->GetListBox()->Font());
    const int Text = Canvas->TextWidth("A rather long name of the last bit");
    // The test expects at least 40 pixels beyond the longest name, presumably room for the check
    // box and margins, and never less than the combo's own width.
    EXPECT_GE(Combo->DropDownWidth(), Text + 40);
    EXPECT_GE(Combo->DropDownWidth(), Combo->Width());
    EXPECT_EQ(Combo->GetListBox()->Width(), Combo->DropDownWidth());
}

TEST_F(BitSetEditor, TheBoundObjectGoingUnbinds)
{
    Combo->SetObject(Obj);
    TObjMessage Message;
    Message.Msg = OM_SobjToBeDeleted;
    // A delete notice about another object must leave the binding alone.
    Message.Obj = Other;
    Combo->WindowProc(Message);
    EXPECT_EQ(Combo->BoundObject(), Obj);
    Message.Obj = Obj;
    Combo->WindowProc(Message);
    EXPECT_EQ(Combo->BoundObject(), nullptr);
}

TEST_F(BitSetEditor, AnotherFieldKindStaysInert)
{
    // With a field kind other than byte bits, the combo neither writes clicks nor rereads ticks.
    // The item is added by hand because none are loaded for this kind.
    Combo->SetFieldKind(FK_Byte);
    Combo->SetObject(Obj);
    Combo->Items()->Add("Bit 0");
    Click(0);
    DataChanged(Obj);
    EXPECT_TRUE(Obj->Writes.empty());
    EXPECT_TRUE(Combo->GetChecked(0));
}
