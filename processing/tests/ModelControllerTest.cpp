// ctest-label: subsystem-4
// The model controller on a real graph: every built-in processor and a fixture plug-in created
// by type name, wired, given pins and removed again; host parameters and parameter connections;
// every refusal and every error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ModelController.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/PluginAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphKit.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/ModelKit.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace {

using namespace gwl::processing;
using ::processing::Graph;
using ::processing::testkit::TestAdapter;
using ::processing::testkit::TestHostInfo;

// The build defines GRIDWELL_BINARY_DIR, so the plug-ins must be built before these tests run. For
// example, fixture("gain") ends in "/fixtures/vst/gain.so".
std::string fixture(const std::string& kind) {
    return std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/" + kind + ".so";
}

// The library path becomes the quoted argument of the type name. The name part before the bracket
// is exactly "Plugin", which is what makes createNode hand the whole string to createPlugin
// instead of the model factory.
std::string vst(const std::string& kind) { return "gwl.processing.vst2x.Plugin('" + fixture(kind) + "')"; }

// A controller whose plug-in road is the test's: it records the type names that take it and
// answers what the test sets (or throws).
class PluginRoadController : public ModelController {
public:
    // Type names in call order, arguments included, so a test can check both which names took this
    // road and that they arrived unshortened.
    std::vector<std::string> asked;
    // By default the answer is an empty pointer, which createNode passes on as an empty result
    // without an error. Tests replace this function to make the road throw.
    std::function<std::shared_ptr<IProcessor>(const std::string&)> answer = [](const std::string&) {
        return std::shared_ptr<IProcessor>();
    };
    // The name is recorded before the answer runs, so it stays in the list even when the answer
    // throws.
    std::shared_ptr<IProcessor> createPlugin(std::string typeName) override {
        asked.push_back(typeName);
        return answer(typeName);
    }
};

// A controller bound to a fresh graph, the starting point of nearly every test here. The member
// order matters: the graph is made from the host, so the host is declared first. It is also
// destroyed last, which the graph needs because it only observes its host and does not keep it
// alive.
struct Rig {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<ModelController> controller = ModelController::create();

    Rig() {
        // The factory finds processors by name, so its types must be registered before the first
        // createNode. Each rig repeats the call, so it has to tolerate being run many times in one
        // process.
        registerModelFactoryTypes();
        controller->setGraph(graph);
    }

    // Runs one block and returns the left output only. The right input carries the negated level,
    // so swapped or mixed channels would change the result. The outputs start at 99, so a block
    // that writes nothing cannot pass for silence or for a correct level.
    std::vector<float> run(float level, std::uint32_t n = 64) {
        std::vector<float> inL(n, level), inR(n, -level), outL(n, 99.0f), outR(n, 99.0f);
        ::processing::testkit::runBlock(*graph, inL, inR, outL, outR, n);
        return outL;
    }

    // The tests take this count before an edit and compare it afterwards: an equal count shows
    // that a failed or undone edit left no pins or nodes behind.
    std::size_t objects() const { return graph->getObjects().size(); }

    // The pin must be a NodeAdapter, because the result of the cast is used unchecked. Tests call
    // it with pins the controller handed out.
    static std::shared_ptr<::processing::ProcessorNode> nodeOf(const std::shared_ptr<INode>& pin) {
        return std::dynamic_pointer_cast<NodeAdapter>(pin)->getNode();
    }
};

