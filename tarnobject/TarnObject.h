// TTarnObject: the base of every configurable object. It gives an object a name, an owner,
// an ordered list of sub-objects that it owns, state flags and change bits, a network
// identity, a stream layout, the field-description protocol through which views read and
// write its values without knowing its class, and the notifications that reach every view
// through the notification service.
//
// Subclasses:
// - register their class id in their unit's start-up: RegisterSobjClass<TMyObject>(Id, Name);
// - keep the default constructor to field set-up, and put what a new object needs in
//   InitNew (objects read from a stream do not run it);
// - map their fields in GetFieldPtr (answer their own field addresses, then call the base),
//   describe their columns in GetParams (AppendParam / AddParam), and append their stored
//   fields in StoreFields/LoadFields (base first) and their run-time state in
//   StoreState/LoadState.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Events.h"
#include "platform/core/Types.h"
#include "tarnobject/core/FieldKinds.h"
#include "tarnobject/core/SObjects.h"

class TAppStorage;
class TComponent;
class TMenuEntry;
class TTarnMenuItem;
struct HWND__;
struct TDropInfo;
struct TMenuContext;
class TCanvas;
class TStringList;

TARN_DECLARE_EXCEPTION(ETarnException, Exception);

// The source path that assertions of this unit carry.
inline constexpr const char* TarnObjectPath = "TarnObject\\tarnobject";

// Object flags.
constexpr uint8_t OF_DescendantChanged = 0x01;   // a descendant got change bits
constexpr uint8_t OF_DescendantModified = 0x02;  // a descendant got OF_Modified
constexpr uint8_t OF_Modified = 0x04;            // real-time changes pending
constexpr uint8_t OF_Destroying = 0x08;
constexpr uint8_t OF_Constructing = 0x10;        // every notification is suppressed
constexpr uint8_t OF_FreeStanding = 0x20;        // its destruction posts no deletion notice
constexpr uint8_t OF_Updating = 0x80;            // between BeginUpdate and EndUpdate

// Change bits.
constexpr uint8_t CH_Field = 0x01;
constexpr uint8_t CH_Order = 0x02;
constexpr uint8_t CH_SubItems = 0x04;
constexpr uint8_t CH_SubCleared = 0x08;
constexpr uint8_t CH_Name = 0x20;
constexpr uint8_t CH_Structure = 0x40;

// Capability query codes (Query).
constexpr uint8_t QC_UniqueIds = 1;   // children must have unique "ID" values
constexpr uint8_t QC_NoDelete = 2;    // deleting the given child is not allowed
constexpr uint8_t QC_Count = 3;       // the count shown for (FK_Integer, FI_Count)
constexpr uint8_t QC_NoDrag = 4;
constexpr uint8_t QC_NoEdit = 7;      // no Edit or Explore menu items
constexpr uint8_t QC_FirstId = 8;     // first "ID" of a new child without one
constexpr uint8_t QC_FrameMode = 9;   // property window mode
constexpr uint8_t QC_NoAdd = 10;

class TTarnObject;

// Where objects send their notifications and post their deferred calls. The notification
// hub installs its service with its window (SetNotifyWindow). Each operation's body here
// is what happens while none is installed: nothing is sent and no call is posted.
class TObjectNotifyService {
public:
    virtual ~TObjectNotifyService() = default;
    // Hands (message, object, A, B) to the views.
    virtual void Notify(uint32_t /*Msg*/, TTarnObject* /*Obj*/, intptr_t /*A*/, intptr_t /*B*/) {}
    // Posts Obj->DeferredCall(Code, Value) to the main thread; False when nothing posts.
    virtual bool PostDeferredCall(uint16_t /*Code*/, int32_t /*Value*/, TTarnObject* /*Obj*/) { return false; }
    // The same for DeferredCall(0xFFFF, Value), which keeps all 32 bits of Value.
    virtual bool PostDeferredCallLong(int32_t /*Value*/, TTarnObject* /*Obj*/) { return false; }
};

TObjectNotifyService& ObjectNotifyService();
// Installs Service (not owned) for every later call; nullptr restores the default.
void SetObjectNotifyService(TObjectNotifyService* Service);

