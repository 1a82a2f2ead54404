/*
 * Tests properties frames: how one binds an object and hears that object's broadcast notices, lets
 * go of it when it or its owner is deleted or exchanged, gets a unique name, and is recreated from
 * a comma-separated description. It also tests the all-properties frame, which lays out one row
 * per parameter of the bound object, reuses rows in order, frees the rows left over, and picks
 * each row's editor from the field kind. The PropertiesFrames fixture adds a fresh TParamObject,
 * Params, to the form, Obj and Other that FieldEditFixture supplies. ShowPropsFrame is checked for
 * reusing, replacing and emptying the frame in a panel. The last tests cover digits routed to the
 * active input box and a sub-list frame that roots two browsers.
 */
#include "browser/PropertiesFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Components/skins/bars/kPageControl.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/tools/kScrollBox.h"
#include "browser/AllPropsFrame.h"
#include "browser/Browser.h"
#include "browser/DateFieldEditor.h"
#include "browser/InputBox.h"
#include "browser/ObjectBrowserHead.h"
#include "browser/OnePropFrame.h"
#include "browser/SubListPropsFrm.h"
#include "browser/trnSkinEdits.h"
#include "platform/core/DateTime.h"
#include "platform/core/ObjectModel.h"
#include "platform/core/StringList.h"
#include "tarnnet/EtherOutputs.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"
#include "tests/browser/FieldEditFixture.h"
#include "tests/browser/FrameTestObjects.h"

namespace {

// Differs from TRecordingFrame only by class and is never registered by name, so a description
// naming it makes no frame and ShowPropsFrame has to replace a frame of the other class with it.
class TOtherFrame : public TRecordingFrame {
    TARN_CLASS(TOtherFrame, TRecordingFrame)
public:
    using TRecordingFrame::TRecordingFrame;
};

// A second field of the kinds a row edits, beside the field object's own; the second
// list of modes names the same values.
class TSecondFieldsObject : public TFieldObject {
    TARN_CLASS(TSecondFieldsObject, TFieldObject)
public:
    // One above FieldId, so the second field never collides with the inherited one.
    static constexpr uint32_t SecondId = FieldId + 1;
    double Later = 0;
    uint8_t SecondByte = 0;
    uint8_t SecondBool = 0;
    uint8_t SecondMode = 0;

    // Only SecondId is answered here, and only for the four listed kinds. Any other id or kind
    // goes to the base class, so a row given FieldId reads the base object's fields and a row
    // given SecondId reads these.
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        if (Id != SecondId)
            return inherited::GetFieldPtr(FieldKind, Id, P);
        switch (FieldKind) {
        case FK_Date: P = &Later; return true;
        case FK_Byte: P = &SecondByte; return true;
        case FK_Bool: P = &SecondBool; return true;
        case FK_ByteKind: P = &SecondMode; return true;
        default: return inherited::GetFieldPtr(FieldKind, Id, P);
        }
    }
    std::string GetEnumText(TSFieldKind FieldKind, uint32_t Id, int32_t Index, int32_t& Value) override
    {
        // Any id other than SecondId passes through unchanged.
        return inherited::GetEnumText(FieldKind, Id == SecondId ? FieldId : Id, Index, Value);
    }
};

// What a row's editor shows.
std::string Shown(TControl* Editor)
{
    // Tried in this order, the first matching class wins. A combo with nothing selected shows an
    // empty string, and any other editor class gives "?" so that a wrong editor shows in the
    // failure text.
    if (auto* Check = dynamic_cast<TkaCheckBox*>(Editor))
        return Check->Checked() ? "checked" : "unchecked";
    if (auto* Combo = dynamic_cast<TkaComboBox*>(Editor))
        return Combo->ItemIndex() < 0 ? "" : Combo->Items()->Strings(Combo->ItemIndex());
    if (auto* Edit = dynamic_cast<TkaEdit*>(Editor))
        return Edit->Text();
    return "?";
}