// Returns the text of the error createNode throws, or "no error" when it returns normally, which
// includes an empty result. An exception that is not a std::runtime_error passes through and fails
// the calling test.
std::string errorOf(ModelController& controller, const std::string& typeName, bool connectToExit = false) {
    try {
        controller.createNode(typeName, connectToExit);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(ModelController, EveryBuiltInProcessorIsCreatedWiredAndRemoved) {
    Rig rig;
    const std::size_t empty = rig.objects();
    std::vector<std::string> builtins;
    // The prefix has no dot after it on purpose: it takes "internal.Volume" and also
    // "internal-private.DCTester". The keys lack the "gwl.processing." part, which is added again
    // when the node is created.
    for (const auto& key : modelTypeKeys())
        if (key.rfind("internal", 0) == 0) builtins.push_back(key);
    // A guard for the loop below: if the prefix matched nothing, the loop would pass without
    // testing anything. Adding or dropping a built-in processor means changing this number.
    ASSERT_EQ(builtins.size(), 10u);
    for (const auto& key : builtins) {
        auto processor = rig.controller->createNode("gwl.processing." + key, false);
        ASSERT_TRUE(processor) << key;
        auto adapter = std::dynamic_pointer_cast<ProcessorAdapter>(processor);
        ASSERT_TRUE(adapter) << key;
        EXPECT_FALSE(std::dynamic_pointer_cast<PluginAdapter>(processor)) << key;
        // The adapter holds a weak pointer to itself; it must lock to the very object that
        // createNode returned.
        EXPECT_EQ(adapter->getSelf().lock(), adapter) << key;
        ASSERT_TRUE(rig.graph->contains(adapter->getProcessAdapter())) << key;
        EXPECT_GT(rig.objects(), empty) << key;

        // Holds up to two wires. A processor may lack one side, as the MIDI processor lacks
        // outputs, so each side is asked for its pin count before pin 0 is used.
        std::vector<std::shared_ptr<IConnection>> wires;
        if (processor->getNumInputs() > 0)
            wires.push_back(rig.controller->connectNodes(rig.controller->getEntryNode(), processor->getInput(0)));
        if (processor->getNumOutputs() > 0)
            wires.push_back(rig.controller->connectNodes(processor->getOutput(0), rig.controller->getExitNode()));
        for (const auto& wire : wires) {
            ASSERT_TRUE(wire) << key;
            auto audio = std::dynamic_pointer_cast<NodeConnection>(wire);
            EXPECT_TRUE(rig.graph->findEdge(audio->getSourceNode(), audio->getDestinationNode())) << key;
        }
        rig.run(0.25f);  // a block runs through whatever is wired

        // The wires to entry and exit are still in place here. That the object count returns to
        // its start and the edge count to zero shows that removing a processor takes its pins and
        // wires along.
        EXPECT_TRUE(processor->remove(rig.controller)) << key;
        EXPECT_FALSE(rig.graph->contains(adapter->getProcessAdapter())) << key;
        EXPECT_EQ(rig.objects(), empty) << key;
        EXPECT_EQ(rig.graph->getNumEdges(), 0u) << key;
        EXPECT_FALSE(rig.controller->removeProcessor(processor)) << key;  // gone already
        // These connection objects outlive their edges, which went with the processor. Removing
        // them now must report false instead of failing.
        for (const auto& wire : wires) EXPECT_FALSE(rig.controller->removeConnection(wire)) << key;
    }
}

TEST(ModelController, FixturePluginByTypeNameSoundsAndLeaves) {
    Rig rig;
    const std::size_t empty = rig.objects();
    // The name part "Plugin" goes to createPlugin, which does not connect to the exit.
    auto processor = rig.controller->createNode(vst("gain"), true);
    auto plugin = std::dynamic_pointer_cast<PluginAdapter>(processor);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->getSelf().lock(), plugin);
    EXPECT_EQ(plugin->getName(), "Fixture gain");
    EXPECT_EQ(plugin->getLocation(), fixture("gain"));
    // Its pins wired to its node, nothing else.
    EXPECT_EQ(rig.graph->getNumEdges(), plugin->getNumInputs() + plugin->getNumOutputs());
    // The call fills the list handed to it. The fixture has a single parameter, its gain, which
    // the sound checks below rely on.
    ModelObject::ParameterList gain;
    plugin->getParameters(".", gain);
    ASSERT_EQ(gain.size(), 1u);

    auto in = rig.controller->connectNodes(rig.controller->getEntryNode(), plugin->getInput(0));
    auto out = rig.controller->connectNodes(plugin->getOutput(0), rig.controller->getExitNode());
    ASSERT_TRUE(in && out);
    const auto sound = rig.run(0.25f);
    // The fixture multiplies by twice its parameter, so the expected level is computed from the
    // value the parameter has now, not from an assumed default.
    EXPECT_FLOAT_EQ(sound[10], 0.25f * 2.0f * gain[0]->getValue());

    // The host parameter drives the plug-in's parameter through a parameter connection.
    auto knob = rig.controller->getHostParameter(3);
    // The knob is set before it is connected, so the check after the connection shows that
    // connecting alone already passes the current value on. The second setValue then shows that
    // later changes follow too.
    knob->setValue(0.5f);
    auto link = rig.controller->connectParameters(knob, gain[0]);
    ASSERT_TRUE(link);
    EXPECT_FLOAT_EQ(gain[0]->getValue(), 0.5f);
    knob->setValue(0.25f);
    EXPECT_FLOAT_EQ(gain[0]->getValue(), 0.25f);
    // With the parameter at 0.25 the gain is 2 * 0.25 = 0.5, so an input of 0.25 comes out as
    // 0.125.
    EXPECT_FLOAT_EQ(rig.run(0.25f)[10], 0.25f * 2.0f * 0.25f);

    EXPECT_TRUE(rig.controller->removeConnection(out));
    // With nothing wired to the exit the graph must write zeros. Output left untouched would still
    // show the 99 from the rig.
    EXPECT_FLOAT_EQ(rig.run(0.25f)[10], 0.0f);
    // The entry wire and the parameter connection still exist when the plug-in leaves. The object
    // count must nevertheless fall back to that of the empty graph.
    EXPECT_TRUE(plugin->remove(rig.controller));
    EXPECT_EQ(rig.objects(), empty);
}

// Checks both values of the flag: with true, output 0 of the new processor has an edge to the end
// node; with false, the processor joins the graph without that edge.
TEST(ModelController, ConnectToExitWiresOutputZero) {
    Rig rig;
    auto tracker = rig.controller->createNode("gwl.processing.internal.PeakTracker", true);
    ASSERT_TRUE(tracker);
    auto node = std::dynamic_pointer_cast<ProcessorAdapter>(tracker)->getProcessAdapter();
    EXPECT_TRUE(rig.graph->findEdge(node->getOutputNode(0), rig.graph->getEndNode()));
    auto volume = rig.controller->createNode("gwl.processing.internal.Volume", false);
    auto volumeNode = std::dynamic_pointer_cast<ProcessorAdapter>(volume)->getProcessAdapter();
    EXPECT_FALSE(rig.graph->findEdge(volumeNode->getOutputNode(0), rig.graph->getEndNode()));
}

TEST(ModelController, OnlyTheExactNamePluginGoesToThePluginRoad) {
    Rig rig;
    auto road = std::make_shared<PluginRoadController>();
    road->setGraph(rig.graph);
    const std::size_t empty = rig.objects();
    // "Plugin" in any package takes the plug-in road; connectToExit plays no part there.
    for (const std::string name : {"gwl.processing.modeltest.Plugin", "gwl.processing.vst2x.Plugin('a.so')",
                                   "gwl.processing.internal.Plugin(1, 2)"})
        EXPECT_FALSE(road->createNode(name, true)) << name;
    // All three names arrive in order and whole, including the arguments in brackets. The package
    // does not decide: even "internal.Plugin" takes this road and not the factory.
    EXPECT_EQ(road->asked,
              (std::vector<std::string>{"gwl.processing.modeltest.Plugin", "gwl.processing.vst2x.Plugin('a.so')",
                                        "gwl.processing.internal.Plugin(1, 2)"}));
    // Names that differ in case or length go to the model factory, which knows none of them.
    for (const std::string name : {"gwl.processing.vst2x.plugin('a.so')", "gwl.processing.vst2x.Plugins('a.so')",
                                   "gwl.processing.vst2x.PLUGIN('a.so')"})
        EXPECT_EQ(errorOf(*road, name), "creating " + name + " failed: " + name + " not found");
    // Still the three names from before, so none of the near misses reached createPlugin before it
    // failed in the factory.
    EXPECT_EQ(road->asked.size(), 3u);
    EXPECT_EQ(rig.objects(), empty);
}

TEST(ModelController, CreateNodeFailuresAreWrappedAndLeaveTheGraphAsItWas) {
    Rig rig;
    // One processor is already present, so the counts below also show that a failed creation does
    // not disturb what was in the graph before.
    auto volume = rig.controller->createNode("gwl.processing.internal.Volume", false);
    const std::size_t before = rig.objects();
    const std::uint64_t vertices = rig.graph->getNumVertices();
    const std::uint64_t adapters = rig.graph->getNumProcessAdapters();

    // One failing creation and its expected text. When starts ends in a space, the rest of the
    // message is left open; otherwise starts is the entire message. It must not be empty, because
    // its last character is read.
    struct Case {
        std::string typeName;
        bool connectToExit;
        std::string starts;    // the whole text starts so
        std::string contains;  // and holds this
    };
    const std::string unknown = "gwl.processing.internal.Nope";
    const std::string midi = "gwl.processing.internal.MidiProcessor";
    const std::vector<Case> cases = {
        {unknown, false, "creating " + unknown + " failed: " + unknown + " not found", ""},
        {"no type at all", false, "creating no type at all failed: no type at all not found", ""},
        {"gwl.processing.internal.Pan(1, 2, 3)", false, "creating gwl.processing.internal.Pan(1, 2, 3) failed: ", ""},
        // A processor without outputs cannot feed the exit: it leaves the graph again.
        {midi, true, "creating " + midi + " failed: ", "OutOfBound-OutputNodes"},
        {"gwl.processing.vst3x.Plugin('x.vst3')", false, "creating gwl.processing.vst3x.Plugin('x.vst3') failed: ", ""},
    };
    for (const Case& c : cases) {
        const std::string text = errorOf(*rig.controller, c.typeName, c.connectToExit);
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        // For example, the text for the unknown name ends in "not found" and is compared in full,
        // while the text for Pan with three arguments ends in "failed: " and is checked only as a
        // prefix.
        if (c.starts.back() != ' ') {
            EXPECT_EQ(text, c.starts);
        }
        if (!c.contains.empty()) {
            EXPECT_NE(text.find(c.contains), std::string::npos) << text;
        }
        // Three counts are compared because a half-undone creation could leave a pin, a vertex or
        // an adapter behind on its own. The MIDI case tests this hardest, since it fails only
        // after the processor has entered the graph.
        EXPECT_EQ(rig.objects(), before) << c.typeName;
        EXPECT_EQ(rig.graph->getNumVertices(), vertices) << c.typeName;
        EXPECT_EQ(rig.graph->getNumProcessAdapters(), adapters) << c.typeName;
    }
    // Failures on the plug-in road are wrapped the same way: something that is no std::exception,
    // and the graph's owner check.
    auto road = std::make_shared<PluginRoadController>();
    road->setGraph(rig.graph);
    // An int carries no message, so the wrapper has to put "unknown error." in its place.
    road->answer = [](const std::string&) -> std::shared_ptr<IProcessor> { throw 7; };
    EXPECT_EQ(errorOf(*road, "gwl.processing.x.Plugin"), "creating gwl.processing.x.Plugin failed: unknown error.");
    auto otherHost = std::make_shared<TestHostInfo>();
    auto other = Graph::create(otherHost);
    // The adapter is first given to the other graph, which makes that graph its owner. When the
    // answer below adds it to the rig's graph, the owner check throws from inside createPlugin,
    // and createNode must wrap that text as well.
    auto owned = std::make_shared<TestAdapter>(rig.host, 1, 1);
    other->getJanitor()->addProcessAdapter(owned);
    road->answer = [&](const std::string&) -> std::shared_ptr<IProcessor> {
        rig.graph->getJanitor()->addProcessAdapter(owned);
        return {};
    };
    const std::string text = errorOf(*road, "gwl.processing.x.Plugin");
    EXPECT_EQ(text.rfind("creating gwl.processing.x.Plugin failed: ", 0), 0u) << text;
    EXPECT_NE(text.find("Object owned by another Graph."), std::string::npos) << text;
    EXPECT_EQ(rig.objects(), before);

    // The same MIDI processor without the exit wire is fine.
    EXPECT_TRUE(rig.controller->createNode(midi, false));
    EXPECT_TRUE(volume);
}

// Two results that are not wrapped errors. A shell plug-in raises its own exception type, which
// createNode lets through so that the caller still gets the location and the list of contained
// plug-ins. An unknown channel gives an empty pointer. Neither may leave an object in the graph.
TEST(ModelController, ShellPluginPassesAndUnknownChannelGivesNothing) {
    Rig rig;
    const std::size_t empty = rig.objects();
    try {
        rig.controller->createNode(vst("shell"), false);
        ADD_FAILURE() << "no shell exception";
    } catch (const ::processing::ShellPluginException& e) {
        EXPECT_EQ(e.location, fixture("shell"));
        // Asserted, not just expected, because the next line reads the first entry.
        ASSERT_FALSE(e.plugins.empty());
        EXPECT_EQ(e.plugins[0].second, "Alpha");
    }
    EXPECT_FALSE(rig.controller->createNode("gwl.processing.interprocess.RemoteChReceiver('no such channel')", false));
    EXPECT_EQ(rig.objects(), empty);
}

TEST(ModelController, AudioConnectionRefusals) {
    Rig rig;
    auto a = rig.controller->createNode("gwl.processing.internal.Volume", false);
    auto b = rig.controller->createNode("gwl.processing.internal.Pan", false);
    ASSERT_TRUE(a && b);
    auto ab = rig.controller->connectNodes(a->getOutput(0), b->getInput(0));
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->getSource(), a->getOutput(0));
    EXPECT_EQ(ab->getDestination(), b->getInput(0));
    // Counted with the one valid wire in place. The refusals that follow must leave this number
    // unchanged.
    const std::uint64_t edges = rig.graph->getNumEdges();
    EXPECT_FALSE(rig.controller->connectNodes(a->getOutput(0), b->getInput(0)));  // twice
    // The wire from a to b exists, so one from b back to a would close a loop in the processing
    // order.
    EXPECT_FALSE(rig.controller->connectNodes(b->getOutput(0), a->getInput(0)));  // a cycle
    EXPECT_FALSE(rig.controller->connectNodes(nullptr, b->getInput(0)));
    EXPECT_FALSE(rig.controller->connectNodes(a->getOutput(0), nullptr));
    // A model object that is not a pin: the argument is valid and not null, but has no node to
    // connect.
    auto notAPin = gwl::processing::makeModelObject<::processing::testkit::LeafObject>();
    EXPECT_FALSE(rig.controller->connectNodes(notAPin, b->getInput(0)));
    // A pin whose processor is not in the graph.
    auto stray = gwl::processing::makeModelObject<ProcessorAdapter>();
    // This adapter has a real processor with one input and one output, so its pin exists. It was
    // not added to the graph, and that alone must make the connection fail.
    stray->setProcessAdapter(std::make_shared<TestAdapter>(rig.host, 1, 1));
    EXPECT_FALSE(rig.controller->connectNodes(a->getOutput(0), stray->getInput(0)));
    EXPECT_EQ(rig.graph->getNumEdges(), edges);
    EXPECT_FALSE(rig.controller->removeProcessor(stray));
    EXPECT_FALSE(rig.controller->removeProcessor(nullptr));

    EXPECT_TRUE(rig.controller->removeConnection(ab));
    EXPECT_FALSE(rig.controller->removeConnection(ab));  // the edge is gone
    EXPECT_FALSE(rig.controller->removeConnection(nullptr));
    auto p = rig.controller->createParameter();
    auto q = rig.controller->createParameter();
    // A parameter connection is not an audio wire. removeConnection answers false for it and is
    // not the way to undo connectParameters.
    EXPECT_FALSE(rig.controller->removeConnection(rig.controller->connectParameters(p, q)));
}

