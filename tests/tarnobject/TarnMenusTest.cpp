/*
 * Tests the popup menus that objects build, menu item handling, the platform menu made from the
 * tree, and drag and drop. Helper classes override sub classes, queries, drop acceptance, events,
 * field access and storage, so that each rule can be triggered. The ObjectMenus fixture registers
 * those classes, creates a Root folder and an empty TMenuEntry, and opens a window that records
 * each OM_NewObject. It also installs TScriptedBrowser, which answers delete confirmations and
 * logs opened browsers. MenuOf and Render turn a built menu into a string; Click rebuilds the menu
 * for an object and clicks one item by its caption.
 */
#include "tarnobject/TarnMenus.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/UtilWindow.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/SConstants.h"

namespace {
class TLeaf : public TTarnObject {
    TARN_CLASS(TLeaf, TTarnObject)
public:
    // TLeaf is registered under 9002 without a name, so it appears in menus as "Standard
    // Subobject".
    TClass GetPropsFrameClass() override { return TComponent::StaticClass(); }
};

// Creates folders and leaves, and takes any drop itself.
class TFolder : public TTarnObject {
    TARN_CLASS(TFolder, TTarnObject)
public:
    // New folders create their sub-object collection at once, so children can be added to them
    // straight away.
    void InitNew() override { EnsureSubObjects(); }
    uint16_t GetSubClasses(TClassArr& Classes) override
    {
        // Folder comes first and leaf second, and menus list the classes in that order. Items(0)
        // of "Add" is Folder and Items(1) is the leaf.
        Classes = {TFolder::StaticClass(), TLeaf::StaticClass()};
        return 2;
    }
    TTarnObject* CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t, TDropInfo&) override
    {
        Actions = DA_Copy | DA_Move;
        // Both copy and move are offered, and the folder takes any drop that has a source.
        return Source ? this : nullptr;
    }
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override
    {
        if (Code == QC_NoDelete && NoDelete)
            return 1;
        if (Code == QC_NoAdd && NoAdd)
            return 1;
        return TTarnObject::Query(Code, Obj, W1, W2);
    }
    bool NoDelete = false;
    bool NoAdd = false;
};

// Names for its children the object they refer to; a broken reference raises.
class TReferringFolder : public TFolder {
    TARN_CLASS(TReferringFolder, TFolder)
public:
    TTarnObject* Referenced = nullptr;
    bool Broken = false;
    // For FI_Reference the object referred to is returned in P itself, not the address of a field.
    // When Broken is set, the read raises instead.
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Special && FieldId == FI_Reference) {
            if (Broken)
                throw Exception("reference lost");
            P = Referenced;
            return true;
        }
        return TFolder::GetFieldPtr(FieldKind, FieldId, P);
    }
};

class TLeafFolder : public TFolder {
    TARN_CLASS(TLeafFolder, TFolder)
public:
    // With a single sub class, "Insert Sub" becomes a plain item, "Insert Sub: Standard
    // Subobject", with no sub-menu.
    uint16_t GetSubClasses(TClassArr& Classes) override
    {
        Classes = {TLeaf::StaticClass()};
        return 1;
    }
};

// Hands every drop on to another folder.
class TRedirectFolder : public TFolder {
    TARN_CLASS(TRedirectFolder, TFolder)
public:
    TTarnObject* Elsewhere = nullptr;
    // Only copy is offered, and the drop goes to Elsewhere whatever the source is. A null
    // Elsewhere means no taker.
    TTarnObject* CanDrop(TTarnObject*, uint16_t& Actions, uint8_t, TDropInfo&) override
    {
        Actions = DA_Copy;
        return Elsewhere;
    }
};

// Refuses new objects once told to, as an insert veto or a full collection would.
class TRefusingFolder : public TFolder {
    TARN_CLASS(TRefusingFolder, TFolder)
public:
    bool Refuse = false;
    bool BubbleEvent(TTarnObject* Sender, uint16_t Code, uint32_t Uid, TSFieldKind FieldKind, int32_t Index, void* Data,
                     uint8_t Flag) override
    {
        // Returning true on the before-add and before-insert events vetoes every new child while
        // Refuse is set.
        if (Refuse && (Code == EV_BeforeAdd || Code == EV_BeforeInsert))
            return true;
        return TFolder::BubbleEvent(Sender, Code, Uid, FieldKind, Index, Data, Flag);
    }
};

// Its children need unique IDs.
class TNumberingFolder : public TFolder {
    TARN_CLASS(TNumberingFolder, TFolder)
public:
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override
    {
        return Code == QC_UniqueIds ? 1 : TFolder::Query(Code, Obj, W1, W2);
    }
};

// A leaf with an "ID", copied with it.
class TNumbered : public TLeaf {
    TARN_CLASS(TNumbered, TLeaf)
public:
    uint16_t Number = 0;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Word && FieldId == 0) {
            P = &Number;
            return true;
        }
        return TLeaf::GetFieldPtr(FieldKind, FieldId, P);
    }
    // Number is written after the base fields and read back in the same order. A clone made by
    // copy or move therefore carries it.
    void StoreFields(TSWriter& Writer) override
    {
        TLeaf::StoreFields(Writer);
        Writer.WriteWord(Number);
    }
    void LoadFields(TSReader& Reader) override
    {
        TLeaf::LoadFields(Reader);
        Number = Reader.ReadWord();
    }
};

// Not registered: it is no class the objects offer.
class TUnregistered : public TTarnObject {
    // It is never passed to RegisterSobjClass, so AddNewOfClass rejects it.
    TARN_CLASS(TUnregistered, TTarnObject)
};

class TWatchedCollection : public TSDdragCollection {
    TARN_CLASS(TWatchedCollection, TSDdragCollection)
public:
    // Freed must point at a flag before the collection is destroyed, because the destructor sets
    // the flag unconditionally.
    bool* Freed = nullptr;
    ~TWatchedCollection() override { *Freed = true; }
};