class PropertiesFrames : public FieldEditFixture<TkaEdit> {
protected:
    // Each test gets its own Params, created after the base fixture has made the form and its
    // objects.
    void SetUp() override
    {
        FieldEditFixture::SetUp();
        Params = New<TParamObject>();
    }
    void TearDown() override
    {
        // The form goes first, taking its frames with it while Params, which they may be bound to,
        // still exists.
        FreeAndNil(Form);
        FreeAndNil(Params);
        FieldEditFixture::TearDown();
    }

    // Sized 320 by 150 and bound to Params. The Pump lets queued layout work run, so the row tops
    // are final when a test reads them.
    TallPropsFrm* PlaceAllProps()
    {
        auto* Frame = New<TallPropsFrm>(Form);
        Frame->SetBounds(0, 0, 320, 150);
        Frame->SetParent(Form);
        Frame->SetObject(Params);
        Pump();
        return Frame;
    }

    // Row tops in the order Rows() returns them; {2, 25, 48} means the first row sits at 2 and
    // each next one 23 pixels lower.
    static std::vector<int> Tops(const TallPropsFrm* Frame)
    {
        std::vector<int> Result;
        for (TOnePropFrm* Row : Frame->Rows())
            Result.push_back(Row->Top());
        return Result;
    }

    TParamObject* Params = nullptr;
};

}  // namespace

