// The services of the object browser that the object framework calls: the delete
// confirmation, the tracking window, the browser window, the output windows of DMX areas
// and blocks, the channel views, the default property-frame class and the window of a menu's control;
// and the drag collection. The browser installs its service at start (InitBrowser). Each
// operation's body here is what happens while none is installed: nothing opens, nothing is
// found, and a confirmation answers No.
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

// Fills a browser node's children in place of the browser; the result is ignored.
using TAddBrowserProc = std::function<bool(TTarnBrowser* Tree, TDataNode* Node, TTarnObject* S, bool Anyway)>;

class TObjectBrowserService {
public:
    virtual ~TObjectBrowserService() = default;
    // Asks the user to confirm the deletion of Obj (never nil); True for Yes.
    virtual bool ConfirmDelete(TTarnObject* /*Obj*/) { return false; }
    // Opens the tracking window of Obj (never nil: the objects referring to it) focused on Focus.
    virtual void TrackObject(TTarnObject* /*Obj*/, int32_t /*A*/, TTarnObject* /*Focus*/) {}
    // Opens a browser window on Root: Flags bit 1 and bit 2 set the window's two options;
    // with bit 4, or while no modal window is open, the window is shown modeless and
    // answered; otherwise it is shown modally, freed afterwards, and nil is answered.
    virtual TGeneralBrowser* OpenBrowser(TTarnObject* /*Root*/, uint8_t /*Flags*/, TGetPdef /*OnGetPDef*/,
                                         TAddBrowserProc /*AddProc*/)
    {
        return nullptr;
    }
    // The open output window that shows Block; nil when there is none.
    virtual TOutputform* FindOutputForm(TDmxBlock* /*Block*/) { return nullptr; }
    // A new output window of Obj (a DMX area or block), owned by the application and not
    // yet shown; NoSources leaves out the source lists. Nil when none opens.
    virtual TOutputform* CreateOutputForm(bool /*NoSources*/, TTarnObject* /*Obj*/) { return nullptr; }
    // Shows Form (never nil).
    virtual void ShowOutputForm(TOutputform* /*Form*/) {}
    // Passes a message about an object to the channel views, which the channel collections
    // keep; the framework itself does not call it.
    virtual void ViewMessage(uint32_t /*Msg*/, TObject* /*Obj*/, intptr_t /*WParam*/, intptr_t /*LParam*/) {}
    // The frame class used when an object names none (the browser's TallPropsFrm).
    virtual TClass DefaultPropsFrameClass() { return nullptr; }
    // The window of a menu's control (never nil), which receives OM_NewObject after a menu
    // command made an object.
    virtual HWND__* ControlWindow(TObject* /*Control*/) { return nullptr; }
};

TObjectBrowserService& ObjectBrowserService();
// Installs Service (not owned) for every later call; nullptr restores the default.
void SetObjectBrowserService(TObjectBrowserService* Service);

// The framework asks through these two, which keep a nil object from the service: the
// confirmation answers False and no tracking window opens.
bool ConfirmDelete(TTarnObject* Obj);
void TrackObject(TTarnObject* Obj, int32_t A, TTarnObject* Focus);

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