class TCounted : public TObject {
public:
    explicit TCounted(int* Count) : FCount(Count) {}
    // Each destruction increments the shared counter, so the test can see how often a shared
    // object is freed.
    ~TCounted() override { ++*FCount; }

private:
    int* FCount;
};

// "Caption[Sub, Sub]|Caption" of the entries of a menu.
std::string Render(TMenuEntry* Menu)
{
    std::string S;
    for (int I = 0; I < Menu->Count(); ++I) {
        if (I)
            S += "|";
        S += Menu->Items(I)->Caption();
        if (Menu->Items(I)->Count())
            S += "[" + Render(Menu->Items(I)) + "]";
    }
    return S;
}

// The search is pre-order: an item is checked before its sub-items, and its sub-items before the
// next sibling. A match that is not a TTarnMenuItem comes back null.
TTarnMenuItem* FindItem(TMenuEntry* Menu, const std::string& Caption)
{
    for (int I = 0; I < Menu->Count(); ++I) {
        if (Menu->Items(I)->Caption() == Caption)
            return dynamic_cast<TTarnMenuItem*>(Menu->Items(I));
        if (TTarnMenuItem* Found = FindItem(Menu->Items(I), Caption))
            return Found;
    }
    return nullptr;
}

template <class T>
T* Child(TTarnObject* Owner, const std::string& Name)
{
    auto* Obj = New<T>();
    Obj->SetName(Name);
    Owner->AddSubObject(Obj, false);
    return Obj;
}

// Stored names of Owner's children, in collection order.
std::vector<std::string> Names(TTarnObject* Owner)
{
    std::vector<std::string> Result;
    for (int32_t I = 0; I < Owner->GetSubCount(); ++I)
        Result.push_back(Owner->GetSubObject(I)->GetStoredName());
    return Result;
}

class ObjectMenus : public testing::Test {
protected:
    void SetUp() override
    {
        InitTarnObject();
        // Each class gets a type code. Registered names appear in captions such as "Folder: F" and
        // "Leaf folder: One".
        RegisterSobjClass<TFolder>(9001, "Folder");
        RegisterSobjClass<TLeaf>(9002);
        RegisterSobjClass<TLeafFolder>(9003, "Leaf folder");
        RegisterSobjClass<TRedirectFolder>(9004, "Redirect");
        RegisterSobjClass<TReferringFolder>(9005, "Referring");
        RegisterSobjClass<TNumbered>(9006);
        Root = New<TFolder>();
        Root->SetName("Root");
        Menu = New<TMenuEntry>(nullptr);
        // The window records the object carried in WParam of each OM_NewObject, which arrives once
        // messages are processed. Every other message goes to the default handler.
        NewObjectWindow = AllocateHWnd([this](TMessage& M) {
            if (M.Msg == OM_NewObject)
                NewObjects.push_back(reinterpret_cast<TTarnObject*>(M.WParam));
            else
                DefaultUtilWindowProc(NewObjectWindow, M);
        });
        Browser.Window = NewObjectWindow;
        SetObjectBrowserService(&Browser);
    }
    void TearDown() override
    {
        // The browser service is removed before its window is destroyed. Menu goes before Root,
        // while the objects its items refer to still exist.
        SetObjectBrowserService(nullptr);
        DeallocateHWnd(NewObjectWindow);
        Menu->Free();
        Root->Free();
    }
    std::string MenuOf(TTarnObject* Obj, uint8_t Mode = 1, uint8_t Flags = 0)
    {
        Menu->Clear();
        TMenuContext Context;
        InitMenuContext(Context, Flags, 0);
        // The menu acts as both the browser and the item list. The column is FK_Text 0, the depth
        // is 0, and Obj is its own target.
        Obj->BuildPopupMenu(Menu, Mode, Menu, FK_Text, 0, Obj, 0, Context, 0);
        return Render(Menu);
    }
    void Click(TTarnObject* Obj, const std::string& Caption)
    {
        MenuOf(Obj);
        TTarnMenuItem* Item = FindItem(Menu, Caption);
        ASSERT_NE(Item, nullptr) << Caption;
        Item->Click();
    }

    // Answers the delete confirmation with ConfirmAnswer, names NewObjectWindow as every
    // control's window and notes the browser windows opened.
    struct TScriptedBrowser : TObjectBrowserService {
        bool ConfirmAnswer = false;
        HWND Window = nullptr;
        std::vector<std::pair<TTarnObject*, uint8_t>> Opened;
        // The confirmation answer is fixed by the test, and OpenBrowser only logs the object with
        // its flags.
        bool ConfirmDelete(TTarnObject*) override { return ConfirmAnswer; }
        HWND ControlWindow(TObject*) override { return Window; }
        TGeneralBrowser* OpenBrowser(TTarnObject* Obj, uint8_t Flags, TGetPdef, TAddBrowserProc) override
        {
            Opened.emplace_back(Obj, Flags);
            return nullptr;
        }
    };

    TFolder* Root = nullptr;
    TMenuEntry* Menu = nullptr;
    HWND NewObjectWindow = nullptr;
    std::vector<TTarnObject*> NewObjects;
    TScriptedBrowser Browser;
    // The reference binds after Browser is constructed, because members are initialized in
    // declaration order.
    std::vector<std::pair<TTarnObject*, uint8_t>>& Opened = Browser.Opened;
};

// The captions of Root's two sub classes, in the order GetSubClasses gives them.
constexpr const char* TwoClasses = "Folder|Standard Subobject";
}

