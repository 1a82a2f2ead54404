/*
 * Tests the browser's in-place cell editing and cell activation. TCustomTarnEditLink picks an
 * editor control by the field's kind. Activating a cell either opens that editor inside the tree,
 * toggles a Boolean or a bit, runs a field command, or stores a pending keypad entry; the value
 * also goes to the other selected rows whose cell is the same field. TEditItem and its subclasses
 * expose one field per cell through GetParams and GetFieldPtr and count what they are asked, so
 * the tests drive the browser with window messages and read the fields back. WatchLinks keeps the
 * running edit's link, and the box tests check the bytes sent on a network box's socket.
 */
#include "browser/BInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/xc/XcCalendar.h"
#include "browser/Browser.h"
#include "browser/InputBox.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/stdctrls/Dialogs.h"
#include "tarnobject/Dirty.h"
#include "tests/app/ScreenText.h"
#include "tests/browser/BoxBrowserFixture.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/BrowserTestAccess.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The cells of an editable item, one per way a cell is activated.
enum TCell : int32_t {
    cName,     // FK_Text: the name, editable
    cLevel,    // FK_Byte, editable
    cNarrow,   // FK_Word, editable, narrower than any editor
    cMode,     // FK_ByteKind, editable
    cFlag,     // FK_Bool, not editable: activating toggles it
    cBit,      // FK_Byte with bit number 2: activating toggles bit 1
    cCommand,  // FK_Special with LP_FieldCommand: activating runs the command
    cDate,     // FK_Date, editable
    cBits,     // FK_WordBits (id in the high word), editable
    cChanLevel,  // FK_ChanLevel: a level from the keypad
    cKeypad,   // FK_Word with LP_KeypadEntry, editable
    cColour,   // FK_Color: nothing
    // cCellCount is 12, one past cColour, and is the count GetParams returns.
    cCellCount
};

// A bit set's id keeps its word index in the low word.
constexpr uint32_t BitsId = static_cast<uint32_t>(cBits) << 16;
// The status and data interest given to the level cell. With them its editor subscribes to the
// object's updates, which StatusUpdatesDoNotOverwriteTypedText relies on.
constexpr uint32_t LiveStatusBit = 0x01;
constexpr uint32_t LiveDataBit = 0x02;

// An object with one field per cell (the cell's number is its id), a switch that
// refuses writes, and a record of the commands and channel levels it was given.
class TEditItem : public TRealTime {
    TARN_CLASS(TEditItem, TRealTime)
public:
    TEditItem() { EnsureSubObjects(); }

    uint8_t Level = 0;
    uint16_t Narrow = 0;
    uint8_t Mode = 0;
    uint8_t Flag = 0;
    uint8_t Bits8 = 0;
    double Date = 0;
    uint32_t Bits = 0;
    uint16_t Keypad = 0;
    uint8_t Colour[3] = {};
    // Refuse makes CanSetField refuse every write; the command is refused in any case.
    bool Refuse = false;
    // FailWrites makes SetFieldValue throw, and the browser shows the exception's text in a
    // message box.
    bool FailWrites = false;
    // Commands counts runs of the field command; Checks counts every CanSetField call, so a test
    // can see that an object was asked even when it refused.
    int Commands = 0;
    int Checks = 0;
    // Holds each level byte given to an FK_ChanLevel field; those writes never reach the inherited
    // SetFieldValue.
    std::vector<int> ChanLevels;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        // BitsId is cBits (8) shifted left 16 bits, i.e. 0x80000. It is no cell number, so it is
        // tested before the switch; its low word, 0, is the word index.
        if (Id == BitsId) {
            P = &Bits;
            return true;
        }
        switch (Id) {
        case cLevel: P = &Level; break;
        case cNarrow: P = &Narrow; break;
        case cMode: P = &Mode; break;
        case cFlag: P = &Flag; break;
        case cBit: P = &Bits8; break;
        case cDate: P = &Date; break;
        case cKeypad: P = &Keypad; break;
        case cColour: P = &Colour; break;
        // Ids without a case go to the base class: 0 for the name, and the command and channel
        // ids.
        default: return inherited::GetFieldPtr(FieldKind, Id, P);
        }
        return true;
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt&) override
    {
        // Field ids follow the cell numbers, except the name's, which is 0, and the bit set's,
        // which is BitsId.
        AddParam(Arr, cName, FK_Text, 0, "Name", 100, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, cLevel, FK_Byte, cLevel, "Level", 50, LP_Editable, LiveStatusBit, LiveDataBit, nullptr);
        AddParam(Arr, cNarrow, FK_Word, cNarrow, "Narrow", 12, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, cMode, FK_ByteKind, cMode, "Mode", 60, LP_Editable | LP_KeypadEntry, 0, 0, nullptr);
        AddParam(Arr, cFlag, FK_Bool, cFlag, "Flag", 30, 0, 0, 0, nullptr);
        AddParam(Arr, cBit, FK_Byte, cBit, "Bit", 30, 0, 0, 0, nullptr);
        // With Number 2 the bit cell toggles mask 0x02 of Bits8, as ActivatingTogglesAgainAndAgain
        // checks.
        Arr[cBit].Number = 2;
        AddParam(Arr, cCommand, FK_Special, cCommand, "Command", 40, LP_FieldCommand, 0, 0, nullptr);
        AddParam(Arr, cDate, FK_Date, cDate, "Date", 60, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, cBits, FK_WordBits, BitsId, "Bits", 60, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, cChanLevel, FK_ChanLevel, cChanLevel, "Channel", 40, LP_ChanLevelEntry, 0, 0, nullptr);
        AddParam(Arr, cKeypad, FK_Word, cKeypad, "Keypad", 40, LP_Editable | LP_KeypadEntry, 0, 0, nullptr);
        AddParam(Arr, cColour, FK_Color, cColour, "Colour", 40, LP_Editable, 0, 0, nullptr);
        return cCellCount;
    }
    std::string GetEnumText(TSFieldKind FieldKind, uint32_t Id, int32_t Index, int32_t& Value) override
    {
        static const char* const Modes[] = {"Off", "Dim", "Full"};
        static const char* const Colours[] = {"Red", "Green", "Blue"};
        // For the bit set, indexes 0 to 2 name the colours with Value set to the index, and any
        // other index gives an empty text; so Bits 5 (binary 101) shows "Red, Blue".
        if (FieldKind == FK_WordBits && Id == BitsId) {
            if (Index < 0 || Index >= 3)
                return {};
            Value = Index;
            return Colours[Index];
        }
        if (FieldKind != FK_ByteKind || Id != cMode)
            return inherited::GetEnumText(FieldKind, Id, Index, Value);
        if (Index < 0)
            return Value >= 0 && Value < 3 ? Modes[Value] : "??";
        if (Index >= 3)
            return {};
        Value = Index;
        return Modes[Index];
    }
    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& Id) override
    {
        ++Checks;
        // The command runs inside the check and is then refused, so activating its cell counts it
        // but writes no value.
        if (FieldKind == FK_Special && Id == cCommand) {
            ++Commands;
            return false;
        }
        return !Refuse && inherited::CanSetField(IsIncrement, FieldKind, Data, Id);
    }
    void SetFieldValue(TSFieldKind FieldKind, uint32_t Id, const void* Data, bool Notify) override
    {
        // A channel level is only recorded, even when FailWrites is set.
        if (FieldKind == FK_ChanLevel) {
            ChanLevels.push_back(*static_cast<const uint8_t*>(Data));
            return;
        }
        if (FailWrites)
            throw Exception("The box is gone");
        inherited::SetFieldValue(FieldKind, Id, Data, Notify);
    }
};

// Another class: its mode and flag cells edit other fields.
class TOtherItem : public TEditItem {
    TARN_CLASS(TOtherItem, TEditItem)
public:
    // The base cells are added first, then the mode and flag cells are added again with other
    // field ids, cLevel and cBit. A multi-row edit writes only rows where the cell is the same
    // field, so it leaves this item's Mode and Flag alone.
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        inherited::GetParams(Arr, Opt);
        AddParam(Arr, cMode, FK_ByteKind, cLevel, "Other mode", 60, LP_Editable | LP_KeypadEntry, 0, 0, nullptr);
        AddParam(Arr, cFlag, FK_Bool, cBit, "Other flag", 30, 0, 0, 0, nullptr);
        return cCellCount;
    }
};

// Keeps the last link the browser gives its tree in Last (not counted: it is read only
// while the edit runs).
void WatchLinks(TBaseDataTree* Tree, TCustomTarnEditLink*& Last)
{
    // The browser's own handler is copied and called first, so the editor is still created. The
    // wrapper then keeps the resulting link, or null if the link is of another type. Last adds no
    // reference, so it is valid only while the edit runs.
    TDTCreateEditorEvent Browsers = Tree->OnCreateEditor;
    Tree->OnCreateEditor = [Browsers, &Last](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                             TInterfacePtr<IDTEditLink>& EditLink) {
        Browsers(Sender, Node, Column, EditLink);
        Last = dynamic_cast<TCustomTarnEditLink*>(EditLink.Get());
    };
}

// Cells that take the keypad's entry in each of the ways it may be read.
enum TKeypadCell : int32_t { kName, kTenths, kPercent, kDmx, kProsWord, kTime, kKeypadCellCount };