TEST(ModelController, HostParametersAreCachedPerGraph) {
    Rig rig;
    // Valid indexes run from 0 to 511. The index one past the end and a negative index both give
    // an empty pointer, not an exception.
    EXPECT_EQ(rig.controller->getNumHostParameters(), 512);
    auto last = rig.controller->getHostParameter(511);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isHostParameter());
    EXPECT_EQ(std::dynamic_pointer_cast<ParameterAdapter>(last)->getParameter(), rig.graph->getHostParameter(511));
    EXPECT_FALSE(rig.controller->getHostParameter(512));
    EXPECT_FALSE(rig.controller->getHostParameter(-1));
    auto first = rig.controller->getHostParameter(0);
    EXPECT_EQ(rig.controller->getHostParameter(0), first);
    EXPECT_EQ(first->getSelf().lock(), first);

    // A host parameter is never removed.
    EXPECT_TRUE(rig.controller->removeParameter(first));
    EXPECT_TRUE(first->remove(rig.controller));
    EXPECT_TRUE(rig.graph->contains(rig.graph->getHostParameter(0)));
    EXPECT_EQ(rig.controller->getHostParameter(0), first);

    // Setting the same graph again clears the table; a new graph gets adapters of its own.
    rig.controller->setGraph(rig.graph);
    // The test still holds the old adapter, so the new one cannot have been created at its
    // address. Different pointers therefore prove a new object.
    EXPECT_NE(rig.controller->getHostParameter(0), first);
    auto otherHost = std::make_shared<TestHostInfo>();
    auto other = Graph::create(otherHost);
    rig.controller->setGraph(other);
    auto fresh = std::dynamic_pointer_cast<ParameterAdapter>(rig.controller->getHostParameter(0));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getParameter(), other->getHostParameter(0));
    // An empty graph leaves the table alone, but without a graph nothing is handed out.
    rig.controller->setGraph(nullptr);
    // The controller checks for a graph before it looks in its table, so an adapter cached earlier
    // is not handed out while no graph is bound.
    EXPECT_FALSE(rig.controller->getHostParameter(0));
    rig.controller->setGraph(other);
    EXPECT_TRUE(rig.controller->getHostParameter(0));
}

