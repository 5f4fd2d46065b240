// ctest-label: subsystem-4
// The processor model object: pins made on request and kept, parameters filed into groups, pins
// added to processors that can grow them, the removal handshake and the saved record.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "com/kexError/KEXError.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/PluginAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/ModelKit.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/TestAdapter.h"

namespace {

using namespace gwl::processing;
using namespace processing::testkit;
using ::processing::parameter::Parameter;

// An empty group name is what puts a parameter under "." once an adapter files it.
std::shared_ptr<Parameter> named(const std::string& name, const std::string& group = "") {
    auto p = Parameter::create(0);
    p->setName(name);
    p->setGroup(group);
    return p;
}

// A processor with parameters of its own (two without a group, one in "Zeta", one in "State 1"),
// an output parameter, and input pins that can be added (each new pin brings a parameter).
class GrowingProcessor : public TestAdapter,
                         public ::processing::VariableInputAdapter,
                         public ::processing::parameter::HasParameter,
                         public ::processing::parameter::HasOutParameter {
public:
    // Starts with two inputs and one output. The parameters' groups are interleaved on purpose of
    // order checks: the processor lists gain, Zeta one, mix, State one, while the adapter lists
    // them group by group.
    explicit GrowingProcessor(const std::shared_ptr<IHostInfo>& host, bool refuse = false)
        : TestAdapter(host, 2, 1), refuse(refuse) {
        parameters = {named("gain"), named("Zeta one", "Zeta"), named("mix"), named("State one", "State 1")};
        // Has no group of its own; the adapter files it under "output parameter" because it
        // arrives through HasOutParameter.
        output = named("level");
    }
    std::shared_ptr<InputNode> addInput() override {
        // Refusal comes before any change, so neither a parameter nor a node is left behind.
        if (refuse) return nullptr;
        // Named before the node is added, so the number equals the index the new pin will get:
        // with two inputs present it is "in 2".
        parameters.push_back(named("in " + std::to_string(inputNodes.size())));
        return addInputNode("grown");
    }
    // at() throws std::out_of_range for an index past the end, so a caller counting wrongly fails
    // at once.
    std::shared_ptr<Parameter> getParameter(std::uint64_t i) override { return parameters.at(i); }
    std::uint64_t numParameters() override { return parameters.size(); }
    // Ignores the index, as there is a single output parameter.
    std::shared_ptr<Parameter> getOutParameter(std::uint64_t) override { return output; }
    std::uint64_t numOutParameters() override { return 1; }
    std::string getStatusText() override { return "all fine"; }

    bool refuse;
    // Public so that tests can compare the adapter's parameters with these very objects.
    std::vector<std::shared_ptr<Parameter>> parameters;
    std::shared_ptr<Parameter> output;
};

// A processor with its adapter already bound. Parameters are filed during setProcessAdapter; pins
// are not made until someone asks for them.
struct Made {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<GrowingProcessor> processor;
    std::shared_ptr<ProcessorAdapter> adapter;
    explicit Made(bool refuse = false) {
        processor = std::make_shared<GrowingProcessor>(host, refuse);
        adapter = makeModelObject<ProcessorAdapter>();
        adapter->setProcessAdapter(processor);
    }
};

std::vector<std::string> names(const ModelObject::ParameterList& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p->getName());
    return out;
}

// Starts from an empty list because getParameters appends to what it is given.
std::vector<std::string> group(const ModelObject& object, const std::string& name) {
    ModelObject::ParameterList list;
    object.getParameters(name, list);
    return names(list);
}

