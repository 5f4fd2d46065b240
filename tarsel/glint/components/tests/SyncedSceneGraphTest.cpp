// ctest-label: subsystem-16
// The synchronised scene graph: two threads using the wrapper at once run one after the other; one
// holding it past the (shortened) deadline makes the other throw "deadlock exception"; an exception
// of the wrapped graph leaves the wrapper unlocked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using svg::graphicElements::Element;
using svg::graphicElements::ElementList;
using svg::graphicElements::Matrix;
using svg::graphicElements::SceneGraph;
using svg::graphicElements::Style;

/// A scene graph whose setStyle waits until it is let go, and whose getTagName throws.
class SlowGraph : public svg::graphicElements::ISceneGraph {
public:
    // Raised once a thread is inside setStyle. The tests spin on it before starting their second
    // thread, so the first is known to be inside the wrapper's call by then.
    std::atomic<bool> entered{false};
    // Nothing sets this back to false, so once it is raised a later setStyle call passes its wait
    // loop at once.
    std::atomic<bool> release{false};
    // Threads inside setStyle at this moment; maxOverlap keeps the highest count seen, 1 if calls
    // never met and 2 if two did.
    std::atomic<int> overlapping{0};
    std::atomic<int> maxOverlap{0};

    // Counts itself in before raising entered and out only after release, so a second caller
    // arriving during the wait would see a count of 2 and record it in maxOverlap.
    bool setStyle(const Element&, const Style&) override {
        const int now = ++overlapping;
        if (now > maxOverlap) maxOverlap = now;
        entered = true;
        while (!release) std::this_thread::sleep_for(1ms);
        --overlapping;
        return true;
    }
    // Stands for a wrapped operation that fails midway, while the wrapper is still in its call.
    std::string getTagName(const Element&) const override { throw std::runtime_error("graph failed"); }

    // The rest does nothing.
    void invalidate() override {}
    void invalidateBounds() override {}
    void update(const Dimension&) override {}
    void computeBounds(const Dimension&) override {}
    Element getRootElement() const override { return nullptr; }
    void draw(std::shared_ptr<IDrawContext>) override {}
    bool setTransformation(const Element&, const Matrix&) override { return false; }
    bool setTransformationRef(const Element&, std::shared_ptr<Matrix>) override { return false; }
    bool setStyleRef(const Element&, std::shared_ptr<Style>) override { return false; }
    std::shared_ptr<Matrix> getTransformationRef(const Element&) const override { return nullptr; }
    Matrix getTransformation(const Element&) const override { return Matrix(); }
    Style getStyle(const Element&) const override { return Style(); }
    Style calculateStyle(const Element&) const override { return Style(); }
    Matrix calculateTransformation(const Element&) const override { return Matrix(); }
    std::shared_ptr<Style> getStyleRef(const Element&) const override { return nullptr; }
    void getChildren(const Element&, ElementList&, bool) const override {}
    void getChildrenByTag(const Element&, const std::string&, ElementList&, bool) const override {}
    void getChildrenByClass(const Element&, const std::string&, ElementList&, bool) const override {}
    void getChildrenById(const Element&, const std::string&, ElementList&, bool) const override {}
    void getClassNames(const Element&, std::vector<std::string>&) const override {}
    void getElementsByClass(const std::string&, ElementList&) const override {}
    void getElementsByTag(const std::string&, ElementList&) const override {}
    std::string getIdName(const Element&) const override { return ""; }
    Element getElementById(const std::string&) const override { return nullptr; }
    Rectangle getBoundingBox(const Element&) const override { return Rectangle::unset(); }
    void setVisible(const Element&, bool) override {}
    // Returns at once, so a delay or failure of isVisible through the wrapper comes from the
    // wrapper's lock and not from this graph.
    bool isVisible(const Element&) const override { return true; }
};

struct SyncedSceneGraphTest : ::testing::Test {
    SyncedSceneGraphTest() {
        tarsel::com::testing::LockTimeouts::shorten(std::chrono::milliseconds(200));  // 0.2 s instead of 30 s
        wrapper.bind(graph);
    }
    // The timeout is set through static calls and not held by the fixture, so it has to be put
    // back here or the short deadline would reach later tests.
    ~SyncedSceneGraphTest() override { tarsel::com::testing::LockTimeouts::restore(); }

