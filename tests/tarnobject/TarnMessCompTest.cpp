/*
 * Exercises the TTarnMess component, which hears object messages sent with BroadcastObjMessage and
 * hands each one to one of its event callbacks. Most tests attach a TEventLog, which sets every
 * event to a recorder, then pick a watched object with SetWatchedObject and broadcast messages.
 * They then check the recorded lines, the objects passed and WatchedObject afterwards. Handlers
 * must be attached before the broadcast, and the log must outlive the component's use of its
 * recorders, because each recorder captures the log by pointer. Registration is checked through
 * the fixture's Imagedata listener list.
 */
#include "tarnobject/TarnMessComp.h"

#include <string>
#include <vector>

#include "tests/support/FreedMemory.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {
using TarnMess = NotifyFixture;

// Every event of the component, each writing "<event>:<message>:<object>" into the log.
struct TEventLog {
    // Lines and Objects grow together, one object per recorded line, except that ExchangeObject
    // pushes two objects (new, then old) for its single line; tests that compare Objects by
    // position rely on this.
    std::vector<std::string> Lines;
    std::vector<TObject*> Objects;

    // The handler copies the event name and captures this, so the log must stay alive for as long
    // as the component can still call it.
    TSM_DataChanged Record(const std::string& Event)
    {
        return [this, Event](uint32_t Msg, TObject* Obj) {
            Lines.push_back(Event + ":" + std::to_string(Msg));
            Objects.push_back(Obj);
        };
    }
    // Covers every event the tests observe; ExchangeObject has a two-object signature, so it
    // writes a bare name with no message number.
    void Attach(TTarnMess& M)
    {
        M.SetOnSetNewObject(Record("SetNewObject"));
        M.SetOnIamInserted(Record("IamInserted"));
        M.SetOnSobjDeleted(Record("SobjDeleted"));
        M.SetOnDataChanged(Record("DataChanged"));
        M.SetOnSobjToBeDeleted(Record("SobjToBeDeleted"));
        M.SetOnSObjNameChanged(Record("SObjNameChanged"));
        M.SetOnSobjSubsdirty(Record("SobjSubsdirty"));
        M.SetOnSObjExchanged(Record("SObjExchanged"));
        M.SetOnSobjStatusChanged(Record("SobjStatusChanged"));
        M.SetOnGeneralMessage(Record("GeneralMessage"));
        M.SetOnDataInc(Record("DataInc"));
        M.SetOnExchangeObject([this](TTarnObject* New, TTarnObject* Old) {
            Lines.push_back("ExchangeObject");
            Objects.push_back(New);
            Objects.push_back(Old);
        });
    }
};

// Builds the same text as Record, so expected lines compare equal; Line("SetNewObject", 0) matches
// the message number 0 that the component passes with that event.
std::string Line(const char* Event, uint32_t Msg)
{
    return std::string(Event) + ":" + std::to_string(Msg);
}
}

// Assigning only the SetNewObject event leaves the component inactive and out of the listener
// list, unlike the DataChanged event in the next test.
TEST_F(TarnMess, WithoutEventsTheComponentIsNotRegistered)
{
    TTarnMess M(nullptr);
    M.SetOnSetNewObject([](uint32_t, TObject*) {});
    EXPECT_FALSE(M.Active());
    EXPECT_TRUE(Imagedata->Listeners.empty());
}

// Once registered, the component stays registered when its handler is cleared; only Free takes it
// out of Imagedata's listeners.
TEST_F(TarnMess, AssigningAnEventRegistersAndClearingItDoesNot)
{
    auto* M = New<TTarnMess>(nullptr);
    int Calls = 0;
    M->SetOnDataChanged([&Calls](uint32_t, TObject*) { ++Calls; });
    EXPECT_TRUE(M->Active());
    M->SetOnDataChanged(nullptr);
    EXPECT_TRUE(M->Active());
    EXPECT_EQ(Imagedata->Listeners.size(), 1u);
    M->Free();
    EXPECT_TRUE(Imagedata->Listeners.empty());
}