TEST_F(ObjectMenus, EachObjectOffersTheCommandsItsClassesOwnerAndContextAllow)
{
    auto* F = Child<TFolder>(Root, "F");
    auto* L = Child<TLeaf>(F, "L1");
    auto* One = Child<TLeafFolder>(Root, "One");
    auto* SortedOwner = Child<TFolder>(Root, "Sorted");
    // A sorted collection that allows duplicates replaces the default one, so SortedOwner's
    // children live in a sorted collection.
    auto* Sorted = New<TSortedCollection>(4, 4);
    Sorted->SetDuplicates(true);
    SortedOwner->SetSubObjects(Sorted);
    auto* InSorted = Child<TLeaf>(SortedOwner, "S1");
    auto* Guarded = Child<TFolder>(Root, "Guarded");
    Guarded->NoDelete = true;
    auto* Kept = Child<TLeaf>(Guarded, "K");
    const std::string Sub = std::string("[") + TwoClasses + "]";
    struct Case {
        const char* Name;
        TTarnObject* Obj;
        uint8_t Mode;
        uint8_t Flags;
        std::string Expected;
    };
    // Root has no owner, so it offers only "Insert Sub". The child of a sorted collection loses
    // "Add". The child of a folder that refuses deletion loses "Delete". MCF_NoStructure and
    // MCF_RootOrAlone keep only the edit or explore item, unless MCF_DeleteAllowed is added. Mode
    // 3 keeps only that item, and mode 5 gives nothing for a plain column.
    const Case Cases[] = {
        {"leaf", L, 1, 0, "Edit L1|Insert" + Sub + "|Add" + Sub + "|Delete L1"},
        {"folder", F, 1, 0, "Explore Folder: F|Insert Sub" + Sub + "|Insert" + Sub + "|Add" + Sub + "|Delete Folder: F"},
        {"root", Root, 1, 0, "Explore Folder: Root|Insert Sub" + Sub},
        {"one class", One, 1, MCF_RootOrAlone, "Explore Leaf folder: One|Insert Sub: Standard Subobject"},
        {"sorted owner", InSorted, 1, 0, "Edit S1|Insert" + Sub + "|Delete S1"},
        {"owner refuses delete", Kept, 1, 0, "Edit K|Insert" + Sub + "|Add" + Sub},
        {"no structure", F, 1, MCF_NoStructure, "Explore Folder: F"},
        {"root or alone", L, 1, MCF_RootOrAlone, "Edit L1"},
        {"root or alone, delete allowed", L, 1, MCF_RootOrAlone | MCF_DeleteAllowed, "Edit L1|Delete L1"},
        {"edit items only", F, 3, 0, "Explore Folder: F"},
        {"reference item only", F, 5, 0, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(MenuOf(C.Obj, C.Mode, C.Flags), C.Expected) << C.Name;
}

TEST_F(ObjectMenus, TheOwnerTextColumnOffersToEditTheObjectReferredTo)
{
    auto* Lamp = Child<TLeaf>(Root, "Lamp");
    auto* Refs = Child<TReferringFolder>(Root, "Refs");
    auto* L = Child<TLeaf>(Refs, "L1");
    TMenuContext Context;
    InitMenuContext(Context, MCF_NoStructure, 0);
    // The menu is built for a chosen column of L with FK_Special, under a context that hides
    // structure commands.
    auto MenuOfColumn = [&](uint8_t Mode, uint32_t FieldId) {
        Menu->Clear();
        L->BuildPopupMenu(Menu, Mode, Menu, FK_Special, FieldId, L, 0, Context, 0);
        return Render(Menu);
    };
    struct Case {
        const char* Name;
        TTarnObject* Referenced;
        bool Broken;
        uint8_t Mode;
        uint32_t FieldId;
        const char* Expected;
    };
    // Only the FI_OwnerText column adds "Edit Lamp", and it comes before L's own item. A null
    // reference or one that raises leaves only L's item. Mode 5 keeps just the reference item.
    const Case Cases[] = {
        {"full menu", Lamp, false, 1, FI_OwnerText, "Edit Lamp|Edit L1"},
        {"reference item only", Lamp, false, 5, FI_OwnerText, "Edit Lamp"},
        {"another column", Lamp, false, 1, FI_DisplayName, "Edit L1"},
        {"nothing referred to", nullptr, false, 1, FI_OwnerText, "Edit L1"},
        {"a reference that raises", Lamp, true, 1, FI_OwnerText, "Edit L1"},
    };
    for (const Case& C : Cases) {
        Refs->Referenced = C.Referenced;
        Refs->Broken = C.Broken;
        EXPECT_EQ(MenuOfColumn(C.Mode, C.FieldId), C.Expected) << C.Name;
    }
    Refs->Referenced = Lamp;
    Refs->Broken = false;
    MenuOfColumn(5, FI_OwnerText);
    TTarnMenuItem* Edit = FindItem(Menu, "Edit Lamp");
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Command, MC_Edit);
    EXPECT_EQ(Edit->Target, Lamp);
    EXPECT_EQ(Edit->ImageIndex(), Lamp->GetImageIndex(0, 0));
    Edit->Click();
    // Edit opens the browser with flags 2 on the object referred to, not on L.
    const std::vector<std::pair<TTarnObject*, uint8_t>> Expected = {{Lamp, 2}};
    EXPECT_EQ(Opened, Expected);
}

TEST_F(ObjectMenus, AnObjectThatRefusesNewChildrenGetsNone)
{
    Root->NoAdd = true;
    // With the veto in place, nothing is created and nothing is announced to the window, even
    // after the queue is processed.
    EXPECT_EQ(Root->AddNewOfClass(NewObjectWindow, -1, TLeaf::StaticClass()), nullptr);
    EXPECT_EQ(Root->GetSubCount(), 0);
    Application->ProcessMessages();
    EXPECT_TRUE(NewObjects.empty());
}

TEST_F(ObjectMenus, ItemsCarryTheirObjectCommandAndClass)
{
    auto* L = Child<TLeaf>(Root, "L1");
    MenuOf(L);
    TTarnMenuItem* Edit = FindItem(Menu, "Edit L1");
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Command, MC_Edit);
    EXPECT_EQ(Edit->Obj, L);
    EXPECT_EQ(Edit->Target, L);
    // Items(1) of "Add" carries the leaf class, following the order of GetSubClasses.
    TTarnMenuItem* AddLeaf = dynamic_cast<TTarnMenuItem*>(FindItem(Menu, "Add")->Items(1));
    EXPECT_EQ(AddLeaf->Command, MC_Add);
    EXPECT_EQ(AddLeaf->ParamClass(), TLeaf::StaticClass());
}