// Each numeric cell reads the keypad text by its display option: tenths, a percentage, an address,
// a fade word or a time.
class TKeypadItem : public TEditItem {
    TARN_CLASS(TKeypadItem, TEditItem)
public:
    uint16_t Tenths = 0;
    uint8_t Percent = 0;
    uint16_t Dmx = 0;
    uint16_t ProsWord = 0;
    double Time = 0;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        // The cases compare Id + 100 with kX + 100, which matches the same ids as kX. Unmatched
        // ids, the name's 0 among them, go to TEditItem.
        switch (Id + 100) {
        case kTenths + 100: P = &Tenths; break;
        case kPercent + 100: P = &Percent; break;
        case kDmx + 100: P = &Dmx; break;
        case kProsWord + 100: P = &ProsWord; break;
        case kTime + 100: P = &Time; break;
        default: return inherited::GetFieldPtr(FieldKind, Id, P);
        }
        return true;
    }
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt&) override
    {
        // Every numeric cell is editable and takes keypad entries; each cell adds its own display
        // option.
        const int32_t K = LP_Editable | LP_KeypadEntry;
        AddParam(Arr, kName, FK_Text, 0, "Name", 100, LP_Editable, 0, 0, nullptr);
        AddParam(Arr, kTenths, FK_Word, kTenths, "Tenths", 40, K | LP_DivBy10, 0, 0, nullptr);
        AddParam(Arr, kPercent, FK_Byte, kPercent, "Percent", 40, K | LP_Percent, 0, 0, nullptr);
        AddParam(Arr, kDmx, FK_Word, kDmx, "Address", 40, K | LP_DmxAddress, 0, 0, nullptr);
        AddParam(Arr, kProsWord, FK_ProsWord, kProsWord, "Fade", 40, K, 0, 0, nullptr);
        AddParam(Arr, kTime, FK_TimeDate, kTime, "Time", 40, K, 0, 0, nullptr);
        return kKeypadCellCount;
    }
};

// Runs the queued messages so that posted work is done before the next check.
void Pump()
{
    Application->ProcessMessages();
}

void SendKey(TWinControl* Control, uint16_t Key)
{
    // SendMessageA is synchronous, so the key's effect, and any edit it ends, is complete when
    // this returns; lParam 1 is a repeat count of one.
    SendMessageA(Control->Handle(), WM_KEYDOWN, Key, 1);
}

// The user types Text over the editor's selected text.
void Type(TWinControl* Control, const std::string& Text)
{
    // One WM_CHAR per byte, cast to uint8_t so that characters above 127 are not sign-extended.
    for (char C : Text)
        SendMessageA(Control->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
}

// Builds a list-view browser with columns over Items, which holds First, Second, Third and Other,
// and keeps the running edit's link in LastLink.
class BInterfacesTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The keypad's global input box is cleared so that an entry from an earlier test is not
        // taken.
        ActiveInputBox = nullptr;
        Items = New<TEditItem>();
        Items->SetName("Items");
        First = MakeItem<TEditItem>("First", Items);
        Second = MakeItem<TEditItem>("Second", Items);
        Third = MakeItem<TEditItem>("Third", Items);
        Other = MakeItem<TOtherItem>("Other", Items);
        // With columns and as a list view, each child of Items is one row whose cells are its
        // parameters.
        Browser->SetWithColumns(true);
        Browser->SetAsListView(true);
        Browser->SetRootObject(Items);
        // Showing the form and pumping gives the tree its window before any cell is focused or
        // edited.
        Form->Show();
        Pump();
        WatchLinks(Tree, LastLink);
    }
    void TearDown() override
    {
        // The input box is cleared before Form, which owns it, is freed. Form goes before Items so
        // that no row or editor points at freed objects, and Deliver then sends any status updates
        // still queued.
        ActiveInputBox = nullptr;
        FreeObject(Form);
        Form = nullptr;
        Pump();
        FreeObject(Items);
        TheStatusList->Deliver();
        BrowserFixture::TearDown();
    }

    // Focuses Obj's cell, as a click on it does.
    void FocusCell(TTarnObject* Obj, int32_t Column)
    {
        Focus(Obj);
        Tree->SetFocusedColumn(Column);
        // The header takes Obj's column set, as a click on its row would, so column numbers name
        // Obj's cells.
        Browser->ApplyColumnSetToHeader(Tree->FocusedNode(), Obj);
    }
    // Obj's cell is activated as by Enter.
    void Activate(TTarnObject* Obj, int32_t Column, TShiftState Shift = {})
    {
        FocusCell(Obj, Column);
        // Start character 0 activates the cell; a printable character opens the editor with it
        // instead.
        Browser->EditCell(0, Shift);
    }
    // The link of the running edit.
    TCustomTarnEditLink* Link() { return Tree->IsEditing() ? LastLink : nullptr; }
    // Null when no edit runs, so a test never reaches a stopped link's editor.
    TWinControl* Editor() { return Link() ? Link()->Edit() : nullptr; }
    // Adds the row to the selection without moving the focus.
    void SelectAlso(TTarnObject* Obj) { Tree->SetSelected(Browser->FindNode(Obj), true); }

    TCustomTarnEditLink* LastLink = nullptr;
    TEditItem* Items = nullptr;
    TEditItem* First = nullptr;
    TEditItem* Second = nullptr;
    TEditItem* Third = nullptr;
    TOtherItem* Other = nullptr;
};

// ---- the link and its editors ----

TEST(TCustomTarnEditLinkTest, TheFieldKindChoosesTheEditor)
{
    struct TCase {
        TSFieldKind Kind;
        TClass Editor;
    };
    const TCase Cases[] = {
        {FK_Text, TBEdit::StaticClass()},       {FK_Byte, TBEdit::StaticClass()},
        {FK_Word, TBEdit::StaticClass()},       {FK_SmallInt, TBEdit::StaticClass()},
        {FK_Integer, TBEdit::StaticClass()},    {FK_LongWord, TBEdit::StaticClass()},
        {FK_TimeDate, TBEdit::StaticClass()},   {FK_Single, TBEdit::StaticClass()},
        {FK_Pros1000, TBEdit::StaticClass()},   {FK_ProsWord, TBEdit::StaticClass()},
        {FK_CalibrateValue, TBEdit::StaticClass()}, {FK_ShortInt, TBEdit::StaticClass()},
        {Fk_LongBits, TBCheckCombo::StaticClass()}, {FK_ByteBits, TBCheckCombo::StaticClass()},
        {FK_WordBits, TBCheckCombo::StaticClass()}, {FK_Date, TBCalendarEdit::StaticClass()},
        {FK_WordKind, TBCombo::StaticClass()},  {FK_ByteKind, TBCombo::StaticClass()},
        {FK_IntegerKind, TBCombo::StaticClass()}, {FK_PackedPalettes, TBCombo::StaticClass()},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Kind));
        TLParam Param;
        Param.FieldKind = C.Kind;
        Param.FieldId = 7;
        // The link is made alone, with no tree, node or browser and no start character; its editor
        // is created at once and stays hidden.
        auto* Link = New<TCustomTarnEditLink>(nullptr, nullptr, nullptr, '\0', Param);
        // The interface pointer holds a reference, so the link is freed at the end of each pass.
        TInterfacePtr<IDTEditLink> Ref(Link);
        ASSERT_NE(Link->Edit(), nullptr);
        EXPECT_EQ(Link->Edit()->ClassType(), C.Editor);
        EXPECT_FALSE(Link->Edit()->Visible());
        EXPECT_EQ(Link->Browser(), nullptr);
        EXPECT_FALSE(Link->Stopped());
    }
}

TEST(TCustomTarnEditLinkTest, AKindWithoutEditorFailsTheAssertion)
{
    for (TSFieldKind Kind : {FK_Bool, FK_Special, FK_Color, FK_Graphic, FK_Guid}) {
        TLParam Param;
        Param.FieldKind = Kind;
        try {
            // New throws for kinds without an editor, so ADD_FAILURE is reached only when no
            // assertion fires.
            New<TCustomTarnEditLink>(nullptr, nullptr, nullptr, '\0', Param);
            ADD_FAILURE() << "no assertion for kind " << static_cast<int>(Kind);
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Text(), "Unknown Fieldkind for editor in Browser");
            EXPECT_EQ(E.Path(), BInterfacesPath);
            EXPECT_EQ(E.Line(), UnknownEditorAssertLine);
        }
    }
}

TEST(TCustomTarnEditLinkTest, TheEditorTakesTheParametersDisplayOptions)
{
    TLParam Param;
    Param.FieldKind = FK_Word;
    Param.FieldId = 3;
    Param.Index = 9;
    // Each option sets one editor property: LP_WheelInc sets WheelInc, LP_DivBy10 DivBy10Kind,
    // LP_Percent ProsKind and LP_DmxAddress DmxStyle. Index becomes FieldParam2.
    Param.Options = LP_WheelInc | LP_DivBy10 | LP_Percent | LP_DmxAddress;
    Param.ZeroAsOne = 1;
    auto* Link = New<TCustomTarnEditLink>(nullptr, nullptr, nullptr, '\0', Param);
    TInterfacePtr<IDTEditLink> Ref(Link);
    auto* Edit = dynamic_cast<TBEdit*>(Link->Edit());
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->FieldKind(), FK_Word);
    EXPECT_EQ(Edit->FieldId(), 3u);
    EXPECT_EQ(Edit->FieldParam2(), 9);
    EXPECT_TRUE(Edit->WheelInc());
    EXPECT_TRUE(Edit->DivBy10Kind());
    EXPECT_TRUE(Edit->ProsKind());
    EXPECT_TRUE(Edit->DmxStyle());
    EXPECT_TRUE(Edit->ZeroAsOne());

    Param.FieldKind = FK_ByteKind;
    // The combo takes the image and sorting options, and the same Index.
    Param.Options = LP_RefImage | LP_SortedItems;
    auto* ComboLink = New<TCustomTarnEditLink>(nullptr, nullptr, nullptr, '\0', Param);
    TInterfacePtr<IDTEditLink> ComboRef(ComboLink);
    auto* Combo = dynamic_cast<TBCombo*>(ComboLink->Edit());
    ASSERT_NE(Combo, nullptr);
    EXPECT_TRUE(Combo->ImageMode());
    EXPECT_TRUE(Combo->Sorted());
    EXPECT_EQ(Combo->FieldParam2(), 9);
}

TEST(TCustomTarnEditLinkTest, AnEditorThatGoesFirstLetsGoOfItsLink)
{
    for (TSFieldKind Kind : {FK_Text, FK_Date}) {
        SCOPED_TRACE(static_cast<int>(Kind));
        TLParam Param;
        Param.FieldKind = Kind;
        auto* Link = New<TCustomTarnEditLink>(nullptr, nullptr, nullptr, '\0', Param);
        TInterfacePtr<IDTEditLink> Ref(Link);
        // The editor's reference and this one.
        EXPECT_EQ(Link->RefCount(), 2);
        // An editor that goes first lets go of the link, which then has nothing to free.
        Link->Edit()->Free();
        EXPECT_EQ(Link->Edit(), nullptr);
        EXPECT_EQ(Link->RefCount(), 1);
    }
}