// Messages with the names listed reach the event of the same name whatever object they are about;
// OM_BeginUpdate and OM_Activity reach GeneralMessage only when they are about the watched object,
// and about another object or no object they reach nothing.
TEST_F(TarnMess, EachMessageReachesItsEvent)
{
    auto* Watched = New<TTarnObject>();
    auto* Other = New<TTarnObject>();
    struct Case {
        uint32_t Msg;
        TTarnObject* Obj;
        const char* Event;   // nil: no event
    };
    const Case Cases[] = {
        {OM_DataChanged, Other, "DataChanged"},
        {OM_DataInc, Other, "DataInc"},
        {OM_IamInserted, Other, "IamInserted"},
        {OM_SobjDeleted, Other, "SobjDeleted"},
        {OM_SobjToBeDeleted, Other, "SobjToBeDeleted"},
        {OM_SObjNameChanged, Other, "SObjNameChanged"},
        {OM_SobjStatusChanged, Other, "SobjStatusChanged"},
        {OM_SobjSubsdirty, Other, "SobjSubsdirty"},
        {OM_BeginUpdate, Watched, "GeneralMessage"},
        {OM_Activity, Watched, "GeneralMessage"},
        {OM_BeginUpdate, Other, nullptr},
        {OM_EndUpdate, nullptr, nullptr},
    };
    // Each case gets its own component and log, so a stray event from one case cannot show up in
    // another.
    for (const Case& C : Cases) {
        TTarnMess M(nullptr);
        TEventLog Log;
        Log.Attach(M);
        M.SetWatchedObject(Watched);
        BroadcastObjMessage(C.Msg, C.Obj, 0);
        if (!C.Event) {
            EXPECT_TRUE(Log.Lines.empty()) << std::hex << C.Msg;
            continue;
        }
        // ASSERT stops the case here, before Lines[0] and Objects[0] are read from a log of the
        // wrong size.
        ASSERT_EQ(Log.Lines.size(), 1u) << C.Event;
        EXPECT_EQ(Log.Lines[0], Line(C.Event, C.Msg));
        EXPECT_EQ(Log.Objects[0], C.Obj);
    }
    Watched->Free();
    Other->Free();
}

TEST_F(TarnMess, AnExchangedWatchedObjectIsFollowed)
{
    auto* A = New<TTarnObject>();
    auto* B = New<TTarnObject>();
    TTarnMess M(nullptr);
    TEventLog Log;
    Log.Attach(M);
    M.SetWatchedObject(A);
    // The old object rides as the message object and the new one as the first parameter; the
    // component reports SObjExchanged with A, then ExchangeObject with new B and old A, then
    // SetNewObject with B and message 0, so Objects reads A, B, A, B.
    BroadcastObjMessage(OM_SObjExchanged, A, reinterpret_cast<intptr_t>(B));
    const std::vector<std::string> Expected = {Line("SObjExchanged", OM_SObjExchanged), "ExchangeObject",
                                               Line("SetNewObject", 0)};
    EXPECT_EQ(Log.Lines, Expected);
    EXPECT_EQ(Log.Objects, (std::vector<TObject*>{A, B, A, B}));
    EXPECT_EQ(M.WatchedObject(), B);

    // After the exchange only B is followed: its status change and BeginUpdate are reported, while
    // BeginUpdate about A yields nothing.
    Log.Lines.clear();
    BroadcastObjMessage(OM_SobjStatusChanged, B, 0);
    BroadcastObjMessage(OM_BeginUpdate, B, 0);
    BroadcastObjMessage(OM_BeginUpdate, A, 0);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{Line("SobjStatusChanged", OM_SobjStatusChanged),
                                                   Line("GeneralMessage", OM_BeginUpdate)}));
    A->Free();
    B->Free();
}