// How objects that say nothing of their own look in the views. Each operation's body is
// what happens while none is installed.
class TObjectLookService {
public:
    virtual ~TObjectLookService() = default;
    // The image index of an object that names none of its own.
    virtual int32_t ImageIndex(TTarnObject* /*Obj*/, int32_t /*A*/, int32_t /*B*/) { return -1; }
    // Draws the (FK_Graphic, 0) field of Obj; answers whether it painted.
    virtual bool PaintGraphic(TTarnObject* /*Obj*/, TCanvas* /*Canvas*/, const TRect& /*Rect*/, int32_t /*Index*/,
                              int32_t /*X*/)
    {
        return false;
    }
    // A property-frame class that every object answers in place of its own, when not nil.
    virtual TClass PropsFrameClass() { return nullptr; }
};

TObjectLookService& ObjectLookService();
// Installs Service (not owned) for every later call; nullptr restores the default.
void SetObjectLookService(TObjectLookService* Service);

// The program-wide editing switch (always True); gates checked writes and structure
// commands.
bool IsEditingAllowed();
extern bool IsChannelEditAllowed;
// The command line holds "/DEBUG".
extern bool DebugMode;

// The classes an object can create as sub-objects.
using TClassArr = std::vector<TClass>;

// Called with each object of a walk; True is a match.
using TTraverseFunc = std::function<bool(TTarnObject* Obj)>;

// The parameter read-out a browser may take over; answers the number of parameters.
using TGetPdef = std::function<uint16_t(TTarnObject* S, TLParamDef& Arr, TParamsOpt& Opt, bool& DoDefault,
                                        uint32_t NodeIndex)>;
// A field write a control may handle itself (True = handled).
using TkaOnSetField = std::function<bool(TObject* Sender, TTarnObject* AObject, TSFieldKind FieldKind, uint32_t FieldId,
                                         void* Data)>;
using TkaInIncField = std::function<bool(TObject* Sender, TTarnObject* AObject, TSFieldKind FieldKind, uint32_t FieldId,
                                         int32_t IncX, int32_t IncY)>;

class TTarnObject : public TSobject {
    TARN_CLASS(TTarnObject, TSobject)
public:
    TTarnObject();
    ~TTarnObject() override;
    // Class id, then InitNew and AfterCreate (only AfterCreate for a loaded object); from
    // then on notifications are sent.
    void AfterConstruction() override;
    // Marks the object and the descendants it owns as being destroyed, leaves the owner
    // chain's id table and, for a root that is not free-standing, announces the deletion.
    void BeforeDestruction() override;
    void Dispatch(TMessage& Message) override;

    // ---- Identity and names ----
    TTarnObject* Owner() const { return FOwner; }
    // Sets the owner without notification; answers the object.
    TTarnObject* SetOwner(TTarnObject* AOwner);
    uint8_t Flags() const { return FFlags; }
    uint8_t Changes() const { return FChanges; }
    uint32_t UniqueId() const { return FUniqueId; }
    void SetUniqueId(uint32_t Value) { FUniqueId = Value; }
    // The object's own name (no fall-back to the class name).
    const std::string& GetStoredName() const { return FName; }
    bool HasName() const { return !FName.empty(); }
    // Renames unless the name is equal or RejectName refuses it.
    void SetName(const std::string& Value);
    void NameChanged();
    // Class id in decimal, "#", index in the owner.
    virtual std::string GetIdText();
    virtual void GetTypeId(TUniqueRef& Ref);
    // Flag 1: equal stored names; flag 2: the same number of sub-objects, pairwise alike.
    virtual bool SameAs(TTarnObject* Other, uint8_t Flags);
    bool IsWithinClass(int64_t AClassId) const;
    std::string GetRootName();

    // The name; without one the registered display name of the class id, else
    // "[class name]"; "[Error]" when composing it fails.
    virtual std::string GetName();
    virtual std::string GetDisplayName();
    virtual bool RejectName(const std::string& NewName);