TEST_F(ObjectMenus, InsertSubInsertAndAddCreateObjectsAndTellTheMenusWindow)
{
    auto* A = Child<TLeaf>(Root, "A");
    Child<TLeaf>(Root, "B");
    // The order goes from [A,B] to [new leaf,A,B]. The "Add" folder click appends [.., Folder],
    // and the last click appends a leaf to Root. Clicking the parent items "Add" and "Insert Sub"
    // only rebuilds the menu for the item clicks that follow; the count of five shows they create
    // nothing.
    Click(A, "Standard Subobject");   // under "Insert": before A
    Click(A, "Add");
    TTarnMenuItem* AddFolder = dynamic_cast<TTarnMenuItem*>(FindItem(Menu, "Add")->Items(0));
    AddFolder->Click();
    Click(Root, "Insert Sub");
    dynamic_cast<TTarnMenuItem*>(FindItem(Menu, "Insert Sub")->Items(1))->Click();
    ASSERT_EQ(Root->GetSubCount(), 5);
    EXPECT_TRUE(Is<TLeaf>(Root->GetSubObject(0)));
    EXPECT_EQ(Root->GetSubObject(1), A);
    EXPECT_TRUE(Is<TFolder>(Root->GetSubObject(3)));
    EXPECT_TRUE(Is<TLeaf>(Root->GetSubObject(4)));
    Application->ProcessMessages();
    const std::vector<TTarnObject*> Expected = {Root->GetSubObject(0), Root->GetSubObject(3), Root->GetSubObject(4)};
    // Each created object is announced once to the menu's window, in the order of creation.
    EXPECT_EQ(NewObjects, Expected);
}

TEST_F(ObjectMenus, DeleteNeedsTheConfirmation)
{
    Child<TLeaf>(Root, "A");
    for (bool Answer : {false, true}) {
        Browser.ConfirmAnswer = Answer;
        // The menu is rebuilt for each answer. A refused confirmation keeps A; an accepted one
        // deletes it.
        Click(Root->GetSubObject(0), "Delete A");
        EXPECT_EQ(Root->GetSubCount(), Answer ? 0 : 1);
    }
}

TEST_F(ObjectMenus, EditAndExploreOpenWindowsOnTheTarget)
{
    auto* F = Child<TFolder>(Root, "F");
    auto* L = Child<TLeaf>(F, "L");
    Click(L, "Edit L");
    Click(F, "Explore Folder: F");
    // Edit opens the browser with flags 2, and Explore with flags 0.
    const std::vector<std::pair<TTarnObject*, uint8_t>> Expected = {{L, 2}, {F, 0}};
    EXPECT_EQ(Opened, Expected);
}

TEST_F(ObjectMenus, PasteItemsDropTheirTargetOnTheObject)
{
    auto* Into = Child<TFolder>(Root, "Into");
    auto* A = Child<TLeaf>(Into, "A");
    auto* Other = Child<TFolder>(Root, "Other");
    auto* Source = Child<TLeaf>(Other, "S");
    // Each paste drops Source before A: first a copy, giving [Copy of S, A], then the move, giving
    // [Copy of S, S, A]. Other ends up empty.
    for (uint16_t Command : {MC_PasteCopy, MC_PasteMove}) {
        TTarnMenuItem* Paste = A->AddMenuItem(nullptr, nullptr, Command, "Paste", Menu, 0);
        Paste->Target = Source;
        Paste->Click();
    }
    EXPECT_EQ(Names(Into), (std::vector<std::string>{"Copy of S", "S", "A"}));
    EXPECT_EQ(Other->GetSubCount(), 0);
}

TEST_F(ObjectMenus, SubClassNamesAndNewSubObjects)
{
    EXPECT_EQ(Root->CountSubClasses(), 2);
    EXPECT_EQ(Root->GetSubClassName(0), "Folder");
    EXPECT_EQ(Root->GetSubClassName(1), "Standard Subobject");
    // An index past the last class gives an empty name, and CreateSubObject gives null.
    EXPECT_EQ(Root->GetSubClassName(2), "");
    EXPECT_EQ(Root->CreateSubObject(2), nullptr);
    EXPECT_EQ(Root->AddNewOfClass(nullptr, -1, TUnregistered::StaticClass()), nullptr);
    TTarnObject* Made = Root->AddNewOfClass(nullptr, -1, TLeaf::StaticClass());
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->Owner(), Root);
    auto* Bare = New<TTarnObject>();
    EXPECT_EQ(Bare->CountSubClasses(), 0);
    Bare->Free();
}

TEST_F(ObjectMenus, CanDeleteOnlyTheObjectsOwnChildren)
{
    auto* A = Child<TLeaf>(Root, "A");
    auto* Stranger = New<TLeaf>();
    EXPECT_TRUE(Root->CanDelete(A));
    EXPECT_FALSE(Root->CanDelete(Stranger));
    EXPECT_FALSE(Root->CanDelete(nullptr));
    Root->NoDelete = true;
    // While the folder refuses deletion, even its own child cannot be deleted.
    EXPECT_FALSE(Root->CanDelete(A));
    Stranger->Free();
}

TEST_F(ObjectMenus, MenuContextFlags)
{
    TMenuContext C;
    InitMenuContext(C, MCF_RootOrAlone, 42);
    C.SelectedCount = 3;
    EXPECT_EQ(C.Value, 42);
    EXPECT_FALSE(MenuContextNoEdit(C));
    // The no-edit setting is stored as MCF_NoStructure and leaves other flags alone. Clearing it
    // removes only that bit.
    SetMenuContextNoEdit(C, true);
    EXPECT_TRUE(MenuContextNoEdit(C));
    EXPECT_EQ(C.Flags, MCF_RootOrAlone | MCF_NoStructure);
    SetMenuContextNoEdit(C, false);
    EXPECT_EQ(C.Flags, MCF_RootOrAlone);
    ClearMenuContext(C);
    EXPECT_EQ(C.Flags, 0);
    EXPECT_EQ(C.SelectedCount, 0);
}

