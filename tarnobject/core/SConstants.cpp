/*
 * Keeps a registry that hands out odd tokens for objects carried by posted messages, so that a
 * receiver can turn a token back into its object, or find that the object was forgotten meanwhile.
 * It also fills, sends and marks command messages. NotePostedObject registers an object,
 * TakePostedObject removes its entry once, and ForgetPostedObject drops every entry of an object.
 * The registry is guarded by a mutex and is created on first use and never freed.
 */
#include "tarnobject/core/SConstants.h"

#include <mutex>
#include <unordered_map>

std::atomic<bool> ObjSystemClosed{false};

namespace {
struct TPostedObjects {
    std::mutex Lock;
    std::unordered_map<intptr_t, TTarnObject*> Waiting;   // token -> object
    intptr_t LastToken = 1;
    std::atomic<size_t> Count{0};   // lets destructors skip the lock
};

TPostedObjects& Posted()
{
    static TPostedObjects* Objects = new TPostedObjects;
    return *Objects;
}
}

intptr_t NotePostedObject(TTarnObject* Obj)
{
    TPostedObjects& P = Posted();
    std::lock_guard<std::mutex> Hold(P.Lock);
    // The token starts at 1 and grows by 2, so every token is odd: 3, 5, 7 and so on.
    P.LastToken += 2;
    P.Waiting.emplace(P.LastToken, Obj);
    // Count mirrors the map size after every change, so ForgetPostedObject can skip the lock while
    // the map is empty.
    P.Count = P.Waiting.size();
    return P.LastToken;
}

bool IsPostedToken(intptr_t Value)
{
    // Tests only the low bit, so any odd value passes, whether it was issued or not.
    return (Value & 1) != 0;
}

TTarnObject* TakePostedObject(intptr_t Token)
{
    TPostedObjects& P = Posted();
    std::lock_guard<std::mutex> Hold(P.Lock);
    auto It = P.Waiting.find(Token);
    // A token already taken, or never issued, gives nullptr.
    if (It == P.Waiting.end())
        return nullptr;
    TTarnObject* Obj = It->second;
    P.Waiting.erase(It);
    P.Count = P.Waiting.size();
    return Obj;
}

void ForgetPostedObject(TTarnObject* Obj)
{
    TPostedObjects& P = Posted();
    if (P.Count.load() == 0)
        return;
    std::lock_guard<std::mutex> Hold(P.Lock);
    // Removes every entry of Obj, since one object may be posted under several tokens.
    std::erase_if(P.Waiting, [Obj](const auto& Entry) { return Entry.second == Obj; });
    P.Count = P.Waiting.size();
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
    // Clearing first resets Handler and every other member that is not set below.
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
    // Clears Kind and records who handled the message.
    Msg.Kind = 0;
    Msg.Handler = Handler;
}

void CommandDone(TCmdMessage& Msg, TObject* Handler)
{
    CommandHandled(Handler, Msg);
}