    // Kept beside the wrapper so that a test can work the flags directly, without passing through
    // the lock that a waiting setStyle holds.
    std::shared_ptr<SlowGraph> graph = std::make_shared<SlowGraph>();
    SvgComponent::SyncedSceneGraph wrapper;
};

TEST_F(SyncedSceneGraphTest, TwoThreadsRunOneAfterTheOther) {
    // launch::async matters: a deferred call would run only at get(), and the loop below would
    // never see entered. The future's destructor also waits for its thread, so release must be set
    // before the scope ends.
    auto first = std::async(std::launch::async, [&] { return wrapper.setStyle(nullptr, Style()); });
    while (!graph->entered) std::this_thread::sleep_for(1ms);
    auto second = std::async(std::launch::async, [&] { return wrapper.setStyle(nullptr, Style()); });
    // Without a lock the second thread would enter setStyle during this pause and push maxOverlap
    // to 2. The pause must stay well under the fixture's 200 ms, or the second call would throw
    // instead of waiting.
    std::this_thread::sleep_for(50ms);  // the second waits, well inside its deadline
    graph->release = true;
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(graph->maxOverlap, 1);
}

TEST_F(SyncedSceneGraphTest, AHolderPastTheDeadlineMakesTheOtherThrow) {
    auto holder = std::async(std::launch::async, [&] { return wrapper.setStyle(nullptr, Style()); });
    while (!graph->entered) std::this_thread::sleep_for(1ms);
    // A different operation from the holder's, so this also shows that setStyle and isVisible
    // exclude each other.
    auto waiting = std::async(std::launch::async, [&] { return wrapper.isVisible(nullptr); });
    try {
        // get() rethrows here what the other thread threw, after roughly the 200 ms deadline.
        waiting.get();
        ADD_FAILURE() << "the second thread got the lock";
    } catch (const tarsel::com::DeadLockException& e) {
        EXPECT_STREQ(e.what(), "deadlock exception");
    }
    // Set only after the waiter has given up, so the holder kept the lock for the whole wait. Its
    // own call then still finishes normally.
    graph->release = true;
    EXPECT_TRUE(holder.get());
}

TEST_F(SyncedSceneGraphTest, AnExceptionOfTheGraphLeavesTheWrapperUnlocked) {
    EXPECT_THROW(wrapper.getTagName(nullptr), std::runtime_error);
    // Asked from another thread, because a lock that its owner may re-enter would let this thread
    // through even if it were still held. A lock left behind would make get() throw.
    auto other = std::async(std::launch::async, [&] { return wrapper.isVisible(nullptr); });
    EXPECT_TRUE(other.get());
    EXPECT_EQ(wrapper.getWrapped(), graph);
}

TEST(SyncedSceneGraphForwardingTest, OperationsReachTheWrappedGraph) {
    auto svg = SvgComponent::create();
    svg->setSvgString(
        "<svg width='20' height='20' xmlns='http://www.w3.org/2000/svg'>"
        "<g id='g' class='glint'><rect id='r' class='glint x' width='5' height='5'/></g></svg>");
    const auto wrapper = svg->getSceneGraph();
    // The same drawing reached without the wrapper: what is written through one must be readable
    // through the other.
    const auto plain = svg->getSvgObject()->getSceneGraph();
    const auto r = plain->getElementById("#r");
    EXPECT_EQ(wrapper->getElementById("#r"), r);
    EXPECT_EQ(wrapper->getTagName(r), "rect");
    EXPECT_EQ(wrapper->getIdName(r), "#r");
    EXPECT_EQ(wrapper->getRootElement(), plain->getRootElement());
    svg::graphicElements::ElementList found;
    // The rect's class is written as a small x, so the lookup by ".X" also shows that case is
    // ignored.
    wrapper->getChildrenByClass(plain->getElementById("#g"), ".X", found, false);
    EXPECT_EQ(found, svg::graphicElements::ElementList{r});
    wrapper->setVisible(r, false);
    EXPECT_FALSE(plain->isVisible(r));
    EXPECT_TRUE(wrapper->setTransformation(r, tarsel::math::scale2D(2, 2)));
    // Entry (0, 0) is the horizontal scale: 2 after the call, where an untouched identity matrix
    // would give 1.
    EXPECT_EQ(plain->getTransformation(r)(0, 0), 2.0);
}

}  // namespace