TEST_F(ObjectMenus, ObjectItemsAndRepeatedItemsAreRemovedFromTheTopLevel)
{
    auto* A = Child<TLeaf>(Root, "A");
    auto* Plain = New<TMenuEntry>(nullptr);
    Plain->SetCaption("Expand all");
    Menu->Add(Plain);
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Edit A", Menu, 0)->Target = A;
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Edit A twice", Menu, 0)->Target = A;
    Root->AddMenuItem(nullptr, nullptr, MC_Edit, "Edit A from its owner", Menu, 0)->Target = A;
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Edit with own click", Menu, 0, [](TObject*) {})->Target = A;
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Edit Root", Menu, 0)->Target = Root;
    // "Edit A twice" repeats the object, command and target of "Edit A" with no handler, so it
    // goes. An item made by another object, or one with its own click handler, stays.
    RemoveDuplicateMenuItems(Menu);
    EXPECT_EQ(Render(Menu), "Expand all|Edit A|Edit A from its owner|Edit with own click|Edit Root");
    // Every item an object added is removed, and only the plain entry is kept.
    RemoveObjectMenuItems(Menu);
    EXPECT_EQ(Render(Menu), "Expand all");
}

TEST_F(ObjectMenus, ARepeatedItemHasTheSameCommandTargetAndClickHandlerBoundToTheSameObject)
{
    auto* A = Child<TLeaf>(Root, "A");
    auto* B = Child<TLeaf>(Root, "B");
    const auto OwnClick = [](TObject*) {};
    const auto OtherClick = [](TObject*) {};
    struct TItemSpec {
        TTarnObject* Obj;
        uint16_t Command;
        TTarnObject* Target;
        TNotifyEvent OnClick;
    };
    struct Case {
        const char* Name;
        TItemSpec Earlier;
        TItemSpec Later;
        bool LaterRemoved;
    };
    // A later item is removed only when the object, the command, the target and the handler all
    // match. A handler matches when it has the same code bound to the same object. An item with a
    // handler never matches one without.
    const Case Cases[] = {
        {"the object's own click twice", {A, MC_Edit, A, {}}, {A, MC_Edit, A, {}}, true},
        {"another object's click", {A, MC_Delete, nullptr, {}}, {B, MC_Delete, nullptr, {}}, false},
        {"another target", {A, MC_Edit, A, {}}, {A, MC_Edit, B, {}}, false},
        {"another command", {A, MC_Edit, A, {}}, {A, MC_Explore, A, {}}, false},
        {"the same handler code", {A, 77, nullptr, OwnClick}, {A, 77, nullptr, OwnClick}, true},
        {"other handler code", {A, 77, nullptr, OwnClick}, {A, 77, nullptr, OtherClick}, false},
        {"the same code for another object", {A, 77, nullptr, OwnClick}, {B, 77, nullptr, OwnClick}, false},
        {"own handler and the object's click", {A, MC_Edit, A, OwnClick}, {A, MC_Edit, A, {}}, false},
    };
    for (const Case& C : Cases) {
        Menu->Clear();
        for (const TItemSpec* Spec : {&C.Earlier, &C.Later})
            Spec->Obj->AddMenuItem(nullptr, nullptr, Spec->Command, Spec == &C.Earlier ? "Earlier" : "Later", Menu, 0,
                                   Spec->OnClick)
                ->Target = Spec->Target;
        RemoveDuplicateMenuItems(Menu);
        EXPECT_EQ(Render(Menu), C.LaterRemoved ? "Earlier" : "Earlier|Later") << C.Name;
    }

    Menu->Clear();
    for (const char* Caption : {"Earlier", "Later"})
        Root->NewTarnMenuItem(nullptr, nullptr, MC_Edit, Caption, Menu, 0, {});
    RemoveDuplicateMenuItems(Menu);
    EXPECT_EQ(Render(Menu), "Earlier") << "items without any handler share one";

    Menu->Clear();
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Earlier", Menu, 0)->Target = A;
    TTarnMenuItem* WithSubItems = A->AddMenuItem(nullptr, nullptr, MC_Edit, "Later", Menu, 0);
    WithSubItems->Target = A;
    // A sub-item under the later item keeps it from being removed as a repeat.
    A->AddMenuItem(nullptr, nullptr, MC_Edit, "Sub", WithSubItems, 0);
    RemoveDuplicateMenuItems(Menu);
    EXPECT_EQ(Render(Menu), "Earlier|Later[Sub]") << "an item with sub-items stays";
}

namespace {
// Adds an owner-level command of its own to the menus of its children, as a box adds
// "Identify" to the menus of the rows under it.
class TIdentifyingFolder : public TFolder {
    TARN_CLASS(TIdentifyingFolder, TFolder)
public:
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override
    {
        inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
        // At depth 0 the folder is the object clicked on. At a greater depth it is building for a
        // descendant, so "Identify" is added only to its children's menus.
        if (Depth > 0)
            AddMenuItem(Browser, nullptr, 77, "Identify", Items, 0, [this](TObject*) { ++Identified; });
    }
    int Identified = 0;
};
}