    // ---- Ownership and sub-objects ----
    TSCollection* SubObjects() const { return FSubObjects; }
    // -1 without collection.
    int32_t GetSubCount() const;
    TTarnObject* GetSubObject(int32_t Index) const;
    int32_t IndexOfSub(TTarnObject* Child) const;
    int32_t GetIndex() const;
    bool HasSubObjects() const { return GetSubCount() > 0; }
    virtual void EnsureSubObjects();
    // Both answer Child once it is held, and nil when it was refused (no collection, an
    // invalid index, a veto, or an equal key in a sorted collection): nothing is sent then
    // and Child stays the caller's.
    TTarnObject* InsertSubObject(TTarnObject* Child, int32_t Index, bool Notify);
    TTarnObject* AddSubObject(TTarnObject* Child, bool Notify);
    // Removes and frees a sub-object unless the owner chain vetoes it; a collection that
    // keeps its items only lets it go.
    void DeleteChild(TTarnObject* Child, bool Notify);
    void DeleteChildAt(int32_t Index, bool Notify);
    // Frees every sub-object (a collection that keeps its items is only emptied); an object
    // with an owner then reports OM_SobjSubsdirty.
    virtual void ClearSubObjects();
    // Replaces the collection; the previous one is kept until ReleaseOldSubObjects.
    virtual void SetSubObjects(TSCollection* Coll);
    TSCollection* OldSubObjects() const { return FOldSubObjects; }
    // Frees the kept previous collection without its items (the hub, after delivering
    // OM_SobjSubsdirty).
    void ReleaseOldSubObjects();
    void SetFreeStanding(bool Value);
    bool IsFreeStanding() const { return (FFlags & OF_FreeStanding) != 0; }
    bool RootIsBusy();

    virtual void SubObjectAdded(TTarnObject* Child);
    virtual void SubObjectRemoved(TTarnObject* Child);
    virtual void RemovingSubObject(TTarnObject* Child);
    virtual void PlaceNewChild(int32_t& Index, TTarnObject* Child, bool FromDrop, bool& AsInsert);
    virtual void AssignFreeId(TTarnObject* Child);
    virtual void BroadcastDown(intptr_t A, intptr_t B);
    virtual void AttachBrowser(TObject* Browser);
    virtual void ExpandChanged(bool Expanded);