TEST(ModelController, EntryAndExitFollowANewGraph) {
    Rig rig;
    auto entry = rig.controller->getEntryNode();
    auto exit = rig.controller->getExitNode();
    ASSERT_TRUE(entry && exit);
    EXPECT_EQ(rig.controller->getEntryNode(), entry);
    EXPECT_EQ(Rig::nodeOf(entry), rig.graph->getStartNode());
    EXPECT_EQ(Rig::nodeOf(exit), rig.graph->getEndNode());
    rig.controller->setGraph(rig.graph);  // the same graph: the same pins
    // This differs from the host parameter adapters: binding the same graph again clears their
    // table, but the entry pin stays the same object, so a holder of that pin can go on using it.
    EXPECT_EQ(rig.controller->getEntryNode(), entry);

    // A state load brings a new graph: the pins stand for its start and end node, and wiring
    // through them works.
    auto otherHost = std::make_shared<TestHostInfo>();
    auto loaded = Graph::create(otherHost);
    rig.controller->setGraph(loaded);
    auto newEntry = rig.controller->getEntryNode();
    EXPECT_NE(newEntry, entry);
    EXPECT_EQ(Rig::nodeOf(newEntry), loaded->getStartNode());
    EXPECT_EQ(Rig::nodeOf(rig.controller->getExitNode()), loaded->getEndNode());
    // The flag wires the volume to the exit and the next call wires the entry to it. With both
    // edges in the new graph there is a path from start to end, and the end node becomes active.
    auto volume = rig.controller->createNode("gwl.processing.internal.Volume", true);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(rig.controller->connectNodes(newEntry, volume->getInput(0)));
    EXPECT_TRUE(loaded->isEndNodeActive());
}