TEST(ProcessorAdapter, ParametersAreFiledByGroupInByteOrder) {
    Made m;
    std::set<std::string> groups;
    m.adapter->getParameterGroups(groups);
    // The set holds only groups that have a parameter. The output parameter gets a group of its
    // own, apart from the ungrouped inputs in ".".
    EXPECT_EQ(groups, (std::set<std::string>{".", "State 1", "Zeta", "output parameter"}));
    EXPECT_EQ(group(*m.adapter, "."), (std::vector<std::string>{"gain", "mix"}));
    EXPECT_EQ(group(*m.adapter, "Zeta"), (std::vector<std::string>{"Zeta one"}));
    EXPECT_EQ(group(*m.adapter, "output parameter"), (std::vector<std::string>{"level"}));
    // Every group in byte order ("." < "State 1" < "Zeta" < "output parameter"), adding order within.
    EXPECT_EQ(group(*m.adapter, "*"), (std::vector<std::string>{"gain", "mix", "State one", "Zeta one", "level"}));

    // Appended, never cleared; a group without relations adds nothing.
    ModelObject::ParameterList list;
    m.adapter->getParameters("*", list);
    m.adapter->getParameters("*", list);
    m.adapter->getParameters("nothing here", list);
    m.adapter->getParameters("**", list);
    // Two full listings of five parameters each. Only the exact text "*" stands for all groups;
    // "**" is looked up as an ordinary name and finds nothing.
    EXPECT_EQ(list.size(), 10u);

    std::set<std::string> existing{"Zeta", "aaa"};
    m.adapter->getParameterGroups(existing);
    // The three groups missing from the set are added to "Zeta" and "aaa"; "Zeta" is there already
    // and stays single.
    EXPECT_EQ(existing.size(), 5u);
}

TEST(ProcessorAdapter, OneAdapterPerParameterAndRepeatedSetUpAddsNothing) {
    Made m;
    auto before = group(*m.adapter, "*");
    ModelObject::ParameterList first;
    m.adapter->getParameters("*", first);
    // Binding the same processor a second time must not file its parameters twice.
    m.adapter->setProcessAdapter(m.processor);
    ModelObject::ParameterList again;
    m.adapter->getParameters("*", again);
    // The lists hold shared pointers, so equality here means the same adapter objects in the same
    // order, not just equal names.
    EXPECT_EQ(first, again);
    // Looking an adapter up by its parameter leads to the one already filed, so listeners
    // connected to it are not split over two objects.
    EXPECT_EQ(m.adapter->getParameterAdapter(m.processor->parameters[0]), first[0]);
    auto adapter = std::dynamic_pointer_cast<ParameterAdapter>(first[0]);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->getParameter(), m.processor->parameters[0]);
    // The object's reference to itself is weak, so it does not keep itself alive. makeModelObject
    // is the way the tests create such objects.
    EXPECT_EQ(adapter->getSelf().lock(), adapter);

    // Another processor: its parameters beside the old ones.
    auto other = std::make_shared<GrowingProcessor>(m.host);
    m.adapter->setProcessAdapter(other);
    // "gain" and "mix" from each of the two processors. Binding a new processor does not take the
    // old one's parameters out.
    EXPECT_EQ(group(*m.adapter, ".").size(), 4u);
}

TEST(ProcessorAdapter, BuiltInMidiProcessorAndPluginGroups) {
    registerModelFactoryTypes();
    auto host = std::make_shared<TestHostInfo>();
    auto adapter = makeModelObject<ProcessorAdapter>();
    // The factory may be asked for this class only after registerModelFactoryTypes has run.
    adapter->setProcessAdapter(ModelFactory::instance().create("gwl.processing.internal.MidiProcessor", host));
    EXPECT_EQ(group(*adapter, "midi config"), (std::vector<std::string>{"midi channel", "send midi"}));
    std::set<std::string> groups;
    adapter->getParameterGroups(groups);
    EXPECT_EQ(groups, (std::set<std::string>{".", "midi config"}));
    // Its 130 controller parameters under ".", in the processor's order.
    EXPECT_EQ(group(*adapter, ".").front(), "pitchbend");
}

