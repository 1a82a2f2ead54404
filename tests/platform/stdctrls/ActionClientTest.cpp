/*
 * Tests TActionClient through a small component holding one, which supplies a link factory that
 * counts the links it makes and a change callback that records each sender with its check-defaults
 * flag. The component forwards its notifications to the client, which is how the client hears that
 * an action was freed. Each test builds an owner with the client and one action, and the fixture
 * frees the owner at the end.
 */
#include "platform/stdctrls/ActionClient.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/stdctrls/ActnList.h"

namespace {
// A client that only routes its Action to the shared helper and notes what it heard.
class TTestClient : public TComponent {
    TARN_CLASS(TTestClient, TComponent)
public:
    explicit TTestClient(TComponent* AOwner)
        : TComponent(AOwner),
          Client(
              this,
              [this] {
                  ++LinksMade;
                  return new TActionLink;
              },
              [this](TObject* Sender, bool CheckDefaults) { Changes.emplace_back(Sender, CheckDefaults); })
    {
    }

    // Sets csLoading, so that a later SetAction passes true as CheckDefaults.
    void Loading() { IncludeState(csLoading); }

    TActionClient Client;
    int LinksMade = 0;
    std::vector<std::pair<TObject*, bool>> Changes;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        // This is the path by which the client hears of a freed action, which the last test relies
        // on.
        Client.Notification(AComponent, Operation);
    }
};

struct TClientFixture {
    // Owner is made first so that the client and the action can be created with it as their owner.
    TClientFixture() : Owner(New<TComponent>(nullptr)), Client(New<TTestClient>(Owner)), Save(New<TAction>(Owner)) {}
    ~TClientFixture() { Owner->Free(); }

    TComponent* Owner;
    TTestClient* Client;
    TAction* Save;
};
}

TEST(ActionClient, AClientWithoutALinkHasNoActionToRun)
{
    TClientFixture F;
    EXPECT_EQ(F.Client->Client.Action(), nullptr);
    EXPECT_EQ(F.Client->Client.Link(), nullptr);
    EXPECT_FALSE(F.Client->Client.Execute());
}

TEST(ActionClient, LinkingMakesOneLinkAndCopiesTheActionCheckingDefaultsOnlyWhileLoading)
{
    TClientFixture F;
    auto* Open = New<TAction>(F.Owner);
    // Setting the same action twice makes one link and reports one change; switching to Open
    // reuses that link, so LinksMade stays 1, and only the change made while loading is reported
    // with CheckDefaults true.
    F.Client->Client.SetAction(F.Save);
    F.Client->Client.SetAction(F.Save);
    F.Client->Loading();
    F.Client->Client.SetAction(Open);
    EXPECT_EQ(F.Client->Client.Action(), Open);
    EXPECT_EQ(F.Client->LinksMade, 1);
    EXPECT_EQ(F.Client->Changes, (std::vector<std::pair<TObject*, bool>>{{F.Save, false}, {Open, true}}));
    // Clearing the action drops the link.
    F.Client->Client.SetAction(nullptr);
    EXPECT_EQ(F.Client->Client.Link(), nullptr);
    EXPECT_EQ(F.Client->Client.Action(), nullptr);
}

TEST(ActionClient, ExecuteRunsTheActionWithTheClientAsItsStarter)
{
    TClientFixture F;
    std::vector<TComponent*> Starters;
    // ActionComponent names the client only while the action runs, and is back to null after
    // Execute.
    F.Save->OnExecute = [&](TObject*) { Starters.push_back(F.Save->ActionComponent()); };
    F.Client->Client.SetAction(F.Save);
    EXPECT_TRUE(F.Client->Client.Execute());
    EXPECT_EQ(Starters, std::vector<TComponent*>{F.Client});
    EXPECT_EQ(F.Save->ActionComponent(), nullptr);
}

TEST(ActionClient, AFreedActionTakesTheLinkWithIt)
{
    TClientFixture F;
    auto* Other = New<TAction>(F.Owner);
    F.Client->Client.SetAction(F.Save);
    // Freeing an unrelated action leaves the link alone; freeing the linked one clears both action
    // and link, and Execute then answers false.
    Other->Free();
    EXPECT_EQ(F.Client->Client.Action(), F.Save);
    F.Save->Free();
    EXPECT_EQ(F.Client->Client.Action(), nullptr);
    EXPECT_EQ(F.Client->Client.Link(), nullptr);
    EXPECT_FALSE(F.Client->Client.Execute());
}