TEST(ModelController, AGraphBoundOnAnotherThreadMeetsEditsThatEachStayInOneGraph) {
    // A state load binds its graph on the host's thread while the GUI thread edits (a script
    // adds a volume, the mouse wires it): each edit works whole on the graph bound when it began.
    Rig rig;
    // Both lists are complete before the second thread starts and are only read afterwards, so
    // they need no lock. What the threads really share is the controller and the flag.
    std::vector<std::shared_ptr<TestHostInfo>> hosts;  // a graph only observes its host
    std::vector<std::shared_ptr<Graph>> loads;
    for (int i = 0; i < 50; ++i) {
        hosts.push_back(std::make_shared<TestHostInfo>());
        loads.push_back(Graph::create(hosts.back()));
    }
    std::atomic<bool> loading{true};
    std::thread host([&] {
        for (const auto& loaded : loads) {
            rig.controller->setGraph(loaded);
            std::this_thread::yield();
        }
        loading = false;
    });
    int edits = 0, misplaced = 0;
    // The loop goes on until every graph is bound and at least 50 edits are done. The second
    // condition matters when the host thread finishes before the first edit.
    while (loading || edits < 50) {
        auto volume = rig.controller->createNode("gwl.processing.internal.Volume", true);
        auto entry = rig.controller->getEntryNode();
        auto parameter = rig.controller->getHostParameter(1);
        ASSERT_TRUE(volume && entry && parameter);
        const auto adapter = std::dynamic_pointer_cast<ProcessorAdapter>(volume)->getProcessAdapter();
        // The processor must be in one of the 50 loaded graphs or in the rig's own graph, which is
        // bound when the edits begin. One found in none of them would come from an edit torn
        // between two graphs.
        const bool inSome =
            std::any_of(loads.begin(), loads.end(), [&](const auto& g) { return g->contains(adapter); }) ||
            rig.graph->contains(adapter);
        if (!inSome) ++misplaced;
        ++edits;
    }
    // Joined before the final checks, so that no setGraph can still run and the last graph in the
    // list is surely the bound one.
    host.join();
    EXPECT_EQ(misplaced, 0);
    // Once the loads are done, everything is of the last graph.
    EXPECT_EQ(rig.controller->getGraph(), loads.back());
    EXPECT_EQ(Rig::nodeOf(rig.controller->getEntryNode()), loads.back()->getStartNode());
    auto volume = rig.controller->createNode("gwl.processing.internal.Volume", true);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(loads.back()->contains(std::dynamic_pointer_cast<ProcessorAdapter>(volume)->getProcessAdapter()));
}