// ---- activating a cell ----

TEST_F(BInterfacesTest, ActivatingACellActsByItsFieldKind)
{
    struct TCase {
        TCell Cell;
        bool Edits;  // an editor opens
        TClass Editor;
    };
    const TCase Cases[] = {
        {cName, true, TBEdit::StaticClass()},    {cLevel, true, TBEdit::StaticClass()},
        {cNarrow, true, TBEdit::StaticClass()},  {cMode, true, TBCombo::StaticClass()},
        {cDate, true, TBCalendarEdit::StaticClass()}, {cBits, true, TBCheckCombo::StaticClass()},
        {cKeypad, true, TBEdit::StaticClass()},  {cFlag, false, nullptr},
        {cBit, false, nullptr},                  {cCommand, false, nullptr},
        {cChanLevel, false, nullptr},            {cColour, false, nullptr},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Cell));
        // Each editing case is cancelled below, so the next case starts with no edit running.
        Activate(First, C.Cell);
        EXPECT_EQ(Tree->IsEditing(), C.Edits);
        if (C.Edits) {
            ASSERT_NE(Editor(), nullptr);
            EXPECT_EQ(Editor()->ClassType(), C.Editor);
            EXPECT_TRUE(Editor()->Visible());
            EXPECT_EQ(Editor()->Parent(), Tree);
            Tree->CancelEditNode();
        }
        EXPECT_FALSE(Tree->IsEditing());
    }
    // Flag toggled, bit 1 toggled, the command ran, nothing else changed.
    EXPECT_EQ(First->Flag, 1);
    // Flag went from 0 to 1, Bits8 got the bit cell's mask 0x02, and the command was counted once
    // in CanSetField; the channel and colour cells wrote nothing.
    EXPECT_EQ(First->Bits8, 0x02);
    EXPECT_EQ(First->Commands, 1);
    EXPECT_TRUE(First->ChanLevels.empty());
    EXPECT_EQ(First->Colour[0], 0);
}

TEST_F(BInterfacesTest, ActivatingTogglesAgainAndAgain)
{
    // Two toggles return Flag to 0, and three toggles of mask 0x02 leave it set; Second, never
    // focused, is untouched.
    Activate(First, cFlag);
    Activate(First, cFlag);
    Activate(First, cBit);
    Activate(First, cBit);
    Activate(First, cBit);
    EXPECT_EQ(First->Flag, 0);
    EXPECT_EQ(First->Bits8, 0x02);
    EXPECT_EQ(Second->Flag, 0);
}

TEST_F(BInterfacesTest, OnlyAnEditableCellOpensAnEditor)
{
    FocusCell(First, cFlag);
    // StartEdit only opens an editor, so the Boolean cell gives no edit.
    TBrowserTestAccess::StartEdit(Browser, 0);
    EXPECT_FALSE(Tree->IsEditing());
    FocusCell(First, cLevel);
    TBrowserTestAccess::StartEdit(Browser, 0);
    EXPECT_TRUE(Tree->IsEditing());
    Tree->CancelEditNode();

    // Without columns nothing is edited in place.
    Browser->SetWithColumns(false);
    // With columns off there is no cell to edit in place.
    Focus(First);
    TBrowserTestAccess::StartEdit(Browser, 0);
    EXPECT_FALSE(Tree->IsEditing());
}

TEST_F(BInterfacesTest, OnEditDecidesAndSeesTheCell)
{
    std::vector<std::pair<TTarnObject*, uint32_t>> Asked;
    bool Allow = false;
    // OnEdit sees the object, kind and field id before anything happens; setting A false blocks
    // both the toggle and the editor.
    Browser->OnEdit = [&](TTarnBrowser* Sender, bool& A, TTarnObject* S, TSFieldKind FK, uint32_t Fid, TShiftState) {
        EXPECT_EQ(Sender, Browser);
        EXPECT_EQ(FK, Fid == cFlag ? FK_Bool : FK_Text);
        Asked.emplace_back(S, Fid);
        A = Allow;
    };
    Activate(First, cFlag);
    Activate(First, cName);
    EXPECT_EQ(First->Flag, 0);
    EXPECT_FALSE(Tree->IsEditing());
    Allow = true;
    Activate(First, cFlag);
    EXPECT_EQ(First->Flag, 1);
    // The name's field id is 0, so its call is recorded as {First, 0}.
    EXPECT_EQ(Asked, (std::vector<std::pair<TTarnObject*, uint32_t>>{{First, cFlag}, {First, 0}, {First, cFlag}}));
}

TEST_F(BInterfacesTest, AStartCharacterActivatesNothingButOpensTheEditorWithIt)
{
    FocusCell(First, cFlag);
    // A start character on the Boolean cell does not toggle it.
    Browser->EditCell('x', {});
    EXPECT_EQ(First->Flag, 0);

    FocusCell(First, cName);
    TBrowserTestAccess::StartEdit(Browser, 'Q');
    ASSERT_TRUE(Tree->IsEditing());
    auto* Edit = dynamic_cast<TBEdit*>(Editor());
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Text(), "Q");
    // The start character replaces the text, and the caret sits after it.
    EXPECT_EQ(Edit->SelStart(), 1);
    SendKey(Edit, VK_ESCAPE);
    EXPECT_EQ(First->GetName(), "First");

    // The next edit starts with the field's text.
    TBrowserTestAccess::StartEdit(Browser, 0);
    ASSERT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Editor()->Text(), "First");
    Type(Editor(), "Q");
    SendKey(Editor(), VK_RETURN);
    EXPECT_EQ(First->GetName(), "Q");
}

TEST_F(BInterfacesTest, ABooleanWithSeveralRowsSelectedTakesTheFocusedRowsNegation)
{
    // Second is already 1 and the focused row's Flag is 0, so the new value 1 is written to every
    // selected row with that field rather than each row being toggled.
    Second->Flag = 1;
    FocusCell(First, cFlag);
    SelectAlso(Second);
    SelectAlso(Third);
    SelectAlso(Other);
    ASSERT_EQ(Tree->SelectedCount(), 4u);
    Browser->EditCell(0, {});
    EXPECT_EQ(First->Flag, 1);
    EXPECT_EQ(Second->Flag, 1);
    EXPECT_EQ(Third->Flag, 1);
    // Its cell there is another field.
    EXPECT_EQ(Other->Flag, 0);
    EXPECT_EQ(Other->Bits8, 0);
    // The write keeps the selection.
    EXPECT_EQ(Tree->SelectedCount(), 4u);
}

TEST_F(BInterfacesTest, OnSetFieldTakesTheBooleansNewValue)
{
    std::vector<int> Values;
    // The handler gets the new value before it is stored; returning true lets the write go on.
    Browser->OnSetField = [&](TObject* Sender, TTarnObject* Obj, TSFieldKind Kind, uint32_t Id, void* Data) {
        EXPECT_EQ(Sender, Browser);
        EXPECT_EQ(Obj, Second);
        EXPECT_EQ(Kind, FK_Bool);
        EXPECT_EQ(Id, static_cast<uint32_t>(cFlag));
        Values.push_back(*static_cast<uint8_t*>(Data));
        return true;
    };
    Activate(Second, cFlag);
    Second->Flag = 1;
    Activate(Second, cFlag);
    // The first activation turns 0 into 1; the second, after Flag is set to 1, turns 1 into 0.
    EXPECT_EQ(Values, (std::vector<int>{1, 0}));
}

// ---- the keypad ----

class BInterfacesKeypadTest : public BInterfacesTest {
protected:
    void Keypad(const std::string& Text, bool Live = true)
    {
        // The box is made once per test and owned by Form, so TearDown frees it with the form.
        if (!Box) {
            Box = New<TInpBox>(Form);
            Box->SetParent(Form);
        }
        // SetText(Text, true) leaves a live entry; Consume marks it as used, as a store does.
        Box->SetText(Text, true);
        if (!Live)
            Box->Consume();
        // The browser reads the keypad through the global ActiveInputBox.
        ActiveInputBox = Box;
    }
    TInpBox* Box = nullptr;
};

TEST_F(BInterfacesKeypadTest, AKeypadEntryIsStoredInsteadOfOpeningTheEditor)
{
    Keypad("300");
    Activate(First, cKeypad);
    EXPECT_FALSE(Tree->IsEditing());
    // The entry is stored and consumed, and no editor opens.
    EXPECT_EQ(First->Keypad, 300);
    EXPECT_TRUE(Box->IsConsumed());

    // A used entry opens the editor, unless Alt takes it again.
    Activate(First, cKeypad);
    // A used entry is not taken again, so Enter opens the editor instead; with Alt it is taken
    // again and 300 is written anew.
    EXPECT_TRUE(Tree->IsEditing());
    Tree->CancelEditNode();
    First->Keypad = 0;
    Activate(First, cKeypad, {ssAlt});
    EXPECT_EQ(First->Keypad, 300);
}