// A properties frame and the frames built on it carry one frame adapter, which handles the
// frame and answers the skin commands on its behalf; a row takes the bar's section in place
// of the group box's.
TEST_F(PropertiesFrames, EachFrameCarriesOneAdapterWithItsSection)
{
    // Each entry builds one frame class on the form and names the skin section its adapter is
    // expected to use.
    const struct {
        const char* Name;
        TPropsFrame* (*Make)(TForm* Form);
        const char* Section;
    } Frames[] = {
        {"properties frame", [](TForm* Form) { return New<TPropsFrame>(Form); }, "GROUPBOX"},
        {"object browser header", [](TForm* Form) -> TPropsFrame* { return New<TObjectBrowserHeader>(Form); },
         "GROUPBOX"},
        {"one property's row", [](TForm* Form) -> TPropsFrame* { return New<TOnePropFrm>(Form); }, "BAR"},
    };
    for (const auto& F : Frames) {
        SCOPED_TRACE(F.Name);
        TPropsFrame* Frame = F.Make(Form);
        Frame->SetParent(Form);
        TkFrameAdapter* Adapter = Frame->FrameAdapter();
        ASSERT_NE(Adapter, nullptr);
        EXPECT_EQ(Adapter->HandledFrame(), Frame);
        EXPECT_EQ(Adapter->SkinData()->SkinSection(), F.Section);
        // Counts the adapters among the frame's owned components, so a subclass that added a
        // second adapter of its own would fail with 2.
        int Adapters = 0;
        for (int I = 0; I < Frame->ComponentCount(); ++I)
            Adapters += dynamic_cast<TkFrameAdapter*>(Frame->Components(I)) ? 1 : 0;
        EXPECT_EQ(Adapters, 1);
        // Without a skin the adapter answers for the frame all the same, with no section found.
        EXPECT_EQ(SendMessageA(Frame->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
        EXPECT_EQ(SendMessageA(Frame->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_GETSKININDEX), 0), 0);
        // Freed at the end of each case so the next frame starts on a form without it.
        Frame->Free();
    }
}

TEST_F(PropertiesFrames, BindingTellsTheFrameAndFollowsTheObject)
{
    auto* Frame = Place<TRecordingFrame>(Form, 0, 0, 200, 100);
    int ObjectChanges = 0;
    Frame->SetOnObjectChanged([&](TObject*) { ++ObjectChanges; });

    // Each SetObject records a change of undefined kind, even when the object is already bound, so
    // the frame refreshes again. The object-changed event fires only for a real change of object.
    Frame->SetObject(Obj);
    Frame->SetObject(Obj);
    using TChange = TRecordingFrame::TChange;
    EXPECT_EQ(Frame->Changes, (std::vector<TChange>{{Obj, FK_Undefined, false, 0}, {Obj, FK_Undefined, false, 0}}));
    EXPECT_EQ(ObjectChanges, 1) << "binding the same object again is no change of object";

    Frame->Changes.clear();
    // Obj's own change arrives as one non-increment entry. The OM_DataInc for Obj then arrives as
    // an increment of kind FK_Byte, and the OM_DataChanged about Params is dropped, which leaves
    // exactly two entries.
    Obj->Change(7);
    BroadcastObjMessage(OM_DataInc, Obj, FK_Byte);
    BroadcastObjMessage(OM_DataChanged, Params, FK_Byte);
    ASSERT_EQ(Frame->Changes.size(), 2u) << "another object's change is not the frame's";
    EXPECT_FALSE(Frame->Changes[0].IsIncrement);
    EXPECT_EQ(Frame->Changes[1], (TChange{Obj, FK_Byte, true, 0}));
}

TEST_F(PropertiesFrames, TheFrameLetsGoOfAGoingObject)
{
    struct TCase {
        const char* Name;
        uint32_t Msg;
        bool AboutTheOwner;
        bool BoundAfter;  // to the object exchanged in, or still to Obj
    };
    const TCase Cases[] = {
        {"object deleted", OM_SobjToBeDeleted, false, false},
        {"owner deleted", OM_SobjToBeDeleted, true, false},
        {"owner exchanged", OM_SObjExchanged, true, false},
        {"object exchanged", OM_SObjExchanged, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh owner with one sub-object per case; the frame is bound to the sub-object, never
        // to the owner.
        auto* Owner = New<TParamObject>();
        auto* Child = New<TFieldObject>();
        Owner->AddSubObject(Child, false);
        auto* Frame = Place<TRecordingFrame>(Form, 0, 0, 200, 100);
        Frame->SetObject(Child);
        BroadcastObjMessage(OM_SobjToBeDeleted, Params, 0);
        EXPECT_EQ(Frame->BoundObject(), Child) << "an unrelated object going changes nothing";

        // The LParam carries Params as the object exchanged in. Only an exchange of the bound
        // object itself moves the frame to Params; a deletion, or any message about the owner,
        // unbinds it.
        BroadcastObjMessage(C.Msg, C.AboutTheOwner ? Owner : Child, reinterpret_cast<intptr_t>(Params));
        EXPECT_EQ(Frame->BoundObject(), C.BoundAfter ? static_cast<TTarnObject*>(Params) : nullptr);
        Frame->Free();
        Owner->Free();
    }
}

TEST_F(PropertiesFrames, AFrameUnbindsAsOneBeingDestroyedHoweverItIsFreed)
{
    const struct {
        const char* Name;
        bool ByItsOwner;
        bool Bound;
    } Cases[] = {
        {"bound, freed by its owner", true, true},
        {"unbound, freed by its owner", true, false},
        {"bound, freed directly", false, true},
        {"unbound, freed directly", false, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // With an owner the frame dies inside the owner's destruction; without one it is freed
        // directly.
        auto* Owner = Case.ByItsOwner ? New<TComponent>(nullptr) : nullptr;
        auto* Frame = New<TRecordingFrame>(Owner);
        Frame->SetObject(Case.Bound ? Obj : nullptr);
        // Registered by some other binding of the frame, as a subclass may be.
        AddListener(Frame);
        int ObjectChanges = 0;
        Frame->SetOnObjectChanged([&](TObject*) { ++ObjectChanges; });
        // Kept only to compare addresses after the frame is gone, and never dereferenced.
        TObject* Gone = Frame;
        if (Owner)
            Owner->Free();
        else
            Frame->Free();
        // Destruction reports the unbinding once, whether or not an object was bound. The event
        // was attached after the initial SetObject, so that binding is not counted.
        EXPECT_EQ(ObjectChanges, 1);
        const std::vector<TObject*>& Listeners = Imagedata->Listeners;
        // Neither the frame's own registration nor the extra one added above may survive in the
        // image data's listener list.
        EXPECT_EQ(std::count(Listeners.begin(), Listeners.end(), Gone), 0);
    }
}

TEST_F(PropertiesFrames, AFormHoldingOnlyTheFrameTakesItsCaption)
{
    Obj->SetName("Dimmer");
    auto* Frame = Place<TRecordingFrame>(Form, 0, 0, 200, 100);
    Frame->SetObject(Obj);
    // The fixture's Other control shares the form, so the frame is not its only control yet.
    EXPECT_NE(Form->Caption(), "Dimmer") << "the form holds another control too";
    Other->Free();
    // Binding Obj again directly would be no change of object, so the frame goes through Params
    // first and then back to Obj, which is where the caption is taken.
    Frame->SetObject(Params);
    Frame->SetObject(Obj);
    EXPECT_EQ(Form->Caption(), "Dimmer");
}

TEST_F(PropertiesFrames, DescriptionsNameTheClassAndTheObjectClass)
{
    // Registration by name is what lets CreateFrameFromDescription find the class; TOtherFrame is
    // left unregistered on purpose for the case below.
    RegisterClassByName(TRecordingFrame::StaticClass());
    auto* Frame = Place<TRecordingFrame>(Form, 0, 0, 200, 100);
    std::string Text;
    Frame->GetDescription(Text);
    // Unbound, the object class is written as 0.
    EXPECT_EQ(Text, "ClassName=TRecordingFrame,ObjectClass=0");
    Frame->SetObject(Obj);
    Frame->GetDescription(Text);
    EXPECT_EQ(Text, "ClassName=TRecordingFrame,ObjectClass=" + std::to_string(Obj->ClassId()));

    struct TCase {
        const char* Text;
        bool Made;
    };
    // The class name is matched regardless of case, and ObjectClass may be absent. A missing or
    // empty class name, an unknown or unregistered class, a class that is no frame, a non-numeric
    // object class or a stray leading quote all yield no frame.
    const TCase Cases[] = {
        {"ClassName=TRecordingFrame,ObjectClass=604", true},
        {"ClassName=trecordingframe", true},
        {"", false},
        {"ObjectClass=604", false},
        {"ClassName=,ObjectClass=604", false},
        {"ClassName=TNoSuchFrame,ObjectClass=604", false},
        {"ClassName=TOtherFrame,ObjectClass=604", false},  // not registered by name
        {"ClassName=TEdit", false},                        // registered or not, no frame
        {"ClassName=TRecordingFrame,ObjectClass=six", false},
        {"\"ClassName=TRecordingFrame,ObjectClass=604", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TStringList List;
        List.SetCommaText(C.Text);
        // The 42 is handed on to the new frame, which records it in LoadedWith, and the frame is
        // owned by the form passed in.
        TPropsFrame* Made = CreateFrameFromDescription(Form, &List, 42);
        EXPECT_EQ(Made != nullptr, C.Made);
        if (auto* Recording = dynamic_cast<TRecordingFrame*>(Made)) {
            EXPECT_EQ(Recording->LoadedWith, 42);
            EXPECT_EQ(Recording->Owner(), Form);
        }
        FreeObject(Made);
    }
    // A null list makes no frame.
    EXPECT_EQ(CreateFrameFromDescription(Form, nullptr, 0), nullptr);
}

TEST_F(PropertiesFrames, FramesOfOneOwnerNeverClashByName)
{
    auto* First = New<TRecordingFrame>(Form);
    auto* Second = New<TRecordingFrame>(Form);
    EXPECT_NE(First->Name(), Second->Name());
    // rfind with start position 0 is a starts-with test, so every generated name begins with "PF".
    EXPECT_EQ(First->Name().rfind("PF", 0), 0u);
    EXPECT_EQ(Second->Owner(), Form);
}

TEST_F(PropertiesFrames, TheAllPropertiesFrameHasARowPerParameter)
{
    TallPropsFrm* Frame = PlaceAllProps();
    EXPECT_EQ(Tops(Frame), (std::vector<int>{2, 25, 48}));
    std::vector<TOnePropFrm*> Rows = Frame->Rows();
    // Params has three parameters, edited in order by a check box, a combo box and an edit; the
    // third is titled "P3".
    EXPECT_TRUE(Is<TkaCheckBox>(Rows[0]->Editor()));
    EXPECT_TRUE(Is<TkaComboBox>(Rows[1]->Editor()));
    EXPECT_TRUE(Is<TkaEdit>(Rows[2]->Editor()));
    EXPECT_EQ(Rows[2]->Label1->Caption(), "P3");

    // A step notice rebuilds nothing, even though Count now says one parameter.
    Params->Count = 1;
    BroadcastObjMessage(OM_DataInc, Params, 0);
    EXPECT_EQ(Frame->Rows(), Rows) << "a step rebuilds nothing";

    Params->Count = 2;
    // A full change rebuilds with two rows. The Pump lets the third row be freed, and the first
    // row object is the same as before.
    Params->Change(6);
    Pump();
    EXPECT_EQ(Tops(Frame), (std::vector<int>{2, 25}));
    EXPECT_EQ(Frame->Rows()[0], Rows[0]) << "rows are reused in order";

    // Growing needs no Pump: the fourth row is placed at once, 23 pixels below the third, at 71.
    Params->Count = 4;
    Params->Change(6);
    EXPECT_EQ(Tops(Frame), (std::vector<int>{2, 25, 48, 71}));

    // Unbinding removes every row once queued work has run.
    Frame->SetObject(nullptr);
    Pump();
    EXPECT_TRUE(Frame->Rows().empty());
}

TEST_F(PropertiesFrames, AWriteThatRemovesItsOwnRowCompletes)
{
    TallPropsFrm* Frame = PlaceAllProps();
    auto* Edit = static_cast<TkaEdit*>(Frame->Rows()[2]->Editor());
    // Writing the third row's value makes Params drop to two parameters. The row whose editor is
    // in the middle of the write is thereby removed, and it may only be freed after the write has
    // returned.
    Params->CountAfterWrite = 2;
    TypeAndEnter(Edit, "9");
    EXPECT_EQ(Params->Byte, 9);
    Pump();
    EXPECT_EQ(Frame->Rows().size(), 2u);
    EXPECT_EQ(Frame->Panel1->ControlCount(), 2) << "the row left over is freed once the write returned";
}

TEST_F(PropertiesFrames, TheRowEditorFollowsTheFieldKind)
{
    struct TCase {
        TSFieldKind Kind;
        int32_t Options;
        TClass Editor;
        bool Enabled;
    };
    // LP_Editable enables the editor. FK_Guid still gets a disabled edit, and every other kind
    // gets its own editor class.
    const TCase Cases[] = {
        {FK_Byte, LP_Editable, TkaEdit::StaticClass(), true},
        {FK_Byte, 0, TkaEdit::StaticClass(), false},
        {FK_Text, LP_Editable, TkaEdit::StaticClass(), true},
        {FK_Bool, LP_Editable, TkaCheckBox::StaticClass(), true},
        {FK_Bool, 0, TkaCheckBox::StaticClass(), false},
        {FK_ByteKind, LP_Editable, TkaComboBox::StaticClass(), true},
        {FK_Date, LP_Editable, TXcTarnCalendarEdit::StaticClass(), true},
        {FK_Date, 0, TXcTarnCalendarEdit::StaticClass(), false},
        {FK_Guid, LP_Editable, TkaEdit::StaticClass(), false},
    };
    // One row serves all cases in turn, so each case also exercises the switch from the previous
    // case's editor.
    auto* Row = New<TOnePropFrm>(Form);
    Row->SetParent(Form);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind) << " options " << C.Options);
        TControl* Before = Row->Editor();
        // Before may be freed by the change: only its class is looked at afterwards.
        const TClass BeforeClass = Before ? Before->ClassType() : nullptr;
        TLParam P;
        P.FieldKind = C.Kind;
        P.FieldId = FieldId;
        P.Options = C.Options;
        P.Title = "Level";
        P.Obj = Obj;
        Row->SetParam(P);
        ASSERT_NE(Row->Editor(), nullptr);
        EXPECT_EQ(Row->Editor()->ClassType(), C.Editor);
        EXPECT_EQ(Row->Editor()->Enabled(), C.Enabled);
        // Every editor starts at the same column, 101, whatever its kind.
        EXPECT_EQ(Row->Editor()->Left(), 101);
        // Only a case whose class matches the previous editor's class can check reuse; for a
        // different class the old editor may already be freed.
        if (BeforeClass == C.Editor) {
            EXPECT_EQ(Row->Editor(), Before) << "an editor of the right class is reused";
        }
    }
    // Unbinding the row drops its editor altogether.
    Row->SetObject(nullptr);
    EXPECT_EQ(Row->Editor(), nullptr);
}

TEST_F(PropertiesFrames, ADateRowShowsAndWritesTheObjectsDate)
{
    Obj->Date = EncodeDate(2024, 3, 5);
    auto* Row = New<TOnePropFrm>(Form);
    Row->SetParent(Form);
    TLParam P;
    P.FieldKind = FK_Date;
    P.FieldId = FieldId;
    P.Options = LP_Editable;
    P.Title = "Since";
    P.Obj = Obj;
    Row->SetParam(P);
    auto* Calendar = dynamic_cast<TXcTarnCalendarEdit*>(Row->Editor());
    ASSERT_NE(Calendar, nullptr);
    EXPECT_EQ(Row->Label1->Caption(), "Since");
    EXPECT_EQ(Calendar->MaskType(), 6);
    EXPECT_EQ(Calendar->BoundObject(), Obj);
    EXPECT_EQ(Calendar->GetDate(), EncodeDate(2024, 3, 5));

    // The calendar writes straight through to the object.
    Calendar->SetDate(EncodeDate(2025, 1, 31));
    EXPECT_EQ(Obj->Date, EncodeDate(2025, 1, 31));
    // With Refuse set the object rejects the write. The change notice then makes the calendar
    // re-read the stored value rather than keep the date the user picked.
    Obj->Refuse = true;
    Calendar->SetDate(EncodeDate(2026, 1, 1));
    EXPECT_EQ(Obj->Date, EncodeDate(2025, 1, 31));
    Obj->NotifyFieldChanged(FK_Date, FieldId, false);
    EXPECT_EQ(Calendar->GetDate(), EncodeDate(2025, 1, 31)) << "the refused date is shown no longer";
}

TEST_F(PropertiesFrames, AReusedDateRowShowsTheDateOfItsNewParameter)
{
    auto* Dates = New<TSecondFieldsObject>();
    Dates->Date = EncodeDate(2024, 3, 5);
    Dates->Later = EncodeDate(2030, 10, 20);
    auto* Row = New<TOnePropFrm>(Form);
    Row->SetParent(Form);
    TLParam P;
    P.FieldKind = FK_Date;
    P.FieldId = FieldId;
    P.Options = LP_Editable;
    P.Obj = Dates;
    Row->SetParam(P);
    TControl* Calendar = Row->Editor();
    // Only the field id changes, so the same calendar is kept, and it must now read and write
    // Later, leaving Date alone.
    P.FieldId = TSecondFieldsObject::SecondId;
    Row->SetParam(P);
    ASSERT_EQ(Row->Editor(), Calendar);
    EXPECT_EQ(static_cast<TXcTarnCalendarEdit*>(Calendar)->GetDate(), EncodeDate(2030, 10, 20));
    static_cast<TXcTarnCalendarEdit*>(Calendar)->SetDate(EncodeDate(2031, 1, 1));
    EXPECT_EQ(Dates->Later, EncodeDate(2031, 1, 1));
    EXPECT_EQ(Dates->Date, EncodeDate(2024, 3, 5));
    Row->Free();
    Dates->Free();
}

TEST_F(PropertiesFrames, AReusedRowShowsTheFieldOfItsNewParameter)
{
    auto* Fields = New<TSecondFieldsObject>();
    Fields->SecondByte = 42;
    Fields->SecondBool = 1;
    Fields->SecondMode = 9;
    struct TCase {
        TSFieldKind Kind;
        const char* First;
        const char* Second;
    };
    // The first values are the field object's own fields, read under FieldId. The second are the
    // 42, 1 and 9 set above, read under SecondId, with the mode shown by its name from the shared
    // list.
    const TCase Cases[] = {
        {FK_Byte, "5", "42"},
        {FK_Bool, "unchecked", "checked"},
        {FK_ByteKind, "Dim", "Full"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind));
        // A fresh row per kind, so the editor is built for that kind before it is reused.
        auto* Row = New<TOnePropFrm>(Form);
        Row->SetParent(Form);
        TLParam P;
        P.FieldKind = C.Kind;
        P.FieldId = FieldId;
        P.Options = LP_Editable;
        P.Obj = Fields;
        Row->SetParam(P);
        TControl* Editor = Row->Editor();
        EXPECT_EQ(Shown(Editor), C.First);
        P.FieldId = TSecondFieldsObject::SecondId;
        Row->SetParam(P);
        ASSERT_EQ(Row->Editor(), Editor);
        EXPECT_EQ(Shown(Editor), C.Second);
        Row->Free();
    }
    Fields->Free();
}

