// The date field editor: the field's date is shown when bound and at every data change of
// its object, and every text that reads as a date is written through the checked write.
#include "browser/DateFieldEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Components/xc/core/XcDateFormat.h"
#include "platform/core/DateTime.h"
#include "platform/ui/Forms.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

// Id under which TDatedObject serves its date field; SetUp binds the edit with it, and every
// notice in the tests names it too.
constexpr uint32_t DateId = 4;

// An object with one date field, a switch that refuses writes, and a record of every
// date written.
class TDatedObject : public TRealTime {
    TARN_CLASS(TDatedObject, TRealTime)
public:
    double Date = 0;
    bool Refuse = false;
    std::vector<double> Writes;

    // Hands out the address of Date only for FK_Date under DateId, so the edit reads and writes
    // that member directly; any other request goes to the base.
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        if (FieldKind != FK_Date || Id != DateId)
            return inherited::GetFieldPtr(FieldKind, Id, P);
        P = &Date;
        return true;
    }
    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& Id) override
    {
        // Refuse vetoes a write before the base check is asked; the tests expect a refused write
        // never to reach SetFieldValue, so Writes stays empty.
        return !Refuse && inherited::CanSetField(IsIncrement, FieldKind, Data, Id);
    }
    void SetFieldValue(TSFieldKind FieldKind, uint32_t Id, const void* Data, bool Notify) override
    {
        // Every written value is read as a double, whatever the kind and id, and recorded before
        // the base stores it.
        Writes.push_back(*static_cast<const double*>(Data));
        inherited::SetFieldValue(FieldKind, Id, Data, Notify);
    }
};

class DateFieldEditor : public StatusListFixture {
protected:
    // Obj starts at 5 March 2024, the date most tests expect to see shown or kept. Loaded is
    // called by hand because the edit is made in code, and the form is shown and messages pumped
    // before any test binds.
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TDatedObject>();
        Obj->Date = EncodeDate(2024, 3, 5);
        Other = New<TDatedObject>();
        Form = MakeForm(300, 200);
        Edit = Place<TXcTarnCalendarEdit>(Form, 8, 8, 120, 21);
        Edit->SetFieldId(DateId);
        Edit->Loaded();
        Form->Show();
        Application->ProcessMessages();
    }
    // Form is freed before the objects that the edit may still be bound to.
    void TearDown() override
    {
        FreeAndNil(Form);
        FreeAndNil(Other);
        FreeAndNil(Obj);
        StatusListFixture::TearDown();
    }

    // The date as the edit shows it: in its date format, fields padded to their width.
    std::string Shown(TDateTime Date) const { return Edit->DateSettings()->FormatEditDate(Date); }
    // What the user's typing leaves in the edit.
    void Enter(const std::string& Text) { Edit->TXcCustomEdit::SetText(Text); }
    // True while the edit is in Imagedata's listener list; the tests below expect that to hold
    // exactly while an object is bound.
    bool Listens() const
    {
        const std::vector<TObject*>& L = Imagedata->Listeners;
        return std::find(L.begin(), L.end(), Edit) != L.end();
    }

    TDatedObject* Obj = nullptr;
    TDatedObject* Other = nullptr;
    TForm* Form = nullptr;
    TXcTarnCalendarEdit* Edit = nullptr;
};

}  // namespace

TEST_F(DateFieldEditor, BuiltInCodeItIsADateEditWithTheTodayButton)
{
    TXcTarnCalendarEdit* Fresh = Place<TXcTarnCalendarEdit>(Form, 8, 40, 120, 21);
    EXPECT_EQ(Fresh->FieldKind(), FK_Date);
    // A fresh edit reports mask type 9 before Loaded and 6 after, so Loaded itself changes it; the
    // edit from SetUp is already past that point.
    EXPECT_EQ(Fresh->MaskType(), 9);
    EXPECT_TRUE(Fresh->AddActualDateButton());
    Fresh->Loaded();
    EXPECT_EQ(Fresh->MaskType(), 6);
}

TEST_F(DateFieldEditor, BindingShowsTheFieldsDateAndWritesNothing)
{
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), Shown(EncodeDate(2024, 3, 5)));
    EXPECT_EQ(Edit->GetDate(), EncodeDate(2024, 3, 5));
    EXPECT_TRUE(Obj->Writes.empty());
    // Bound already: the typed text stays.
    Enter("x");
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), "x");
}