TEST_F(BInterfacesKeypadTest, KeypadEntriesAreReadAsTheirCellsShowThem)
{
    struct TCase {
        TKeypadCell Cell;
        std::string Entry;
        bool Live;
        double Stored;
    };
    // "12.5" in tenths stores 125. 50 % of 255 is 127.5, stored as 128. "1.5" in the fade word
    // stores 15. "1:30" is 90 seconds, 90/86400 of a day.
    const TCase Cases[] = {
        {kTenths, "12.5", true, 125},    {kPercent, "50", true, 128},      {kPercent, "100", true, 255},
        {kDmx, "2.1", true, 513},        {kProsWord, "1.5", true, 15},     {kTime, "1:30", true, 90.0 / 86400},
        // With Alt a used entry is taken again, but tenths only from a live one.
        {kTenths, "12.5", false, 1},     {kDmx, "7", false, 7},
    };
    auto* Keys = New<TEditItem>();
    auto* Item = MakeItem<TKeypadItem>("Keys", Keys);
    Browser->SetRootObject(Keys);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Entry + " in cell " + std::to_string(C.Cell));
        // Every field starts at 1, so a cell that was not written shows 1 rather than 0.
        Item->Tenths = Item->Dmx = Item->ProsWord = 1;
        Item->Percent = 1;
        Item->Time = 1;
        Keypad(C.Entry, C.Live);
        // Alt makes each case take the entry even when it is already used.
        Activate(Item, C.Cell, {ssAlt});
        // Indexed by keypad cell; slot 0, the name's, is unused.
        const double Stored[] = {0, double(Item->Tenths), double(Item->Percent), double(Item->Dmx),
                                 double(Item->ProsWord), Item->Time};
        EXPECT_NEAR(Stored[C.Cell], C.Stored, 1e-9);
        EXPECT_FALSE(Tree->IsEditing());
    }
    // The root is set back before Keys is freed, so the browser keeps no row of a freed object.
    Browser->SetRootObject(Items);
    FreeObject(Keys);
}

TEST_F(BInterfacesKeypadTest, AKeypadNumberBeyondTheFieldIsRefusedAndKept)
{
    std::string Message;
    ScriptedDialogs().AnswerShowModal([&](TObject* F) {
        if (auto* Box = dynamic_cast<TMessageForm*>(F))
            Message = Box->Message()->Caption();
        return mrOk;
    });
    // 70000 is beyond a 16-bit word's 65535, so nothing is written and the entry stays unconsumed
    // for another try.
    Keypad("70000");
    Activate(First, cKeypad);
    EXPECT_EQ(First->Keypad, 0);
    EXPECT_FALSE(Box->IsConsumed());
    EXPECT_EQ(Message, "Number is out of range!");
    EXPECT_FALSE(Tree->IsEditing());
}

TEST_F(BInterfacesKeypadTest, AKeypadEntryGoesToEverySelectedRowOfTheSameField)
{
    Keypad("12");
    FocusCell(First, cKeypad);
    SelectAlso(Third);
    SelectAlso(Other);
    // Second is not selected. Other's keypad cell is the same field as First's, so Other is
    // written.
    Browser->EditCell(0, {});
    EXPECT_EQ(First->Keypad, 12);
    EXPECT_EQ(Second->Keypad, 0);
    EXPECT_EQ(Third->Keypad, 12);
    EXPECT_EQ(Other->Keypad, 12);
}

TEST_F(BInterfacesKeypadTest, AKeypadLevelIsAPercentage)
{
    struct TCase {
        std::string Entry;
        std::vector<int> Levels;
    };
    // A percentage from 0 to 100 is scaled to 0 to 255, so 50 gives 128; 101 and -5 lie outside
    // and store nothing.
    const TCase Cases[] = {{"0", {0}}, {"50", {128}}, {"100", {255}}, {"101", {}}, {"-5", {}}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Entry);
        First->ChanLevels.clear();
        Keypad(C.Entry);
        Activate(First, cChanLevel);
        EXPECT_EQ(First->ChanLevels, C.Levels);
    }
    // Without an entry nothing is stored.
    First->ChanLevels.clear();
    // A used entry gives no level, and a level cell opens no editor.
    Keypad("40", false);
    Activate(First, cChanLevel);
    EXPECT_TRUE(First->ChanLevels.empty());
}

TEST_F(BInterfacesKeypadTest, AKeypadLevelForSeveralRowsIsACheckedWrite)
{
    // Second refuses writes through CanSetField.
    Second->Refuse = true;
    Keypad("100");
    FocusCell(First, cChanLevel);
    SelectAlso(Second);
    SelectAlso(Third);
    // Checks is read before the write, so the test can see that Second was asked during it.
    const int ChecksBefore = Second->Checks;
    Browser->EditCell(0, {});
    EXPECT_EQ(First->ChanLevels, std::vector<int>{255});
    EXPECT_EQ(Third->ChanLevels, std::vector<int>{255});
    // The refusing object was asked and kept its level.
    EXPECT_GT(Second->Checks, ChecksBefore);
    EXPECT_TRUE(Second->ChanLevels.empty());
}

TEST_F(BInterfacesKeypadTest, AnEditGoesToTheEditedRowAndToTheOtherSelectedRowsOnlyWhenItIsOneOfThem)
{
    struct TPath {
        const char* Name;
        TCell Cell;
        std::function<void()> Edit;
        std::function<int(TEditItem*)> Value;
        int Written;
    };
    // Four edit paths, each run in three selection states: twelve runs in all.
    const TPath Paths[] = {
        {"a drop-down choice", cMode,
         [this] {
             Browser->EditCell(0, {});
             auto* Combo = dynamic_cast<TBCombo*>(Editor());
             ASSERT_NE(Combo, nullptr);
             Combo->SetItemIndex(2);
             SendKey(Combo, VK_RETURN);
         },
         [](TEditItem* Item) { return int{Item->Mode}; }, 2},
        {"a check cell", cFlag, [this] { Browser->EditCell(0, {}); }, [](TEditItem* Item) { return int{Item->Flag}; },
         1},
        {"a keypad number", cKeypad,
         [this] {
             Keypad("12");
             Browser->EditCell(0, {});
         },
         [](TEditItem* Item) { return int{Item->Keypad}; }, 12},
        {"a keypad level", cChanLevel,
         [this] {
             Keypad("100");
             Browser->EditCell(0, {});
         },
         [](TEditItem* Item) { return Item->ChanLevels.empty() ? 0 : Item->ChanLevels.back(); }, 255},
    };
    // A click on a row's name, as the window gets it; Keys are MK_ flags.
    auto Click = [this](TTarnObject* Obj, WPARAM Keys) {
        // Sends a press and a release at the centre of the row's name cell, synchronously, with
        // the MK_ flags of held keys.
        const TRect R = Tree->GetDisplayRect(Browser->FindNode(Obj), 0, true);
        const LPARAM At = MAKELPARAM((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        SendMessageA(Tree->Handle(), WM_LBUTTONDOWN, Keys | MK_LBUTTON, At);
        SendMessageA(Tree->Handle(), WM_LBUTTONUP, Keys, At);
    };
    struct TState {
        const char* Name;
        std::function<void()> Select;
        bool EditedSelected;
    };
    // In every state First is focused; only in the first is it also selected.
    const TState States[] = {
        {"the edited row is one of three selected",
         [this] {
             Focus(First);
             SelectAlso(Second);
             SelectAlso(Third);
         },
         true},
        {"the edited row is focused but left out of the selection",
         [this] {
             Focus(First);
             SelectAlso(Second);
             SelectAlso(Third);
             Tree->SetSelected(Browser->FindNode(First), false);
         },
         false},
        // A Ctrl+click on a selected row takes it out of the selection and leaves it focused.
        {"the edited row is left out by Ctrl+clicks",
         [&] {
             // A plain click selects only Second. Ctrl+clicks then add Third and First, and the
             // second Ctrl+click on First takes it out again while it keeps the focus.
             Click(Second, 0);
             Click(Third, MK_CONTROL);
             Click(First, MK_CONTROL);
             Click(First, MK_CONTROL);
         },
         false},
    };
    for (const TPath& Path : Paths)
        for (const TState& State : States) {
            SCOPED_TRACE(std::string(Path.Name) + ", " + State.Name);
            ActiveInputBox = nullptr;
            for (TEditItem* Item : {First, Second, Third}) {
                // Each run starts from cleared fields.
                Item->Mode = Item->Flag = 0;
                Item->Keypad = 0;
                Item->ChanLevels.clear();
            }
            Tree->ClearSelection();
            // The edit of a far cell scrolled the names out of the window.
            Tree->SetOffsetX(0);
            State.Select();
            ASSERT_EQ(Tree->FocusedNode(), Browser->FindNode(First));
            ASSERT_EQ(Tree->Selected(Tree->FocusedNode()), State.EditedSelected);
            // Three rows are selected when First is one of them, two otherwise.
            ASSERT_EQ(Tree->SelectedCount(), State.EditedSelected ? 3u : 2u);
            Tree->SetFocusedColumn(Path.Cell);
            // The header follows First before the edit, so Path.Cell is one of First's cells.
            Browser->ApplyColumnSetToHeader(Tree->FocusedNode(), First);
            Path.Edit();
            EXPECT_EQ(Path.Value(First), Path.Written);
            // Second and Third are written only when First, the edited row, is selected.
            EXPECT_EQ(Path.Value(Second), State.EditedSelected ? Path.Written : 0);
            EXPECT_EQ(Path.Value(Third), State.EditedSelected ? Path.Written : 0);
            EXPECT_FALSE(Tree->IsEditing());
        }
}

// ---- editing through the browser ----

TEST_F(BInterfacesTest, EnterStoresTheTypedTextInTheObject)
{
    Activate(Second, cName);
    ASSERT_TRUE(Tree->IsEditing());
    TWinControl* Edit = Editor();
    EXPECT_EQ(Edit->Text(), "Second");
    // The editor starts with the whole name selected, so the typed text replaces it.
    Type(Edit, "Renamed");
    SendKey(Edit, VK_RETURN);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->GetName(), "Renamed");
    // The cell now shows the new name.
    EXPECT_EQ(Text(Second, cName), "Renamed");
    EXPECT_FALSE(Edit->Visible());
    Pump();
}

TEST_F(BInterfacesTest, EnterOnTheTreeOpensTheEditorAndEnterInItEndsTheEdit)
{
    // The key goes to the tree, which must have the focus first.
    FocusCell(Third, cLevel);
    Tree->SetFocus();
    SendKey(Tree, VK_RETURN);
    ASSERT_TRUE(Tree->IsEditing());
    TWinControl* Edit = Editor();
    EXPECT_TRUE(Edit->Focused());
    Type(Edit, "12");
    SendKey(Edit, VK_RETURN);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Third->Level, 12);
    // After the edit the focus returns to the tree.
    EXPECT_TRUE(Tree->Focused());
}