TEST_F(ObjectMenus, MenusOfTwoObjectsMergedKeepEachObjectsCommandsAndTheOwnersOnce)
{
    auto* Owner = New<TIdentifyingFolder>();
    Owner->SetName("Owner");
    Root->AddSubObject(Owner, false);
    auto* L1 = Child<TLeaf>(Owner, "L1");
    auto* L2 = Child<TLeaf>(Owner, "L2");
    TMenuContext Context;
    ClearMenuContext(Context);
    L1->BuildPopupMenu(Menu, 1, Menu, FK_Text, 0, L1, 0, Context, 0);
    // Both children's menus go into one list. The second "Identify" shares its command, object and
    // handler code with the first, so RemoveDuplicateMenuItems drops it.
    L2->BuildPopupMenu(Menu, 1, Menu, FK_Text, 0, L1, 0, Context, 0);
    RemoveDuplicateMenuItems(Menu);
    const std::string Sub = std::string("[") + TwoClasses + "]";
    EXPECT_EQ(Render(Menu), "Edit L1|Insert" + Sub + "|Add" + Sub + "|Delete L1|Identify|Edit L2|Insert" + Sub + "|Add" +
                                Sub + "|Delete L2");
    // The one remaining "Identify" runs the owner's handler once.
    FindItem(Menu, "Identify")->Click();
    EXPECT_EQ(Owner->Identified, 1);
    Browser.ConfirmAnswer = true;
    FindItem(Menu, "Delete L2")->Click();
    EXPECT_EQ(Names(Owner), (std::vector<std::string>{"L1"}));
}

TEST_F(ObjectMenus, AnOwnedObjectIsFreedOnceWithTheItemsThatShareIt)
{
    int Freed = 0;
    auto* Shared = new TCounted(&Freed);
    TTarnMenuItem* First = Root->AddMenuItem(nullptr, nullptr, MC_Track, "Track", Menu, 0);
    TTarnMenuItem* Second = Root->AddMenuItem(nullptr, nullptr, MC_Track, "Track too", Menu, 0);
    First->Owned = Shared;
    Second->Owned = Shared;
    // Freeing the first item frees the shared object and clears the second item's pointer to it.
    // Freeing the second item then frees nothing more.
    First->Free();
    EXPECT_EQ(Freed, 1);
    EXPECT_EQ(Second->Owned, nullptr);
    Second->Free();
    EXPECT_EQ(Freed, 1);
}

