/*
 * These tests check how a component frees the components it owns (last created first) and how
 * FreeNotification tells watchers before the freed component's own destructor body runs. They also
 * cover names that must be unique per owner ignoring case, the csDestroying and csLoading states,
 * life watches and TPersistent::Assign. TProbe writes its frees and lost targets to Journal, so
 * the tests that read Journal clear it first.
 */
#include "platform/core/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each entry is one event in order: a destructor body or a lost-target notice.
std::vector<std::string> Journal;

// A component that logs its own free and clears Watched when it is told that the watched component
// is being removed.
class TProbe : public TComponent {
    TARN_CLASS(TProbe, TComponent)
public:
    explicit TProbe(TComponent* AOwner, std::string Label = "probe") : TComponent(AOwner), FLabel(std::move(Label)) {}
    ~TProbe() override { Journal.push_back("free " + FLabel); }

    TComponent* Watched = nullptr;
    bool WasDestroyingWhenFreed = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        // The base handler runs first, so the base bookkeeping is done before the probe reacts.
        inherited::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == Watched) {
            Journal.push_back(FLabel + " lost its target");
            Watched = nullptr;
        }
    }

private:
    std::string FLabel;
};

// Assign copies Number from another TValue; any other source goes to the base Assign, which raises
// EConvertError.
class TValue : public TPersistent {
    TARN_CLASS(TValue, TPersistent)
public:
    int Number = 0;
    void Assign(TPersistent* Source) override
    {
        if (auto* Other = dynamic_cast<TValue*>(Source)) {
            Number = Other->Number;
            return;
        }
        inherited::Assign(Source);
    }
};

} // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst)
{
    Journal.clear();
    auto* Owner = new TProbe(nullptr, "owner");
    new TProbe(Owner, "a");
    new TProbe(Owner, "b");
    EXPECT_EQ(Owner->ComponentCount(), 2);
    Owner->Free();
    // "free owner" comes first because ~TProbe's body runs before the base destructor frees the
    // owned components, and those go newest first: b, then a.
    EXPECT_EQ(Journal, (std::vector<std::string>{"free owner", "free b", "free a"}));
}

TEST(Component, FreedChildLeavesItsOwner)
{
    TComponent Owner(nullptr);
    auto* A = new TProbe(&Owner, "a");
    auto* B = new TProbe(&Owner, "b");
    // Freeing A removes it from Owner, so B moves from index 1 to index 0 and index 1 becomes out
    // of range.
    A->Free();
    ASSERT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(Owner.Components(0), B);
    EXPECT_EQ(B->ComponentIndex(), 0);
    EXPECT_THROW(Owner.Components(1), EListError);
}

TEST(Component, FreeNotificationTellsTheWatcher)
{
    Journal.clear();
    TProbe Watcher(nullptr, "watcher");
    auto* Target = new TProbe(nullptr, "target");
    Watcher.Watched = Target;
    // Watcher is registered to receive opRemove when Target is freed; Watcher lives on the stack
    // past that point.
    Target->FreeNotification(&Watcher);
    Target->Free();
    EXPECT_EQ(Watcher.Watched, nullptr);
    // Told before the target's own parts go.
    EXPECT_EQ(Journal, (std::vector<std::string>{"watcher lost its target", "free target"}));
}

namespace {

// Keeps a list of its own of the components that use it; a user leaves the list when it
// hears the registry go.
class TRegistry : public TComponent {
    TARN_CLASS(TRegistry, TComponent)
public:
    using TComponent::TComponent;
    std::vector<TComponent*> Users;
    // Leave records the size of Users on each call, before removing anyone.
    std::vector<size_t> UsersSeenByLeavers;
    void Leave(TComponent* User)
    {
        UsersSeenByLeavers.push_back(Users.size());
        std::erase(Users, User);
    }
};

class TRegistryUser : public TComponent {
    TARN_CLASS(TRegistryUser, TComponent)
public:
    // The user adds itself to the registry's list and asks to be told when the registry is freed.
    // Seen must outlive the user, because it is held by reference.
    TRegistryUser(TRegistry* ARegistry, std::vector<size_t>& Seen) : TComponent(nullptr), Registry(ARegistry), FSeen(Seen)
    {
        Registry->Users.push_back(this);
        Registry->FreeNotification(this);
    }
    TRegistry* Registry;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == Registry) {
            // While the registry is being freed, the user leaves its list, copies the sizes
            // recorded so far into FSeen and drops the pointer.
            Registry->Leave(this);
            FSeen = Registry->UsersSeenByLeavers;
            Registry = nullptr;
        }
    }