TEST_F(BInterfacesTest, LeavingTheEditorStoresTheTypedValue)
{
    Activate(Third, cLevel);
    TWinControl* Edit = Editor();
    ASSERT_TRUE(Edit->Focused());
    Type(Edit, "33");
    // Moving the focus to the tree ends the edit and stores "33".
    Tree->SetFocus();
    Pump();
    EXPECT_EQ(Third->Level, 33);
}

TEST_F(BInterfacesTest, EscapeLeavesTheObjectUnchanged)
{
    Activate(Second, cLevel);
    TWinControl* Edit = Editor();
    Type(Edit, "42");
    SendKey(Edit, VK_ESCAPE);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Level, 0);
    EXPECT_FALSE(Edit->Visible());
    // Nor does the focus leaving the cancelled editor write anything.
    Tree->SetFocus();
    Pump();
    EXPECT_EQ(Second->Level, 0);
}

TEST_F(BInterfacesTest, AWriteThatFailsLeavesTheEditRunning)
{
    // Every message box is answered OK so the test does not block.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    Second->FailWrites = true;
    Activate(Second, cLevel);
    TCustomTarnEditLink* L = Link();
    TWinControl* Edit = Editor();
    Type(Edit, "42");
    SendKey(Edit, VK_RETURN);
    std::vector<std::string> Boxes;
    for (const TDialogCall& Call : ScriptedDialogs().Calls())
        if (Call.Kind == dkMessageBox)
            Boxes.push_back(Call.Text);
    // The browser shows the exception's text with a period added.
    EXPECT_EQ(Boxes, std::vector<std::string>{"The box is gone."});
    ASSERT_TRUE(Tree->IsEditing());
    // The same link and editor remain, so the user can correct the value or cancel.
    EXPECT_EQ(Link(), L);
    EXPECT_FALSE(L->Stopped());
    EXPECT_TRUE(Edit->Visible());
    SendKey(Edit, VK_ESCAPE);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Level, 0);
}

TEST_F(BInterfacesTest, ARefusedWriteShowsTheObjectsValueAgain)
{
    Second->Level = 9;
    Second->Refuse = true;
    Activate(Second, cLevel);
    auto* Edit = dynamic_cast<TBEdit*>(Editor());
    ASSERT_NE(Edit, nullptr);
    Type(Edit, "42");
    SendKey(Edit, VK_RETURN);
    // The refused write leaves Level at 9, and the editor shows 9 again instead of "42".
    EXPECT_EQ(Second->Level, 9);
    EXPECT_EQ(Edit->Text(), "9");
}

TEST_F(BInterfacesTest, ANumberBeyondTheFieldIsRefusedOnce)
{
    int Boxes = 0;
    ScriptedDialogs().AnswerShowModal([&](TObject* F) {
        if (auto* Box = dynamic_cast<TMessageForm*>(F)) {
            ++Boxes;
            EXPECT_EQ(Box->Message()->Caption(), "Number is out of range!");
        }
        return mrOk;
    });
    Second->Level = 9;
    Activate(Second, cLevel);
    TWinControl* Edit = Editor();
    // 300 is beyond a byte's 255.
    Type(Edit, "300");
    SendKey(Edit, VK_RETURN);
    Tree->SetFocus();
    Pump();
    // Enter shows the message once; the focus leaving afterwards stores nothing and shows no
    // second box.
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Level, 9);
    EXPECT_EQ(Boxes, 1);
}

TEST_F(BInterfacesTest, ADateCellIsEditedInPlaceThroughItsCalendarEdit)
{
    Second->Date = EncodeDate(2024, 3, 5);
    Activate(Second, cDate);
    auto* Calendar = dynamic_cast<TBCalendarEdit*>(Editor());
    ASSERT_NE(Calendar, nullptr);
    EXPECT_TRUE(Calendar->Focused());
    EXPECT_EQ(Calendar->MaskType(), 6);
    EXPECT_EQ(Calendar->GetDate(), EncodeDate(2024, 3, 5));
    // A text that is no date writes nothing.
    Calendar->TXcCustomEdit::SetText("no date");
    EXPECT_EQ(Second->Date, EncodeDate(2024, 3, 5));
    // The side button's calendar opens on today then; the day picked there is written.
    ScriptedDialogs().AnswerShowModal([](TObject* Shown) {
        // The scripted dialog finds the calendar among the form's controls, checks that it opens
        // on today's date without a time, and picks another day.
        TForm* Dialog = As<TForm>(Shown);
        for (int I = 0; I < Dialog->ControlCount(); ++I)
            if (auto* Days = dynamic_cast<TXcCalendar*>(Dialog->Controls(I))) {
                EXPECT_EQ(Days->Date(), std::trunc(Now()));
                Days->SetDate(EncodeDate(2025, 7, 1));
            }
        return mrOk;
    });
    Calendar->ShowCalendarDialog();
    // The picked day is written while the edit is still running.
    EXPECT_EQ(Second->Date, EncodeDate(2025, 7, 1));
    ASSERT_TRUE(Tree->IsEditing());
    SendKey(Calendar, VK_RETURN);
    Pump();
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_TRUE(Tree->Focused());
    EXPECT_EQ(Second->Date, EncodeDate(2025, 7, 1));
    EXPECT_EQ(Text(Second, cDate), DateToStr(EncodeDate(2025, 7, 1)));
    EXPECT_EQ(First->Date, 0);
}

TEST_F(BInterfacesTest, EscapeInADateCellKeepsTheDateWrittenAndLetsGoOfTheLink)
{
    Activate(Second, cDate);
    auto* Calendar = dynamic_cast<TBCalendarEdit*>(Editor());
    ASSERT_NE(Calendar, nullptr);
    TCustomTarnEditLink* L = Link();
    // The calendar writes each date as it is set, before the edit ends.
    Calendar->SetDate(EncodeDate(1999, 12, 31));
    EXPECT_EQ(Second->Date, EncodeDate(1999, 12, 31));
    TInterfacePtr<IDTEditLink> Ref(L);
    SendKey(Calendar, VK_ESCAPE);
    EXPECT_FALSE(Tree->IsEditing());
    // Escape stops the link, and both the editor and the tree let go of it.
    EXPECT_TRUE(L->Stopped());
    EXPECT_FALSE(Calendar->Visible());
    EXPECT_TRUE(Tree->Focused());
    // Only this reference holds the link now.
    EXPECT_EQ(L->RefCount(), 1);
    Pump();
    EXPECT_EQ(Second->Date, EncodeDate(1999, 12, 31));
}

TEST_F(BInterfacesTest, ABitSetCellIsEditedInPlaceThroughItsCheckList)
{
    Second->Bits = 5;
    Activate(Second, cBits);
    auto* Check = dynamic_cast<TBCheckCombo*>(Editor());
    ASSERT_NE(Check, nullptr);
    EXPECT_TRUE(Check->DroppedDown());
    // Bits 5 is binary 101, bits 0 and 2, shown as "Red, Blue".
    EXPECT_EQ(Check->Text(), "Red, Blue");
    Type(Check, "12");
    // Typed characters change neither the text nor the field.
    EXPECT_EQ(Check->Text(), "Red, Blue");
    EXPECT_EQ(Second->Bits, 5u);
    Check->GetListBox()->SetItemIndex(1);
    Check->GetListBox()->ToggleItem(1);
    // Ticking item 1 sets bit 1, so 5 becomes 7, written at once.
    EXPECT_EQ(Second->Bits, 7u);
    EXPECT_EQ(Check->Text(), "Red, Green, Blue");
    SendKey(Check, VK_RETURN);
    Pump();
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Bits, 7u);
}

TEST_F(BInterfacesTest, EscapeInABitSetCellKeepsTheTicksWritten)
{
    Activate(Second, cBits);
    auto* Check = dynamic_cast<TBCheckCombo*>(Editor());
    ASSERT_NE(Check, nullptr);
    Check->GetListBox()->SetItemIndex(0);
    Check->GetListBox()->ToggleItem(0);
    SendKey(Check, VK_ESCAPE);
    Pump();
    EXPECT_FALSE(Tree->IsEditing());
    // Starting from 0, ticking item 0 wrote 1 before Escape, and Escape does not undo it.
    EXPECT_EQ(Second->Bits, 1u);
}

TEST_F(BInterfacesTest, ACancelledBitSetEditorWritesNoMoreTicks)
{
    const struct {
        const char* Name;
        bool ByEscape;
    } Cases[] = {{"Escape in the closed editor", true}, {"the tree's cancel", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Second->Bits = 0;
        Activate(Second, cBits);
        auto* Check = dynamic_cast<TBCheckCombo*>(Editor());
        ASSERT_NE(Check, nullptr);
        // CloseUp(true) closes the list, yet the edit goes on running.
        Check->CloseUp(true);
        ASSERT_TRUE(Tree->IsEditing()) << "closing the list leaves the edit running";
        if (Case.ByEscape)
            SendKey(Check, VK_ESCAPE);
        else
            Tree->CancelEditNode();
        EXPECT_FALSE(Tree->IsEditing());
        // After either cancel the editor is marked cancelled, so a late tick writes nothing.
        EXPECT_TRUE(Check->Cancelled());
        // A tick that still reaches the editor before it is released.
        Check->GetListBox()->SetItemIndex(0);
        Check->GetListBox()->ToggleItem(0);
        EXPECT_EQ(Second->Bits, 0u);
        Pump();
    }
}

TEST_F(BInterfacesTest, AComboStoresTheChosenValueWithEnter)
{
    Activate(Second, cMode);
    auto* Combo = dynamic_cast<TBCombo*>(Editor());
    ASSERT_NE(Combo, nullptr);
    EXPECT_EQ(Combo->Items()->Count(), 3);
    // The list is never narrower than the combo.
    EXPECT_GE(SendMessageA(Combo->Handle(), CB_GETDROPPEDWIDTH, 0, 0), Combo->Width());
    Combo->SetItemIndex(2);
    SendKey(Combo, VK_RETURN);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Mode, 2);
    // After the edit the combo is bound to no object.
    EXPECT_EQ(Combo->BoundObject(), nullptr);
}

