/*
 * Keeps the program's subscription list and delivers channel-view messages through it.
 * DispatchViewMessage first copies the matching subscriptions into a snapshot and pushes it on
 * ViewPasses, so nested passes stack up. UnsubscribeView strikes a subscription from every
 * snapshot before freeing it, and the pass skips the struck slots; subscriptions added during a
 * pass are not in its snapshot and so are not reached by it.
 */
#include "browser/channels/core/ViewSubscriptions.h"

#include <algorithm>
#include <vector>

TViewcollection* ViewSubscriptions = nullptr;

namespace {

// The snapshots of the passes under way: a subscription removed during a pass is struck
// from them before it is freed, so no handler ever reaches a freed control.
std::vector<std::vector<TNotifyobject*>*> ViewPasses;

}  // namespace

void SubscribeView(TViewcollection* List, TObject* Control, std::initializer_list<uint32_t> Ids)
{
    for (uint32_t Id : Ids)
        List->Insert(new TNotifyobject(Control, Id));
}

void UnsubscribeView(TViewcollection* List, TObject* Control)
{
    // Repeats the search until the control has no subscriptions left, since one control may
    // subscribe to several numbers.
    for (;;) {
        auto* Found = static_cast<TNotifyobject*>(
            List->FirstThat([Control](void* P) { return static_cast<TNotifyobject*>(P)->Control == Control; }));
        if (!Found)
            return;
        for (auto* Pass : ViewPasses)
            std::replace(Pass->begin(), Pass->end(), Found, static_cast<TNotifyobject*>(nullptr));
        List->DeleteAndFree(Found);
    }
}

void DispatchViewMessage(TViewcollection* List, uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)
{
    std::vector<TNotifyobject*> Pass;
    for (int32_t I = 0; I < List->Count(); ++I) {
        auto* N = static_cast<TNotifyobject*>(List->At(I));
        if (N->MsgId == Msg)
            Pass.push_back(N);
    }
    ViewPasses.push_back(&Pass);
    for (TNotifyobject* N : Pass) {
        if (!N)
            continue;
        TChanMessage M;
        M.Msg = Msg;
        M.WParam = static_cast<uintptr_t>(WParam);
        M.LParam = LParam;
        M.Obj = Obj;
        // Swallowing each control's exception also ensures the snapshot is popped from ViewPasses
        // when the pass ends.
        try {
            N->Control->Dispatch(M);
        } catch (...) {
        }
    }
    ViewPasses.pop_back();
}

void PostViewMessage(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)
{
    if (ViewSubscriptions)
        DispatchViewMessage(ViewSubscriptions, Msg, Obj, WParam, LParam);
}

void InitViewSubscriptions()
{
    if (!ViewSubscriptions)
        ViewSubscriptions = New<TViewcollection>(256, 256);
}
