#include "tarnobject/ObjNotify.h"

#include <algorithm>
#include <vector>

#include "platform/Application.h"
#include "platform/Thread.h"
#include "platform/UtilWindow.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/RealTime.h"

HWND NotifyWnd = nullptr;
std::atomic<bool> AppClosing{false};

namespace {
HWND OwnNotifyWindow = nullptr;
// The thread of the notify window, which handles its object messages itself; read by the
// threads that notify.
std::atomic<DWORD> NotifyThread{0};

bool BroadcastsStopped()
{
    return ObjSystemClosed || (Application && Application->Terminated());
}

bool Withheld(const TObjMessage& Message)
{
    return Message.Obj && (Message.Obj->Flags() & OF_Destroying) && Message.Msg != OM_SobjToBeDeleted;
}

// Lets the posting thread answer what was sent or posted to its own windows meanwhile.
void ProcessThreadMessages()
{
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(Msg.wParam));
            return;
        }
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
}

void PostDeferred(TTarnObject* Obj, intptr_t LParam, uint32_t Msg)
{
    const HWND Wnd = NotifyWnd;
    if (!Wnd)
        return;
    const intptr_t Token = NotePostedObject(Obj);
    if (!PostMessageA(Wnd, Msg, static_cast<WPARAM>(Token), LParam))
        TakePostedObject(Token);
}

class THubNotifyService : public TObjectNotifyService {
public:
    void Notify(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t B) override
    {
        PostOrSendObjMessage(Msg, Obj, A, B);
    }
    // Once the hub is installed a deferred call counts as posted, even before a window exists.
    bool PostDeferredCall(uint16_t Code, int32_t Value, TTarnObject* Obj) override
    {
        PostDeferred(Obj, (static_cast<intptr_t>(Code) << 16) + (Value & 0xFFFF), OM_DeferredCall);
        return true;
    }
    bool PostDeferredCallLong(int32_t Value, TTarnObject* Obj) override
    {
        PostDeferred(Obj, Value, OM_DeferredCallLong);
        return true;
    }
};

THubNotifyService HubNotifyService;

// A deferred call as posted: WParam holds the object or its token, LParam the call.
struct TPostedDeferredCall {
    TMessage& Message;
    intptr_t ObjOrToken() const { return static_cast<intptr_t>(Message.WParam); }
    void SetObj(TTarnObject* Obj) { Message.WParam = reinterpret_cast<uintptr_t>(Obj); }
};

// A broadcast as sent or posted: LParam holds the object or its token, WParam the value.
struct TPostedBroadcast {
    TMessage& Message;
    intptr_t ObjOrToken() const { return Message.LParam; }
    intptr_t Value() const { return static_cast<intptr_t>(Message.WParam); }
};

void HandleDeferredCall(TMessage& Message)
{
    TPostedDeferredCall Call{Message};
    const intptr_t Token = Call.ObjOrToken();
    TTarnObject* Obj = IsPostedToken(Token) ? TakePostedObject(Token) : reinterpret_cast<TTarnObject*>(Token);
    if (!Obj)
        return;
    Call.SetObj(Obj);
    try {
        Obj->Dispatch(Message);
    } catch (...) {
        // A deferred call that fails is dropped.
    }
}

void HandleBroadcast(TMessage& Message)
{
    const TPostedBroadcast Posted{Message};
    auto* Obj = reinterpret_cast<TTarnObject*>(Posted.ObjOrToken());
    intptr_t WParam = Posted.Value();
    bool Deliver = true;
    if (IsPostedToken(Posted.ObjOrToken())) {
        // Posted from another thread: the owner is taken as it is now.
        Obj = TakePostedObject(Posted.ObjOrToken());
        Deliver = Obj != nullptr;
        if (Obj)
            WParam = reinterpret_cast<intptr_t>(Obj->Owner());
    }
    if (Deliver)
        BroadcastObjMessage(Message.Msg, Obj, WParam);
    if (Deliver && Obj && Message.Msg == OM_SobjSubsdirty)
        Obj->ReleaseOldSubObjects();
    Message.Msg = 0;
    Message.Result = 1;
}
}

void AddListener(TObject* Listener)
{
    if (!Imagedata || !Listener)
        return;
    for (TObject* Existing : Imagedata->Listeners)
        if (Existing == Listener)
            return;
    Imagedata->Listeners.push_back(Listener);
    ++Imagedata->ListChanges;
}

void RemoveListener(TObject* Listener)
{
    if (!Imagedata)
        return;
    auto& List = Imagedata->Listeners;
    for (auto It = List.begin(); It != List.end(); ++It)
        if (*It == Listener) {
            List.erase(It);
            ++Imagedata->ListChanges;
            return;
        }
}