TEST(ProcessorAdapter, PinsAreMadeOnRequestAndKept) {
    Made m;
    EXPECT_EQ(m.adapter->getNumInputs(), 2u);
    EXPECT_EQ(m.adapter->getNumOutputs(), 1u);
    // Index 1 is asked for before index 0, so a pin has to be placed by its index and not by the
    // order of requests.
    auto second = m.adapter->getInput(1);
    auto first = m.adapter->getInput(0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(m.adapter->getInput(1), second);
    // The pin wraps the processor's own node at the same index; the adapter does not make nodes
    // itself.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeAdapter>(first)->getNode(), m.processor->getInputNode(0));
    EXPECT_EQ(std::dynamic_pointer_cast<NodeAdapter>(m.adapter->getOutput(0))->getNode(),
              m.processor->getOutputNode(0));
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initialiser list. Both indexes equal the count,
    // the first value out of range: 2 of two inputs, 1 of one output.
    for (auto call : {+[](ProcessorAdapter& a) { a.getInput(2); }, +[](ProcessorAdapter& a) { a.getOutput(1); }}) {
        try {
            call(*m.adapter);
            // Reached only when the call returns normally, so a missing exception is reported as a
            // failure.
            ADD_FAILURE() << "no range error";
        } catch (const com::kexError::IndexOutOfBoundException& e) {
            EXPECT_NE(std::string(e.what()).find("OutOfBound-"), std::string::npos);
        }
    }
    EXPECT_EQ(m.adapter->getInput(0), first);  // the failed request changed nothing
}

TEST(ProcessorAdapter, AddedPinSitsAtItsNodesIndexAndIsAnnounced) {
    Made m;
    std::vector<std::pair<void*, std::shared_ptr<IProcessor>>> events;
    // The listener keeps the raw sender and the processor from the event; both are compared with
    // the adapter further down.
    m.adapter->connectIOChangedListener(
        [&](void* sender, const IProcessor::IOChangedEvent& e) { events.emplace_back(sender, e.processor); });
    EXPECT_TRUE(m.adapter->canAddInput());
    // GrowingProcessor implements the input side only, so outputs cannot grow and addOutput
    // returns null.
    EXPECT_FALSE(m.adapter->canAddOutput());
    EXPECT_FALSE(m.adapter->addOutput());

    // No pin was asked for before: the new one still goes to index 2, where its node is.
    auto added = m.adapter->addInput();
    ASSERT_TRUE(added);
    EXPECT_EQ(m.adapter->getNumInputs(), 3u);
    // If the new pin were appended to the still empty list of pins, it would land at index 0 and
    // stand for the wrong node.
    EXPECT_EQ(m.adapter->getInput(2), added);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeAdapter>(added)->getNode(), m.processor->getInputNode(2));
    EXPECT_NE(m.adapter->getInput(0), added);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, static_cast<void*>(m.adapter.get()));
    // The event carries a shared pointer to the adapter itself, so a listener may keep the
    // processor beyond the call.
    EXPECT_EQ(events[0].second, m.adapter);
    // The pin's parameter joined the group.
    EXPECT_EQ(group(*m.adapter, "."), (std::vector<std::string>{"gain", "mix", "in 2"}));

    // A tracked listener ends with its owner.
    auto owner = std::make_shared<int>(0);
    int tracked = 0;
    // The owner passed as second argument bounds the life of the connection; no explicit
    // disconnect is needed.
    m.adapter->connectIOChangedListener([&](void*, const IProcessor::IOChangedEvent&) { ++tracked; }, owner);
    m.adapter->addInput();
    owner.reset();
    m.adapter->addInput();
    // The second of these additions comes after owner.reset(), so this listener counts one while
    // the untracked one has seen all three.
    EXPECT_EQ(tracked, 1);
    EXPECT_EQ(events.size(), 3u);
    // Two inputs at the start and three added make five, so 4 is the last valid index.
    EXPECT_EQ(m.adapter->getInput(4), m.adapter->getInput(4));
}

TEST(ProcessorAdapter, RefusedPinChangesNothing) {
    Made refusing(true);
    int events = 0;
    refusing.adapter->connectIOChangedListener([&](void*, const IProcessor::IOChangedEvent&) { ++events; });
    // The processor has the interface for growing but returns null. The adapter passes that on,
    // without announcing a change.
    EXPECT_FALSE(refusing.adapter->addInput());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(refusing.adapter->getNumInputs(), 2u);

    auto host = std::make_shared<TestHostInfo>();
    // A processor that has neither the growing interface nor any parameters: adding fails in both
    // directions, and not even the "." group exists.
    auto fixed = makeModelObject<ProcessorAdapter>();
    fixed->setProcessAdapter(std::make_shared<TestAdapter>(host, 1, 1));
    EXPECT_FALSE(fixed->canAddInput());
    EXPECT_FALSE(fixed->addInput());
    EXPECT_FALSE(fixed->addOutput());
    std::set<std::string> groups;
    fixed->getParameterGroups(groups);
    EXPECT_TRUE(groups.empty());
}