TEST_F(BInterfacesTest, AComboWritesEverySelectedRowOfTheSameField)
{
    FocusCell(First, cMode);
    SelectAlso(Third);
    SelectAlso(Other);
    // Second is not selected. Other's mode cell is its Level field, so neither its Mode nor its
    // Level is written.
    Browser->EditCell(0, {});
    auto* Combo = dynamic_cast<TBCombo*>(Editor());
    ASSERT_NE(Combo, nullptr);
    Combo->SetItemIndex(2);
    SendKey(Combo, VK_RETURN);
    EXPECT_EQ(First->Mode, 2);
    EXPECT_EQ(Second->Mode, 0);
    EXPECT_EQ(Third->Mode, 2);
    // Its cell there is another field.
    EXPECT_EQ(Other->Mode, 0);
    EXPECT_EQ(Other->Level, 0);
}

TEST_F(BInterfacesTest, EscapeInAComboStoresNothing)
{
    Activate(Second, cMode);
    auto* Combo = dynamic_cast<TBCombo*>(Editor());
    ASSERT_NE(Combo, nullptr);
    Combo->SetItemIndex(1);
    SendKey(Combo, VK_ESCAPE);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Second->Mode, 0);
}

TEST_F(BInterfacesTest, AnEnterThatTheCombosKeyEventLeavesStoresAndEndsAnEscapeCancels)
{
    const struct {
        uint16_t Key;
        bool Cancelled;
        uint8_t Stored;
    } Cases[] = {{VK_RETURN, false, 2}, {VK_ESCAPE, true, 0}};
    int Ended = 0;
    int Cancelled = 0;
    Tree->OnEdited = [&](TBaseDataTree*, PDataNode, TColumnIndex) { ++Ended; };
    Tree->OnEditCancelled = [&](TBaseDataTree*, TColumnIndex) { ++Cancelled; };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Key);
        Second->Mode = 0;
        Ended = Cancelled = 0;
        Activate(Second, cMode);
        auto* Combo = dynamic_cast<TBCombo*>(Editor());
        ASSERT_NE(Combo, nullptr);
        ASSERT_TRUE(Combo->DroppedDown());
        // A host's own key event that lets both keys pass.
        int Seen = 0;
        // This handler takes the place of the combo's key event and lets every key pass; Seen 1
        // shows it ran once, while Enter still stores and ends and Escape still cancels.
        Combo->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++Seen; };
        Combo->SetItemIndex(2);
        SendKey(Combo, Case.Key);
        EXPECT_EQ(Seen, 1);
        EXPECT_FALSE(Tree->IsEditing());
        EXPECT_EQ(Cancelled, Case.Cancelled ? 1 : 0);
        EXPECT_EQ(Ended, Case.Cancelled ? 0 : 1);
        EXPECT_EQ(Second->Mode, Case.Stored);
        // Either way the focus returns to the tree.
        EXPECT_EQ(GetFocus(), Tree->Handle());
        Pump();
    }
}

TEST_F(BInterfacesTest, AnEnterThatReachesTheComboAfterACancelStoresNothing)
{
    Activate(Second, cMode);
    auto* Combo = dynamic_cast<TBCombo*>(Editor());
    ASSERT_NE(Combo, nullptr);
    // The reference keeps the link alive after the cancel, so the combo can still receive Enter.
    TInterfacePtr<IDTEditLink> Ref(Link());
    Tree->CancelEditNode();
    ASSERT_FALSE(Tree->IsEditing());
    Combo->SetItemIndex(2);
    SendKey(Combo, VK_RETURN);
    EXPECT_EQ(Second->Mode, 0);
}

TEST_F(BInterfacesTest, AnEditEndsOrCancelsOnlyOnce)
{
    Activate(Second, cName);
    auto* L = Link();
    ASSERT_NE(L, nullptr);
    TInterfacePtr<IDTEditLink> Ref(L);
    Type(L->Edit(), "Once");
    // EndEditNode stores "Once" and stops the link.
    EXPECT_TRUE(Tree->EndEditNode());
    EXPECT_TRUE(L->Stopped());
    // The name is set back so that a second store would show.
    Second->SetName("Second");
    EXPECT_FALSE(L->EndEdit());
    EXPECT_FALSE(L->CancelEdit());
    EXPECT_FALSE(L->BeginEdit());
    EXPECT_EQ(Second->GetName(), "Second");
    // Nor is it placed again.
    const TRect Before = L->GetBounds();
    // A stopped link ignores new bounds.
    L->SetBounds(TRect{0, 0, 5, 5});
    EXPECT_EQ(L->GetBounds(), Before);
}

TEST_F(BInterfacesTest, StatusUpdatesDoNotOverwriteTypedText)
{
    // Only a cell with a status or data interest subscribes its editor.
    Activate(Second, cName);
    // The name cell has no status or data interest, so its editor is not subscribed.
    EXPECT_EQ(TheStatusList->Find(Editor(), Second), nullptr);
    Tree->CancelEditNode();

    Activate(Second, cLevel);
    auto* Edit = dynamic_cast<TBEdit*>(Editor());
    ASSERT_NE(Edit, nullptr);
    EXPECT_NE(TheStatusList->Find(Edit, Second), nullptr);

    Second->Level = 5;
    // A delivered data change with LiveDataBit updates the editor, still untouched, to "5".
    Second->AddDataChanges(LiveDataBit);
    TheStatusList->Deliver();
    EXPECT_EQ(Edit->Text(), "5");

    Type(Edit, "77");
    Second->Level = 6;
    Second->AddDataChanges(LiveDataBit);
    TheStatusList->Deliver();
    // Once the user has typed, later updates leave "77" in place, and Enter then stores it.
    EXPECT_EQ(Edit->Text(), "77");
    SendKey(Edit, VK_RETURN);
    EXPECT_EQ(Second->Level, 77);
}

TEST_F(BInterfacesTest, UpAndDownMoveTheCaretNotTheRow)
{
    Activate(Second, cName);
    auto* Edit = dynamic_cast<TBEdit*>(Editor());
    ASSERT_NE(Edit, nullptr);
    Edit->SetSelStart(2);
    Edit->SetSelLength(0);
    // In the editor Down moves the caret from 2 to 3 and Up moves it back, while the focused row
    // stays Second.
    SendKey(Edit, VK_DOWN);
    EXPECT_EQ(Edit->SelStart(), 3);
    SendKey(Edit, VK_UP);
    EXPECT_EQ(Edit->SelStart(), 2);
    EXPECT_EQ(Browser->FocusedObject(), Second);
    EXPECT_TRUE(Tree->IsEditing());
}

// ---- placement ----

TEST_F(BInterfacesTest, ANarrowCellGetsAThirtyPixelEditorOnTheSideOfItsAlignment)
{
    struct TCase {
        TAlignment Alignment;
        TBiDiMode BiDi;
        TAlignment Shown;
        bool GrowsLeft;
    };
    // GrowsLeft means the editor keeps the cell's right edge and widens to the left; right-to-left
    // mode swaps left and right alignment.
    const TCase Cases[] = {
        {taLeftJustify, bdLeftToRight, taLeftJustify, false},
        {taRightJustify, bdLeftToRight, taRightJustify, true},
        {taCenter, bdLeftToRight, taCenter, false},
        {taLeftJustify, bdRightToLeft, taRightJustify, true},
        {taRightJustify, bdRightToLeft, taLeftJustify, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Alignment) * 10 + static_cast<int>(C.BiDi));
        FocusCell(Second, cNarrow);
        TDataTreeColumn* Column = Tree->Header()->Columns()->Items(cNarrow);
        Column->SetAlignment(C.Alignment);
        Column->SetBiDiMode(C.BiDi);
        int Left = 0;
        int Right = 0;
        Tree->Header()->Columns()->GetColumnBounds(Tree->FocusedNode(), cNarrow, Left, Right);
        // The cell must be under 30 pixels wide for the widening to show.
        ASSERT_LT(Right - Left, 30);
        TBrowserTestAccess::StartEdit(Browser, 0);
        ASSERT_TRUE(Tree->IsEditing());
        EXPECT_EQ(Link()->Alignment(), C.Shown);
        const TRect R = Link()->GetBounds();
        EXPECT_EQ(R.Width(), 30);
        // The editor's anchored edge matches the cell: its right edge when it grows left, its left
        // edge otherwise.
        EXPECT_EQ(C.GrowsLeft ? R.Right : R.Left, C.GrowsLeft ? Right : Left);
        Tree->CancelEditNode();
    }
}

TEST_F(BInterfacesTest, TheEditorStaysWithinTheTree)
{
    // A 150-pixel-wide client leaves the level cell partly outside the tree.
    Form->SetClientSize(150, 300);
    Pump();
    FocusCell(Second, cLevel);
    TBrowserTestAccess::StartEdit(Browser, 0);
    ASSERT_TRUE(Tree->IsEditing());
    const TRect R = Link()->GetBounds();
    EXPECT_LE(R.Right, Tree->ClientWidth());
    EXPECT_GE(R.Left, 0);
    Tree->CancelEditNode();

    // The main column starts at the row's indent.
    FocusCell(Second, cName);
    TBrowserTestAccess::StartEdit(Browser, 0);
    int Left = 0;
    int Right = 0;
    Tree->Header()->Columns()->GetColumnBounds(Tree->FocusedNode(), cName, Left, Right);
    // The name editor starts at the column's left plus level * Indent plus Margin; at level 1 with
    // Indent 18 and Margin 4 it starts 22 pixels past the column's left.
    EXPECT_EQ(Link()->GetBounds().Left,
              Left + static_cast<int>(Tree->GetNodeLevel(Tree->FocusedNode()) * Tree->Indent()) + Tree->Margin());
}

// ---- the double click ----

