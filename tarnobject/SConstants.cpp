#include "tarnobject/SConstants.h"

std::atomic<bool> ObjSystemClosed{false};

void ClearObjMessage(TObjMessage& Msg)
{
    Msg = TObjMessage{};
}

void ClearCmdMessage(TCmdMessage& Msg)
{
    Msg = TCmdMessage{};
}

void FillCmdMessage(TCmdMessage& Msg, uint32_t MsgNo, uint16_t Kind, uint16_t Code, int32_t Arg)
{
    ClearCmdMessage(Msg);
    Msg.Msg = MsgNo;
    Msg.Kind = Kind;
    Msg.Code = Code;
    Msg.Arg = Arg;
}

void SendCmdMessage(TCmdMessage& Msg, TObject* Target, uint32_t MsgNo, uint16_t Kind, uint16_t Code, int32_t Arg)
{
    FillCmdMessage(Msg, MsgNo, Kind, Code, Arg);
    Assert(Target != nullptr, "", "tarnobject\\SConstants", __LINE__);
    Target->Dispatch(Msg);
}

void CommandHandled(TObject* Handler, TCmdMessage& Msg)
{
    Msg.Kind = 0;
    Msg.Handler = Handler;
}

void CommandDone(TCmdMessage& Msg, TObject* Handler)
{
    CommandHandled(Handler, Msg);
}