TEST_F(PropertiesFrames, ARowKeepsWhatTheUserTypesWhenItsParameterComesAgain)
{
    auto* Row = New<TOnePropFrm>(Form);
    Row->SetParent(Form);
    TLParam P;
    P.FieldKind = FK_Byte;
    P.FieldId = FieldId;
    P.Options = LP_Editable;
    P.Obj = Obj;
    Row->SetParam(P);
    auto* Edit = static_cast<TkaEdit*>(Row->Editor());
    // Typed without Enter, so "77" is still pending in the edit. Passing the identical parameter
    // again must not reload the field over it.
    Type(Edit, "77");
    Row->SetParam(P);
    EXPECT_EQ(Edit->Text(), "77");
}

TEST_F(PropertiesFrames, RowsLeftOverAreFreedAlsoWhenTheFrameHasNoWindow)
{
    // Never given a parent, so the frame has no window; its panel still gets a row control per
    // parameter.
    auto* Frame = New<TallPropsFrm>(Form);
    Frame->SetObject(Params);
    ASSERT_FALSE(Frame->HandleAllocated());
    ASSERT_EQ(Frame->Panel1->ControlCount(), 3);
    Params->Count = 1;
    // Shrinking to one parameter and pumping must free two rows even without a window.
    Params->Change(6);
    Pump();
    EXPECT_EQ(Frame->Rows().size(), 1u);
    EXPECT_EQ(Frame->Panel1->ControlCount(), 1);
}

