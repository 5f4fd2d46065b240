// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processing/ModelObject.h"
#include "processing/testing/ModelKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace gwl::processing;
using namespace processing::testkit;
using Log = std::vector<std::string>;

// Each row connects one slot per answer, in order, and checks the result together with the number
// of slots that ran. For {true, false, true} the result must be false after 2 calls, so the third
// slot is never reached. A signal with no slots gives false, which is why an object without
// listeners has to agree without emitting.
TEST(BooleanCombiner, FirstRefusalEndsTheCall) {
    struct Case {
        std::vector<bool> answers;
        bool result;
        std::size_t called;
    };
    const std::vector<Case> cases = {
        {{}, false, 0},
        {{true}, true, 1},
        {{false}, false, 1},
        {{true, true, true}, true, 3},
        {{true, false, true}, false, 2},
        {{false, true}, false, 1},
    };
    for (const Case& c : cases) {
        boost::signals2::signal<bool(), BooleanCombiner> signal;
        std::size_t called = 0;
        // The counter is captured by reference so that all slots share it, the answer by value
        // because the loop variable is gone by the time the signal runs.
        for (bool answer : c.answers)
            signal.connect([&called, answer] {
                ++called;
                return answer;
            });
        EXPECT_EQ(signal(), c.result);
        EXPECT_EQ(called, c.called);
    }
}

TEST(ModelObjectRemoval, NoListenerAgreesWithoutAsking) {
    auto leaf = makeModelObject<LeafObject>();
    auto controller = std::make_shared<RecordingController>();
    EXPECT_TRUE(leaf->confirmRemoval());
    leaf->answer = false;
    EXPECT_FALSE(leaf->remove(controller));  // remove answers what removeFrom answers
    // The count rises although the answer was false: it records calls of removeFrom, not
    // successful removals.
    EXPECT_EQ(leaf->removedFrom, 1);
    leaf->answer = true;
    EXPECT_TRUE(leaf->remove(controller));
    EXPECT_EQ(leaf->removedFrom, 2);
}

TEST(ModelObjectRemoval, RefusedAndConfirmed) {
    struct Case {
        std::vector<bool> answers;
        bool removed;
        Log called;
    };
    const std::vector<Case> cases = {
        {{true, true}, true, {"l0", "l1"}},
        {{false, true}, false, {"l0"}},
        {{true, false, true}, false, {"l0", "l1"}},
    };
    for (const Case& c : cases) {
        auto leaf = makeModelObject<LeafObject>();
        Log log;
        // Listeners are named by position, so the log shows both the order of asking and where it
        // stopped: {true, false, true} leaves l0 and l1, without l2.
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            leaf->connectRemovalListener(listener(log, "l" + std::to_string(i), c.answers[i]));
        EXPECT_EQ(leaf->remove(std::make_shared<RecordingController>()), c.removed);
        EXPECT_EQ(leaf->removedFrom, c.removed ? 1 : 0);  // a refusal never reaches removeFrom
        EXPECT_EQ(log, c.called);
    }
}

TEST(ModelObjectRemoval, ListenerGetsTheObjectItself) {
    auto leaf = makeModelObject<LeafObject>();
    std::shared_ptr<ModelObject> seen;
    leaf->connectRemovalListener([&seen](std::shared_ptr<ModelObject> object) {
        seen = object;
        return true;
    });
    EXPECT_TRUE(leaf->confirmRemoval());
    EXPECT_EQ(seen, leaf);
}

TEST(ModelObjectRemoval, ClosedConnectionEndsTheSubscription) {
    auto leaf = makeModelObject<LeafObject>();
    Log log;
    // The connection is kept here only to close it later. Other tests drop the returned value and
    // their listeners stay subscribed.
    auto connection = leaf->connectRemovalListener(listener(log, "refuser", false));
    EXPECT_FALSE(leaf->confirmRemoval());
    connection.disconnect();
    EXPECT_TRUE(leaf->confirmRemoval());
    EXPECT_EQ(log, Log{"refuser"});
}

TEST(ModelObjectRemoval, OwnerThatDiedIsNeitherCalledNorCounted) {
    auto leaf = makeModelObject<LeafObject>();
    Log log;
    auto owner = std::make_shared<int>(0);
    // The second argument ties the subscription to the owner's lifetime. The listener refuses, so
    // an agreement after the owner's death can only mean that it was skipped.
    leaf->connectRemovalListener(listener(log, "owned", false), owner);
    EXPECT_FALSE(leaf->confirmRemoval());
    // This must drop the last strong reference, so the subscription may not keep its owner alive.
    owner.reset();
    // With no live listener left the object agrees without emitting.
    EXPECT_TRUE(leaf->confirmRemoval());
    EXPECT_TRUE(leaf->remove(std::make_shared<RecordingController>()));
    EXPECT_EQ(log, Log{"owned"});
    // A live owner's listener beside a dead one's is still asked.
    auto alive = std::make_shared<int>(1);
    leaf->connectRemovalListener(listener(log, "alive", true), alive);
    EXPECT_TRUE(leaf->confirmRemoval());
    EXPECT_EQ(log, (Log{"owned", "alive"}));
}