TEST(ProcessorAdapter, NameStatusProgramsAndPropertyListeners) {
    Made m;
    m.adapter->setName("renamed switch");
    // The name lives in the processor. The adapter writes and reads it there, so a change made on
    // either side is seen on the other.
    EXPECT_EQ(m.processor->getName(), "renamed switch");
    EXPECT_EQ(m.adapter->getName(), "renamed switch");
    m.processor->setName("from the processor");
    EXPECT_EQ(m.adapter->getName(), "from the processor");
    EXPECT_EQ(m.adapter->getStatusText(), "all fine");
    EXPECT_EQ(m.adapter->getNumPrograms(), 0);
    // A processor without programs answers any program index with empty text, and setProgram is
    // accepted without effect on the test.
    EXPECT_EQ(m.adapter->getProgramName(3), "");
    m.adapter->setProgram(2);
    EXPECT_EQ(m.adapter->getSelfProcessor(), m.adapter);

    std::vector<std::string> seen;
    m.adapter->connectPropertyListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) { seen.push_back(e.name); });
    // The processor's property event is passed on to listeners of the adapter, which need not know
    // the processor.
    m.processor->announceLatency(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"process delay"}));
}

TEST(ProcessorAdapter, RemovalAsksPinsAndParametersFirst) {
    struct Case {
        // selfAsked and result agree in each row: the adapter asks its own listeners only after
        // its pins and parameters have all agreed.
        bool pinAgrees, parameterAgrees, selfAsked, result;
    };
    for (const Case c : {Case{true, true, true, true}, Case{false, true, false, false}, Case{true, false, false, false},
                         Case{false, false, false, false}}) {
        Made m;
        std::vector<std::string> log;
        // Pin 0 is never asked for: its empty entry is passed over.
        m.adapter->getInput(1)->connectRemovalListener(listener(log, "pin", c.pinAgrees));
        ModelObject::ParameterList list;
        m.adapter->getParameters("Zeta", list);
        // "Zeta" holds one parameter, so the first entry is the one meant.
        list[0]->connectRemovalListener(listener(log, "parameter", c.parameterAgrees));
        m.adapter->connectRemovalListener(listener(log, "self", true));
        auto controller = std::make_shared<RecordingController>();
        EXPECT_EQ(m.adapter->remove(controller), c.result);
        // Every owned object is asked even after a refusal; the adapter's own listeners only on agreement.
        std::vector<std::string> expected{"pin", "parameter"};
        if (c.selfAsked) expected.push_back("self");
        EXPECT_EQ(log, expected);
        if (c.result) {
            // The controller is called once, after everyone has agreed. The adapter does not
            // remove itself; it hands itself over to be removed.
            ASSERT_EQ(controller->calls, (std::vector<std::string>{"removeProcessor"}));
            EXPECT_EQ(controller->asked[0], m.adapter);
        } else {
            EXPECT_TRUE(controller->calls.empty());
        }
    }
    // Nothing asked for at all: only empty pin entries, and the removal goes on.
    Made fresh;
    fresh.adapter->getInput(1);
    fresh.adapter->getNumInputs();
    EXPECT_TRUE(fresh.adapter->confirmRemoval());
}

// Used for writing and for reading alike. Boost numbers classes in the order of registration, so
// both archives must register the same classes in the same order, or a record would be read as
// another type. A new class therefore belongs here and not at one of the callers.
template <class Archive>
void registerModelClasses(Archive& ar) {
    registerArchiveClasses(ar);
    ar.template register_type<TestAdapter>();
    ar.template register_type<ParameterAdapter>();
    ar.template register_type<NodeAdapter>();
    ar.template register_type<ProcessorAdapter>();
    ar.template register_type<PluginAdapter>();
}

