// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/ProcessorNode.h"
#include "processing/testing/ModelKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace gwl::processing;
using namespace processing::testkit;
using ::processing::parameter::Parameter;

// Each call wraps a newly created parameter, so neither a value nor a listener carries over from
// one case to the next. The limits are written to the parameter's fields before the adapter
// exists, and output becomes the parameter's read-only mark, which the adapter reports as
// isOutputParameter().
std::shared_ptr<ParameterAdapter> adapterOf(float min = 0.0f, float max = 1.0f, bool output = false) {
    auto p = Parameter::create(0);
    p->min = min;
    p->max = max;
    p->setReadOnly(output);
    return ParameterAdapter::create(p);
}

TEST(ParameterAdapter, SetValueThroughTheParameter) {
    struct Case {
        float in;
        float stored;
    };
    // Infinity is not treated as a very large number: it is stored as 0 just like NaN, while the
    // finite 7 and -9 are limited to the ends of the range.
    const std::vector<Case> cases = {
        {0.25f, 0.25f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {7.0f, 2.0f},    // the maximum
        {-9.0f, -1.0f},  // the minimum
    };
    for (const Case& c : cases) {
        auto adapter = adapterOf(-1.0f, 2.0f);
        // None of the cases expects 1.5, so a setValue() that stored nothing would fail the value
        // check. The listener is added after this write, so the one counted event belongs to the
        // call under test.
        adapter->getParameter()->setValue(1.5f);
        int events = 0;
        adapter->getValueChangedSender()->addValueChangedListener([&](void*, const float&) { ++events; });
        adapter->setValue(c.in);
        EXPECT_EQ(adapter->getValue(), c.stored) << c.in;
        EXPECT_EQ(events, 1);
    }
    // NaN into a range that excludes 0 ends at the nearer end.
    auto shifted = adapterOf(0.5f, 1.0f);
    shifted->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(shifted->getValue(), 0.5f);
}

TEST(ParameterAdapter, OutputParameterIgnoresSetValueAndSendsNothing) {
    auto adapter = adapterOf(0.0f, 1.0f, true);
    // Writing to the parameter directly works despite the read-only mark; the refusal tested below
    // is the adapter's. It also comes before the listener, so it cannot add to the event count.
    adapter->getParameter()->setValue(0.75f);  // the processor sets it
    int events = 0;
    adapter->getValueChangedSender()->addValueChangedListener([&](void*, const float&) { ++events; });
    // 0.1 lies within the range, so only the output mark can be the reason it is not stored.
    adapter->setValue(0.1f);
    EXPECT_TRUE(adapter->isOutputParameter());
    EXPECT_EQ(adapter->getValue(), 0.75f);
    EXPECT_EQ(events, 0);
}

TEST(ParameterAdapter, NamesAreTrimmedByEverySetter) {
    using Setter = void (ParameterAdapter::*)(const std::string&);
    // The casts pick the overload that takes a const std::string&, which lets one member pointer
    // type run all three setters through the same checks.
    for (Setter set :
         {static_cast<Setter>(&ParameterAdapter::setName), static_cast<Setter>(&ParameterAdapter::setParameterName),
          static_cast<Setter>(&ParameterAdapter::changeParameterName)}) {
        // A new adapter per setter keeps a setter that does nothing from passing on the name its
        // predecessor left.
        auto adapter = adapterOf();
        (adapter.get()->*set)("  \t cutoff freq \n ");
        EXPECT_EQ(adapter->getName(), "cutoff freq");
        // The trimmed name has to reach the parameter too. Only the outer white space goes; the
        // space between the two words stays.
        EXPECT_EQ(adapter->getParameter()->getName(), "cutoff freq");
    }
}

TEST(ParameterAdapter, DisplayLabelAndGroups) {
    auto adapter = adapterOf();
    adapter->setValue(0.5f);
    // Without a display text the value is shown with three decimals, so 0.5 gives "0.500". Once a
    // text is set it wins over the number, although the value is still 0.5.
    EXPECT_EQ(adapter->getDisplay(), "0.500");
    adapter->getParameter()->setDisplay("half");
    EXPECT_EQ(adapter->getDisplay(), "half");
    adapter->getParameter()->setUnit("dB");
    EXPECT_EQ(adapter->getLabel(), "dB");
    std::set<std::string> groups;
    // A single parameter has no groups or parameters below it, so both queries must leave the
    // caller's containers as they were.
    adapter->getParameterGroups(groups);
    EXPECT_TRUE(groups.empty());
    ModelObject::ParameterList all;
    adapter->getParameters("*", all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(ParameterAdapter().getValueChangedSender(), nullptr);  // unbound
}

TEST(ParameterAdapter, RemovalGoesToTheController) {
    for (bool host : {false, true}) {
        auto adapter = ParameterAdapter::create(Parameter::create(0), host);
        EXPECT_EQ(adapter->isHostParameter(), host);
        auto controller = std::make_shared<RecordingController>();
        // Tying the answer to the loop variable checks that remove() hands back the controller's
        // result in both directions, and comparing the whole call list also catches a second call.
        controller->answer = host;  // the controller keeps host parameters and says yes
        EXPECT_EQ(adapter->remove(controller), host);
        EXPECT_EQ(controller->calls, std::vector<std::string>{"removeParameter"});
        EXPECT_EQ(controller->asked.at(0), adapter);
    }
}

// The editor reads the display text while the value's owner rewrites it: every read is one of the
// texts written, never a mix (run under ThreadSanitizer this also shows the accesses are ordered).
TEST(ParameterAdapter, DisplayReadWhileItChangesIsNeverTorn) {
    auto adapter = adapterOf();
    auto parameter = adapter->getParameter();
    const std::string shortText = "lin";
    // The two texts differ in length as well as content, so each change also alters the size a
    // reader depends on, not just the characters.
    const std::string longText(200, 'x');
    // Both texts must be in place before the writer starts. Otherwise an early read could return
    // the formatted number, which is neither text and would count as torn.
    parameter->setDisplay(shortText);
    parameter->setUnit(shortText);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            parameter->setDisplay(i % 2 ? longText : shortText);
            parameter->setUnit(i % 2 ? longText : shortText);
        }
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        // Each read is kept in a local string, so both comparisons judge the same read. Calling
        // the getter twice could see two different valid texts.
        const std::string shown = adapter->getDisplay();
        const std::string label = adapter->getLabel();
        if (shown != shortText && shown != longText) ++torn;
        if (label != shortText && label != longText) ++torn;
    }
    // The flag has to be set before join(), because the writer loops until it sees it. The join in
    // turn must come before the locals go, since the thread uses them by reference.
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(NodeAdapter, PinsRemoveWithoutTheController) {
    auto pin = NodeAdapter::create(::processing::makePObject<::processing::StartNode>());
    auto controller = std::make_shared<RecordingController>();
    // Unlike a parameter adapter, a pin agrees to its removal itself: the result is true and the
    // controller records no call.
    EXPECT_TRUE(pin->remove(controller));
    EXPECT_TRUE(controller->calls.empty());
    // A pin takes no name: setName() leaves getName() empty and does not touch the node's own
    // name.
    pin->setName("in");
    EXPECT_EQ(pin->getName(), "");
    EXPECT_EQ(pin->getNode()->getName(), "startNode");
}

TEST(NodeConnection, EndsAndRemoval) {
    auto start = ::processing::makePObject<::processing::StartNode>();
    auto end = ::processing::makePObject<::processing::EndNode>();
    auto from = NodeAdapter::create(start);
    auto to = NodeAdapter::create(end);
    auto connection = NodeConnection::create(from, to);
    EXPECT_EQ(connection->getSource(), from);
    EXPECT_EQ(connection->getDestination(), to);
    // The nodes are reached through the adapters at the ends and must be the very objects passed
    // in, not copies.
    EXPECT_EQ(connection->getSourceNode(), start);
    EXPECT_EQ(connection->getDestinationNode(), end);
    connection->setName("wire");
    EXPECT_EQ(connection->getName(), "");

    // Runs the call and expects an IllegalArgumentException with exactly this text and source
    // file. An exception of another type is not caught here and fails the whole test.
    auto check = [](const std::function<void()>& call, const char* message) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.file, "processing/NodeAdapter.cpp");
        }
    };
    check([&] { connection->setSource(nullptr); }, "source node cannot be NULL");
    check([&] { connection->setDestination(nullptr); }, "destintaion node cannot be NULL");
    EXPECT_EQ(connection->getSource(), from);  // the ends stay
    EXPECT_EQ(connection->getDestination(), to);

    // The same connection is asked twice with a new controller each time, so the second answer,
    // false, has to come from that controller and not from the successful removal before it.
    for (bool inGraph : {true, false}) {
        auto controller = std::make_shared<RecordingController>();
        controller->answer = inGraph;  // an edge no longer in the graph: false
        EXPECT_EQ(connection->remove(controller), inGraph);
        EXPECT_EQ(controller->calls, std::vector<std::string>{"removeConnection"});
        EXPECT_EQ(controller->asked.at(0), connection);
    }
}

}  // namespace