TEST_F(BInterfacesTest, ADoubleClickTakesOnlyTheQueuedMouseMessagesUpToTheRelease)
{
    FocusCell(First, cFlag);
    const HWND Wnd = Tree->Handle();
    // Queued in order are a move, the release and a later move; the double click must take the
    // first two and leave the third.
    PostMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    PostMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 7));
    TBrowserTestAccess::DoubleClickCell(Browser, {ssLeft, ssDouble});
    EXPECT_EQ(First->Flag, 1);
    MSG Msg{};
    ASSERT_TRUE(PeekMessageA(&Msg, Wnd, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE));
    EXPECT_EQ(Msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(Msg.lParam, MAKELPARAM(7, 7));
    EXPECT_FALSE(PeekMessageA(&Msg, Wnd, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE));

    // With nothing queued it does not wait; a right double click activates nothing.
    TBrowserTestAccess::DoubleClickCell(Browser, {ssRight, ssDouble});
    // The right double click left Flag at 1; the left one toggles it back to 0.
    EXPECT_EQ(First->Flag, 1);
    TBrowserTestAccess::DoubleClickCell(Browser, {ssLeft, ssDouble});
    EXPECT_EQ(First->Flag, 0);
}

TEST_F(BInterfacesTest, EnterOrADoubleClickOnTheTreeActivatesTheCell)
{
    const HWND Wnd = Tree->Handle();
    // Sends the first press and release, posts the second release, then sends the double-click
    // message, so the release is still queued while the double click is handled.
    auto DoubleClick = [&](TPoint P) {
        const LPARAM At = PointToLParam(P);
        SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Wnd, WM_LBUTTONUP, 0, At);
        // The release of the second press is still queued while the press is handled.
        PostMessageA(Wnd, WM_LBUTTONUP, 0, At);
        SendMessageA(Wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
    };
    enum TWay { Enter, OnText, BesideText };
    struct {
        const char* Name;
        TWay Way;
        TCell Cell;
        bool Edits;
    } Cases[] = {
        {"Enter on a text", Enter, cName, true},
        {"Enter on a Boolean", Enter, cFlag, false},
        {"double click on a text", OnText, cName, true},
        {"double click beside a text", BesideText, cName, true},
        {"double click on a Boolean", OnText, cFlag, false},
        {"double click on a number", OnText, cLevel, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Second is focused first, so each case has to move the focus to First itself.
        FocusCell(Second, cName);
        Tree->SetFocus();
        FocusCell(First, Case.Cell);
        const uint8_t Flag = First->Flag;
        // OnText uses the text's rectangle and clicks its centre; the other ways use the whole
        // cell and a point 3 pixels inside its right edge.
        const TRect R = Tree->GetDisplayRect(Browser->FindNode(First), Case.Cell, Case.Way == OnText);
        const TPoint P{Case.Way == OnText ? (R.Left + R.Right) / 2 : R.Right - 3, (R.Top + R.Bottom) / 2};
        if (Case.Way == BesideText) {
            THitInfo Hit;
            Tree->GetHitTestInfoAt(P.X, P.Y, true, Hit);
            // The point must lie right of the text but inside the cell.
            ASSERT_TRUE(Hit.Positions.Contains(htOnItemRight));
        }
        if (Case.Way == Enter)
            SendKey(Tree, VK_RETURN);
        else
            DoubleClick(P);
        EXPECT_EQ(Browser->FocusedObject(), First);
        EXPECT_EQ(Tree->FocusedColumn(), Case.Cell);
        ASSERT_EQ(Tree->IsEditing(), Case.Edits);
        // A Boolean toggles without an edit; a cell that opens an editor keeps its Flag.
        EXPECT_EQ(First->Flag, Case.Edits ? Flag : Flag ^ 1);
        if (Case.Edits) {
            EXPECT_EQ(Editor()->ClassType(), TBEdit::StaticClass());
            EXPECT_TRUE(Editor()->Focused());
            SendKey(Editor(), VK_ESCAPE);
        }
        MSG Msg{};
        EXPECT_FALSE(PeekMessageA(&Msg, Wnd, WM_MOUSEFIRST, WM_MOUSEWHEEL, PM_REMOVE)) << "the release was taken";
    }
}

// ---- boxes ----

class BInterfacesBoxTest : public BoxBrowserFixture {
protected:
    void SetUp() override
    {
        BoxBrowserFixture::SetUp();
        WatchLinks(Tree, LastLink);
    }

    // The column of the box's row with this caption (the header follows the focused box).
    TColumnIndex ColumnOf(const std::string& Caption)
    {
        // The header shows the focused object's columns, so the box is focused and its set applied
        // before the captions are searched.
        Focus(Box);
        Browser->ApplyColumnSetToHeader(Tree->FocusedNode(), Box);
        TDataTreeColumns* Columns = Tree->Header()->Columns();
        for (int I = 0; I < Columns->Count(); ++I)
            if (WideToAnsi(Columns->Items(I)->Text()) == Caption)
                return I;
        // NoColumn when no caption matches.
        return NoColumn;
    }
    // The box's cell of that caption is focused and activated as by Enter.
    void ActivateCell(const std::string& Caption)
    {
        const TColumnIndex Column = ColumnOf(Caption);
        ASSERT_NE(Column, NoColumn) << Caption;
        Tree->SetFocusedColumn(Column);
        Browser->EditCell(0, {});
    }
    // The box reports port 1 sending AVAB IPX, which shows the offset-mode check, and
    // port 2 receiving the pool protocol; nothing is sent yet.
    void HearPorts()
    {
        // The two-port sample reply is changed so that port 0 gets protocol 7 and port 1 the input
        // mode. Sent is then cleared, so only the edit's command is counted.
        keltest::TReplyFields F = keltest::SampleReplyFields(2);
        F.Ports[0].SetProtocol(7);
        F.Ports[1].SetMode(KPM_DmxIn);
        BoxRoot->HandleReply(keltest::StatusReply(KO_Status, F), BoxAddress);
        Socket->Sent.clear();
    }
    // The edit sent one port configuration, whose record of Port holds Value at At.
    void ExpectPortCommand(int Port, size_t At, uint8_t Value)
    {
        ASSERT_EQ(Socket->Sent.size(), 1u);
        // The opcode byte must be KO_SetPorts.
        EXPECT_EQ(Socket->Sent[0].Bytes[kelwire::OpcodeAt], KO_SetPorts);
        EXPECT_EQ(SentPort(Port).Bytes[At], Value);
    }
    // Port's record in the last command sent.
    TKelPortRecord SentPort(int Port)
    {
        TKelPortRecord R{};
        const std::vector<uint8_t>& D = Socket->Sent.back().Bytes;
        // Port's record starts after the header, the payload's lead and Port earlier records, so
        // port 1 starts one record length after port 0.
        const size_t At = kelwire::HeaderSize + kelwire::PortsPayloadLead + Port * TKelPortRecord::Length;
        // A command too short to hold the record leaves R zeroed.
        if (D.size() >= At + TKelPortRecord::Length)
            std::copy_n(D.begin() + static_cast<std::ptrdiff_t>(At), TKelPortRecord::Length, R.Bytes.begin());
        return R;
    }

    TCustomTarnEditLink* LastLink = nullptr;
};

TEST_F(BInterfacesBoxTest, EditingABoxsNameSendsItsNewName)
{
    Focus(Box);
    Tree->SetFocusedColumn(0);
    Browser->EditCell(0, {});
    ASSERT_TRUE(Tree->IsEditing());
    auto* Edit = dynamic_cast<TBEdit*>(LastLink->Edit());
    ASSERT_NE(Edit, nullptr);
    // The editor starts with the box's stored name.
    EXPECT_EQ(Edit->Text(), Box->GetStoredName());
    Type(Edit, "Stage Right");
    SendKey(Edit, VK_RETURN);
    ASSERT_EQ(Socket->Sent.size(), 1u);
    const std::vector<uint8_t>& D = Socket->Sent[0].Bytes;
    EXPECT_EQ(Socket->Sent[0].Port, KelCommandPort);
    // The whole command must equal one built from KO_SetName, the box's MAC and the name payload,
    // and it must go to KelCommandPort.
    const std::vector<uint8_t> Expected = KelCommand(KO_SetName, Box->Mac(), NamePayload("Stage Right"));
    EXPECT_EQ(D, Expected);
}

TEST_F(BInterfacesBoxTest, EscapeSendsNoName)
{
    Focus(Box);
    Tree->SetFocusedColumn(0);
    Browser->EditCell(0, {});
    ASSERT_TRUE(Tree->IsEditing());
    TWinControl* Edit = LastLink->Edit();
    Type(Edit, "Stage Right");
    SendKey(Edit, VK_ESCAPE);
    // Moving the focus after Escape must not send the name either.
    Tree->SetFocus();
    Pump();
    EXPECT_TRUE(Socket->Sent.empty());
}

TEST_F(BInterfacesBoxTest, APortsModeListDropsDownAsTallAsItsFourModes)
{
    Focus(Box);
    // Column 5 is port 1's mode, as the caption check confirms.
    Tree->SetFocusedColumn(5);
    Browser->ApplyColumnSetToHeader(Tree->FocusedNode(), Box);
    ASSERT_EQ(WideToAnsi(Tree->Header()->Columns()->Items(5)->Text()), "1:Mode");
    Browser->EditCell(0, {});
    ASSERT_TRUE(Tree->IsEditing());
    auto* Combo = dynamic_cast<TBCombo*>(LastLink->Edit());
    ASSERT_NE(Combo, nullptr);
    ASSERT_EQ(Combo->Items()->Count(), 4);
    EXPECT_EQ(Combo->DropDownCount(), 4);
    ASSERT_TRUE(Combo->DroppedDown());
    RECT List{};
    ASSERT_TRUE(GetWindowRect(Combo->ListHandle(), &List));
    // Four rows and the list's border, not the sixteen rows of a combo's default.
    EXPECT_GE(List.bottom - List.top, 4 * Combo->ItemHeight());
    EXPECT_LT(List.bottom - List.top, 5 * Combo->ItemHeight());
    SendKey(Combo, VK_ESCAPE);
}

TEST_F(BInterfacesBoxTest, APortsModeEditorCoversItsCellAndShowsEveryModeRightUnderIt)
{
    Focus(Box);
    Tree->SetFocusedColumn(5);
    Browser->ApplyColumnSetToHeader(Tree->FocusedNode(), Box);
    Browser->EditCell(0, {});
    auto* Combo = dynamic_cast<TBCombo*>(LastLink->Edit());
    ASSERT_NE(Combo, nullptr);
    ASSERT_TRUE(Combo->DroppedDown());
    Pump();
    const TRect Cell = Tree->GetDisplayRect(Tree->FocusedNode(), 5, false);
    // The cell's top-left corner in screen coordinates, for comparing with window rectangles.
    const TPoint CellTop = Tree->ClientToScreen({Cell.Left, Cell.Top});
    RECT Closed{}, List{}, ListClient{};
    GetWindowRect(Combo->Handle(), &Closed);
    GetWindowRect(Combo->ListHandle(), &List);
    GetClientRect(Combo->ListHandle(), &ListClient);

    // The closed box lies on the cell: as high as the cell, or as its font's line needs
    // with its frame (20 pixels for Arial 10 pt, 2 more than the row). The list opens
    // right under it.
    EXPECT_EQ(Closed.top, CellTop.Y);
    EXPECT_LE(Closed.bottom, CellTop.Y + Cell.Height() + 2);
    EXPECT_EQ(List.top, Closed.bottom);
    EXPECT_EQ(List.left, Closed.left);
    // Four rows in full, with no scroll bar beside them.
    EXPECT_EQ(ListClient.bottom, 4 * Combo->ItemHeight());
    SCROLLBARINFO Bar{};
    Bar.cbSize = sizeof Bar;
    ASSERT_TRUE(GetScrollBarInfo(Combo->ListHandle(), OBJID_VSCROLL, &Bar));
    // STATE_SYSTEM_INVISIBLE in the bar's first state means no vertical scroll bar is shown.
    EXPECT_NE(Bar.rgstate[0] & STATE_SYSTEM_INVISIBLE, 0u);
    // Each mode's text must appear exactly once in the list's pixels, in the row font.
    const TScreenImage Shown = TScreenImage::OfClient(Combo->ListHandle());
    for (const char* Mode : {"Disabled", "DMX Out", "DMX In", "Pipe other port"})
        EXPECT_EQ(Shown.Find(Mode, RowFont()).size(), 1u) << Mode;
    SendKey(Combo, VK_ESCAPE);
}

TEST_F(BInterfacesBoxTest, AProtocolChosenInAPortsListReachesTheBox)
{
    const struct {
        const char* Caption;
        const char* Name;
        int Port;
        uint8_t Sent;
    } Cases[] = {
        // Port 1 sends: the output protocols are offered.
        {"1:Protocol", "TarnNet IPX", 0, 13},
        {"1:Protocol", "E1.31-2009 sACN ", 0, 16},
        // Port 2 receives: the input protocols are offered.
        {"2:Protocol", "Hydra Network", 1, 10},
        {"2:Protocol", "Art-Net", 1, 4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Caption) + " " + Case.Name);
        // Each case hears the ports anew, which resets the port state and the sent list.
        HearPorts();
        ActivateCell(Case.Caption);
        auto* Combo = dynamic_cast<TBCombo*>(LastLink->Edit());
        ASSERT_NE(Combo, nullptr);
        // The offered entries depend on the port's direction, and the name must be among them.
        const int Index = Combo->Items()->IndexOf(Case.Name);
        ASSERT_GE(Index, 0);
        Combo->SetItemIndex(Index);
        SendKey(Combo, VK_RETURN);
        EXPECT_FALSE(Tree->IsEditing());
        // The protocol byte of that port's record must be the value sent.
        ExpectPortCommand(Case.Port, TKelPortRecord::ProtocolAt, Case.Sent);
        Pump();
    }
}