TEST(ModelController, PinsAddedToProcessorsThatCanGrowThem) {
    Rig rig;
    auto inputs = rig.controller->createNode("gwl.processing.internal.InputSwitch", false);
    auto outputs = rig.controller->createNode("gwl.processing.internal.OutputSwitch", false);
    auto fixed = rig.controller->createNode("gwl.processing.internal.Volume", false);
    ASSERT_TRUE(inputs && outputs && fixed);
    const std::size_t before = rig.objects();

    auto in = rig.controller->addInput(inputs);
    ASSERT_TRUE(in);
    auto inNode = Rig::nodeOf(in);
    auto inAdapter = std::dynamic_pointer_cast<ProcessorAdapter>(inputs)->getProcessAdapter();
    EXPECT_TRUE(rig.graph->contains(inNode));
    // The edge runs from the new input pin to the processor's node. For an output, checked further
    // below, it runs the other way, from the processor's node to the pin.
    EXPECT_TRUE(rig.graph->findEdge(inNode, inAdapter->getNode()));
    // A new pin goes to the end, so the indexes of the existing pins stay valid.
    EXPECT_EQ(inputs->getInput(inputs->getNumInputs() - 1), in);
    EXPECT_TRUE(rig.controller->connectNodes(rig.controller->getEntryNode(), in));

    auto out = rig.controller->addOutput(outputs);
    ASSERT_TRUE(out);
    auto outAdapter = std::dynamic_pointer_cast<ProcessorAdapter>(outputs)->getProcessAdapter();
    EXPECT_TRUE(rig.graph->findEdge(outAdapter->getNode(), Rig::nodeOf(out)));
    // One object for each new pin. The wire from the entry to the new input is an edge and does
    // not count as an object.
    EXPECT_EQ(rig.objects(), before + 2);

    // Fixed pin counts, wrong side, no processor: nothing changes.
    EXPECT_FALSE(rig.controller->addInput(fixed));
    EXPECT_FALSE(rig.controller->addOutput(fixed));
    EXPECT_FALSE(rig.controller->addOutput(inputs));
    EXPECT_FALSE(rig.controller->addInput(nullptr));
    EXPECT_EQ(rig.objects(), before + 2);
    EXPECT_EQ(fixed->getNumInputs(), 1u);
}

