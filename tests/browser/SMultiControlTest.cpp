#include "browser/SMultiControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/Drag.h"
#include "browser/InputBox.h"
#include "platform/ui/Forms.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/browser/FieldTestObject.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

constexpr TStBits StatusMask = 0x01;
constexpr TDtBits DataMask = 0x06;

// An object without a real-time side.
class TPlainObject : public TTarnObject {
    TARN_CLASS(TPlainObject, TTarnObject)
};

// Answers a drop question with itself (or nobody) and the actions it allows.
class TDropObject : public TFieldObject {
    TARN_CLASS(TDropObject, TFieldObject)
public:
    uint16_t Allowed = 0;
    bool Takes = true;
    uint16_t AskedWith = 0;

    TTarnObject* CanDrop(TTarnObject*, uint16_t& Actions, uint8_t, TDropInfo&) override
    {
        AskedWith = Actions;
        Actions = Allowed;
        return Takes ? this : nullptr;
    }
};

// The drop question of the toolkit's drag and drop, asked directly.
class TDropProbe : public TTarnControl {
    TARN_CLASS(TDropProbe, TTarnControl)
public:
    using TTarnControl::TTarnControl;
    using TTarnControl::DragOver;
};

class MultiControls : public StatusListFixture {
protected:
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TFieldObject>();
        Form = MakeForm(300, 200);
        Control = Place<TTarnControl>(Form, 40, 40, 60, 24);
        Control->SetFieldKind(FK_Byte);
        Control->SetFieldId(FieldId);
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        ActiveInputBox = nullptr;
        Form->Free();
        Obj->Free();
        StatusListFixture::TearDown();
    }

    // A point of the control in its form's client coordinates.
    LPARAM At(int X, int Y) const { return MAKELPARAM(Control->Left() + X, Control->Top() + Y); }
    void Post(uint32_t Msg, WPARAM Keys, int X, int Y) { PostMessageA(Form->Handle(), Msg, Keys, At(X, Y)); }

    TFieldObject* Obj = nullptr;
    TForm* Form = nullptr;
    TTarnControl* Control = nullptr;
};

}

TEST_F(MultiControls, BindingFollowsTheRealTimeSideThroughTheStatusList)
{
    auto* Plain = New<TPlainObject>();
    Plain->SetName("Plain");
    auto* A = New<TFieldObject>();
    auto* B = New<TFieldObject>();
    A->Byte = 7;
    B->Byte = 9;
    Control->SetStatusBits(StatusMask);
    Control->SetStatusDataBits(DataMask);
    Control->SetFieldKind(FK_Text);
    Control->SetFieldId(0);
    A->SetName("A");
    B->SetName("B");
    struct TBindCase {
        const char* Name;
        TTarnObject* Target;
        TTarnObject* Subscribed;   // nil: no subscription at all
    };
    const TBindCase Cases[] = {
        {"real-time object", A, A},
        {"plain object", Plain, nullptr},
        {"another real-time object", B, B},
        {"rebound to the first", A, A},
    };
    for (const TBindCase& C : Cases) {
        BindTrnControl(Control, C.Target);
        EXPECT_EQ(Control->BoundObject(), C.Target) << C.Name;
        EXPECT_EQ(Control->Caption(), C.Target->GetFieldText(FK_Text, 0, 0, 0)) << C.Name;
        TStatusDirty* Entry = TheStatusList->FindListener(Control);
        if (!C.Subscribed) {
            EXPECT_EQ(Entry, nullptr) << C.Name;
            continue;
        }
        ASSERT_NE(Entry, nullptr) << C.Name;
        EXPECT_EQ(Entry->Obj, C.Subscribed) << C.Name;
        EXPECT_EQ(Entry->StatusMask, StatusMask) << C.Name;
        EXPECT_EQ(Entry->DataMask, DataMask) << C.Name;
        // One subscription, moved along: none is left on the other object.
        EXPECT_EQ(TheStatusList->Find(Control, C.Subscribed == A ? B : A), nullptr) << C.Name;
    }

    // A status delivery shows the field again.
    A->SetName("Renamed");
    A->AddDataChanges(0x02);
    TheStatusList->Deliver();
    EXPECT_EQ(Control->Caption(), "Renamed");

    Control->Free();
    EXPECT_EQ(TheStatusList->FindListener(Control), nullptr);
    Control = nullptr;
    Plain->Free();
    A->Free();
    B->Free();
}

