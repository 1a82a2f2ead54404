/*
 * Tests TFieldBinding, which ties a control to one field of whichever object it is bound to. While
 * bound, the control hears that object's notices, and Concerns tells its messages apart from
 * others. Value and Text read the field, and Write goes through the object's write check or
 * through a handler given in its place. Showing hands out guards that keep IsShowing true while
 * any of them lives. TLevelObject serves one byte field, with Level starting at 5, and can refuse
 * every write.
 */
#include "browser/FieldBinding.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

constexpr uint32_t LevelId = 1;

// An object with one byte field and a switch that refuses writes.
class TLevelObject : public TRealTime {
    TARN_CLASS(TLevelObject, TRealTime)
public:
    uint8_t Level = 5;
    bool Refuse = false;

    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        if (FieldKind != FK_Byte || Id != LevelId)
            return inherited::GetFieldPtr(FieldKind, Id, P);
        P = &Level;
        return true;
    }

    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& Id) override
    {
        return !Refuse && inherited::CanSetField(IsIncrement, FieldKind, Data, Id);
    }
};

class FieldBinding : public StatusListFixture {
protected:
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TLevelObject>();
        Other = New<TLevelObject>();
        Binding.SetId(LevelId);
    }
    void TearDown() override
    {
        Binding.Release();
        Other->Free();
        Obj->Free();
        StatusListFixture::TearDown();
    }

    TRecordingListener Control;
    // Bound for FK_Byte with Control as the listener; SetUp sets the id, and TearDown releases the
    // binding before freeing the objects it may hold.
    TFieldBinding Binding{&Control, FK_Byte};
    TLevelObject* Obj = nullptr;
    TLevelObject* Other = nullptr;
};

}

TEST_F(FieldBinding, TheControlListensWhileBoundAndTellsItsObjectsNoticesApart)
{
    Obj->NotifyFieldChanged(FK_Byte, LevelId, false);
    EXPECT_TRUE(Control.Seen.empty());
    // Bind returns true only when the bound object changes: binding Obj a second time returns
    // false, and moving to Other replaces Obj.
    EXPECT_TRUE(Binding.Bind(Obj));
    EXPECT_FALSE(Binding.Bind(Obj));
    EXPECT_TRUE(Binding.Bind(Other));
    Other->NotifyFieldChanged(FK_Byte, LevelId, false);
    ASSERT_EQ(Control.Seen.size(), 1u);
    EXPECT_EQ(Control.Seen[0].Obj, Other);

    // The messages are built by hand; Concerns goes by the object they name and is true only for
    // the object bound now.
    TObjMessage FromOther{};
    FromOther.Msg = OM_DataChanged;
    FromOther.Obj = Other;
    TObjMessage FromObj = FromOther;
    FromObj.Obj = Obj;
    EXPECT_TRUE(Binding.Concerns(FromOther));
    EXPECT_FALSE(Binding.Concerns(FromObj));

    Binding.Release();
    EXPECT_EQ(Binding.Object(), nullptr);
    EXPECT_FALSE(Binding.Concerns(FromOther));
    Other->NotifyFieldChanged(FK_Byte, LevelId, false);
    EXPECT_EQ(Control.Seen.size(), 1u);
}

TEST_F(FieldBinding, ReadsAndWritesTheFieldThroughTheCheckedWrite)
{
    Binding.Bind(Obj);
    EXPECT_EQ(Binding.Value(), 5);
    EXPECT_EQ(Binding.Text(), "5");
    int64_t Value = 9;
    // Write takes the value as an int64 and stores 9 in the byte field; with Refuse set it returns
    // false and Level stays 9.
    EXPECT_TRUE(Binding.Write(&Value));
    EXPECT_EQ(Obj->Level, 9);
    Obj->Refuse = true;
    Value = 3;
    EXPECT_FALSE(Binding.Write(&Value));
    EXPECT_EQ(Obj->Level, 9);

    // A write the control handles itself replaces the checked write.
    std::vector<TObject*> Senders;
    const TkaOnSetField OnSetField = [&](TObject* Sender, TTarnObject* AObject, TSFieldKind Kind, uint32_t Id, void*) {
        Senders.push_back(Sender);
        EXPECT_EQ(AObject, Obj);
        EXPECT_EQ(Kind, FK_Byte);
        EXPECT_EQ(Id, LevelId);
        return true;
    };
    // Given a handler, Write calls it with the control as sender and leaves the field untouched;
    // the handler's true becomes the result.
    EXPECT_TRUE(Binding.Write(&Value, OnSetField));
    EXPECT_EQ(Senders, std::vector<TObject*>{&Control});
    EXPECT_EQ(Obj->Level, 9);
}

TEST_F(FieldBinding, ShowingLastsForTheScopesThatHoldIt)
{
    EXPECT_FALSE(Binding.IsShowing());
    {
        // Two nested guards: IsShowing turns false only once both have left scope.
        const TCounterGuard Outer = Binding.Showing();
        const TCounterGuard Inner = Binding.Showing();
        EXPECT_TRUE(Binding.IsShowing());
    }
    EXPECT_FALSE(Binding.IsShowing());
}