TEST(ModelController, FreeParametersAndOperators) {
    Rig rig;
    auto knob = rig.controller->createParameter();
    ASSERT_TRUE(knob);
    EXPECT_FALSE(knob->isHostParameter());
    auto parameter = std::dynamic_pointer_cast<ParameterAdapter>(knob)->getParameter();
    EXPECT_TRUE(rig.graph->contains(parameter));

    // The list starts with an entry of its own to show that the names are appended and nothing is
    // cleared: 1 entry plus 6 operators gives 7, and names[1] is the first operator.
    std::vector<std::string> names{"kept"};
    rig.controller->getOperatorNames(names);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "kept");
    std::vector<std::string> expected{"kept"};
    ParameterConnection::collectOperatorNames(expected);
    EXPECT_EQ(names, expected);

    auto target = rig.controller->getHostParameter(7);
    knob->setValue(0.75f);
    auto link = rig.controller->connectParameters(knob, target);
    auto parameterLink = std::dynamic_pointer_cast<ParameterConnection>(link);
    ASSERT_TRUE(parameterLink);
    // Connecting passes the source's current 0.75 to the target without a further setValue. This
    // is checked before an operator is added, because an operator may change the value on its way.
    EXPECT_FLOAT_EQ(target->getValue(), 0.75f);
    rig.controller->addOperator(link, names[1]);
    EXPECT_EQ(parameterLink->getNumOperators(), 1u);
    EXPECT_EQ(parameterLink->getOperatorName(0), names[1]);
    try {
        // Unlike a failure in createNode, this exception reaches the caller in its own type, and
        // the connection keeps the one operator it had.
        rig.controller->addOperator(link, "bogus");
        ADD_FAILURE() << "no refusal";
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "invalid operator: bogus");
    }
    EXPECT_EQ(parameterLink->getNumOperators(), 1u);
    // Not a parameter connection: ignored.
    auto a = rig.controller->createNode("gwl.processing.internal.Volume", false);
    auto wire = rig.controller->connectNodes(rig.controller->getEntryNode(), a->getInput(0));
    rig.controller->addOperator(wire, names[1]);
    rig.controller->addOperator(nullptr, names[1]);
    EXPECT_FALSE(rig.controller->connectParameters(knob, nullptr));

    // The knob is still the source of a connection at this point, and that must not prevent its
    // removal.
    EXPECT_TRUE(knob->remove(rig.controller));
    EXPECT_FALSE(rig.graph->contains(parameter));
    EXPECT_FALSE(rig.controller->removeParameter(knob));
    EXPECT_FALSE(rig.controller->removeParameter(nullptr));
}

TEST(ModelController, GraphDelayAndUpdate) {
    Rig rig;
    EXPECT_EQ(rig.controller->getGraphDelay(), 0);
    auto plugin = rig.controller->createNode(vst("callbacks"), false);
    ASSERT_TRUE(plugin);
    rig.controller->connectNodes(rig.controller->getEntryNode(), plugin->getInput(0));
    rig.controller->connectNodes(plugin->getOutput(0), rig.controller->getExitNode());
    // The delay is read after an explicit update, so the value belongs to the graph with the
    // plug-in and both wires in place.
    rig.controller->updateGraph();
    EXPECT_EQ(rig.controller->getGraphDelay(), 64);
    EXPECT_EQ(static_cast<std::uint64_t>(rig.controller->getGraphDelay()), rig.graph->getDelay());
    EXPECT_EQ(rig.controller->getHostInfo(), rig.host);

    // Inside an open session the controller joins it: nothing is rebuilt until it closes.
    {
        // The session is opened on this thread, and so are the edits below; they must take part in
        // it instead of waiting for it. From another thread the same edits would run into the
        // lock, as the next test shows.
        auto session = rig.graph->getJanitor();
        auto volume = rig.controller->createNode("gwl.processing.internal.Volume", true);
        ASSERT_TRUE(volume);
        rig.controller->updateGraph();
        EXPECT_EQ(rig.graph->getJanitor(), session);
    }
}