TEST_F(DateFieldEditor, OnlyABoundEditListensAndBindingNilOnlyUnbinds)
{
    Edit->SetObject(nullptr);
    EXPECT_FALSE(Listens());
    Edit->SetObject(Obj);
    EXPECT_TRUE(Listens());
    Edit->SetObject(nullptr);
    EXPECT_FALSE(Listens());
    EXPECT_EQ(Edit->BoundObject(), nullptr);
    EXPECT_EQ(Edit->Text(), Shown(EncodeDate(2024, 3, 5)));
    Enter(Shown(EncodeDate(2025, 1, 1)));
    // After unbinding, the last shown date stays in the edit, and text entered afterwards reaches
    // no object.
    EXPECT_TRUE(Obj->Writes.empty());
}

TEST_F(DateFieldEditor, ATextIsWrittenOnlyWhenItReadsAsADate)
{
    struct TCase {
        std::string Text;
        bool Writes;
    };
    // Only the first text parses as a date, 31 December 2023 in the edit's own format; the other
    // two write nothing and leave 5 March 2024 in place.
    const TCase Cases[] = {
        {Shown(EncodeDate(2023, 12, 31)), true},
        {"no date", false},
        {"//", false},
    };
    Edit->SetObject(Obj);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        Obj->Writes.clear();
        // Each case restarts from the same stored date and an empty record, so one case's write
        // can't leak into the next.
        Obj->Date = EncodeDate(2024, 3, 5);
        Enter(C.Text);
        if (C.Writes) {
            ASSERT_EQ(Obj->Writes.size(), 1u);
            EXPECT_EQ(Obj->Writes[0], EncodeDate(2023, 12, 31));
            EXPECT_EQ(Obj->Date, EncodeDate(2023, 12, 31));
        } else {
            EXPECT_TRUE(Obj->Writes.empty());
            EXPECT_EQ(Obj->Date, EncodeDate(2024, 3, 5));
        }
        // The notice of its own write leaves the text as entered.
        EXPECT_EQ(Edit->Text(), C.Text);
    }
}

TEST_F(DateFieldEditor, AClearedTextWritesNoDate)
{
    // An empty text is no date: the field keeps its date, and the edit stays empty.
    Edit->SetObject(Obj);
    // Both an empty and a whitespace-only text count as no date.
    for (const char* Cleared : {"", "   "}) {
        SCOPED_TRACE(std::string("'") + Cleared + "'");
        Enter(Cleared);
        EXPECT_TRUE(Obj->Writes.empty());
        EXPECT_EQ(Obj->Date, EncodeDate(2024, 3, 5));
        EXPECT_EQ(Edit->Text(), Cleared);
    }
}

TEST_F(DateFieldEditor, TheFieldsChangeNoticeShowsTheNewDate)
{
    Edit->SetObject(Obj);
    Obj->Date = EncodeDate(2020, 2, 29);
    // The notice from Other must be ignored because the edit is bound to Obj; only Obj's own
    // notice redraws the text with the date that was changed behind the edit's back.
    Other->NotifyFieldChanged(FK_Date, DateId, false);
    EXPECT_EQ(Edit->Text(), Shown(EncodeDate(2024, 3, 5)));
    Obj->NotifyFieldChanged(FK_Date, DateId, false);
    EXPECT_EQ(Edit->Text(), Shown(EncodeDate(2020, 2, 29)));
    EXPECT_TRUE(Obj->Writes.empty());
    EXPECT_TRUE(Other->Writes.empty());
}

TEST_F(DateFieldEditor, ARefusedWriteIsUndoneByTheNextDataChange)
{
    Edit->SetObject(Obj);
    Obj->Refuse = true;
    // While writes are refused, the stored date and Writes stay as they were but the typed text
    // remains; the next data-change notice then brings back the stored date.
    Enter(Shown(EncodeDate(2001, 6, 15)));
    EXPECT_TRUE(Obj->Writes.empty());
    EXPECT_EQ(Obj->Date, EncodeDate(2024, 3, 5));
    Obj->NotifyFieldChanged(FK_Date, DateId, false);
    EXPECT_EQ(Edit->Text(), Shown(EncodeDate(2024, 3, 5)));
}

TEST_F(DateFieldEditor, TheBoundObjectGoingUnbinds)
{
    Edit->SetObject(Obj);
    // The message goes straight into WindowProc, and no object is freed. A notice naming another
    // object leaves the binding alone, while one naming the bound object drops it and stops the
    // listening.
    TObjMessage Message;
    Message.Msg = OM_SobjToBeDeleted;
    Message.Obj = Other;
    Edit->WindowProc(Message);
    EXPECT_EQ(Edit->BoundObject(), Obj);
    Message.Obj = Obj;
    Edit->WindowProc(Message);
    EXPECT_EQ(Edit->BoundObject(), nullptr);
    EXPECT_FALSE(Listens());
}