TEST_F(MultiControls, ALeftDragBeyondFivePixelsDragsTheField)
{
    Control->SetObject(Obj);
    struct TMoveCase {
        int DX, DY;
        bool Drags;
    };
    const TMoveCase Cases[] = {{5, 0, false}, {0, -5, false}, {6, 0, true}, {0, 6, true}, {-6, 0, true}};
    for (const TMoveCase& C : Cases) {
        Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10);
        Post(WM_MOUSEMOVE, MK_LBUTTON, 20 + C.DX, 10 + C.DY);
        Pump();
        EXPECT_EQ(Control->Dragging(), C.Drags) << C.DX << "," << C.DY;
        Control->EndDrag(false);
        Post(WM_LBUTTONUP, 0, 20, 10);
        Pump();
    }
}

TEST_F(MultiControls, ARightDragStepsTheFieldThroughTheParent)
{
    Control->SetWheelInc(true);
    Control->SetObject(Obj);
    TRecordingListener Notices;
    AddListener(&Notices);
    int FormRightUps = 0;
    Form->OnMouseUp = [&](TObject*, TMouseButton Button, TShiftState, int, int) { FormRightUps += Button == mbRight; };
    const TPoint Centre = Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});

    Post(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Post(WM_MOUSEMOVE, MK_RBUTTON, 11, 10);
    Pump();
    EXPECT_TRUE(Control->RightDragging());
    EXPECT_EQ(Mouse->CursorPos(), Centre);
    EXPECT_EQ(Mouse->Capture(), Form->Handle());
    EXPECT_EQ(Screen->Cursor(), crNone);

    Mouse->SetCursorPos({Centre.X, Centre.Y - 3});
    PostMessageA(Form->Handle(), WM_MOUSEMOVE, MK_RBUTTON, At(30, 9));
    Pump();
    EXPECT_EQ(Obj->Byte, 8);
    EXPECT_EQ(Obj->Writes, 1);
    EXPECT_EQ(Mouse->CursorPos(), Centre);
    const int Before = Notices.Count(OM_DataChanged);
    Post(WM_RBUTTONUP, 0, 30, 12);
    Pump();
    EXPECT_EQ(Notices.Count(OM_DataChanged), Before + 1);
    EXPECT_FALSE(Control->RightDragging());
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The release ended the drag; the form did not see it.
    EXPECT_EQ(FormRightUps, 0);

    // Freed in the middle of a drag: the form's own procedure is back.
    Post(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Post(WM_MOUSEMOVE, MK_RBUTTON, 11, 10);
    Pump();
    ASSERT_TRUE(Control->RightDragging());
    Control->Free();
    Control = nullptr;
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    PostMessageA(Form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(200, 150));
    Pump();
    EXPECT_EQ(FormRightUps, 1);
    RemoveListener(&Notices);
}

TEST_F(MultiControls, ADoubleClickTakesTheKeypadPercentageAsAWord)
{
    Control->SetFieldKind(FK_Word);
    Control->SetDirectInput(true);
    Control->SetInputAsPercent(true);
    Control->SetObject(Obj);
    auto* Box = New<TInpBox>(Form);
    Box->SetParent(Form);
    Box->SetTop(120);
    ActiveInputBox = Box;
    struct TPercentCase {
        const char* Entry;
        int Writes;
        uint16_t Word;
    };
    const TPercentCase Cases[] = {{"50", 1, 32896}, {"100", 1, 65535}, {"101", 0, 5}};
    for (const TPercentCase& C : Cases) {
        Obj->Word = 5;
        Obj->Writes = 0;
        Box->SetText(C.Entry, true);
        DoubleClick(Form->Handle(), Control->Left() + 10, Control->Top() + 10);
        EXPECT_EQ(Obj->Writes, C.Writes) << C.Entry;
        EXPECT_EQ(Obj->Word, C.Word) << C.Entry;
        EXPECT_TRUE(Box->IsConsumed()) << C.Entry;
    }
}

TEST_F(MultiControls, ExecuteAnswersTheControlForItsCommands)
{
    std::vector<int32_t> Args;
    Control->OnExecute = [&](TObject* Sender, TShiftState, int32_t Arg) {
        EXPECT_EQ(Sender, Control);
        Args.push_back(Arg);
    };
    struct TExecuteCase {
        uintptr_t Command;
        std::vector<int32_t> Args;
        bool Answered;
    };
    const TExecuteCase Cases[] = {{0, {}, true}, {1, {1}, true}, {2, {0}, true}, {4, {}, true}, {3, {}, false}};
    for (const TExecuteCase& C : Cases) {
        Args.clear();
        const intptr_t Result = Control->Perform(OM_Execute, C.Command, 0);
        EXPECT_EQ(Args, C.Args) << C.Command;
        EXPECT_EQ(Result, C.Answered ? reinterpret_cast<intptr_t>(Control) : 0) << C.Command;
    }
}

TEST_F(MultiControls, AssignCopiesTheSourcesSettingsIntoThisControl)
{
    auto* Source = Place<TTarnControl>(Form, 8, 100, 30, 20);
    Source->SetWordWrap(true);
    Source->SetStatusBits(StatusMask);
    Source->SetStatusDataBits(DataMask);
    Source->SetBackColor(clBlue);
    Source->SetEditAllowed(true);
    Source->SetListenData(true);
    Source->SetDropMask(DA_FetchReference);
    Source->SetRounding(3);
    Source->SetAlignment(taCenter);
    Source->OnGetFF = [](TTrnControl*, TSFieldKind, uint8_t) { return std::string("source"); };
    Control->SetBackColor(clRed);
    Control->SetRounding(9);

    Control->Assign(Source);
    EXPECT_TRUE(Control->WordWrap());
    EXPECT_EQ(Control->StatusBits(), StatusMask);
    EXPECT_EQ(Control->StatusDataBits(), DataMask);
    EXPECT_EQ(Control->BackColor(), clBlue);
    EXPECT_TRUE(Control->EditAllowed());
    EXPECT_TRUE(Control->ListenData());
    EXPECT_EQ(Control->DropMask(), DA_FetchReference);
    EXPECT_EQ(Control->Rounding(), 3);
    EXPECT_EQ(Control->Alignment(), taCenter);
    EXPECT_EQ(Control->Width(), 30);
    EXPECT_EQ(Control->Height(), 20);
    EXPECT_EQ(Control->Left(), 40) << "the place stays";
    ASSERT_TRUE(Control->OnGetFF);
    EXPECT_EQ(Control->OnGetFF(Control, FK_Text, 0), "source");
    // The source keeps its own settings.
    EXPECT_EQ(Source->BackColor(), clBlue);
    EXPECT_EQ(Source->Rounding(), 3);
    EXPECT_EQ(Source->Width(), 30);

    // Bound, the control shows the caption the copied event gives.
    Control->SetObject(Obj);
    EXPECT_EQ(Control->Caption(), "source");
}

TEST_F(MultiControls, ADropIsTakenWhenTheObjectAllowsFetching)
{
    auto* Probe = Place<TDropProbe>(Form, 8, 100, 40, 20);
    auto* Target = New<TDropObject>();
    Probe->SetDropMask(DA_FetchReference | DA_Copy);
    auto* Drag = New<TSDrag>(Obj, FieldId, FK_Byte);
    struct TDropCase {
        const char* Name;
        uint16_t Allowed;
        bool Takes;
        bool Accepted;
    };
    const TDropCase Cases[] = {
        {"fetch allowed", DA_FetchReference, true, true},
        {"fetch among others", DA_FetchReference | DA_Move, true, true},
        {"copy and move only", DA_Copy | DA_Move, true, false},
        {"no drop action", 0x80, true, false},
        {"nobody takes it", DA_FetchReference, false, false},
    };
    bool Accept = false;
    Probe->DragOver(Drag, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept) << "unbound";
    Probe->SetObject(Target);
    for (const TDropCase& C : Cases) {
        Target->Allowed = C.Allowed;
        Target->Takes = C.Takes;
        Accept = !C.Accepted;
        Probe->DragOver(Drag, 5, 5, dsDragMove, Accept);
        EXPECT_EQ(Accept, C.Accepted) << C.Name;
        EXPECT_EQ(Target->AskedWith, DA_FetchReference | DA_Copy) << C.Name;
    }
    // Only the field's own drag object is a drop.
    Target->Allowed = DA_FetchReference;
    Probe->DragOver(Obj, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept);
    Drag->Free();
    Probe->Free();
    Target->Free();
}