// The edit lock not obtained in time: createNode wraps the deadlock exception like any other
// failure, the other operations let it through; the graph is left as it was.
TEST(ModelController, AnEditLockNotObtainedInTimeIsADeadlock) {
    Rig rig;
    auto volume = rig.controller->createNode("gwl.processing.internal.Volume", false);
    ASSERT_TRUE(volume);
    // The pins, the processor and the counts are all fetched before the session is taken, so the
    // other thread has only the edits themselves to try.
    auto entry = rig.controller->getEntryNode();
    auto pin = volume->getInput(0);
    const std::size_t objects = rig.objects();
    const std::uint64_t edges = rig.graph->getNumEdges();
    auto held = rig.graph->getJanitor();  // another editor holds the session
    std::string created;
    std::vector<std::string> passed;
    {
        // Shortens the lock waits to 50 ms for this block only. Six edits have to time out one
        // after another, which would take long with the normal limits.
        const tarsel::com::testing::ShortLockTimeouts shortLocks(std::chrono::milliseconds(50));
        // The edits need a thread of their own: on this one they would join the open session and
        // succeed.
        std::thread editor([&] {
            created = errorOf(*rig.controller, "gwl.processing.internal.Pan");
            // Five kinds of edit that hand the deadlock exception on unwrapped. An edit that
            // wrongly succeeds adds "no exception" to the list, so the comparison at the end shows
            // which one it was.
            const std::vector<std::function<void()>> edits = {
                [&] { rig.controller->connectNodes(entry, pin); },
                [&] { rig.controller->removeProcessor(volume); },
                [&] { rig.controller->createParameter(); },
                [&] { rig.controller->addInput(volume); },
                [&] { rig.controller->updateGraph(); },
            };
            for (const auto& edit : edits) {
                try {
                    edit();
                    passed.push_back("no exception");
                } catch (const tarsel::com::DeadLockException& e) {
                    passed.push_back(e.what());
                }
            }
        });
        // The thread has to end inside this block, while the short limits still apply and the
        // session is still held. Otherwise a late edit could get the lock and succeed.
        editor.join();
    }
    held.reset();
    EXPECT_EQ(created, "creating gwl.processing.internal.Pan failed: deadlock exception");
    EXPECT_EQ(passed, std::vector<std::string>(5, "deadlock exception"));
    EXPECT_EQ(rig.objects(), objects);
    EXPECT_EQ(rig.graph->getNumEdges(), edges);
}

TEST(ModelController, WithoutAGraphEverythingIsEmpty) {
    auto controller = ModelController::create();
    registerModelFactoryTypes();
    auto host = std::make_shared<TestHostInfo>();
    // This graph is not given to the controller. It only supplies real pins, so that the calls
    // below fail for lack of a bound graph and not because of bad arguments.
    auto graph = Graph::create(host);
    auto pin = NodeAdapter::create(graph->getStartNode());
    auto processor = makeModelObject<ProcessorAdapter>();
    auto parameter = ParameterAdapter::create(::processing::parameter::Parameter::create(0));
    EXPECT_FALSE(controller->createNode("gwl.processing.internal.Volume", false));
    EXPECT_FALSE(controller->createPlugin(vst("gain")));
    EXPECT_FALSE(controller->connectNodes(pin, pin));
    EXPECT_FALSE(controller->getEntryNode());
    EXPECT_FALSE(controller->getExitNode());
    EXPECT_FALSE(controller->getHostInfo());
    EXPECT_FALSE(controller->createParameter());
    EXPECT_FALSE(controller->getHostParameter(0));
    EXPECT_FALSE(controller->addInput(processor));
    EXPECT_FALSE(controller->addOutput(processor));
    EXPECT_FALSE(controller->removeConnection(NodeConnection::create(pin, pin)));
    EXPECT_FALSE(controller->removeProcessor(processor));
    EXPECT_FALSE(controller->removeParameter(parameter));
    EXPECT_EQ(controller->getNumHostParameters(), 0);
    EXPECT_EQ(controller->getGraphDelay(), 0);
    // It returns nothing, so the test is simply that the call comes back without throwing.
    controller->updateGraph();
    std::vector<std::string> names;
    controller->getOperatorNames(names);
    // The operator names do not depend on a graph, so all 6 are there; this is the one query here
    // that still gives a full answer.
    EXPECT_EQ(names.size(), 6u);
    // Compared with a newly made graph, the unbound one must have gained or lost nothing through
    // the calls that used its start node.
    EXPECT_EQ(graph->getObjects().size(), Graph::create(host)->getObjects().size());
}

}  // namespace
