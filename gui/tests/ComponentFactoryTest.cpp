// ctest-label: subsystem-19
// The component factory on a running instance: every key gives its node with pins, flag and pairs
// (one table), plug-in nodes and knobs with their flags, all or nothing when a later step fails
// (one table: no model object, pair or flag stays), the refusals with their texts, the type names
// with the browser's pattern and with patterns that are malformed or too costly, and channel names
// that come through the type name unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/ControllerRig.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/IPluginAdapter.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessorAdapter.h"
#include "processing/ViewModelMap.h"
#include "processing/interprocess/Registration.h"
#include "processing/interprocess/RemoteChReceiver.h"
#include "processing/interprocess/RemoteChannelManager.h"
#include "processing/interprocess/Stream.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/TestNames.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "gui/testing/ClassOf.h"

namespace gwl::gui::components {
namespace factoryTest {

namespace pt = processorTypes;
using processing::interprocess::RemoteChannelManager;
using processing::interprocess::SessionManager;
using processing::interprocess::Stream;
using testkit::classOf;
using testkit::ControllerRig;

// Creates components through the factory on a live instance and checks what each creation adds and
// what a failed one leaves. A test makes a ControllerRig, hands its view to a creator, and follows
// the rig's map from the component made to its model object. census counts the graph, the map and
// the view's pane, so a snapshot before and one after show the effect of the call between them.
// messageOf and thrownBy turn exceptions into text, which lets the tables hold expected failures
// as strings. LocalSender registers with a manager shared by the whole process, so it has to stay
// alive while its id is in use.
std::string fixture(const std::string& kind) {
    return std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/" + kind + ".so";
}

/// A remote-channel sender inside the test: a stereo stream published under `id`.
struct LocalSender {
    // Member initialisers run before the constructor body, which uses this one name for both the
    // stream and the session. Its uniqueness keeps two senders from sharing a stream.
    std::string streamName = ::processing::testkit::uniqueName("factory-sender");
    std::string id;
    std::shared_ptr<Stream> stream;
    // By default the id is one that SessionManager makes; the channel name test passes its own,
    // with quotes and percent signs in it.
    explicit LocalSender(std::string senderId = SessionManager::createId()) : id(std::move(senderId)) {
        stream = Stream::create(streamName, 64, 2, 0);
        // The stream exists and has a current time stamp before the session that names it is
        // announced.
        stream->setTimeStamp(SessionManager::nowSeconds());
        RemoteChannelManager::getInstance().addSession(id, {streamName, "Local sender"});
    }
    // The manager outlives the test, so the session is taken back here for the next test or loop
    // pass. The body runs before the members are destroyed, so the session goes while this object
    // still holds the stream.
    ~LocalSender() { RemoteChannelManager::getInstance().removeSession(id); }
};

/// What the instance holds: graph objects, vertices, edges, pairs, the view's pane children.
struct Census {
    std::size_t objects, vertices, edges, pairs, paneChildren;
    // Compares all five counts, so a leftover in any one of them makes two snapshots differ.
    bool operator==(const Census&) const = default;
};
// gtest finds this operator and prints the counts when two snapshots differ.
std::ostream& operator<<(std::ostream& out, const Census& c) {
    return out << "{objects " << c.objects << ", vertices " << c.vertices << ", edges " << c.edges << ", pairs "
               << c.pairs << ", pane " << c.paneChildren << "}";
}
Census census(ControllerRig& rig) {
    auto graph = rig.plug().getGraph();
    // The values follow the order of the fields. A closed map counts as 0 pairs and is not asked
    // for its size; the failure test allows for that when it compares.
    return {graph->getObjects().size(), graph->getNumVertices(), graph->getNumEdges(),
            rig.map()->isClosed() ? 0 : rig.map()->size(), rig.view->getContentPane()->getComponentCount()};
}

/// The flags on the view's pane that label `target`.
std::vector<std::shared_ptr<GwlFlag>> flagsOf(ControllerRig& rig, const std::shared_ptr<GwlComponent>& target) {
    std::vector<std::shared_ptr<GwlFlag>> found;
    // The pane hands out weak references. One that has expired locks to null, the cast stays null,
    // and the child is skipped.
    for (const auto& child : rig.view->getContentPane()->getComponents())
        if (auto flag = std::dynamic_pointer_cast<GwlFlag>(child.lock()); flag && flag->getTarget() == target)
            found.push_back(flag);
    return found;
}

/// Every flag on the view's pane.
std::size_t flagCount(ControllerRig& rig) {
    // Adds to the pane count of census: a flag left behind in place of some other child would keep
    // the total but change this number.
    std::size_t count = 0;
    for (const auto& child : rig.view->getContentPane()->getComponents())
        if (std::dynamic_pointer_cast<GwlFlag>(child.lock())) ++count;
    return count;
}

/// The text of what `f` throws.
template <class F>
std::string messageOf(F&& f) {
    // A missing exception comes back as text too, so it shows up as a mismatch with the expected
    // message instead of passing unseen.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

/// The site and text of what `f` throws.
template <class F>
std::string thrownBy(F&& f) {
    try {
        // Handlers are tried in order, so the one that can read the throw's site stands first;
        // behind the general one the site could be lost. The result looks like "gui/ViewFactory:40
        // gwl.gui.internal.Nothing not found".
        f();
    } catch (const tarsel::com::Exception& e) {
        return e.file + ":" + e.line + " " + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

// One row for a type name and what its node must look like. toEndNode means that the model has
// outputs but the node shows none and one more edge is made; flagged means that the node comes
// with one flag on the pane.
struct KeyCase {
    std::string typeName;  // as the browser passes it
    // A type_index can be stored and compared in a table, which a plain type_info, being
    // uncopyable, does not allow.
    std::type_index viewClass;
    std::string typeId;
    bool toEndNode;
    bool flagged;
};

TEST(ComponentFactory, EveryKeyGivesItsNodeWithPinsFlagAndPairs) {
    ControllerRig rig;
    // Has to outlive the loop, since the receiver's row is built from its id.
    LocalSender sender;
    // The argument goes into the type name in single quotes, as for the remote channel below.
    const std::string plugin = "vst2x.Plugin('" + fixture("gain") + "')";
    const std::vector<KeyCase> cases = {
        {"internal.Volume", typeid(GwlConcreteProcessor<pt::Volume>), "gwl.gui.internal.Volume", false, false},
        {"internal.Pan", typeid(GwlConcreteProcessor<pt::Pan>), "gwl.gui.internal.Pan", false, false},
        {"internal.InputStep", typeid(GwlConcreteProcessor<pt::InStep>), "gwl.gui.internal.InputStep", false, false},
        {"internal.OutputStep", typeid(GwlConcreteProcessor<pt::OutStep>), "gwl.gui.internal.OutputStep", false, false},
        {"internal.InputSwitch(4, 0)", typeid(GwlConcreteProcessor<pt::InSwitch>), "gwl.gui.internal.InputSwitch",
         false, false},
        {"internal.OutputSwitch", typeid(GwlConcreteProcessor<pt::OutSwitch>), "gwl.gui.internal.OutputSwitch", false,
         false},
        {"internal.ADSRTrigger", typeid(GwlConcreteProcessor<pt::ADSR>), "gwl.gui.internal.ADSRTrigger", true, false},
        {"internal.PeakTracker", typeid(GwlConcreteProcessor<pt::PeakTracker>), "gwl.gui.internal.PeakTracker", true,
         false},
        {"internal.MidiProcessor", typeid(GwlConcreteProcessor<pt::MIDIReceiver>), "gwl.gui.internal.MidiProcessor",
         false, false},
        {"internal-private.DCTester", typeid(GwlConcreteProcessor<pt::DCTester>), "gwl.gui.internal-private.DCTester",
         false, false},
        {"interprocess.RemoteChReceiver('" + sender.id + "')", typeid(GwlConcreteProcessor<pt::RemoteChReceiver>),
         "gwl.gui.interprocess.RemoteChReceiver", false, false},
        // By its name alone, as a script adds it: waiting for a sender.
        {"interprocess.RemoteChReceiver", typeid(GwlConcreteProcessor<pt::RemoteChReceiver>),
         "gwl.gui.interprocess.RemoteChReceiver", false, false},
        {plugin, typeid(GwlConcreteProcessor<pt::Plugin>), "gwl.gui.vst2x.Plugin", false, true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.typeName);
        // All rows share one rig, so the counts grow from row to row and are compared with a
        // snapshot taken just before the creation.
        const Census before = census(rig);
        auto made = GwlComponentFactory::instance(rig.view).getProcessorCreator(c.typeName)(rig.view);
        ASSERT_TRUE(made);
        // Equality of type_index asks for exactly this class; a dynamic cast would let a derived
        // one pass.
        EXPECT_EQ(std::type_index(classOf(made)), c.viewClass);
        // The type id carries the prefix but not the arguments: "internal.InputSwitch(4, 0)" gives
        // "gwl.gui.internal.InputSwitch".
        EXPECT_EQ(made->getTypeId(), c.typeId);
        EXPECT_FALSE(made->getParentComponent()) << "the caller adds the node";
        auto node = std::dynamic_pointer_cast<GwlProcessorNode>(made);
        ASSERT_TRUE(node);
        // Finding the processor through the map also shows that the node's own pair was made.
        auto processor = std::dynamic_pointer_cast<processing::IProcessor>(rig.map()->getModelObject(node));
        ASSERT_TRUE(processor);

        EXPECT_EQ(node->getInputs().size(), processor->getNumInputs());
        EXPECT_EQ(node->getOutputs().size(), c.toEndNode ? 0u : processor->getNumOutputs());
        if (c.toEndNode) {
            // Without this check a model that has no outputs would also meet the expectation of
            // zero shown outputs.
            EXPECT_GT(processor->getNumOutputs(), 0u) << "the model has outputs, the node shows none";
        }
        // Compares the objects one by one, so pins paired in the wrong order fail although the
        // counts agree.
        for (std::uint32_t i = 0; i < node->getInputs().size(); ++i)
            EXPECT_EQ(rig.map()->getModelObject(node->getInput(i)), processor->getInput(i)) << "input " << i;
        for (std::uint32_t i = 0; i < node->getOutputs().size(); ++i)
            EXPECT_EQ(rig.map()->getModelObject(node->getOutput(i)), processor->getOutput(i)) << "output " << i;

        const Census after = census(rig);
        // The processor and its pins are vertices, each pin joined to it by an edge.
        const std::size_t pins = processor->getNumInputs() + processor->getNumOutputs();
        // With 2 inputs and 2 outputs in the model this means 5 new vertices and 4 new edges, or 5
        // edges when the processor is wired to the end node.
        EXPECT_EQ(after.vertices, before.vertices + 1 + pins);
        EXPECT_EQ(after.edges, before.edges + pins + (c.toEndNode ? 1 : 0)) << "wired to the end node";
        // Pairs follow the pins that the node shows, not those of the model: with 2 inputs and 2
        // outputs there are 5, but 3 for a node wired to the end node, whose outputs have no view.
        EXPECT_EQ(after.pairs, before.pairs + 1 + node->getInputs().size() + node->getOutputs().size());

        const auto flags = flagsOf(rig, node);
        // Fatal on a mismatch, because the first flag is read further down.
        ASSERT_EQ(flags.size(), c.flagged ? 1u : 0u);
        EXPECT_EQ(after.paneChildren, before.paneChildren + flags.size());
        if (c.flagged) {
            auto adapter = std::dynamic_pointer_cast<processing::IPluginAdapter>(processor);
            ASSERT_TRUE(adapter);
            // Checked first, since two empty names would make the comparisons that follow agree
            // without showing anything.
            EXPECT_FALSE(adapter->getName().empty());
            EXPECT_EQ(node->getName(), adapter->getName());
            EXPECT_EQ(node->getUpperFlagText(), adapter->getName());
            EXPECT_EQ(node->getLowerFlagText(), processor->getStatusText());
            EXPECT_EQ(GwlCircuidView::zOf(flags[0], -1), 1.0f);
        }
    }
}

TEST(ComponentFactory, APluginRecordGivesItsNodeWithoutTheLocationInItsTypeId) {
    ControllerRig rig;
    ::processing::PluginInfo info;
    info.location = fixture("gain");
    info.plugin_type = ::processing::PluginInfo::Vst2x;
    // The factory is fetched without a view here; the view goes to the creator together with the
    // record.
    auto node = GwlComponentFactory::instance().getPluginCreator()(rig.view, info);
    ASSERT_TRUE(std::dynamic_pointer_cast<GwlConcreteProcessor<pt::Plugin>>(node));
    EXPECT_EQ(node->getTypeId(), "gwl.gui.vst2x.Plugin");
    auto adapter = std::dynamic_pointer_cast<processing::IPluginAdapter>(rig.map()->getModelObject(node));
    ASSERT_TRUE(adapter);
    // The location is left out of the type id but has to arrive in the model, where the adapter
    // reports it.
    EXPECT_EQ(adapter->getLocation(), info.location);
    EXPECT_EQ(flagsOf(rig, node).size(), 1u);
}

TEST(ComponentFactory, KnobsForNewAndHostParametersComeWithFlagsAndPairs) {
    ControllerRig rig;
    // The test uses the host parameter at index 1, so at least two must exist; stopping here
    // avoids working on a missing one.
    ASSERT_GT(rig.model()->getNumHostParameters(), 1);
    auto knob = GwlComponentFactory::instance().getParameterCreator()(rig.view);
    ASSERT_TRUE(std::dynamic_pointer_cast<GwlConcreteParameter<contollerTypes::StdKnob>>(knob));
    auto parameter = std::dynamic_pointer_cast<processing::IParameter>(rig.map()->getModelObject(knob));
    ASSERT_TRUE(parameter);
    // A new parameter is the circuit's own and not one of the host's, which separates this creator
    // from the next one.
    EXPECT_FALSE(parameter->isHostParameter());
    EXPECT_EQ(knob->getName(), parameter->getName());
    EXPECT_EQ(knob->getUpperFlagText(), parameter->getName());
    EXPECT_EQ(knob->getLowerFlagText(), parameter->getDisplay());
    EXPECT_EQ(flagsOf(rig, knob).size(), 1u);
    // As with processor nodes, the knob comes back without a parent.
    EXPECT_FALSE(knob->getParentComponent());

    auto hostCreator = GwlComponentFactory::instance().getHostParameterCreator();
    auto hostKnob = hostCreator(rig.view, 1);
    ASSERT_TRUE(hostKnob);
    // Compares object identity: the knob stands for the very parameter that the model holds at
    // index 1, not for a new one like it.
    EXPECT_EQ(rig.map()->getModelObject(hostKnob), rig.model()->getHostParameter(1));
    EXPECT_EQ(flagsOf(rig, hostKnob).size(), 1u);
    // A second knob for the same host parameter: nothing, and no flag left over.
    const Census before = census(rig);
    // A parameter that already has its knob gives null, while an index without a parameter gives
    // an exception, as the refusals test shows. A caller has to handle both.
    EXPECT_FALSE(hostCreator(rig.view, 1));
    EXPECT_EQ(census(rig), before);
}

/// Where a creation is made to fail, after its model object exists.
enum class Fault {
    ClosedMapBefore,  // the map is closed when the factory first uses it
    FlagAdded,        // the view refuses the flag
    UpperText,        // the target refuses its upper flag text
    LowerText,        // ... its lower flag text
    ClosedMapAtFlag,  // the map closes while the flag is added (before the knob's pair)
};

// The function receives the rig as an argument, because the table is built before the loop makes a
// rig for each row.
struct FaultCase {
    std::string name;
    std::function<std::shared_ptr<GwlComponent>(ControllerRig&)> create;
    Fault fault;
    std::string thrown;
};

// Each row lets a creation run up to a chosen point, makes it fail there through the map or a
// listener, and compares the instance with the snapshot taken before. What the factory had made by
// then has to be undone, and the exception still has to reach the caller with its text intact.
TEST(ComponentFactory, AFailureAfterTheModelObjectLeavesNothingBehind) {
    const std::string closed = "tried to acces ViewModelMap in closed state.";
    const auto processor = [](std::string typeName) {
        // The type name is captured by copy, since the returned function is called long after the
        // outer call has ended.
        return [typeName](ControllerRig& rig) { return createProcessor(rig.view, typeName); };
    };
    const auto plugin = processor("vst2x.Plugin('" + fixture("gain") + "')");
    LocalSender sender;
    // Holds the sender by reference, so the sender stands before the table and lives until the
    // loop is over.
    const auto receiver = [&sender](ControllerRig& rig) { return createRemoteChReceiver(rig.view, sender.id); };
    const auto parameter = [](ControllerRig& rig) { return createParameter(rig.view); };
    const auto host = [](ControllerRig& rig) { return createHostParameter(rig.view, 0); };
    const std::vector<FaultCase> cases = {
        {"a processor's pairs", processor("internal.Volume"), Fault::ClosedMapBefore, closed},
        {"a processor wired to the end node", processor("internal.ADSRTrigger"), Fault::ClosedMapBefore, closed},
        {"a plug-in's pairs", plugin, Fault::ClosedMapBefore, closed},
        {"a plug-in's flag", plugin, Fault::FlagAdded, "flag refused"},
        {"a plug-in's name", plugin, Fault::UpperText, "upper text refused"},
        {"a plug-in's status text", plugin, Fault::LowerText, "lower text refused"},
        {"a receiver's pairs", receiver, Fault::ClosedMapBefore, closed},
        {"a receiver's flag", receiver, Fault::FlagAdded, "flag refused"},
        {"a knob's flag", parameter, Fault::FlagAdded, "flag refused"},
        {"a knob's name", parameter, Fault::UpperText, "upper text refused"},
        {"a knob's value text", parameter, Fault::LowerText, "lower text refused"},
        {"a knob's pair", parameter, Fault::ClosedMapAtFlag, closed},
        {"a host knob's flag", host, Fault::FlagAdded, "flag refused"},
        {"a host knob's value text", host, Fault::LowerText, "lower text refused"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row: the closed map and the listener that throws would otherwise
        // carry over into the next one.
        ControllerRig rig;
        // Asked for before the snapshot, so that whatever this call may create is not mistaken for
        // a leftover of the host knob rows.
        rig.model()->getHostParameter(0);  // host parameters are the instance's, made or not
        // The closing below uses keep on the concrete class, hence the cast from what the rig
        // returns.
        auto map = std::dynamic_pointer_cast<processing::ViewModelMap>(rig.map());
        ASSERT_TRUE(map);
        const Census before = census(rig);
        // Calling keep with the entry node is what closes the map here; later use of it fails with
        // the text in closed.
        const auto closeMap = [&] { map->keep(rig.model()->getEntryNode()); };
        // Comes after the snapshot, which needs the true number of pairs from the map while it is
        // still open.
        if (c.fault == Fault::ClosedMapBefore) closeMap();
        // The listener runs while the factory adds the flag to the view, so an exception thrown in
        // it passes through the middle of the creation. For ClosedMapBefore it does nothing,
        // because the fault is already in place.
        rig.view->viewEvents().addEventListener([&](void*, const GwlCircuidViewEvent& e) {
            auto flag = std::dynamic_pointer_cast<GwlFlag>(e.component);
            // Additions of anything but a flag pass through untouched.
            if (e.kind != GwlCircuidViewEvent::Added || !flag) return;
            switch (c.fault) {
                case Fault::FlagAdded: throw std::runtime_error("flag refused");
                // Adding the flag succeeds and the failure comes afterwards, when the knob's pair
                // is made, so the flag already on the pane has to be taken off again.
                case Fault::ClosedMapAtFlag: closeMap(); break;
                case Fault::UpperText:
                case Fault::LowerText: {
                    const std::string property = c.fault == Fault::UpperText ? GwlComponent::UPPER_FLAG_TEXT_PROPERTY
                                                                             : GwlComponent::LOWER_FLAG_TEXT_PROPERTY;
                    // The texts are set after the flag has been added, so a listener attached to
                    // the target at this point is in time for them. It captures by value, because
                    // it is called after this block has been left.
                    flag->getTarget()->propertyEvents().addEventListener(
                        [property, upper = c.fault == Fault::UpperText](void*,
                                                                        const tarsel::com::events::PropertyChanged& p) {
                            // Changes of other properties are let through, so the creation gets
                            // exactly as far as the text that the row names.
                            if (p.name == property)
                                throw std::runtime_error(upper ? "upper text refused" : "lower text refused");
                        });
                    break;
                }
                case Fault::ClosedMapBefore: break;
            }
        });
        const std::size_t flags = flagCount(rig);
        // The message must be the injected one: a clean-up that threw an error of its own would
        // show up here.
        EXPECT_EQ(messageOf([&] { c.create(rig); }), c.thrown);
        Census after = census(rig);
        // census gives 0 for a closed map, so with 7 pairs before, the snapshots would differ by 7
        // although nothing was left behind.
        if (map->isClosed()) after.pairs = before.pairs;  // a closed map made no pair
        EXPECT_EQ(after, before);
        EXPECT_EQ(flagCount(rig), flags);
    }
}

// The expected texts hold the site of the throw as well as its message, so refusals that share a
// message, such as a missing view for a processor and for a plug-in, are still told apart. The two
// ViewFactory rows likewise separate a well-formed name without a key from text that is no type
// name.
TEST(ComponentFactory, RefusalsNameTheirCauseAndMakeNothing) {
    ControllerRig rig;
    const Census before = census(rig);
    auto& factory = GwlComponentFactory::instance();
    const std::string gone = "gui/components/GwlComponentFactory:";
    // The host parameter row passes 1u << 31, which is 2147483648, one more than a signed 32-bit
    // index can hold. The lambdas refer to the factory and the rig, so both are declared before
    // the table.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { factory.getProcessorCreator("internal.Volume")(nullptr); },
         gone + "66 tried to create processor with GwlCircuidViewPtr == NULL"},
        {[&] { factory.getPluginCreator()(nullptr, ::processing::PluginInfo{}); },
         gone + "135 tried to create processor with GwlCircuidViewPtr == NULL"},
        {[&] { factory.getRemoteChReceiverCreator("x")(nullptr); },
         gone + "213 tried to create processor with GwlCircuidViewPtr == NULL"},
        {[&] { factory.getParameterCreator()(nullptr); },
         gone + "148 tried to create parameter with GwlCircuidViewPtr == NULL"},
        {[&] { factory.getHostParameterCreator()(nullptr, 0); },
         gone + "179 tried to create parameter with GwlCircuidViewPtr == NULL"},
        {[&] { factory.getHostParameterCreator()(rig.view, 1u << 31); },
         gone + "189 could'nt create parameter object."},
        {[&] { factory.getRemoteChReceiverCreator("no such sender")(rig.view); },
         gone + "94 could'nt create processor object."},
        {[&] { factory.getProcessorCreator("internal.Nothing")(rig.view); },
         "gui/ViewFactory:40 gwl.gui.internal.Nothing not found"},
        {[&] { factory.getProcessorCreator("not a type name")(rig.view); },
         "gui/ViewFactory:31 gwl.gui.not a type name not found"},
    };
    for (const auto& [call, text] : cases) {
        EXPECT_EQ(thrownBy(call), text);
        // Compared with the one snapshot from the start, so small leftovers of several refusals
        // would add up and show.
        EXPECT_EQ(census(rig), before) << text;
    }
    // Stands last because it changes the rig for good. The view pointer is still valid, so the
    // call gets past the null check and fails at the missing controller instead.
    rig.unregisterView();
    EXPECT_EQ(thrownBy([&] { factory.getProcessorCreator("internal.Volume")(rig.view); }),
              "gui/GwlControl:91 IModelController == NULL");
}

TEST(ComponentFactory, TypeNamesAreTheKeysOfBothFactoriesThatThePatternMatches) {
    ControllerRig rig;  // the instance registers both factories' types
    auto& factory = GwlComponentFactory::instance();
    // An entry put in beforehand shows that names are appended to the list and that what it held
    // stays in front.
    std::list<std::string> names = {"kept"};
    // The escaped dot must follow "internal" directly, which keeps "internal-private.DCTester" out
    // of the result.
    factory.getTypeNames(names, "internal\\..*");
    EXPECT_EQ(names,
              (std::list<std::string>{"kept", "internal.ADSRTrigger", "internal.InputStep", "internal.InputSwitch",
                                      "internal.MidiProcessor", "internal.OutputStep", "internal.OutputSwitch",
                                      "internal.Pan", "internal.PeakTracker", "internal.Volume"}));
    names.clear();
    factory.getTypeNames(names, "");
    // The names of both factories come as one sorted list. By character code "-" stands before
    // ".", so "internal-private.DCTester" precedes the names that start with "internal.".
    EXPECT_EQ(names, (std::list<std::string>{"au.Plugin", "internal-private.DCTester", "internal.ADSRTrigger",
                                             "internal.InputStep", "internal.InputSwitch", "internal.MidiProcessor",
                                             "internal.OutputStep", "internal.OutputSwitch", "internal.Pan",
                                             "internal.PeakTracker", "internal.Volume", "interprocess.RemoteChReceiver",
                                             "lua.Plugin", "unknown-plugin.Plugin", "vst2x.Plugin", "vst3x.Plugin"}));

    // Patterns from scripts: an error each, never a crash or a hang, and nothing appended. The
    // costliest is as long as a pattern may be.
    std::string costliest;
    while (costliest.size() + 7 < 256) costliest += "(.*.*)*";
    // The loop stops at 36 pieces of 7 characters, 252 in all, and this one makes 253. None of the
    // type names contains "#", so the match must fail at the very end, after a backtracking
    // matcher has tried the many ways to split a name among the stars.
    costliest += "#";
    // Three malformed patterns come first, then three with nested or repeated stars. The last is
    // simple to match but, at 300 characters, longer than the bound the loop above keeps to.
    for (const std::string& pattern :
         {std::string("internal("), std::string("[z-a]"), std::string("*"), std::string("(.*.*.*.*.*.*)*x"),
          std::string("((.*)*)*#"), costliest, std::string(300, 'a')}) {
        SCOPED_TRACE(pattern);
        names = {"kept"};
        // A steady clock is not moved by changes of the system time, so the limit of two seconds
        // measures the call alone.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(factory.getTypeNames(names, pattern), tarsel::com::exceptions::IllegalArgumentException);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // The list is as it was, so a pattern that fails partway through the names must not have
        // appended those already matched.
        EXPECT_EQ(names, std::list<std::string>{"kept"});
    }
}

TEST(ComponentFactory, ChannelNamesComeThroughTheTypeNameUnchanged) {
    // Names such as "a')('b" would end the quoted argument early if they were put into the type
    // name as they are. "%27" is the percent form of a quote, so it comes back unchanged only if
    // the percent sign itself is encoded too.
    for (const std::string& name :
         {std::string("plain-id"), std::string("it's"), std::string("a')('b"), std::string("x') (1, 2)('y"),
          std::string("100%"), std::string("%27"), std::string("two\nlines"), std::string("(')")}) {
        SCOPED_TRACE(name);
        // Tests the two conversions by themselves first, so a failure here is told apart from one
        // in the factory or the parsing of the type name.
        EXPECT_EQ(processing::interprocess::senderIdFromArgument(processing::interprocess::senderIdToArgument(name)),
                  name);
        ControllerRig rig;
        // Registered under the name itself before the node is created, so the creator finds a
        // sender with this id.
        LocalSender sender(name);
        auto node = GwlComponentFactory::instance().getRemoteChReceiverCreator(name)(rig.view);
        ASSERT_TRUE(node);
        auto adapter = std::dynamic_pointer_cast<processing::ProcessorAdapter>(rig.map()->getModelObject(node));
        ASSERT_TRUE(adapter);
        // The receiver lies two steps behind the node: the map gives the processor's adapter, and
        // that holds the receiver, which has to report the id unencoded.
        auto receiver =
            std::dynamic_pointer_cast<processing::interprocess::RemoteChReceiver>(adapter->getProcessAdapter());
        ASSERT_TRUE(receiver);
        EXPECT_EQ(receiver->getSenderId(), name);
        EXPECT_EQ(flagsOf(rig, node).size(), 1u);
    }
    // An id that no sender made itself reads as it stands.
    EXPECT_EQ(processing::interprocess::senderIdFromArgument("6f1c-%-%4"), "6f1c-%-%4");
}

}  // namespace factoryTest
}  // namespace gwl::gui::components