    // Mode $01 visits the object, $02 its children, $04 every level below; with FindFirst
    // the walk ends at the first match and answers the object (or the direct child through
    // which the match was found).
    virtual TTarnObject* Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst);
    TTarnObject* Iterate(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst);

    // ---- Owner chain (the base passes each call to the owner; the root answers 0/nil) ----
    virtual void AssignUniqueId(TTarnObject* Obj);
    virtual void RegisterUniqueId(TTarnObject* Obj, uint32_t Id);
    virtual void UnregisterUniqueId(TTarnObject* Obj, uint32_t Id, uint8_t Flag);
    // True vetoes the action.
    virtual bool BubbleEvent(TTarnObject* Sender, uint16_t Code, uint32_t Uid, TSFieldKind FieldKind, int32_t Index,
                             void* Data, uint8_t Flag);
    // Owner-chain calls for a root that trades data, texts or answers with the objects
    // below it: Data must not be nil; an object without owner answers 0.
    virtual int32_t BubbleData(uint16_t Code, void* Data, intptr_t A, intptr_t B);
    virtual int32_t BubbleText(uint16_t Code, void* Data, const std::string& S1, const std::string& S2);
    virtual int32_t BubbleQuery(uint16_t Code, intptr_t A, intptr_t B);
    virtual TTarnObject* FindObjectById(uint32_t Id, uint8_t Flag);
    virtual TTarnObject* FindTypedObject(uint16_t AClassId, uint32_t Id, uint8_t Flag);
    virtual TTarnObject* GetRoot();
    virtual uint8_t GetRootState();

    // ---- Flags, change bits and notifications ----
    virtual void SetFlags(uint8_t Value);
    void SetChanges(uint8_t Value, bool Mark);
    void AddChanges(uint8_t Bits, bool Mark);
    void MarkStructureChanged();
    virtual void SetConstructing();
    virtual void PublishChanges();
    virtual void FlushChanges(TSWriter& Writer);
    virtual TTarnObject* AsRealTime();
    // The object named in field notifications and asked for the property frame.
    virtual TTarnObject* NotifyTarget();

    // Hands (message, object, A, B) to the notification service.
    static void PostChange(uint32_t Msg, TTarnObject* Obj, intptr_t A, intptr_t B);
    void NotifyInserted();
    void NotifyDeleted();
    void NotifyToBeDeleted();
    void NotifyFieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Mark);
    void NotifyFieldIncremented(TSFieldKind FieldKind, uint32_t FieldId);
    // After remote updates, with FK_Undefined for any field; then, when asked, pending
    // window messages are processed.
    void NotifyDataChanged(bool ProcessMessages, TSFieldKind FieldKind, uint32_t FieldId);
    void SubObjectsChanged(bool Replaced, bool Cleared, bool Silent);
    void NotifyStatusChanged();
    virtual void FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent);
    virtual void StatusChanged();
    virtual void BeginUpdate();
    virtual void EndUpdate();

    // Deferred calls reach the object on the main thread through the notification
    // service; False while none is installed. Code $FFFF takes the long form.
    virtual bool PostDeferredCall(uint16_t Code, int32_t Value);
    virtual bool PostDeferredCallLong(int32_t Value, int32_t B);
    virtual void DeferredCall(uint16_t Code, int32_t Value);

    // ---- Persistence ----
    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
    virtual void StoreFields(TSWriter& Writer);
    virtual void LoadFields(TSReader& Reader);
    virtual void StoreAll(TSWriter& Writer);
    virtual void LoadAll(TSReader& Reader);
    virtual void StoreState(TSWriter& Writer);
    virtual void LoadState(TSReader& Reader);
    virtual void StoreSubObjects(TSWriter& Writer);
    // Accepts only a collection of TTarnObjects (nil items fail the assertion
    // "Subobject=NIL in ...", other objects raise EObjectStreamError).
    virtual void LoadSubObjects(TSReader& Reader);
    virtual void SaveToStorage(TAppStorage* Storage);
    virtual void LoadFromStorage(TAppStorage* Storage);
    virtual void InitNew();
    virtual void AfterCreate();

    // ---- Images and frames ----
    virtual int32_t GetImageIndex(int32_t A, int32_t B);
    virtual int32_t GetStateIndex();
    virtual TClass GetPropsFrameClass();
    virtual TTarnObject* FindReferrers(intptr_t A, intptr_t B);
    virtual int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2);

    // ---- Field-description protocol ----
    // The field map: subclasses answer their own fields, then call the base.
    virtual bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P);
    void* FieldPtrOrNil(TSFieldKind FieldKind, uint32_t FieldId);
    virtual std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number);
    virtual std::string GetParamText(const TLParam& Param, const TParamsOpt& Opt);
    virtual int32_t GetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number);
    virtual TDateTime GetFieldDateTime(uint32_t FieldId);
    TDateTime GetFieldDate(uint32_t FieldId);
    virtual std::string GetFieldName(TSFieldKind FieldKind, uint32_t FieldId);
    // Index -1: the text of Value; Index >= 0: the Index-th value name, its value in Value;
    // empty when there is none.
    virtual std::string GetEnumText(TSFieldKind FieldKind, uint32_t FieldId, int32_t Index, int32_t& Value);
    // A new list, the caller's: the sub-objects for (FK_Integer, FI_SubList), else the
    // value names of an enumerated field, each with its value in the object slot.
    virtual std::unique_ptr<TStringList, TObjectDeleter> GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId);
    std::unique_ptr<TStringList, TObjectDeleter> ListFromTextFunc(const std::function<std::string(int32_t)>& Func,
                                                                  int32_t MaxIndex);
    std::unique_ptr<TStringList, TObjectDeleter> ListSubObjects(TSFieldKind FieldKind, uint32_t FieldId, bool Extended,
                                                                bool WithNone, bool OneBased, bool AsObjects);
    virtual int CompareField(TTarnObject* Other, TSFieldKind FieldKind, uint32_t FieldId);

    // Data points at a value in the kind's storage form (a std::string for FK_Text, a
    // TBitsChange for the bit-set kinds; see FieldKinds.h).
    virtual void SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify);
    virtual void SetFieldIndexed(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify, uint16_t W1,
                                 uint16_t W2);
    // The user's write: False when refused (editing off, CanSetField); True once past the
    // checks, also when the owner chain vetoes the store.
    bool SetFieldChecked(bool Check, TSFieldKind FieldKind, uint32_t FieldId, void* Data, uint16_t W1, uint16_t W2);
    void ClearField(bool Check, TSFieldKind FieldKind, uint32_t FieldId);
    void ToggleBoolField(bool Check, uint32_t FieldId);
    // Flips bit BitNumber - 1 (1..32); nothing for 0.
    void ToggleBitField(bool Check, TSFieldKind FieldKind, uint32_t FieldId, uint8_t BitNumber);
    virtual bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId);
    virtual bool CanIncrement(TSFieldKind& FieldKind, uint32_t& FieldId, int32_t& Step);
    bool IncFieldChecked(bool Check, TSFieldKind FieldKind, uint32_t FieldId, int32_t IncX, int32_t IncY);
    bool IncField(TSFieldKind FieldKind, uint32_t FieldId, int32_t Step);
    virtual bool PaintField(TCanvas* Canvas, const TRect& Rect, TSFieldKind FieldKind, uint32_t FieldId, int32_t Index,
                            int32_t X);
    // For FK_UniqueId the object the reference names (nil when not found); else the object.
    virtual TTarnObject* ResolveReference(TSFieldKind FieldKind, uint32_t FieldId);
    virtual int32_t GetRefImageIndex(TSFieldKind FieldKind, uint32_t FieldId);
    TTarnObject* GetReferencedObject();
    TTarnObject* ResolveUniqueRef(const TUniqueRef& Ref);
    virtual void ApplyProperty(uint8_t Flag, uint16_t PropId, const void* Value);

    // Base: one column (FK_Text, 0) "Name", 120 pixels. Answers the number of parameters.
    virtual uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt);
    // AddParam at Index + 1, with Index advanced.
    virtual void AppendParam(TLParamDef& Arr, uint16_t& Index, TSFieldKind FieldKind, uint32_t FieldId,
                             const std::string& Caption, int32_t Width, int32_t Options, int32_t StatusMask,
                             int32_t DataMask, TTarnObject* Obj);
    // The free AddParam with this object when Obj is nil.
    void AddParam(TLParamDef& Arr, uint16_t Index, TSFieldKind FieldKind, uint32_t FieldId, const std::string& Caption,
                  int32_t Width, int32_t Options, int32_t StatusMask, int32_t DataMask, TTarnObject* Obj);

    // ---- Menus, drag and drop (defined in TarnMenus.cpp) ----
    // The classes of sub-object the object can create; answers their number. Base: none.
    virtual uint16_t GetSubClasses(TClassArr& Classes);
    uint16_t CountSubClasses();
    // The registered display name of the Index-th class, "Standard Subobject" when it has
    // none; empty for an index out of range.
    virtual std::string GetSubClassName(uint16_t Index);
    // A new object of the ClassIndex-th class; nil for an index out of range.
    virtual TTarnObject* CreateSubObject(uint16_t ClassIndex);
    // A new object of AClass made by its own constructor; nil for no class, a class that
    // needs arguments, or one that is no TTarnObject.
    virtual TTarnObject* NewOfClass(TClass AClass);
    // Creates and places a sub-object of the ClassIndex-th class (appended for Index < 0 or
    // a sorted collection) and posts OM_NewObject with it to Wnd; nil when editing or
    // adding is not allowed or the object could not be placed.
    TTarnObject* AddNewSubObject(HWND__* Wnd, int32_t Index, uint16_t ClassIndex);
    TTarnObject* AddNewOfClass(HWND__* Wnd, int32_t Index, TClass AClass);
    // Child is a sub-object whose deletion the object allows (QC_NoDelete).
    virtual bool CanDelete(TTarnObject* Child);
    // A new frame of FrameClass owned by AOwner; nil for no class.
    virtual TComponent* CreatePropsFrame(TComponent* AOwner, TClass FrameClass);
    // Opens the object's property window through the browser-window procedure.
    virtual void EditProperties(TObject* Sender);
    virtual bool ActivateWindow(bool QueryOnly);

    // Adds the object's menu items to Items (Mode 1: the full menu, 3: Edit, Explore and
    // Track only, 5: the reference edit item only), then asks the owner with Depth + 1.
    virtual void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                                uint32_t FieldId, TTarnObject* Target, int32_t Depth, const TMenuContext& Context,
                                intptr_t X);
    // The display name, after the class display name and ": " unless both begin alike.
    std::string GetMenuCaption();
    // NewTarnMenuItem with the object as the item's Obj; without OnClick the click runs
    // MenuItemClick.
    TTarnMenuItem* AddMenuItem(TObject* Control, TComponent* AOwner, uint16_t Command, const std::string& Caption,
                               TMenuEntry* ParentItem, intptr_t Param, TNotifyEvent OnClick = {});
    TTarnMenuItem* NewTarnMenuItem(TObject* Control, TComponent* AOwner, uint16_t Command, const std::string& Caption,
                                   TMenuEntry* ParentItem, intptr_t Param, TNotifyEvent OnClick);
    // Runs the item's command; a command that no longer applies does nothing.
    void MenuItemClick(TTarnMenuItem* Item);

    // The object that would take a drop of Source (nil = none) and the allowed actions.
    // Base: a drag collection asks for its first object; otherwise the owner is asked.
    virtual TTarnObject* CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t State, TDropInfo& Info);
    // Drops or pastes Source (an object or a drag collection, which is freed afterwards) at
    // DropTarget: copies (DM_Copy) or moves (DM_Move) it into the object that CanDrop
    // names; answers the placed copy. A move into the moved object's own subtree is refused.
    virtual TTarnObject* DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode,
                                     const TDropInfo& Info);

