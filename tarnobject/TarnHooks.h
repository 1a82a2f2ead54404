// The services of the object browser that the object framework calls: the delete
// confirmation, the tracking window, the browser window, the output window of a DMX block,
// the drag collection and the default property-frame class. The browser installs the hooks
// at start; until then each service does nothing (a confirmation answers No).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarnobject/TarnObject.h"

class TDataNode;
class TDmxBlock;
class TGeneralBrowser;
class TOutputform;
class TTarnBrowser;

// Asks the user to confirm the deletion of Obj; False for a nil object or without a hook.
extern std::function<bool(TTarnObject* Obj)> ConfirmDeleteHook;
bool ConfirmDelete(TTarnObject* Obj);

// Opens the tracking window of Obj (the objects referring to it) focused on Focus.
extern std::function<void(TTarnObject* Obj, int32_t A, TTarnObject* Focus)> TrackObjectHook;
void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus);

// Fills a browser node's children in place of the browser; the result is ignored.
using TAddBrowserProc = std::function<bool(TTarnBrowser* Tree, TDataNode* Node, TTarnObject* S, bool Anyway)>;
// Opens a browser window on Root: Flags bit 1 and bit 2 set the window's two options; with
// bit 4, or while no modal window is open, the window is shown modeless and answered;
// otherwise it is shown modally, freed afterwards, and nil is answered.
extern std::function<TGeneralBrowser*(TTarnObject* Root, uint8_t Flags, TGetPdef OnGetPDef, TAddBrowserProc AddProc)>
    BrowserWindowProc;

// The open output window that shows Block; nil when there is none.
extern std::function<TOutputform*(TDmxBlock* Block)> FindOutputFormHook;
TOutputform* FindOutputForm(TDmxBlock* Block);

// Passes a message about an object to the channel views (installed by the channel
// collections; the framework itself does not call it).
extern std::function<void(uint32_t Msg, TObject* Obj, intptr_t WParam, intptr_t LParam)> ViewMessageHook;

// The frame class used when an object names none (the browser's TallPropsFrm).
extern TClass DefaultPropsFrameClass;

// A free-standing list of dragged or selected objects that does not own them (their
// owners stay as they are): the payload of a drag of several rows and of a multiple
// delete. A drop frees it after use.
class TSDdragCollection : public TTarnObject {
    TARN_CLASS(TSDdragCollection, TTarnObject)
public:
    TSDdragCollection();
    // Lists Objects in their order; nil entries are left out.
    explicit TSDdragCollection(const std::vector<TTarnObject*>& Objects);

    void Add(TTarnObject* Obj);
    // The object at index 0; nil when empty.
    TTarnObject* First() const { return GetSubObject(0); }
    // The class id of the first listed object, which the name speaks of.
    uint32_t ItemClassId = 0;

    // "Collection of <count> <class display name>s".
    std::string GetDisplayName() override;
    // (FK_Text, 0) is the display name; other fields as for any object.
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;

    // Every listed object has an owner that lets it be deleted.
    bool CanDeleteAll();
    // Deletes, in order, every listed object its owner lets go, with the deletion notices;
    // more than ten deletions run inside one update bracket of the first object's owner.
    // With Pause a worker thread rests 2 ms after each deletion; the user-interface
    // thread never sleeps. Afterwards the list names freed objects and may only be freed.
    void DeleteAll(bool Pause);
};