private:
    std::vector<size_t>& FSeen;
};

}  // namespace

TEST(Component, AFreedComponentIsStillWholeWhileItsWatchersHearOfIt)
{
    auto* Registry = new TRegistry(nullptr);
    std::vector<size_t> FirstSaw;
    std::vector<size_t> SecondSaw;
    TRegistryUser First(Registry, FirstSaw);
    TRegistryUser Second(Registry, SecondSaw);
    // Second registered last and is told first. It sees size 2 and leaves, so First then records 1
    // and receives {2, 1}.
    Registry->Free();
    EXPECT_EQ(First.Registry, nullptr);
    EXPECT_EQ(Second.Registry, nullptr);
    // The last to ask hears first; each finds the registry's own list as it was.
    EXPECT_EQ(SecondSaw, (std::vector<size_t>{2}));
    EXPECT_EQ(FirstSaw, (std::vector<size_t>{2, 1}));
}

// A watch taken before a call that may free the component tells afterwards whether it lives,
// also when its owner freed it; a watch outlives the component it watches.
TEST(Component, ALifeWatchTellsWhetherTheComponentWasFreed)
{
    auto* Owner = New<TProbe>(nullptr, "owner");
    auto* Owned = New<TProbe>(Owner, "owned");
    auto* Other = New<TProbe>(nullptr, "other");
    // Each watch is taken before its component is freed and is asked only afterwards.
    const TLifeFlag::TWatch OwnerAlive = Owner->LifeWatch();
    const TLifeFlag::TWatch OwnedAlive = Owned->LifeWatch();
    const TLifeFlag::TWatch OtherAlive = Other->LifeWatch();
    EXPECT_TRUE(OwnerAlive());
    EXPECT_TRUE(OwnedAlive());
    Owner->Free();
    EXPECT_FALSE(OwnerAlive());
    // Owned was never freed directly; freeing its owner is enough to make its watch report false.
    EXPECT_FALSE(OwnedAlive());
    EXPECT_TRUE(OtherAlive());
    Other->Free();
    EXPECT_FALSE(OtherAlive());
}

TEST(Component, NamesAreUniquePerOwnerIgnoringCase)
{
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    A->SetName("Timer1");
    EXPECT_EQ(Owner.FindComponent("TIMER1"), A);
    // The clash is found ignoring case, and B keeps its empty name.
    EXPECT_THROW(B->SetName("timer1"), EComponentError);
    EXPECT_EQ(B->Name(), "");
}

TEST(Component, DestroyingStateReachesOwnedComponents)
{
    auto* Owner = new TComponent(nullptr);
    auto* Child = new TComponent(Owner);
    // BeforeDestruction marks the owned component as well. The following delete frees both, since
    // Child belongs to Owner.
    Owner->BeforeDestruction();
    EXPECT_TRUE(Owner->ComponentState().Contains(csDestroying));
    EXPECT_TRUE(Child->ComponentState().Contains(csDestroying));
    delete Owner;
}

TEST(Component, LoadedEndsTheLoadingState)
{
    TComponent Owner(nullptr);
    auto* Child = new TComponent(&Owner);
    Owner.BeginLoading();
    EXPECT_TRUE(Child->ComponentState().Contains(csLoading));
    // Loaded clears csLoading only on the component it is called on.
    Child->Loaded();
    EXPECT_FALSE(Child->ComponentState().Contains(csLoading));
}

TEST(Component, ClassReferenceCreatesWithOwner)
{
    TComponent Owner(nullptr);
    // The class reference builds a TProbe with the default label; Owner frees it at scope end.
    TComponent* Made = TProbe::StaticClass()->NewComponent(&Owner);
    EXPECT_EQ(Made->Owner(), &Owner);
    EXPECT_EQ(Made->ClassName(), "TProbe");
}

TEST(Persistent, AssignCopiesOrRefuses)
{
    TValue A, B;
    A.Number = 7;
    B.Assign(&A);
    EXPECT_EQ(B.Number, 7);
    TComponent Other(nullptr);
    try {
        // A TComponent is not a TValue, so TValue::Assign passes it on to the base, which refuses
        // it.
        B.Assign(&Other);
        FAIL();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a TComponent to a TValue");
    }
}
