#include "tarnobject/TarnHooks.h"

std::function<bool(TTarnObject*)> ConfirmDeleteHook;
std::function<void(TTarnObject*, int32_t, TTarnObject*)> TrackObjectHook;
std::function<TGeneralBrowser*(TTarnObject*, uint8_t, TGetPdef, TAddBrowserProc)> BrowserWindowProc;
std::function<TOutputform*(TDmxBlock*)> FindOutputFormHook;
std::function<void(uint32_t, TObject*, intptr_t, intptr_t)> ViewMessageHook;
TClass DefaultPropsFrameClass = nullptr;

bool ConfirmDelete(TTarnObject* Obj)
{
    return Obj && ConfirmDeleteHook && ConfirmDeleteHook(Obj);
}

void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus)
{
    if (Obj && TrackObjectHook)
        TrackObjectHook(Obj, A, Focus);
}

TOutputform* FindOutputForm(TDmxBlock* Block)
{
    return FindOutputFormHook ? FindOutputFormHook(Block) : nullptr;
}

TSDdragCollection::TSDdragCollection()
{
    SetFreeStanding(true);
    EnsureSubObjects();
    SubObjects()->SetKeepItems(true);
}

void TSDdragCollection::Add(TTarnObject* Obj)
{
    if (Obj)
        SubObjects()->Insert(Obj);
}
