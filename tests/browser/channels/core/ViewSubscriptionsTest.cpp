/*
 * Tests view subscriptions on a TViewcollection. SubscribeView registers an object for a set of
 * message ids, and DispatchViewMessage hands a TChanMessage to the Dispatch of each object
 * subscribed to that id, in subscription order. A handler that throws does not stop the pass.
 * Subscriptions changed during a pass take effect only from the next pass.
 */
#include "browser/channels/core/ViewSubscriptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Events.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// Records each delivered id, then runs OnMessage so a test can react inside the pass.
class TRecorder : public TObject {
    TARN_CLASS(TRecorder, TObject)
public:
    std::function<void(TRecorder*, TChanMessage&)> OnMessage;
    std::vector<uint32_t> Received;
    void Dispatch(TMessage& Message) override
    {
        auto& M = static_cast<TChanMessage&>(Message);
        Received.push_back(M.Msg);
        Fire(OnMessage, this, M);
    }
};

class ViewSubscriptionTest : public ::testing::Test {
protected:
    TOwned<TViewcollection> List{New<TViewcollection>(256, 256)};
    TRecorder A, B, C;
};

TEST_F(ViewSubscriptionTest, DeliversByIdInOrderAndSwallowsRaises)
{
    std::vector<TObject*> Order;
    A.OnMessage = [&Order](TRecorder* R, TChanMessage&) {
        Order.push_back(R);
        // The exception must neither reach DispatchViewMessage's caller nor keep B from being
        // called.
        throw std::runtime_error("handler failed");
    };
    B.OnMessage = [&Order](TRecorder* R, TChanMessage& M) {
        Order.push_back(R);
        EXPECT_EQ(M.Obj, nullptr);
    };
    SubscribeView(List.get(), &A, {OM_ChanLevel, OM_ChanSet});
    SubscribeView(List.get(), &B, {OM_ChanLevel});
    SubscribeView(List.get(), &C, {OM_ChanReset});
    DispatchViewMessage(List.get(), OM_ChanLevel, nullptr, 0, 0);
    EXPECT_EQ(Order, (std::vector<TObject*>{&A, &B}));
    EXPECT_TRUE(C.Received.empty());
}

TEST_F(ViewSubscriptionTest, RemovedDuringPassAreNotCalledAddedAreNotCalled)
{
    // Inside the pass, A removes itself and B, which has not been called yet, and adds C.
    A.OnMessage = [this](TRecorder* Self, TChanMessage&) {
        UnsubscribeView(List.get(), Self);
        UnsubscribeView(List.get(), &B);
        SubscribeView(List.get(), &C, {OM_ChanRepaint});
    };
    SubscribeView(List.get(), &A, {OM_ChanRepaint, OM_ChanSet});
    SubscribeView(List.get(), &B, {OM_ChanRepaint});
    DispatchViewMessage(List.get(), OM_ChanRepaint, nullptr, 0, 0);
    EXPECT_EQ(A.Received.size(), 1u);
    EXPECT_TRUE(B.Received.empty());
    EXPECT_TRUE(C.Received.empty());
    EXPECT_EQ(List->Count(), 1);

    // The next pass reaches only C; A stays at one message because it unsubscribed.
    DispatchViewMessage(List.get(), OM_ChanRepaint, nullptr, 0, 0);
    EXPECT_EQ(A.Received.size(), 1u);
    EXPECT_EQ(C.Received.size(), 1u);
}

}  // namespace
