// The notification hub. Every change of a TTarnObject reaches every view through it: the
// object hands an object message to the notification service (PostOrSendObjMessage), which sends it
// to the notify window of the main thread; that window passes it to HandleObjMessage,
// which dispatches it as a TObjMessage to every registered listener in turn, each call
// inside the notification gate.
//
// Listeners are any TObject with a Dispatch for the OM_ numbers it cares about. They add
// themselves with AddListener when they start watching and remove themselves before they
// are freed. The list lives in the image data module (TImagedata) and is only touched on
// the main thread.
//
// The notify window: the main form calls SetNotifyWindow with its own handle and passes
// every message for which IsNotifyWindowMessage answers true to HandleObjMessage. Before
// the main form exists (and in tests), OpenNotifyWindow provides a hidden window that
// does exactly that.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "tarnobject/core/SConstants.h"

extern HWND NotifyWnd;
// Set by the main form's destructor; the status delivery stops.
extern std::atomic<bool> AppClosing;

void AddListener(TObject* Listener);
void RemoveListener(TObject* Listener);
void AddObjectListener(TTarnObject* Obj, TObject* Listener);
void RemoveObjectListener(TTarnObject* Obj, TObject* Listener);
// Registers the listener when Obj is given or Force is set; the field is not looked at.
void AddFieldListener(TTarnObject* Obj, TObject* Listener, uint8_t FieldKind, int32_t FieldId, bool Force);
void RemoveFieldListener(TTarnObject* Obj, TObject* Listener, uint8_t FieldKind, int32_t FieldId);

// Dispatches the message to every listener, each at most once, in list order. A listener
// that raises is skipped (the exception swallowed); listeners added or removed during the
// pass are coped with. Nothing happens once the object system closed or the application
// terminates, nor for an object being destroyed, except OM_SobjToBeDeleted.
void BroadcastObjMessage(uint32_t Msg, TTarnObject* Obj, intptr_t WParam);

// What the hub's notification service does: sends (Msg, WParam = A, LParam = Obj) to the notify window and returns
// once every listener was called; on the window's own thread the hub hands the message to
// HandleObjMessage itself, as the window would. From another thread OM_IamInserted is
// posted instead, so the inserting thread does not wait; it reaches the listeners only if
// the object still exists then. B is not delivered. Nothing happens without a notify window.
void PostOrSendObjMessage(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t B);

// Makes Wnd the target of object messages and installs the hub's notification service.
void SetNotifyWindow(HWND Wnd);

// The numbers a notify window hands to HandleObjMessage: the deferred calls and the
// broadcast range.
bool IsNotifyWindowMessage(uint32_t Msg);
// Deferred calls go to their object (if it still exists); broadcast numbers go to every
// listener and are then marked handled (Msg 0, Result 1); other numbers are left alone.
void HandleObjMessage(TMessage& Message);

// A hidden window of the calling thread that passes object messages to HandleObjMessage,
// made the notify window. Opening twice answers the same window.
HWND OpenNotifyWindow();
// Destroys that window; when it is still the notify window, there is none afterwards.
void CloseNotifyWindow();