TEST_F(TarnMess, TheWatchedObjectIsDroppedWhenItIsToBeDeleted)
{
    auto* Watched = New<TTarnObject>();
    auto* Other = New<TTarnObject>();
    struct {
        const char* Name;
        TTarnObject* Going;
        TTarnObject* WatchedAfter;
        bool LaterMessageReported;
    } Cases[] = {
        {"the watched object goes", Watched, nullptr, false},
        {"another object goes", Other, Watched, true},
    };
    for (const auto& Case : Cases) {
        TTarnMess M(nullptr);
        TEventLog Log;
        Log.Attach(M);
        M.SetWatchedObject(Watched);
        // The first parameter names the object about to go; when it is the watched one,
        // WatchedObject becomes null and stays so.
        BroadcastObjMessage(OM_SobjToBeDeleted, Case.Going, reinterpret_cast<intptr_t>(Case.Going));
        EXPECT_EQ(Log.Lines, std::vector<std::string>{Line("SobjToBeDeleted", OM_SobjToBeDeleted)}) << Case.Name;
        EXPECT_EQ(M.WatchedObject(), Case.WatchedAfter) << Case.Name;
        // A later object may be given the same address: its messages are not the watched one's.
        Log.Lines.clear();
        BroadcastObjMessage(OM_BeginUpdate, Watched, 0);
        EXPECT_EQ(!Log.Lines.empty(), Case.LaterMessageReported) << Case.Name;
    }
    Watched->Free();
    Other->Free();
}

TEST_F(TarnMess, AWatchedObjectFreedWithItsOwnerIsDropped)
{
    // Root owns Parent and Sibling; Parent owns Child, which owns Grandchild.
    struct TTree {
        // Watched is a pointer to member, so one tree layout serves every case: a watched object
        // below the deleted Parent, or anywhere under a freed Root, is dropped, while a sibling or
        // the owner stays watched.
        TTarnObject* Root = New<TTarnObject>();
        TTarnObject* Parent = New<TTarnObject>();
        TTarnObject* Sibling = New<TTarnObject>();
        TTarnObject* Child = New<TTarnObject>();
        TTarnObject* Grandchild = New<TTarnObject>();
        TTree()
        {
            Root->EnsureSubObjects();
            Parent->EnsureSubObjects();
            Child->EnsureSubObjects();
            Root->AddSubObject(Parent, false);
            Root->AddSubObject(Sibling, false);
            Parent->AddSubObject(Child, false);
            Child->AddSubObject(Grandchild, false);
        }
    };
    struct {
        const char* Name;
        TTarnObject* TTree::*Watched;
        bool RootFreed;  // else Parent is deleted from Root
        bool Dropped;
    } Cases[] = {
        {"a child of the deleted object", &TTree::Child, false, true},
        {"a grandchild of the deleted object", &TTree::Grandchild, false, true},
        {"a grandchild of a freed root", &TTree::Grandchild, true, true},
        {"a sibling of the deleted object", &TTree::Sibling, false, false},
        {"the owner of the deleted object", &TTree::Root, false, false},
    };
    for (const auto& Case : Cases) {
        TTree Tree;
        TTarnObject* Watched = Tree.*Case.Watched;
        TTarnMess M(nullptr);
        // A handler is assigned so that the component is registered and hears the deletion; the
        // handler itself does nothing.
        M.SetOnSobjToBeDeleted([](uint32_t, TObject*) {});
        M.SetWatchedObject(Watched);
        if (!Case.RootFreed)
            Tree.Root->DeleteChild(Tree.Parent, true);
        else
            Tree.Root->Free();
        EXPECT_EQ(M.WatchedObject(), Case.Dropped ? nullptr : Watched) << Case.Name;
        // In the delete case Root is still alive and is freed here; in the freed-root case it is
        // already gone.
        if (!Case.RootFreed)
            Tree.Root->Free();
    }
}