private:
    void AddClassMenuItems(TTarnObject* ClassOwner, TObject* Control, TComponent* AOwner, TMenuEntry* Items,
                           const std::string& Caption, uint16_t Command);
    TTarnObject* DropOne(TTarnObject* Dropped, TTarnObject* Taker, TTarnObject* DropTarget, uint8_t Mode,
                         bool Single);
    void MarkDestroying();
    void MarkAncestors(uint8_t Flag);
    void FixSubObjects();
    // Stores Child through Store under the gate and, when it is stored, becomes its owner.
    bool StoreSubObject(TTarnObject* Child, const std::function<bool()>& Store);
    bool ReSortInOwner(void* P, uint16_t NewValue);
    bool IsOwnersSortKey(const void* P) const;
    bool IdTakenUnder(TTarnObject* Child, uint16_t Id);
    std::string PseudoFieldText(uint32_t FieldId, uint16_t Number);

    TTarnObject* FOwner = nullptr;
    uint8_t FFlags = 0;
    uint8_t FChanges = 0;
    TSCollection* FSubObjects = nullptr;
    uint32_t FUniqueId = 0;
    std::string FName;
    TSCollection* FOldSubObjects = nullptr;
    bool FLoaded = false;
};

// A sub-object collection sorted by each child's "ID" (FK_Word, 0), compared unsigned.
class TWordIdColl : public TSortedCollection {
    TARN_CLASS(TWordIdColl, TSortedCollection)
public:
    using TSortedCollection::TSortedCollection;

    // The address of the child's ID field; 0 for an item without one.
    TSortKey KeyOf(void* Item) override;
    int Compare(TSortKey Key1, TSortKey Key2) override;
};

// True when Candidate is Obj or one of Obj's owners.
bool IsAncestorOrSelf(TObject* Obj, const void* Candidate);

// The object a reference names: nil for class id 0.
TTarnObject* UniqueRefObject(const TUniqueRef& Ref, TTarnObject* Obj);
// The referenced object's class, number and name; else the class display name and the
// number; else empty.
std::string UniqueRefText(const TUniqueRef& Ref, TTarnObject* Obj);

// The start-up of this unit: the class registry, class ids 101 and 4, DebugMode. Running
// it again does nothing.
void InitTarnObject();