TEST(ProcessorAdapter, ArchiveKeepsPinsAtTheirIndexesAndGroups) {
    registerModelFactoryTypes();
    auto host = std::make_shared<TestHostInfo>();
    // The switch is made with three inputs, so index 2 is its last one.
    auto processor = ModelFactory::instance().create("gwl.processing.internal.InputSwitch(3, 0)", host);
    auto adapter = makeModelObject<ProcessorAdapter>();
    adapter->setProcessAdapter(processor);
    auto pin2 = adapter->getInput(2);  // entries 0 and 1 stay empty
    auto out0 = adapter->getOutput(0);
    std::set<std::string> groupsBefore;
    adapter->getParameterGroups(groupsBefore);
    std::vector<std::vector<std::string>> before;
    // Kept per group, so that a parameter filed under the wrong group after reading shows up,
    // which one flat list might hide.
    for (const auto& g : groupsBefore) before.push_back(group(*adapter, g));

    std::stringstream stream;
    {
        // The inner block ends the archive's life before the stream is read; a text archive is
        // complete only once it has been destroyed.
        boost::archive::text_oarchive out(stream);
        registerModelClasses(out);
        // Written through the interface pointer, so the record must name the concrete class.
        // Reading uses the same pointer type, as Boost requires.
        std::shared_ptr<IProcessor> written = adapter;
        out << written;
    }
    std::shared_ptr<IProcessor> read;
    {
        boost::archive::text_iarchive in(stream);
        registerModelClasses(in);
        in >> read;
    }
    auto back = std::dynamic_pointer_cast<ProcessorAdapter>(read);
    ASSERT_TRUE(back);
    // The weak self reference has to be set up again on reading, because this object was not
    // created by makeModelObject.
    EXPECT_EQ(back->getSelf().lock(), back);
    ASSERT_TRUE(back->getProcessAdapter());
    EXPECT_EQ(back->getNumInputs(), 3u);
    std::set<std::string> groupsAfter;
    back->getParameterGroups(groupsAfter);
    EXPECT_EQ(groupsAfter, groupsBefore);
    std::vector<std::vector<std::string>> after;
    for (const auto& g : groupsAfter) after.push_back(group(*back, g));
    EXPECT_EQ(after, before);
    // The saved pin comes back at index 2, bound to the processor's read node; 0 is made afresh.
    auto pinBack = std::dynamic_pointer_cast<NodeAdapter>(back->getInput(2));
    ASSERT_TRUE(pinBack);
    // Both sides are compared within the read object: pin and processor must share one node, not
    // hold two equal copies of it.
    EXPECT_EQ(pinBack->getNode(), back->getProcessAdapter()->getInputNode(2));
    EXPECT_EQ(back->getInput(2), pinBack);
    EXPECT_TRUE(back->getInput(0));
    // The parameter adapters read are the ones filed; a new request makes a new adapter.
    ModelObject::ParameterList list;
    back->getParameters("*", list);
    ASSERT_FALSE(list.empty());
    auto firstBack = std::dynamic_pointer_cast<ParameterAdapter>(list[0]);
    // Differs from a freshly bound adapter, where the same lookup returns the filed object. After
    // reading, the way from a parameter to its adapter has to go through the group lists.
    EXPECT_NE(back->getParameterAdapter(firstBack->getParameter()), firstBack);
}

TEST(ProcessorAdapter, DamagedRecordWithoutProcessorIsRefused) {
    // No processor is bound. Writing such an adapter still succeeds; the refusal happens on
    // reading.
    auto empty = makeModelObject<ProcessorAdapter>();
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        registerModelClasses(out);
        std::shared_ptr<IProcessor> written = empty;
        out << written;
    }
    boost::archive::text_iarchive in(stream);
    // Registered as for writing, so that the exception comes from the absent processor and not
    // from an unknown class.
    registerModelClasses(in);
    std::shared_ptr<IProcessor> read;
    EXPECT_THROW(in >> read, com::kexError::SerializationError);
}

}  // namespace
