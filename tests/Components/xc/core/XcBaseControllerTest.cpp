/*
 * Checks how TXcBaseController announces a change: Changed() calls the controller's own OnChange
 * with the controller as sender, then each registered TXcChangeLink in the order added. Each
 * TListener appends its letter to a shared log, so a test compares one string with the order it
 * expects. The tests also cover update locks and the loading state holding announcements back,
 * links registered twice, and controllers or links freed, even in the middle of an announcement.
 */
#include "Components/xc/core/XcBaseController.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// A controller whose loading state the test sets, as a form builder does.
class TLoadingController : public TXcBaseController {
public:
    using TXcBaseController::TXcBaseController;
    // Lets a test enter the loading state that Loaded() ends.
    void StartLoading() { BeginLoading(); }
};

// The handler captures this, so a TListener must stay where it was built; a copy's handler would
// still write through the original.
struct TListener {
    TXcChangeLink Link;
    std::string* Log;
    TListener(std::string* ALog, char Mark) : Log(ALog)
    {
        Link.OnChange = [this, Mark](TObject* Sender) {
            // The sender a link hands its handler must be its own Sender(), which is null once no
            // controller holds it.
            EXPECT_EQ(Sender, Link.Sender());
            *Log += Mark;
        };
    }
};

TEST(XcBaseController, ChangedTellsItsOwnHandlerThenEveryLinkInOrder)
{
    std::string Log;
    TLoadingController Controller(nullptr);
    Controller.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Controller);
        Log += 'C';
    };
    TListener A(&Log, 'a'), B(&Log, 'b');
    Controller.AddChangeLink(&A.Link);
    // A null link is not registered, so only the two real links count.
    Controller.AddChangeLink(nullptr);
    Controller.AddChangeLink(&B.Link);
    EXPECT_EQ(A.Link.Sender(), &Controller);
    EXPECT_EQ(Controller.ClientCount(), 2);
    Controller.Changed();
    EXPECT_EQ(Log, "Cab");

    // While locked, Changed() tells nobody; UnlockUpdate(true) then sends one full announcement.
    Controller.LockUpdate();
    Controller.Changed();
    EXPECT_EQ(Log, "Cab");
    Controller.UnlockUpdate(true);
    EXPECT_EQ(Log, "CabCab");
}

TEST(XcBaseController, AControllerIsNotInheritableWhereOtherComponentsAre)
{
    TComponent Other(nullptr);
    TXcBaseController Controller(nullptr);
    EXPECT_TRUE(Other.ComponentStyle().Contains(csInheritable));
    EXPECT_FALSE(Controller.ComponentStyle().Contains(csInheritable));
}

TEST(XcBaseController, ALoadingControllerTellsNobody)
{
    std::string Log;
    TLoadingController Controller(nullptr);
    Controller.OnChange = [&](TObject*) { Log += 'C'; };
    TListener A(&Log, 'a');
    Controller.AddChangeLink(&A.Link);
    // Changes made during loading are dropped, not kept for later: after Loaded() only the next
    // change is heard.
    Controller.StartLoading();
    Controller.Changed();
    EXPECT_EQ(Log, "");
    Controller.Loaded();
    Controller.Changed();
    EXPECT_EQ(Log, "Ca");
}

TEST(XcBaseController, DestroyingTheControllerClearsEveryLinkAndLinksThenGoQuietly)
{
    std::string Log;
    auto Controller = std::make_unique<TXcBaseController>(nullptr);
    auto A = std::make_unique<TListener>(&Log, 'a');
    TListener B(&Log, 'b'), C(&Log, 'c');
    for (TXcChangeLink* Link : {&A->Link, &B.Link, &C.Link})
        Controller->AddChangeLink(Link);
    Controller.reset();
    EXPECT_EQ(A->Link.Sender(), nullptr);
    EXPECT_EQ(B.Link.Sender(), nullptr);
    EXPECT_EQ(C.Link.Sender(), nullptr);
    A.reset();
    A = std::make_unique<TListener>(&Log, 'a');
    // A link held by no controller still runs its own handler, with a null sender.
    A->Link.Changed();
    EXPECT_EQ(Log, "a");
}