TEST_F(PropertiesFrames, ShowPropsFrameReusesReplacesAndEmpties)
{
    auto* Panel = Place<TPanel>(Form, 0, 0, 250, 120);
    // The object's FrameClass decides which frame class ShowPropsFrame puts into the panel.
    Params->FrameClass = TRecordingFrame::StaticClass();
    TPropsFrame* First = ShowPropsFrame(Params, Form, Panel);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Parent(), Panel);
    EXPECT_EQ(First->BoundObject(), Params);
    EXPECT_EQ(First->Owner(), Form);

    auto* Second = New<TParamObject>();
    Second->FrameClass = TRecordingFrame::StaticClass();
    // Same frame class as before, so the frame in the panel is reused, and the provider lambda
    // chooses which object it binds, Obj rather than Second.
    EXPECT_EQ(ShowPropsFrame(Second, Form, Panel, [&](TTarnObject*) { return Obj; }), First) << "reused";
    EXPECT_EQ(First->BoundObject(), Obj) << "bound to the provided object";

    // A different class replaces the frame, freeing the old one.
    Second->FrameClass = TOtherFrame::StaticClass();
    TPropsFrame* Replaced = ShowPropsFrame(Second, Form, Panel);
    ASSERT_NE(Replaced, nullptr);
    EXPECT_EQ(Replaced->ClassType(), TOtherFrame::StaticClass());
    EXPECT_EQ(Panel->ControlCount(), 1) << "the old frame is freed";

    // No frame class empties the panel. So does a null object, checked after the panel has been
    // filled again from Params.
    Second->FrameClass = nullptr;
    EXPECT_EQ(ShowPropsFrame(Second, Form, Panel), nullptr);
    EXPECT_EQ(Panel->ControlCount(), 0);
    ShowPropsFrame(Params, Form, Panel);
    EXPECT_EQ(ShowPropsFrame(nullptr, Form, Panel), nullptr);
    EXPECT_EQ(Panel->ControlCount(), 0);
    Second->Free();
}