TEST_F(BInterfacesBoxTest, ATimeOutOrOffsetModeWrittenInAPortsListReachesTheBox)
{
    const struct {
        const char* Caption;
        const char* Typed;  // empty: the check cell is activated
        int Port;
        size_t At;
        uint8_t Sent;
    } Cases[] = {
        {"1:Timeout", "7", 0, TKelPortRecord::TimeoutAt, 7},
        {"2:Timeout", "12", 1, TKelPortRecord::TimeoutAt, 12},
        {"1:O", "", 0, TKelPortRecord::OffsetModeAt, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        HearPorts();
        ActivateCell(Case.Caption);
        // With an empty text there is no typing: activating the check cell alone sends the offset
        // mode.
        if (*Case.Typed) {
            auto* Edit = dynamic_cast<TBEdit*>(LastLink->Edit());
            ASSERT_NE(Edit, nullptr);
            // Selecting all makes the typed number replace the old one.
            Edit->SelectAll();
            Type(Edit, Case.Typed);
            SendKey(Edit, VK_RETURN);
        }
        EXPECT_FALSE(Tree->IsEditing());
        ExpectPortCommand(Case.Port, Case.At, Case.Sent);
        Pump();
    }
}

TEST_F(BInterfacesBoxTest, APortsModeIsChosenInItsOpenListWithTheKeysOrTheMouse)
{
    // Port 1 is in "DMX Out"; its list offers "Disabled", "DMX Out", "DMX In" and
    // "Pipe other port".
    enum TOpen { ByEnter, ByDoubleClick };
    enum TStep { Down, Enter, Escape, ClickItem3, ClickElsewhere, AltUp, F4 };
    const struct {
        const char* Name;
        TOpen Open;
        std::vector<TStep> Steps;
        int Mode;  // sent; -1: nothing sent
    } Cases[] = {
        {"Down and Enter", ByEnter, {Down, Enter}, KPM_DmxIn},
        {"Down twice and Enter", ByDoubleClick, {Down, Down, Enter}, KPM_PipeOtherPort},
        {"a click on an item", ByDoubleClick, {ClickItem3}, KPM_PipeOtherPort},
        {"Down and a click on an item", ByEnter, {Down, ClickItem3}, KPM_PipeOtherPort},
        {"Down and Alt+Up", ByEnter, {Down, AltUp}, KPM_DmxIn},
        {"Down twice and F4", ByDoubleClick, {Down, Down, F4}, KPM_PipeOtherPort},
        {"Down and Escape", ByEnter, {Down, Escape}, -1},
        {"Down and a click beside the list", ByEnter, {Down, ClickElsewhere}, -1},
    };
    const TColumnIndex ModeColumn = ColumnOf("1:Mode");
    ASSERT_NE(ModeColumn, NoColumn);
    // PressKey and ClickAt send real input, which goes to the foreground window, so the form must
    // be in front.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case resets the box to the sample reply, so all cases start from the same port
        // state.
        BoxRoot->HandleReply(keltest::StatusReply(KO_Status, keltest::SampleReplyFields(2)), BoxAddress);
        Focus(Box);
        Tree->SetFocusedColumn(ModeColumn);
        Tree->SetFocus();
        Tree->Invalidate();
        Tree->Update();
        Socket->Sent.clear();
        const TRect Cell = Tree->GetDisplayRect(Tree->FocusedNode(), ModeColumn, true);
        // The list's highlight follows a pointer resting over it: the pointer waits far below.
        const POINT Away{Cell.Left + 4, Tree->ClientHeight() - 4};
        // The pointer rests low in the tree at Away, so the list's highlight does not follow it.
        MoveTo(Tree->Handle(), Away);
        if (Case.Open == ByEnter)
            PressKey(VK_RETURN);
        else
            DoubleClickAt(Tree->Handle(), {(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2});
        auto* Combo = Tree->IsEditing() ? dynamic_cast<TBCombo*>(LastLink->Edit()) : nullptr;
        ASSERT_NE(Combo, nullptr);
        // The list may drop down only after the opening message is handled, so the test waits up
        // to 2000 ms.
        ASSERT_TRUE(PumpUntil([&] { return Combo->DroppedDown(); }, 2000));
        const HWND List = Combo->ListHandle();
        for (TStep Step : Case.Steps) {
            switch (Step) {
            case Down:
                PressKey(VK_DOWN);
                EXPECT_TRUE(Combo->DroppedDown()) << "moving in the list chooses nothing yet";
                EXPECT_TRUE(Socket->Sent.empty());
                break;
            case Enter: PressKey(VK_RETURN); break;
            case Escape: PressKey(VK_ESCAPE); break;
            case AltUp: PressKey(VK_UP, {VK_MENU}); break;
            case F4: PressKey(VK_F4); break;
            // Clicks 20 pixels in, at the middle of row index 3, the fourth entry; with ItemHeight
            // 16 that is y 56.
            case ClickItem3: ClickAt(List, {20, 3 * Combo->ItemHeight() + Combo->ItemHeight() / 2}); break;
            case ClickElsewhere: ClickAt(Tree->Handle(), Away); break;
            }
        }
        // Every case ends the edit, whether it chooses a mode or cancels.
        EXPECT_TRUE(PumpUntil([&] { return !Tree->IsEditing(); }, 2000)) << "the choice ends the edit";
        if (Case.Mode < 0) {
            EXPECT_TRUE(Socket->Sent.empty());
        } else {
            ASSERT_EQ(Socket->Sent.size(), 1u);
            // Exactly one command is sent, and port 0's record carries the chosen mode.
            EXPECT_EQ(SentPort(0).Mode(), Case.Mode);
        }
        EXPECT_EQ(GetFocus(), Tree->Handle());
        Pump();
    }
}

TEST_F(BInterfacesBoxTest, ActivatingTheIpCellOpensSetIp)
{
    // Counts requests for a set-IP dialog and returns null, so no dialog is shown.
    struct TCountingScreens : TBoxScreenService {
        int Opened = 0;
        std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() override
        {
            ++Opened;
            return nullptr;
        }
    } Screens;
    // The browser's box screens come from this counting service for the rest of the test.
    SetBoxScreenService(&Screens);
    const int& Opened = Screens.Opened;
    Focus(Box);
    Tree->SetFocusedColumn(2);
    Browser->EditCell(0, {});
    // Activating column 2 asked once for the dialog and opened no editor.
    EXPECT_EQ(Opened, 1);
    EXPECT_FALSE(Tree->IsEditing());
}

}  // namespace
