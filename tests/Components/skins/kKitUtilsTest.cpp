/*
 * Checks the skin kit helpers through small forms and controls. The tests cover the colour a
 * control or window reports, skin commands sent to a control with no window, and a broadcast
 * walked through a control tree. They also cover the adapt request a control sends to its nearest
 * form and the readiness test for a control. Two local classes record the skin commands their
 * WndProc sees and then pass every message on.
 */
#include "Components/skins/kKitUtils.h"

#include <gtest/gtest.h>

#include "Components/skins/kConst.h"
#include "tests/Components/skins/SkinTestControls.h"

namespace {
// A form that notes whether the control it is asked to adapt was lent by the sender.
class TAdaptingForm : public TForm {
    TARN_CLASS(TAdaptingForm, TForm)
public:
    using TForm::TForm;

    // Each entry holds an adapt command's LParam and whether that record was lent when it arrived,
    // because the lending is over once the send returns.
    std::vector<std::pair<intptr_t, bool>> Adapted;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_ADAPTCONTROL)
            Adapted.emplace_back(Message.LParam, IsLentRecord(SMC_ADAPTCONTROL, Message.LParam));
        inherited::WndProc(Message);
    }
};

// A windowless control that hears skin commands.
class TPlainShape : public TGraphicControl {
    TARN_CLASS(TPlainShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;
    // Counts every skin command, whatever its number, so one broadcast should add exactly one.
    int Heard = 0;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD)
            ++Heard;
        inherited::WndProc(Message);
    }
};
}

TEST(KitUtils, TheColourOfAControlIsItsSkinAnswerOrItsOwnColour)
{
    TForm* Form = MakeForm(200, 100);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 20, 20);
    Plain->SetColor(clBtnFace);
    auto* Skinned = Place<TSkinBox>(Form, 30, 0, 20, 20);
    Skinned->SetColor(clRed);
    for (TWinControl* Box : {static_cast<TWinControl*>(Plain), static_cast<TWinControl*>(Skinned)})
        Box->HandleNeeded();

    EXPECT_EQ(GetControlColor(nullptr), TransparentColor);
    EXPECT_EQ(GetControlColor(Plain), ColorToRGB(clBtnFace));
    EXPECT_EQ(GetControlColor(Skinned), clRed);
    EXPECT_EQ(GetWndBgColor(nullptr), TransparentColor);
    EXPECT_EQ(GetWndBgColor(Skinned->Handle()), clRed);
    // A plain window gives 0 here rather than its colour, while GetControlColor on the same box
    // gives its colour.
    EXPECT_EQ(GetWndBgColor(Plain->Handle()), 0);
    Form->Free();
}

TEST(KitUtils, ACommandToAWindowedControlWithoutWindowAnswersNothingAndMakesNoWindow)
{
    auto* Box = New<TSkinBox>(nullptr);
    // The box has no window yet; the query answers 0 and must not create a window as a side
    // effect.
    EXPECT_EQ(QuerySkinCommand(Box, SMC_ISSKINNED), 0);
    EXPECT_FALSE(Box->HandleAllocated());
    EXPECT_EQ(SendSkinCommand(nullptr, SMC_ISSKINNED), 0);
    Box->Free();
}

TEST(KitUtils, ABroadcastReachesGrandchildrenOnlyThroughPlainWindowedChildren)
{
    TForm* Form = MakeForm(200, 100);
    auto* Plain = Place<TPlainBox>(Form, 0, 0, 80, 80);
    auto* UnderPlain = Place<TSkinBox>(Plain, 0, 0, 20, 20);
    auto* Skinned = Place<TSkinBox>(Form, 100, 0, 80, 80);
    auto* UnderSkinned = Place<TSkinBox>(Skinned, 0, 0, 20, 20);
    auto* Shape = Place<TPlainShape>(Form, 0, 90, 5, 5);
    for (TWinControl* Box : std::initializer_list<TWinControl*>{Plain, UnderPlain, Skinned, UnderSkinned})
        Box->HandleNeeded();

    TMessage Message{SM_SKINCMD, SkinCommandWParam(SMC_STOPFADING), 0, 0};
    // The plain box passes the broadcast on to its child, the skinned box takes it while its child
    // hears nothing, and the windowless shape hears it once.
    BroadcastToChildControls(Form, Message);

    EXPECT_EQ(Heard(Plain, SMC_STOPFADING), 0);
    EXPECT_EQ(Heard(UnderPlain, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(Skinned, SMC_STOPFADING), 1);
    EXPECT_EQ(Heard(UnderSkinned, SMC_STOPFADING), 0);
    EXPECT_EQ(Shape->Heard, 1);
    // The broadcast hands the message back with the WParam it was given.
    EXPECT_EQ(Message.WParam, SkinCommandWParam(SMC_STOPFADING));
    Form->Free();
}

TEST(KitUtils, TheNearestFormIsAskedToAdaptTheControlWhichIsLentForTheSend)
{
    auto* Form = MakeForm<TAdaptingForm>(200, 100);
    auto* Outer = Place<TPlainBox>(Form, 0, 0, 80, 80);
    auto* Inner = Place<TPlainBox>(Outer, 0, 0, 20, 20);
    Form->HandleNeeded();

    AddToAdapter(Inner);
    ASSERT_EQ(Form->Adapted.size(), 1u);
    // The form got the inner box's address as LParam, and the record counted as lent inside the
    // form's WndProc during the send.
    EXPECT_EQ(Form->Adapted[0].first, reinterpret_cast<intptr_t>(Inner));
    EXPECT_TRUE(Form->Adapted[0].second);
    // Once AddToAdapter returns, the record is no longer lent.
    EXPECT_FALSE(IsLentRecord(SMC_ADAPTCONTROL, reinterpret_cast<intptr_t>(Inner)));
    Form->Free();
}

TEST(KitUtils, AControlIsReadyWithItsWindowAndParentOutsideLoadingAndDestruction)
{
    TForm* Form = MakeForm(200, 100);
    auto* Placed = Place<TPlainBox>(Form, 0, 0, 20, 20);
    auto* Orphan = New<TPlainBox>(Form);
    Placed->HandleNeeded();

    EXPECT_FALSE(ControlIsReady(nullptr));
    // Owned by the form but given no parent, so it is not ready.
    EXPECT_FALSE(ControlIsReady(Orphan));
    EXPECT_TRUE(ControlIsReady(Placed));
    Placed->DestroyHandle();
    // Destroying the window makes the same control not ready again.
    EXPECT_FALSE(ControlIsReady(Placed));
    Form->Free();
}