TEST(XcBaseController, ALinkRegisteredTwiceKeepsItsSenderUntilItsLastEntryGoes)
{
    std::string Log;
    TXcBaseController Controller(nullptr);
    TListener A(&Log, 'a');
    Controller.AddChangeLink(&A.Link);
    Controller.AddChangeLink(&A.Link);
    Controller.Changed();
    EXPECT_EQ(Log, "aa");

    // Each registration is its own entry and is removed one at a time; Sender stays set until the
    // last entry goes, and removing an absent link changes nothing.
    Controller.RemoveChangeLink(&A.Link);
    EXPECT_EQ(Controller.ClientCount(), 1);
    EXPECT_EQ(A.Link.Sender(), &Controller);
    Controller.RemoveChangeLink(&A.Link);
    EXPECT_EQ(Controller.ClientCount(), 0);
    EXPECT_EQ(A.Link.Sender(), nullptr);
    Controller.RemoveChangeLink(&A.Link);
    EXPECT_EQ(Controller.ClientCount(), 0);
}

TEST(XcBaseController, ADestroyedLinkLeavesTheControllerWithNoEntryOfIt)
{
    std::string Log;
    TXcBaseController Controller(nullptr);
    TListener B(&Log, 'b');
    {
        TListener A(&Log, 'a');
        Controller.AddChangeLink(&A.Link);
        Controller.AddChangeLink(&B.Link);
        // Leaving this block destroys A, which takes both of its entries and leaves B's.
        Controller.AddChangeLink(&A.Link);
    }
    EXPECT_EQ(Controller.ClientCount(), 1);
    EXPECT_EQ(Controller.Clients(0), &B.Link);
    Controller.Changed();
    EXPECT_EQ(Log, "b");
}

TEST(XcBaseController, ALinkFreedByItsOwnHandlerLeavesTheLinksBehindItHearing)
{
    std::string Log;
    TXcBaseController Controller(nullptr);
    auto A = std::make_unique<TListener>(&Log, 'a');
    TListener B(&Log, 'b'), C(&Log, 'c');
    for (TXcChangeLink* Link : {&A->Link, &B.Link, &C.Link})
        Controller.AddChangeLink(Link);
    // The handler frees its own listener in the middle of the announcement; B and C, behind it,
    // must still be called, and A's entry must be gone.
    A->Link.OnChange = [&](TObject*) {
        Log += 'a';
        A.reset();
    };
    Controller.Changed();
    EXPECT_EQ(Log, "abc");
    EXPECT_EQ(Controller.ClientCount(), 2);
}

TEST(XcBaseController, AControllerFreedByAHandlerTellsNoLinkAfterIt)
{
    const struct {
        const char* Name;
        bool ByItsOwnHandler;
        const char* Heard;
    } Cases[] = {
        {"its own OnChange", true, ""},
        {"the first link's", false, "a"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Log;
        auto Controller = std::make_unique<TXcBaseController>(nullptr);
        TListener A(&Log, 'a'), B(&Log, 'b');
        Controller->AddChangeLink(&A.Link);
        Controller->AddChangeLink(&B.Link);
        // Freeing the controller inside a handler ends the announcement. Freed from its own
        // OnChange, it reaches no link; freed from the first link's handler, only that link has
        // been called. Either way both links end with a null sender.
        auto FreeController = [&](TObject*) { Controller.reset(); };
        if (C.ByItsOwnHandler)
            Controller->OnChange = FreeController;
        else
            A.Link.OnChange = [&](TObject* Sender) {
                Log += 'a';
                FreeController(Sender);
            };
        Controller->Changed();
        EXPECT_EQ(Log, C.Heard);
        EXPECT_EQ(A.Link.Sender(), nullptr);
        EXPECT_EQ(B.Link.Sender(), nullptr);
    }
}

}  // namespace