void AddObjectListener(TTarnObject* Obj, TObject* Listener)
{
    if (Obj && Listener)
        AddListener(Listener);
}

void RemoveObjectListener(TTarnObject*, TObject* Listener)
{
    RemoveListener(Listener);
}

void AddFieldListener(TTarnObject* Obj, TObject* Listener, uint8_t, int32_t, bool Force)
{
    if (Obj || Force)
        AddListener(Listener);
}

void RemoveFieldListener(TTarnObject*, TObject* Listener, uint8_t, int32_t)
{
    RemoveListener(Listener);
}

void BroadcastObjMessage(uint32_t Msg, TTarnObject* Obj, intptr_t WParam)
{
    if (BroadcastsStopped() || !Imagedata)
        return;
    TObjMessage Message;
    Message.Msg = Msg;
    Message.WParam = static_cast<uintptr_t>(WParam);
    Message.Obj = Obj;
    // The data module and its list may go while a listener runs; the pass then ends.
    TImagedata* const Data = Imagedata;
    std::vector<TObject*> Served;
    Served.reserve(Data->Listeners.size());
    bool Restarted = false;
    uint64_t Changes = Data->ListChanges;
    for (size_t I = 0; I < Data->Listeners.size(); ++I) {
        TObject* Listener = Data->Listeners[I];
        if (Restarted && std::find(Served.begin(), Served.end(), Listener) != Served.end())
            continue;
        if (BroadcastsStopped() || Withheld(Message))
            return;
        Served.push_back(Listener);
        try {
            TGateGuard Gate;
            Listener->Dispatch(Message);
        } catch (...) {
            // One failing listener must not keep the message from the others.
        }
        if (Imagedata != Data)
            return;
        if (Data->ListChanges != Changes) {
            // The list changed under the pass: walk it again from the first listener,
            // passing over those already served, so that no view acts on one change twice.
            Changes = Data->ListChanges;
            Restarted = true;
            I = static_cast<size_t>(-1);
        }
    }
}

void PostOrSendObjMessage(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t)
{
    const HWND Wnd = NotifyWnd;
    if (!Wnd)
        return;
    if (Msg == OM_IamInserted && !IsMainThread()) {
        const intptr_t Token = NotePostedObject(Obj);
        if (!PostMessageA(Wnd, Msg, static_cast<WPARAM>(A), Token))
            TakePostedObject(Token);
        ProcessThreadMessages();
        return;
    }
    if (NotifyThread != GetCurrentThreadId()) {
        SendMessageA(Wnd, Msg, static_cast<WPARAM>(A), reinterpret_cast<LPARAM>(Obj));
        return;
    }
    // The notify window would only hand the message to HandleObjMessage: on its own thread
    // the hub does that itself, since a send through the platform's window procedures costs
    // several times the broadcast (every change of every box passes here).
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = static_cast<uintptr_t>(A);
    Message.LParam = reinterpret_cast<intptr_t>(Obj);
    CallGuarded([&] { HandleObjMessage(Message); });
}

void SetNotifyWindow(HWND Wnd)
{
    NotifyWnd = Wnd;
    NotifyThread = Wnd ? GetWindowThreadProcessId(Wnd, nullptr) : 0;
    SetObjectNotifyService(&HubNotifyService);
}

bool IsNotifyWindowMessage(uint32_t Msg)
{
    return Msg == OM_DeferredCall || Msg == OM_DeferredCallLong || IsBroadcastObjMessage(Msg);
}

void HandleObjMessage(TMessage& Message)
{
    if (Message.Msg == OM_DeferredCall || Message.Msg == OM_DeferredCallLong)
        HandleDeferredCall(Message);
    else if (IsBroadcastObjMessage(Message.Msg))
        HandleBroadcast(Message);
}

HWND OpenNotifyWindow()
{
    if (!OwnNotifyWindow)
        OwnNotifyWindow = AllocateHWnd([](TMessage& Message) {
            if (IsNotifyWindowMessage(Message.Msg))
                HandleObjMessage(Message);
            else
                DefaultUtilWindowProc(OwnNotifyWindow, Message);
        });
    SetNotifyWindow(OwnNotifyWindow);
    return OwnNotifyWindow;
}

void CloseNotifyWindow()
{
    if (!OwnNotifyWindow)
        return;
    if (NotifyWnd == OwnNotifyWindow)
        NotifyWnd = nullptr;
    DeallocateHWnd(OwnNotifyWindow);
    OwnNotifyWindow = nullptr;
}