// The component's events are the caller's code: a window that shows an object may go when
// the object goes, and its handler free the component with it. The component is then touched
// no more, and the other listeners still hear the message.
TEST_F(TarnMess, AComponentFreedByItsOwnEventIsNotUsedAfterwards)
{
    auto* A = New<TTarnObject>();
    auto* B = New<TTarnObject>();
    struct TCase {
        const char* Name;
        uint32_t Msg;
        intptr_t WParam;
    };
    const TCase Cases[] = {{"the watched object to be deleted", OM_SobjToBeDeleted, reinterpret_cast<intptr_t>(A)},
                           {"its sub-objects changed", OM_SobjSubsdirty, 0},
                           {"the watched object exchanged", OM_SObjExchanged, reinterpret_cast<intptr_t>(B)}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Doomed = New<TTarnMess>(nullptr);
        Doomed->SetWatchedObject(A);
        TTarnMess Other(nullptr);
        int OtherHeard = 0;
        // Other counts every event these three messages can reach, so a count of exactly one shows
        // it heard the message even though Doomed freed itself during the broadcast.
        Other.SetOnGeneralMessage([&OtherHeard](uint32_t, TObject*) { ++OtherHeard; });
        Other.SetOnSobjToBeDeleted([&OtherHeard](uint32_t, TObject*) { ++OtherHeard; });
        Other.SetOnSobjSubsdirty([&OtherHeard](uint32_t, TObject*) { ++OtherHeard; });
        Other.SetOnSObjExchanged([&OtherHeard](uint32_t, TObject*) { ++OtherHeard; });
        {
            TFreedMemoryWatch Watch;
            // The freeing handler goes on the event that this case's message reaches, so Doomed is
            // freed from inside its own event.
            switch (Case.Msg) {
            case OM_SobjToBeDeleted: Doomed->SetOnSobjToBeDeleted(FreeingHandler(Doomed)); break;
            case OM_SobjSubsdirty: Doomed->SetOnSobjSubsdirty(FreeingHandler(Doomed)); break;
            default: Doomed->SetOnSObjExchanged(FreeingHandler(Doomed)); break;
            }
            BroadcastObjMessage(Case.Msg, A, Case.WParam);
        }
        EXPECT_EQ(Doomed, nullptr);
        EXPECT_EQ(OtherHeard, 1);
    }
    A->Free();
    B->Free();
}

TEST_F(TarnMess, WithNothingWatchedAMessageWithoutObjectIsAboutTheWatchedObject)
{
    auto* B = New<TTarnObject>();
    TTarnMess M(nullptr);
    TEventLog Log;
    Log.Attach(M);
    // With no watched object, a message with a null object counts as about the watched one:
    // BeginUpdate reaches GeneralMessage, and an exchange from null to B makes B the watched
    // object.
    BroadcastObjMessage(OM_BeginUpdate, nullptr, 0);
    BroadcastObjMessage(OM_SObjExchanged, nullptr, reinterpret_cast<intptr_t>(B));
    EXPECT_EQ(Log.Lines,
              (std::vector<std::string>{Line("GeneralMessage", OM_BeginUpdate), Line("SObjExchanged", OM_SObjExchanged),
                                        "ExchangeObject", Line("SetNewObject", 0)}));
    EXPECT_EQ(M.WatchedObject(), B);
    B->Free();
}

TEST_F(TarnMess, NothingIsReportedOnceTheObjectSystemClosed)
{
    TTarnMess M(nullptr);
    TEventLog Log;
    Log.Attach(M);
    TObjMessage Message;
    Message.Msg = OM_DataChanged;
    // ObjSystemClosed is set only around the direct Dispatch and cleared before the checks, so a
    // failing expectation cannot leave it set for later tests.
    ObjSystemClosed = true;
    M.Dispatch(Message);
    ObjSystemClosed = false;
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(TarnMess, ChangedSubObjectsReachTheHookOnlyWhileAnObjectIsWatched)
{
    // Counts calls of the SubObjectsChanged hook and changes nothing else.
    struct TCountingMess : TTarnMess {
        using TTarnMess::TTarnMess;
        int Changes = 0;
        void SubObjectsChanged() override { ++Changes; }
    };
    auto* Watched = New<TTarnObject>();
    auto* Other = New<TTarnObject>();
    TCountingMess M(nullptr);
    TEventLog Log;
    Log.Attach(M);
    // With nothing watched the hook is not called, but the SobjSubsdirty event still is; once any
    // object is watched, a message about any object calls the hook, and the log then holds two
    // identical lines.
    BroadcastObjMessage(OM_SobjSubsdirty, Other, 0);
    EXPECT_EQ(M.Changes, 0) << "nothing watched";
    M.SetWatchedObject(Watched);
    BroadcastObjMessage(OM_SobjSubsdirty, Other, 0);
    EXPECT_EQ(M.Changes, 1) << "about any object once one is watched";
    EXPECT_EQ(Log.Lines, (std::vector<std::string>(2, Line("SobjSubsdirty", OM_SobjSubsdirty))));
    Watched->Free();
    Other->Free();
}
