// The channel-view messages and the list through which channel collections tell the
// channel views and frames that the selection, the current level or the levels changed.
// A control subscribes to the message numbers it wants; a message reaches every control
// subscribed to its number, synchronously and in subscription order. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tarnobject/core/SObjects.h"

// Channel-view messages; Obj is the collection, WParam and LParam are 0.
constexpr uint32_t OM_ChanActivate = 0x8515;
constexpr uint32_t OM_ChanSelection = 0x8516;
constexpr uint32_t OM_ChanLevel = 0x8517;
constexpr uint32_t OM_ChanRepaint = 0x8518;
constexpr uint32_t OM_ChanSet = 0x8519;
// Views subscribe to it; nobody sends it.
constexpr uint32_t OM_ChanNotice = 0x851D;
constexpr uint32_t OM_ChanReset = 0x8520;

// A channel-view message as the subscribed controls receive it.
struct TChanMessage : TMessage {
    TObject* Obj = nullptr;
};

// One control subscribed to one message number. The list owns these, not the controls.
class TNotifyobject : public TObject {
    TARN_CLASS(TNotifyobject, TObject)
public:
    TNotifyobject(TObject* AControl, uint32_t AMsgId) : Control(AControl), MsgId(AMsgId) {}
    TObject* Control;
    uint32_t MsgId;
};

class TViewcollection : public TSCollection {
    TARN_CLASS(TViewcollection, TSCollection)
public:
    using TSCollection::TSCollection;
};

void SubscribeView(TViewcollection* List, TObject* Control, std::initializer_list<uint32_t> Ids);
void UnsubscribeView(TViewcollection* List, TObject* Control);
// Delivers to every subscription of Msg present when the pass began, in list order, except
// those removed meanwhile; an exception of one control is swallowed and the pass goes on.
void DispatchViewMessage(TViewcollection* List, uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam);
// Delivers through ViewSubscriptions; nothing before it is made.
void PostViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam);

// The program's list (limit 256, delta 256), made by InitViewSubscriptions.
extern TViewcollection* ViewSubscriptions;

// Makes ViewSubscriptions; running it again does nothing.
void InitViewSubscriptions();
