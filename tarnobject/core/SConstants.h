// Object-message numbers and the records that carry them. An object message is a window
// message above the application base ($8000): the numbers OM_First..OM_Last are broadcast
// by the notification hub to every listener; the others go to one target.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/core/ObjectModel.h"

class TTarnObject;

constexpr uint32_t OM_Tick = 0x844D;
constexpr uint32_t OM_Refresh = 0x844E;
constexpr uint32_t OM_DeferredCall = 0x8451;
constexpr uint32_t OM_ObjCommand = 0x8452;
constexpr uint32_t OM_DeferredCallLong = 0x8454;
constexpr uint32_t OM_Command = 0x8455;
constexpr uint32_t OM_FormNotify = 0x8457;
constexpr uint32_t OM_RefreshSkin = 0x845A;
// A tool window passes a skin command on to every child window.
constexpr uint32_t OM_ChildBroadcast = 0x870A;
constexpr uint32_t OM_GetSelection = 0x845B;

constexpr uint32_t OM_First = 0x84B1;
constexpr uint32_t OM_IamInserted = 0x84B1;
constexpr uint32_t OM_SobjDeleted = 0x84B2;
constexpr uint32_t OM_DataChanged = 0x84B3;
constexpr uint32_t OM_SobjToBeDeleted = 0x84B4;
constexpr uint32_t OM_SObjNameChanged = 0x84B5;
constexpr uint32_t OM_SobjSubsdirty = 0x84B6;
constexpr uint32_t OM_SObjExchanged = 0x84B7;
constexpr uint32_t OM_SobjStatusChanged = 0x84B8;
constexpr uint32_t OM_StatusDirty = 0x84B9;
constexpr uint32_t OM_FocusObject = 0x84BA;
constexpr uint32_t OM_DataInc = 0x84BB;
constexpr uint32_t OM_Activity = 0x84BC;
constexpr uint32_t OM_SetObject = 0x84BD;
constexpr uint32_t OM_StoreEdit = 0x84BE;
constexpr uint32_t OM_Execute = 0x84BF;
constexpr uint32_t OM_EndUpdate = 0x84C0;
constexpr uint32_t OM_BeginUpdate = 0x84C1;
constexpr uint32_t OM_Last = 0x8513;

constexpr uint32_t OM_NewObject = 0x86A5;

inline bool IsBroadcastObjMessage(uint32_t Msg) { return Msg >= OM_First && Msg <= OM_Last; }

// The record dispatched to listeners: WParam, LParam and Result as the window message
// had them, and the object the message is about.
struct TObjMessage : TMessage {
    TTarnObject* Obj = nullptr;
};

// Typed views of the object messages that carry more than their object, in the manner of
// the window messages' views: each reads its fields in place over the record.
// OM_DeferredCall packs a code in the high and a value in the low 16 bits of LParam;
// OM_DeferredCallLong carries the whole value and stands for the code $FFFF.
struct TOMDeferredCall {
    TMessage& Message;
    uint16_t Code() const
    {
        return Message.Msg == OM_DeferredCallLong ? 0xFFFF
                                                  : static_cast<uint16_t>(static_cast<uint32_t>(Message.LParam) >> 16);
    }
    int32_t Value() const
    {
        return Message.Msg == OM_DeferredCallLong ? static_cast<int32_t>(Message.LParam)
                                                  : static_cast<int32_t>(Message.LParam & 0xFFFF);
    }
};

// OM_SObjExchanged: the object that takes the place of the message's object.
struct TOMExchanged {
    TMessage& Message;
    TTarnObject* NewObj() const { return reinterpret_cast<TTarnObject*>(Message.WParam); }
};

// OM_NewObject: the object just made, which the window is to focus.
struct TOMNewObject {
    TMessage& Message;
    TTarnObject* Obj() const { return reinterpret_cast<TTarnObject*>(Message.WParam); }
};

// OM_SetObject: the object a control is to show from now on.
struct TOMSetObject {
    TMessage& Message;
    TTarnObject* Obj() const { return reinterpret_cast<TTarnObject*>(Message.LParam); }
};

// OM_DataChanged and OM_DataInc: the kind and the number of the field that changed.
struct TOMDataChanged {
    TMessage& Message;
    uint32_t FieldKind() const { return static_cast<uint32_t>(Message.WParam); }
    uint32_t FieldId() const { return static_cast<uint32_t>(Message.LParam); }
};

// OM_StatusDirty: the status bits and the data bits that changed.
struct TOMStatusDirty {
    TMessage& Message;
    uint32_t StatusBits() const { return static_cast<uint32_t>(Message.WParam); }
    uint32_t DataBits() const { return static_cast<uint32_t>(Message.LParam); }
};

// A command to a channel collection, a window or its controls. Kind is 1 while the
// command waits for a handler and 0 once handled (for OM_FormNotify: the form event).
struct TCmdMessage : TMessage {
    uint16_t Kind = 0;
    uint16_t Code = 0;
    int32_t Arg = 0;
    TObject* Handler = nullptr;
};

// Window commands of an OM_Command: close a floating window; maximise or restore it.
constexpr uint16_t CMD_CloseWindow = 1086;
constexpr uint16_t CMD_ToggleMaximize = 1123;

void ClearObjMessage(TObjMessage& Msg);
void ClearCmdMessage(TCmdMessage& Msg);
void FillCmdMessage(TCmdMessage& Msg, uint32_t MsgNo, uint16_t Kind, uint16_t Code, int32_t Arg);
// Fills the record and dispatches it to Target at once; a nil Target is a failed assertion.
void SendCmdMessage(TCmdMessage& Msg, TObject* Target, uint32_t MsgNo, uint16_t Kind, uint16_t Code, int32_t Arg);
void CommandHandled(TObject* Handler, TCmdMessage& Msg);
void CommandDone(TCmdMessage& Msg, TObject* Handler);

// A message posted about an object (from another thread, or a deferred call) carries a
// token in place of the object, and reaches the object only if it still exists when the
// main thread takes the message: the object's destructor forgets its tokens. Tokens are
// odd, object addresses even, so a taker can tell the two apart.
intptr_t NotePostedObject(TTarnObject* Obj);
bool IsPostedToken(intptr_t Value);
// The object of the token, nil when it was destroyed meanwhile; the token is used up.
TTarnObject* TakePostedObject(intptr_t Token);
void ForgetPostedObject(TTarnObject* Obj);

// Set once the object system shuts down; from then on the hub, the browser and the
// listener component ignore object messages.
extern std::atomic<bool> ObjSystemClosed;