TEST_F(PropertiesFrames, DigitsGoToTheKeypadOnlyWhileABoxIsActive)
{
    auto* Frame = Place<TRecordingFrame>(Form, 0, 0, 200, 100);
    std::string Reached;
    // Only non-zero keys are recorded, so a key cleared on the way counts as not having reached
    // the frame.
    Frame->OnKeyPress = [&](TObject*, char& Key) {
        if (Key)
            Reached += Key;
    };
    Frame->Perform(WM_CHAR, '5', 0);
    EXPECT_EQ(Reached, "5");

    auto* Box = Place<TInpBox>(Form, 0, 100, 120, 30);
    Box->Clear();
    TInpBox* Before = ActiveInputBox;
    // The global is restored before anything is asserted, so a failing check cannot leave Box
    // active for later tests.
    ActiveInputBox = Box;
    Frame->Perform(WM_CHAR, '7', 0);
    ActiveInputBox = Before;
    EXPECT_EQ(Reached, "5") << "the active box took the digit";
    EXPECT_EQ(Box->AsInteger(false), 7);
}

TEST_F(PropertiesFrames, AnOutputObjectsSubListFrameRootsBothBrowsers)
{
    // The browser set-up runs before any browser is created by the frame.
    InitBrowser();
    auto* Output = New<TEtherOutputProtocol>();
    auto* Protocol = New<TDmxEtherProtocol>();
    Protocol->SetInputBlockCount(2, 0);
    Output->SetProtocol(Protocol, true);
    Output->SetOutputBlockCount(1, 1);
    // Output gets its protocol and its block counts first, and with them the sub-list frame as its
    // properties frame.
    ASSERT_EQ(Output->GetPropsFrameClass(), TSubListPropsFrame::StaticClass());

    auto* Panel = Place<TPanel>(Form, 0, 0, 400, 300);
    auto* Frame = dynamic_cast<TSubListPropsFrame*>(ShowPropsFrame(Output, Form, Panel));
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->kPageControl1->ActivePage(), Frame->OutputSheet);
    EXPECT_EQ(Frame->OutputSheet->Caption(), "Output");
    EXPECT_EQ(Frame->InputSheet->Caption(), "Input");
    // Both browsers are list views with columns; the output one is rooted at the output area and
    // the input one at the protocol's input area.
    for (TTarnBrowser* Browser : {Frame->OutputBrowser, Frame->InputBrowser}) {
        EXPECT_TRUE(Browser->AsListView());
        EXPECT_TRUE(Browser->WithColumns());
    }
    EXPECT_EQ(Frame->OutputBrowser->RootObject(), Output->GetOutputArea());
    EXPECT_EQ(Frame->InputBrowser->RootObject(), Protocol->GetInputArea());

    // The frame is reused for an output object without an input side, then unbound: it
    // shows nothing of the object bound before.
    auto* Plain = New<TEtherOutputProtocol>();
    // Plain has no protocol, so after the reuse the input browser has no root.
    Plain->SetOutputBlockCount(1, 1);
    EXPECT_EQ(ShowPropsFrame(Plain, Form, Panel), Frame);
    EXPECT_EQ(Frame->OutputBrowser->RootObject(), Plain->GetOutputArea());
    EXPECT_EQ(Frame->InputBrowser->RootObject(), nullptr);
    Frame->SetObject(nullptr);
    EXPECT_EQ(Frame->OutputBrowser->RootObject(), nullptr);
    EXPECT_EQ(Frame->InputBrowser->RootObject(), nullptr);
    Plain->Free();
    Output->Free();
}
