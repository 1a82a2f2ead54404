/*
 * Counts the postings still waiting for each object, so that a message posted for an object can
 * check on arrival that the object was not forgotten meanwhile. It also clears, fills and
 * dispatches command messages. NotePostedObject adds one waiting posting, TakePostedObject uses
 * one up, and ForgetPostedObject drops all of an object's postings at once, so later takes for it
 * answer false.
 */
#include "tarnobject/SConstants.h"

#include <mutex>
#include <unordered_map>

std::atomic<bool> ObjSystemClosed{false};

namespace {
struct TPostedObjects {
    std::mutex Lock;
    std::unordered_map<TTarnObject*, int> Waiting;   // object -> postings not yet taken
    std::atomic<int> Count{0};                       // lets destructors skip the lock
};

TPostedObjects& Posted()
{
    // Allocated once and never deleted, so the table outlives static destruction and stays usable
    // by destructors that run at exit.
    static TPostedObjects* Objects = new TPostedObjects;
    return *Objects;
}
}

void NotePostedObject(TTarnObject* Obj)
{
    TPostedObjects& P = Posted();
    std::lock_guard<std::mutex> Hold(P.Lock);
    // Two postings of the same object need two takes before the object leaves the map.
    ++P.Waiting[Obj];
    ++P.Count;
}

bool TakePostedObject(TTarnObject* Obj)
{
    TPostedObjects& P = Posted();
    std::lock_guard<std::mutex> Hold(P.Lock);
    auto It = P.Waiting.find(Obj);
    if (It == P.Waiting.end())
        return false;
    --P.Count;
    // The entry is erased when its last waiting posting is taken, so the map never holds a zero
    // count.
    if (--It->second == 0)
        P.Waiting.erase(It);
    return true;
}

void ForgetPostedObject(TTarnObject* Obj)
{
    TPostedObjects& P = Posted();
    // Count is read without the lock; zero lets the common case return without locking.
    if (P.Count.load() == 0)
        return;
    std::lock_guard<std::mutex> Hold(P.Lock);
    auto It = P.Waiting.find(Obj);
    if (It == P.Waiting.end())
        return;
    // Subtracts every waiting posting of the object, so Count stays the sum of the map's values.
    P.Count -= It->second;
    P.Waiting.erase(It);
}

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
    // Kind 0 marks the command as taken, and Handler records who took it.
    Msg.Kind = 0;
    Msg.Handler = Handler;
}

void CommandDone(TCmdMessage& Msg, TObject* Handler)
{
    CommandHandled(Handler, Msg);
}
