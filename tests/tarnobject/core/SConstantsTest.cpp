/*
 * Checks the object message helpers: the broadcast range test, filling and clearing command and
 * object messages, sending a command to a target that marks it handled, and the tokens that stand
 * for posted objects. A small target records the command it receives and marks it handled, so the
 * sending tests can check both the target's copy and the caller's message.
 */
#include "tarnobject/core/SConstants.h"

#include <gtest/gtest.h>

namespace {
class TCommandTarget : public TObject {
public:
    // Command messages are copied into Seen and marked handled by this object; every other message
    // goes on to TObject::Dispatch.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == OM_Command) {
            auto& Cmd = static_cast<TCmdMessage&>(Message);
            Seen = Cmd;
            CommandHandled(this, Cmd);
            return;
        }
        TObject::Dispatch(Message);
    }
    TCmdMessage Seen;
};
}

TEST(ObjectMessages, BroadcastRangeIsFirstToLast)
{
    EXPECT_TRUE(IsBroadcastObjMessage(OM_IamInserted));
    EXPECT_TRUE(IsBroadcastObjMessage(OM_BeginUpdate));
    EXPECT_TRUE(IsBroadcastObjMessage(OM_Last));
    EXPECT_FALSE(IsBroadcastObjMessage(OM_Tick));
    EXPECT_FALSE(IsBroadcastObjMessage(OM_Last + 1));
    EXPECT_FALSE(IsBroadcastObjMessage(OM_NewObject));
}

TEST(ObjectMessages, FillClearsThenSetsNumberKindCodeAndArgument)
{
    TCommandTarget Previous;
    TCmdMessage Msg;
    Msg.LParam = 7;
    Msg.Result = 9;
    Msg.Handler = &Previous;
    FillCmdMessage(Msg, OM_Command, 1, 42, -5);
    EXPECT_EQ(Msg.Msg, OM_Command);
    EXPECT_EQ(Msg.Kind, 1);
    EXPECT_EQ(Msg.Code, 42);
    EXPECT_EQ(Msg.Arg, -5);
    EXPECT_EQ(Msg.LParam, 0);
    EXPECT_EQ(Msg.Result, 0);
    EXPECT_EQ(Msg.Handler, nullptr);
}

TEST(ObjectMessages, ClearZeroesEveryField)
{
    TObjMessage Obj;
    Obj.Msg = OM_DataChanged;
    Obj.WParam = 3;
    Obj.Obj = reinterpret_cast<TTarnObject*>(&Obj);
    ClearObjMessage(Obj);
    EXPECT_EQ(Obj.Msg, 0u);
    EXPECT_EQ(Obj.WParam, 0u);
    EXPECT_EQ(Obj.Obj, nullptr);

    TCmdMessage Cmd;
    FillCmdMessage(Cmd, OM_FormNotify, 1, 2, 3);
    ClearCmdMessage(Cmd);
    EXPECT_EQ(Cmd.Msg, 0u);
    EXPECT_EQ(Cmd.Kind, 0);
    EXPECT_EQ(Cmd.Code, 0);
    EXPECT_EQ(Cmd.Arg, 0);
}

TEST(ObjectMessages, SendCmdMessageDispatchesToTheTargetWhichMarksItHandled)
{
    TCommandTarget Target;
    TCmdMessage Msg;
    SendCmdMessage(Msg, &Target, OM_Command, 1, 17, 300);
    EXPECT_EQ(Target.Seen.Code, 17);
    EXPECT_EQ(Target.Seen.Kind, 1);
    EXPECT_EQ(Target.Seen.Arg, 300);
    // Marking it handled sets Kind to 0 and Handler to the target in the caller's message, while
    // Seen kept the original kind 1.
    EXPECT_EQ(Msg.Kind, 0);
    EXPECT_EQ(Msg.Handler, &Target);
}

TEST(ObjectMessages, SendCmdMessageToNoTargetIsAFailedAssertion)
{
    TCmdMessage Msg;
    try {
        SendCmdMessage(Msg, nullptr, OM_Command, 1, 1, 0);
        FAIL() << "no assertion failure";
    } catch (const EAssertionFailed& E) {
        // A null target raises EAssertionFailed carrying this text and the SConstants path.
        EXPECT_EQ(E.Text(), "Assertion failure");
        EXPECT_EQ(E.Path(), "tarnobject\\SConstants");
    }
}

TEST(ObjectMessages, CommandDoneSetsTheHandlerLikeCommandHandled)
{
    TCommandTarget Handler;
    TCmdMessage Msg;
    FillCmdMessage(Msg, OM_Command, 1, 5, 0);
    CommandDone(Msg, &Handler);
    EXPECT_EQ(Msg.Kind, 0);
    EXPECT_EQ(Msg.Handler, &Handler);
}

TEST(PostedObjects, ATokenYieldsItsObjectOnceAndNothingAfterTheObjectWasForgotten)
{
    auto* A = reinterpret_cast<TTarnObject*>(0x1000);
    auto* B = reinterpret_cast<TTarnObject*>(0x2000);
    // Each note gives a fresh token that differs from the pointer itself. A token yields its
    // object only once, and ForgetPostedObject voids any token still outstanding for that object.
    const intptr_t A1 = NotePostedObject(A);
    const intptr_t A2 = NotePostedObject(A);
    const intptr_t B1 = NotePostedObject(B);
    EXPECT_TRUE(IsPostedToken(A1));
    EXPECT_TRUE(IsPostedToken(B1));
    EXPECT_FALSE(IsPostedToken(reinterpret_cast<intptr_t>(A)));
    EXPECT_NE(A1, A2);
    EXPECT_EQ(TakePostedObject(A1), A);
    EXPECT_EQ(TakePostedObject(A1), nullptr);
    ForgetPostedObject(A);
    EXPECT_EQ(TakePostedObject(A2), nullptr);
    EXPECT_EQ(TakePostedObject(B1), B);
}