TEST_F(ObjectMenus, TheTreeBecomesAPlatformMenuOnlyWhenAsked)
{
    auto* Hidden = New<TMenuEntry>(nullptr);
    Hidden->SetCaption("Hidden");
    Hidden->SetVisible(false);
    auto* Parent = New<TMenuEntry>(nullptr);
    Parent->SetCaption("Insert");
    auto* SubItem = New<TMenuEntry>(nullptr);
    SubItem->SetCaption("Leaf");
    SubItem->SetEnabled(false);
    Parent->Add(SubItem);
    auto* Last = New<TTarnMenuItem>(nullptr);
    Last->SetCaption("Crossed");
    Last->Cross = true;
    Menu->Add(Hidden);
    Menu->Add(Parent);
    Menu->Add(Last);

    // The invisible entry is left out, so there are two items: the "Insert" sub-menu and the
    // crossed item.
    HMENU Handle = CreateMenuHandle(Menu);
    ASSERT_EQ(GetMenuItemCount(Handle), 2);
    char Text[32] = {};
    GetMenuStringA(Handle, 0, Text, sizeof Text, MF_BYPOSITION);
    EXPECT_STREQ(Text, "Insert");
    HMENU Sub = GetSubMenu(Handle, 0);
    ASSERT_NE(Sub, nullptr);
    // A disabled entry becomes grayed, and a crossed item becomes owner-drawn.
    EXPECT_TRUE(GetMenuState(Sub, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(Handle, 1, MF_BYPOSITION) & MF_OWNERDRAW);
    const UINT SubId = GetMenuItemID(Sub, 0);
    const UINT LastId = GetMenuItemID(Handle, 1);
    // Item IDs map back to their entries, and an ID not in the tree gives null.
    EXPECT_EQ(MenuEntryOfId(Menu, SubId), SubItem);
    EXPECT_EQ(MenuEntryOfId(Menu, LastId), Last);
    EXPECT_EQ(MenuEntryOfId(Menu, 999), nullptr);
    // DestroyMenu also destroys the sub-menus attached to the handle.
    DestroyMenu(Handle);
}

TEST(MenuCross, TwoDiagonalsInsetFromTheSquareAtTheLeftEdge)
{
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = 60;
    // A negative height makes the DIB top-down, so row Y starts at Bits[Y * 60].
    Info.bmiHeader.biHeight = -20;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    HDC DC = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = CreateDIBSection(DC, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(DC, Bitmap);
    RECT All{0, 0, 60, 20};
    FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The cross is drawn in the square at the left of the rectangle, 20 × 20 from x = 10.
    DrawMenuCross(DC, RECT{10, 0, 60, 20});
    GdiFlush();
    auto Black = [&](int X, int Y) { return (static_cast<uint32_t*>(Bits)[Y * 60 + X] & 0xFFFFFF) == 0; };
    struct Case {
        int X, Y;
        bool Expected;
    };
    // The diagonals run from (13,3) to (26,16) and from (26,3) to (13,16), crossing near (19,9).
    // The square's corner (10,0), points just beyond the ends, points along the top row, and x =
    // 30 right of the square stay white.
    const Case Cases[] = {{13, 3, true},  {26, 16, true}, {26, 3, true},  {13, 16, true}, {19, 9, true},
                          {12, 2, false}, {27, 17, false}, {30, 10, false}, {10, 0, false}, {16, 3, false}};
    for (const Case& C : Cases)
        EXPECT_EQ(Black(C.X, C.Y), C.Expected) << C.X << "," << C.Y;
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
}

// ---- Drag and drop ----

TEST_F(ObjectMenus, ACopyDroppedOnAnObjectGoesBeforeItWithACopyName)
{
    struct Case {
        const char* Name;
        const char* Expected;
    };
    // A named copy is renamed "Copy of Lamp", while an unnamed copy stays unnamed.
    for (const Case C : {Case{"Lamp", "Copy of Lamp"}, Case{"", ""}}) {
        auto* Target = Child<TFolder>(Root, "T");
        auto* Before = Child<TLeaf>(Target, "B");
        auto* Source = Child<TLeaf>(Root, C.Name);
        TDropInfo Info;
        // Dropping on Before puts the copy in front of it inside Target, and the source stays
        // under Root.
        TTarnObject* Placed = Before->DropObjects(Source, Before, DM_Copy, Info);
        ASSERT_NE(Placed, nullptr) << C.Name;
        EXPECT_EQ(Placed->GetStoredName(), C.Expected);
        EXPECT_EQ(Target->GetSubObject(0), Placed);
        EXPECT_EQ(Source->Owner(), Root);
        // All of Root's children are cleared so that the next pass starts from an empty Root.
        Root->ClearSubObjects();
    }
}

TEST_F(ObjectMenus, MovingIntoAnotherOwnerLeavesOnlyTheCloneThere)
{
    auto* From = Child<TFolder>(Root, "From");
    auto* To = Child<TFolder>(Root, "To");
    auto* Moved = Child<TFolder>(From, "Moved");
    Child<TLeaf>(Moved, "Inner");
    TDropInfo Info;
    // A move into another owner places a clone with the same name and children, and removes the
    // original from From.
    TTarnObject* Placed = To->DropObjects(Moved, To, DM_Move, Info);
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(From->GetSubCount(), 0);
    ASSERT_EQ(To->GetSubCount(), 1);
    EXPECT_EQ(To->GetSubObject(0), Placed);
    EXPECT_EQ(Placed->GetStoredName(), "Moved");
    EXPECT_EQ(Names(Placed), std::vector<std::string>{"Inner"});
}

TEST_F(ObjectMenus, MovesThatCannotBeDoneLeaveEverythingAsItWas)
{
    auto* Moved = Child<TFolder>(Root, "Moved");
    auto* Inner = Child<TFolder>(Moved, "Inner");
    auto* Deep = Child<TLeaf>(Inner, "Deep");
    // A type code that no class is registered under: the object cannot be cloned.
    auto* Lone = Child<TLeaf>(Root, "Lone");
    // No class is registered under 9999, so Lone cannot be cloned.
    Lone->SetClassId(9999);
    auto* Stray = New<TFolder>();
    auto* Refusing = Child<TRefusingFolder>(Root, "Refusing");
    auto* Inside = Child<TLeaf>(Refusing, "Inside");
    Refusing->Refuse = true;
    TDropInfo Info;
    struct Case {
        const char* Name;
        TTarnObject* Receiver;
        TTarnObject* Source;
        uint8_t Mode;
    };
    // Each case is rejected: a move into itself or below itself, an object that cannot be cloned,
    // a target without owner, reference action 2, and a target under a vetoing folder. Each one
    // leaves every list as it was.
    const Case Cases[] = {
        {"into itself", Moved, Moved, DM_Move},
        {"into its child", Inner, Moved, DM_Move},
        {"next to its grandchild", Deep, Moved, DM_Move},
        {"an object that cannot be cloned", Moved, Lone, DM_Move},
        {"onto an object without owner", Stray, Moved, DM_Move},
        {"a reference action", Moved, Lone, 2},
        {"into a folder that refuses new objects", Refusing, Moved, DM_Move},
        {"next to an object of a folder that refuses new objects", Inside, Moved, DM_Move},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(C.Receiver->DropObjects(C.Source, C.Receiver, C.Mode, Info), nullptr) << C.Name;
        EXPECT_EQ(Names(Root), (std::vector<std::string>{"Moved", "Lone", "Refusing"})) << C.Name;
        EXPECT_EQ(Names(Moved), std::vector<std::string>{"Inner"}) << C.Name;
        EXPECT_EQ(Names(Inner), std::vector<std::string>{"Deep"}) << C.Name;
        EXPECT_EQ(Names(Refusing), std::vector<std::string>{"Inside"}) << C.Name;
    }
    Stray->Free();
}

TEST_F(ObjectMenus, MovingWithinItsOwnerPutsTheObjectBeforeTheDropTarget)
{
    struct Case {
        const char* Moved;
        const char* Onto;  // empty: the folder itself
        std::vector<std::string> Expected;
    };
    // A moved object goes before the object it is dropped on. Dropping on the folder appends it:
    // moving "A" onto "C" gives [B,A,C], and moving "A" onto the folder gives [B,C,A].
    const Case Cases[] = {
        {"C", "A", {"C", "A", "B"}},
        {"A", "C", {"B", "A", "C"}},
        {"A", "", {"B", "C", "A"}},
    };
    for (const Case& C : Cases) {
        auto* Folder = Child<TFolder>(Root, "F");
        std::map<std::string, TTarnObject*> Objects{{"", Folder}};
        for (const char* Name : {"A", "B", "C"})
            Objects[Name] = Child<TLeaf>(Folder, Name);
        TTarnObject* Receiver = Objects[C.Onto];
        TDropInfo Info;
        TTarnObject* Placed = Receiver->DropObjects(Objects[C.Moved], Receiver, DM_Move, Info);
        ASSERT_NE(Placed, nullptr) << C.Moved << " onto " << C.Onto;
        EXPECT_EQ(Placed->GetStoredName(), C.Moved);
        EXPECT_EQ(Names(Folder), C.Expected) << C.Moved << " onto " << C.Onto;
        Root->ClearSubObjects();
    }
}

TEST_F(ObjectMenus, AMovedObjectKeepsItsIdBesideItsOldPlace)
{
    auto* Folder = Child<TNumberingFolder>(Root, "F");
    auto* First = Child<TNumbered>(Folder, "one");
    auto* Second = Child<TNumbered>(Folder, "two");
    First->Number = 1;
    Second->Number = 2;
    TDropInfo Info;
    // Dropping First on Second, within the same numbering folder, puts it back in front of Second,
    // so the order is unchanged.
    auto* Placed = dynamic_cast<TNumbered*>(Second->DropObjects(First, Second, DM_Move, Info));
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Names(Folder), (std::vector<std::string>{"one", "two"}));
    // Within its own owner, the moved object keeps its Number of 1.
    EXPECT_EQ(Placed->Number, 1);
    EXPECT_EQ(Second->Number, 2);
}

TEST_F(ObjectMenus, AMovedObjectTakesAnotherIdWhereItsOwnIsHeldAlready)
{
    auto* From = Child<TNumberingFolder>(Root, "From");
    auto* To = Child<TNumberingFolder>(Root, "To");
    auto* Moved = Child<TNumbered>(From, "moved");
    auto* There = Child<TNumbered>(To, "there");
    Moved->Number = 1;
    There->Number = 1;
    TDropInfo Info;
    // "there" already holds Number 1 in To, so the clone placed in To has to take another number,
    // while There keeps 1.
    auto* Placed = dynamic_cast<TNumbered*>(There->DropObjects(Moved, To, DM_Move, Info));
    ASSERT_NE(Placed, nullptr);
    EXPECT_NE(Placed->Number, 1);
    EXPECT_EQ(There->Number, 1);
}

TEST_F(ObjectMenus, ADraggedCollectionIsDroppedObjectByObjectAndFreedOnce)
{
    auto* From = Child<TFolder>(Root, "From");
    auto* To = Child<TFolder>(Root, "To");
    auto* Parent = Child<TFolder>(From, "Parent");
    auto* Kid = Child<TLeaf>(Parent, "Kid");
    auto* Single = Child<TLeaf>(From, "Single");
    bool Freed = false;
    auto* Dragged = New<TWatchedCollection>();
    Dragged->Freed = &Freed;
    Dragged->Add(Parent);
    Dragged->Add(Kid);
    Dragged->Add(Single);
    TDropInfo Info;
    // Kid's own parent is also dragged, so Kid moves inside Parent rather than as a separate
    // entry. The collection is freed after the drop.
    EXPECT_NE(To->DropObjects(Dragged, To, DM_Move, Info), nullptr);
    EXPECT_TRUE(Freed);
    EXPECT_EQ(From->GetSubCount(), 0);
    EXPECT_EQ(Names(To), (std::vector<std::string>{"Parent", "Single"}));
    EXPECT_EQ(Names(To->GetSubObject(0)), std::vector<std::string>{"Kid"});
}

TEST_F(ObjectMenus, ADraggedCollectionThatNothingTakesIsFreedAllTheSame)
{
    auto* Folder = Child<TFolder>(Root, "Folder");
    auto* Source = Child<TLeaf>(Root, "S");
    auto* Stray = New<TLeaf>();
    struct Case {
        const char* Name;
        TTarnObject* Receiver;
        bool WithObject;
        uint8_t Mode;
    };
    // Reference action 2, a receiver without owner, and an empty collection all give null. Each
    // still frees the collection and leaves Root as it was.
    const Case Cases[] = {
        {"a reference action the base leaves to others", Folder, true, 2},
        {"no object takes the drop", Stray, true, DM_Copy},
        {"an empty collection", Folder, false, DM_Move},
    };
    for (const Case& C : Cases) {
        bool Freed = false;
        auto* Dragged = New<TWatchedCollection>();
        Dragged->Freed = &Freed;
        if (C.WithObject)
            Dragged->Add(Source);
        TDropInfo Info;
        EXPECT_EQ(C.Receiver->DropObjects(Dragged, C.Receiver, C.Mode, Info), nullptr) << C.Name;
        EXPECT_TRUE(Freed) << C.Name;
        EXPECT_EQ(Names(Root), (std::vector<std::string>{"Folder", "S"})) << C.Name;
        EXPECT_EQ(Folder->GetSubCount(), 0) << C.Name;
    }
    Stray->Free();
}

TEST_F(ObjectMenus, ATakerElsewhereReceivesTheDropItself)
{
    auto* Elsewhere = Child<TFolder>(Root, "Elsewhere");
    auto* Redirect = Child<TRedirectFolder>(Root, "Redirect");
    Redirect->Elsewhere = Elsewhere;
    auto* Source = Child<TLeaf>(Root, "S");
    bool Freed = false;
    auto* Dragged = New<TWatchedCollection>();
    Dragged->Freed = &Freed;
    Dragged->Add(Source);
    TDropInfo Info;
    // The redirecting folder passes the drop to Elsewhere, which receives the copy. Redirect gets
    // no child, and the collection is freed.
    TTarnObject* Placed = Redirect->DropObjects(Dragged, Redirect, DM_Copy, Info);
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Placed->Owner(), Elsewhere);
    EXPECT_EQ(Redirect->GetSubCount(), 0);
    EXPECT_TRUE(Freed);
}

TEST_F(ObjectMenus, CanDropAsksTheOwnerChainAndMarksTheQuestionPassedUp)
{
    auto* F = Child<TFolder>(Root, "F");
    auto* L = Child<TLeaf>(F, "L");
    auto* Source = Child<TLeaf>(Root, "S");
    auto* Stray = New<TLeaf>();
    uint16_t Actions = 0;
    TDropInfo Info;
    // The leaf passes the question to its owner F, which accepts with both actions. Info.PassedUp
    // is expected to be 2.
    EXPECT_EQ(L->CanDrop(Source, Actions, 0, Info), F);
    EXPECT_EQ(Actions, DA_Copy | DA_Move);
    EXPECT_EQ(Info.PassedUp, 2);
    ClearDropInfo(Info);
    EXPECT_EQ(Info.PassedUp, 0);
    // An object without owner finds no taker, and neither does an empty collection.
    EXPECT_EQ(Stray->CanDrop(Source, Actions, 0, Info), nullptr);
    auto* Empty = New<TSDdragCollection>();
    EXPECT_EQ(L->CanDrop(Empty, Actions, 0, Info), nullptr);
    Empty->Free();
    Stray->Free();
}