TEST(ModelObjectRemoval, SelfNotSetThrowsEvenWithoutListeners) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<LeafObject>(std::shared_ptr<LeafObject>&)> make;
    };
    // Both ways of lacking a self pointer must fail alike: confirmRemoval and remove throw, and
    // removeFrom is not reached.
    auto check = [](LeafObject& leaf) {
        try {
            leaf.confirmRemoval();
            ADD_FAILURE() << "no exception";
        } catch (const tarsel::com::exceptions::IllegalStateException& e) {
            EXPECT_STREQ(e.what(), "Null Pointer Exception.");
            EXPECT_EQ(e.file, "processing/ModelObject.cpp");
        }
        EXPECT_THROW(leaf.remove(std::make_shared<RecordingController>()),
                     tarsel::com::exceptions::IllegalStateException);
        EXPECT_EQ(leaf.removedFrom, 0);
    };
    auto never = std::make_shared<LeafObject>();  // self never set
    check(*never);
    // self set from a pointer that has expired since
    LeafObject stale;
    {
        auto other = makeModelObject<LeafObject>();
        // The other object dies at the end of this block, which leaves the stale object alive with
        // an expired self pointer.
        stale.setSelf(other);
    }
    Log log;
    // The empty log at the end shows that the self pointer is checked before any listener is
    // asked.
    stale.connectRemovalListener(listener(log, "never asked", true));
    check(stale);
    EXPECT_TRUE(log.empty());
}

TEST(ModelObjectRemoval, ListenerExceptionPassesAndNothingIsRemoved) {
    auto leaf = makeModelObject<LeafObject>();
    // The return type is spelled out because a lambda that only throws would deduce void.
    leaf->connectRemovalListener([](std::shared_ptr<ModelObject>) -> bool { throw std::runtime_error("no"); });
    EXPECT_THROW(leaf->remove(std::make_shared<RecordingController>()), std::runtime_error);
    EXPECT_EQ(leaf->removedFrom, 0);
}

// Listeners of one object stop at the first refusal, but children of an owner do not: after b
// refuses, c and d are still asked. The refusal then climbs from inner to owner.
TEST(ModelObjectRemoval, NestedOwnersAskEveryChildBeforeThemselves) {
    // owner -> {a, inner -> {b, c}, d}; b refuses.
    Log log;
    auto a = makeModelObject<LeafObject>();
    auto b = makeModelObject<LeafObject>();
    auto c = makeModelObject<LeafObject>();
    auto d = makeModelObject<LeafObject>();
    auto inner = makeModelObject<OwnerObject>();
    auto owner = makeModelObject<OwnerObject>();
    inner->owned = {b, c};
    // The order in this list is the order of asking, with inner's children taking inner's place
    // between a and d.
    owner->owned = {a, inner, d};
    a->connectRemovalListener(listener(log, "a", true));
    b->connectRemovalListener(listener(log, "b", false));
    c->connectRemovalListener(listener(log, "c", true));
    d->connectRemovalListener(listener(log, "d", true));
    inner->connectRemovalListener(listener(log, "inner", true));
    owner->connectRemovalListener(listener(log, "owner", true));

    auto controller = std::make_shared<RecordingController>();
    EXPECT_FALSE(owner->remove(controller));
    // Every child is asked despite b's refusal; the refused owners' own listeners are not.
    EXPECT_EQ(log, (Log{"a", "b", "c", "d"}));
    EXPECT_EQ(owner->removedFrom, 0);
    EXPECT_EQ(inner->removedFrom, 0);

    // Once b agrees, each owner asks itself after its children, and only the outer one is removed.
    log.clear();
    // A further listener does not replace the earlier one, so the owner is still refused.
    b->connectRemovalListener(listener(log, "b again", true));  // b's first listener still refuses
    EXPECT_FALSE(owner->remove(controller));
    log.clear();
    // A new leaf takes b's place, since no connection was kept to silence b's refusing listener.
    auto b2 = makeModelObject<LeafObject>();
    b2->connectRemovalListener(listener(log, "b2", true));
    inner->owned = {b2, c};
    EXPECT_TRUE(owner->remove(controller));
    EXPECT_EQ(log, (Log{"a", "b2", "c", "inner", "d", "owner"}));
    EXPECT_EQ(owner->removedFrom, 1);
    EXPECT_EQ(inner->removedFrom, 0);  // removing the owner is the owner's step alone
}

TEST(ModelObject, BaseDefaults) {
    auto leaf = makeModelObject<LeafObject>();
    leaf->setName("pin");
    EXPECT_EQ(leaf->getName(), "");
    // Starting with an entry shows that the call neither adds groups nor clears the caller's set.
    std::set<std::string> groups{"kept"};
    leaf->getParameterGroups(groups);
    EXPECT_EQ(groups, std::set<std::string>{"kept"});
    ModelObject::ParameterList parameters;
    leaf->getParameters("*", parameters);
    EXPECT_TRUE(parameters.empty());
    EXPECT_TRUE(ModelObject::isAllGroups("*"));
    // Only the exact text "*" means all groups; an empty name, a doubled star or a leading space
    // does not.
    for (const char* other : {"**", "", ".", " *"}) EXPECT_FALSE(ModelObject::isAllGroups(other)) << other;
}

}  // namespace
