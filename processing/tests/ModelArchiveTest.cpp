// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "com/kexError/KEXError.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/ProcessAdapter.h"
#include "processing/ProcessorNode.h"
#include "processing/testing/ModelKit.h"

namespace gwl::processing::archivetest {

// Writes a parameter connection the way older saved states did: the same record without the
// operator list, under class version 0. Registered in the slot of ParameterConnection.
class ParameterConnectionV0 : public IParameterConnection {
public:
    // The tests fill these fields directly, which lets them write records in whatever state they
    // need.
    std::shared_ptr<ParameterAdapter> source;
    std::shared_ptr<ParameterAdapter> destination;
    std::shared_ptr<::processing::parameter::ParameterConnection> processingConnection;
    ParameterConnection::Groups parameterGroups;

    // These overrides only satisfy the interface. The tests use an object of this class for its
    // fields and for what serialize() writes.
    bool removeFrom(const std::shared_ptr<IModelController>&) override { return true; }
    std::shared_ptr<ModelObject> getSource() const override { return source; }
    std::shared_ptr<ModelObject> getDestination() const override { return destination; }
    std::uint32_t getNumOperators() const override { return 0; }
    void removeOperatorAt(std::uint32_t) override {}
    std::string getOperatorName(std::uint32_t) const override { return ""; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The base part goes first because the archive is read strictly in the order it was
        // written.
        ar & boost::serialization::base_object<IParameterConnection>(*this);
        fields(ar);
    }

protected:
    // Everything after the base, as far as the old record goes.
    template <class Archive>
    void fields(Archive& ar) {
        // The order of these four lines is the record format. A text archive stores values without
        // field names, so swapping two lines would make the reader take one part for another.
        ar & source;
        ar & destination;
        ar & parameterGroups;
        ar & processingConnection;
    }
};

// The current record with an operator list of the writer's choosing.
class ParameterConnectionForged : public ParameterConnectionV0 {
public:
    // Filled independently of processingConnection, so the list can name operators that the
    // connection's chain does not contain.
    std::vector<ParameterConnection::OperatorPtr> operators;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The base given here is IParameterConnection, not ParameterConnectionV0. Naming the
        // latter would put an extra class level into the record and it would no longer match the
        // layout the reader expects.
        ar & boost::serialization::base_object<IParameterConnection>(*this);
        fields(ar);
        // The list comes last, so everything before it has the same layout as in version 0.
        ar & operators;
    }
};

}  // namespace gwl::processing::archivetest

// The number is stored with the class in the archive and handed to the reading serialize(). With 0
// the reader must not look for an operator list; with 1 it must. The macro specializes a Boost
// template, so it stands outside the namespaces above.
BOOST_CLASS_VERSION(gwl::processing::archivetest::ParameterConnectionV0, 0)
BOOST_CLASS_VERSION(gwl::processing::archivetest::ParameterConnectionForged, 1)

namespace {

using namespace gwl::processing;
using namespace gwl::processing::archivetest;
using namespace processing::testkit;
using ::processing::parameter::Parameter;
using Objects = std::vector<std::shared_ptr<ModelObject>>;

// The graph's classes, the operators and the model classes, in the saved state's order; the
// old-record writer takes the parameter connection's place.
template <class Archive, class ConnectionClass = ParameterConnection>
void registerClasses(Archive& ar) {
    namespace pp = ::processing::parameter;
    // Boost numbers classes in the order they are registered and stores that number to tell which
    // class a base pointer refers to. Writer and reader must therefore register the same sequence;
    // inserting or moving a line would shift the numbers of the classes after it.
    ar.template register_type<pp::Parameter>();
    ar.template register_type<pp::InverseConnection>();
    ar.template register_type<pp::ExpConnection>();
    ar.template register_type<pp::LogConnection>();
    ar.template register_type<pp::OffsetConnection>();
    ar.template register_type<pp::MultiplierConnection>();
    ar.template register_type<pp::MinMaxConnection>();
    ar.template register_type<::processing::NOPNode>();
    ar.template register_type<::processing::ProcessAdapter::OutputNode>();
    ar.template register_type<::processing::ProcessAdapter::InputNode>();
    ar.template register_type<::processing::StartNode>();
    ar.template register_type<::processing::EndNode>();
    ar.template register_type<ConnectionClass>();
    ar.template register_type<ParameterAdapter>();
    ar.template register_type<NodeAdapter>();
    ar.template register_type<NodeConnection>();
}

template <class ConnectionClass = ParameterConnection>
std::string save(const Objects& objects) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    // Registration has to come before the first object is written, because the list holds base
    // pointers and the archive must already know the concrete classes behind them.
    registerClasses<boost::archive::text_oarchive, ConnectionClass>(out);
    out << objects;
    return text.str();
}

Objects load(const std::string& text) {
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    // No class is named here, so the real ParameterConnection is registered even when save() used
    // another class in its place.
    registerClasses(archive);
    Objects objects;
    // If a record is refused, the exception leaves load() from here and the local list is
    // destroyed on the way out.
    archive >> objects;
    return objects;
}

template <class T>
std::shared_ptr<T> as(const std::shared_ptr<ModelObject>& object) {
    // A wrong type is recorded as a failure and returned as null; the test is not stopped at this
    // point.
    auto typed = std::dynamic_pointer_cast<T>(object);
    EXPECT_TRUE(typed);
    return typed;
}

std::shared_ptr<ParameterAdapter> knob(float value, const std::string& name) {
    auto adapter = ParameterAdapter::create(Parameter::create(0));
    adapter->setValue(value);
    adapter->setName(name);
    return adapter;
}

TEST(ModelArchive, ParameterAdaptersKeepParameterAndHostMark) {
    auto free = knob(0.25f, "free");
    auto host = ParameterAdapter::create(Parameter::create(3), true);
    host->setValue(0.75f);
    int calls = 0;
    // The comma expression counts the call and then returns false. The counter belongs to the
    // test, so a listener that had travelled with the saved object would show up in it.
    free->connectRemovalListener([&calls](std::shared_ptr<ModelObject>) { return ++calls, false; });

    // The adapter appears twice on purpose: the first entry stores the object, the third must come
    // back as the same pointer and not as a second copy.
    Objects back = load(save({free, host, free}));
    ASSERT_EQ(back.size(), 3u);
    auto freeBack = as<ParameterAdapter>(back[0]);
    auto hostBack = as<ParameterAdapter>(back[1]);
    EXPECT_EQ(back[2], back[0]);  // written once, referred to afterwards
    EXPECT_EQ(freeBack->getName(), "free");
    EXPECT_EQ(freeBack->getValue(), 0.25f);
    EXPECT_FALSE(freeBack->isHostParameter());
    EXPECT_TRUE(hostBack->isHostParameter());
    EXPECT_EQ(hostBack->getValue(), 0.75f);
    // Index 3 differs from the 0 used for the other adapter, so an index lost in saving would be
    // noticed.
    EXPECT_EQ(hostBack->getParameter()->getIndex(), 3);
    // self is the loaded object; the listeners stayed behind.
    EXPECT_EQ(freeBack->getSelf().lock(), freeBack);
    EXPECT_EQ(hostBack->getSelf().lock(), hostBack);
    // Removal is what would call the listener, so the count of 0 checked next means something only
    // after this call.
    EXPECT_TRUE(freeBack->remove(std::make_shared<RecordingController>()));
    EXPECT_EQ(calls, 0);
}

TEST(ModelArchive, ConnectionEndsAreThePinsThemselves) {
    auto start = ::processing::makePObject<::processing::StartNode>();
    auto end = ::processing::makePObject<::processing::EndNode>();
    auto in = NodeAdapter::create(start);
    auto out = NodeAdapter::create(end);
    auto wire = NodeConnection::create(in, out);

    // The pins are written before the wire, so the wire's ends are stored as references to objects
    // already in the archive.
    Objects back = load(save({in, out, wire}));
    ASSERT_EQ(back.size(), 3u);
    auto inBack = as<NodeAdapter>(back[0]);
    auto outBack = as<NodeAdapter>(back[1]);
    auto wireBack = as<NodeConnection>(back[2]);
    // Compares pointers: an end loaded as a separate but equal pin would fail here.
    EXPECT_EQ(wireBack->getSource(), inBack);
    EXPECT_EQ(wireBack->getDestination(), outBack);
    // The adapter hands out its node through a more general type, so the cast is what shows that
    // the concrete class survived loading.
    EXPECT_TRUE(std::dynamic_pointer_cast<::processing::StartNode>(inBack->getNode()));
    EXPECT_TRUE(std::dynamic_pointer_cast<::processing::EndNode>(outBack->getNode()));
    EXPECT_EQ(wireBack->getSourceNode(), inBack->getNode());
    for (const auto& object : back) EXPECT_EQ(object->getSelf().lock(), object);
}

TEST(ModelArchive, ParameterConnectionWithOperators) {
    auto source = knob(0.4f, "source");
    auto destination = knob(0.0f, "destination");
    auto connection = ParameterConnection::create(source, destination);
    connection->addOperator("MinMax Operator");
    connection->addOperator("Offset Operator");
    connection->addOperator("EXP Operator");
    connection->addOperator("Offset Operator");
    // The list is MinMax, Offset, EXP, Offset at this point. Removing index 2 takes out EXP and
    // leaves MinMax, Offset, Offset, so the saved list has both a gap closed and a name used
    // twice.
    connection->removeOperatorAt(2);
    ModelObject::ParameterList minMax;
    connection->getParameters("MinMax Operator", minMax);
    minMax[1]->setValue(0.6f);  // max

    // Here the connection comes before its ends, the reverse of the pin test. The ends are first
    // stored inside the connection's record, and the later list entries refer back to them.
    Objects back = load(save({connection, source, destination}));
    auto c = as<ParameterConnection>(back.at(0));
    EXPECT_EQ(c->getSource(), back.at(1));
    EXPECT_EQ(c->getDestination(), back.at(2));
    ASSERT_EQ(c->getNumOperators(), 3u);
    EXPECT_EQ(c->getOperatorName(0), "MinMax Operator");
    EXPECT_EQ(c->getOperatorName(1), "Offset Operator");
    EXPECT_EQ(c->getOperatorName(2), "Offset Operator");
    // The operators are the working chain's own objects.
    auto chain = c->getProcessingConnection()->getOperators();
    EXPECT_TRUE(std::equal(chain->begin(), chain->end(), c->getOperators().begin(), c->getOperators().end()));
    // Groups and their adapters stand for the operators' parameters.
    std::set<std::string> groups;
    c->getParameterGroups(groups);
    // Both Offset operators share one group name, so three operators give two names, and "." for
    // the connection's own parameters makes three.
    EXPECT_EQ(groups, (std::set<std::string>{".", "MinMax Operator", "Offset Operator"}));
    ModelObject::ParameterList minMaxBack;
    c->getParameters("MinMax Operator", minMaxBack);
    ASSERT_EQ(minMaxBack.size(), 2u);
    EXPECT_EQ(minMaxBack[1]->getValue(), 0.6f);
    auto minMaxOperator = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(c->getOperators()[0]);
    // An equal value would not be enough: an adapter holding a copy of the parameter would show
    // 0.6 too, but changing it would no longer affect the operator.
    EXPECT_EQ(as<ParameterAdapter>(minMaxBack[1])->getParameter(), minMaxOperator->getParameter(1));
    // The loaded connection works: 0.9 is clamped to the loaded max.
    as<ParameterAdapter>(back[1])->setValue(0.9f);
    // The destination is read right after the source is set, so the value must have passed through
    // the chain by the time setValue() returns. The two Offset operators were left as created and
    // must not shift the 0.6.
    EXPECT_FLOAT_EQ(as<ParameterAdapter>(back[2])->getValue(), 0.6f);
    // Operators can still be removed through the model.
    c->removeOperatorAt(0);
    // The count is taken from the working chain, not from the model's own list, so it shows that
    // the removal reached both: three operators less one.
    EXPECT_EQ(c->getProcessingConnection()->getOperators()->size(), 2u);
}

TEST(ModelArchive, VersionZeroParameterConnectionLoadsWithoutOperators) {
    auto source = knob(0.2f, "source");
    auto destination = knob(0.0f, "destination");
    auto old = makeModelObject<ParameterConnectionV0>();
    old->source = source;
    old->destination = destination;
    // Built on the same parameters the two adapters hold, so the archive stores each parameter
    // once and the loaded connection and adapters still share them.
    old->processingConnection =
        ::processing::parameter::ParameterConnection::create(source->getParameter(), destination->getParameter());
    // Both parameters go in under the same key. The group has to keep the two entries and their
    // order, since the check below expects "Inertia Duration" first.
    for (std::uint64_t i = 0; i < 2; ++i)
        old->parameterGroups.emplace(".", ParameterAdapter::create(old->processingConnection->getParameter(i)));

    // Writes the old class in the connection's slot under version 0; load() then builds a
    // ParameterConnection from it. Trying to read an operator list would run past the end of the
    // record.
    Objects back = load(save<ParameterConnectionV0>({old}));
    auto c = as<ParameterConnection>(back.at(0));
    EXPECT_EQ(c->getNumOperators(), 0u);
    // With no operators, index 0 is already out of range, and the expected answer is an empty
    // name, not an exception.
    EXPECT_EQ(c->getOperatorName(0), "");
    ModelObject::ParameterList own;
    c->getParameters(".", own);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0]->getName(), "Inertia Duration");
    EXPECT_EQ(as<ParameterAdapter>(c->getSource())->getName(), "source");
    // Operators added after loading are kept in step with the chain.
    c->addOperator("Inverse Operator");
    // One operator in the chain shows that the loaded connection passes additions on, even though
    // its record had no list.
    EXPECT_EQ(c->getProcessingConnection()->getOperators()->size(), 1u);
    EXPECT_EQ(c->getSelf().lock(), c);
}

// Records that lost a part every model object needs are refused, naming what is missing; the
// objects read so far are released.
TEST(ModelArchive, DamagedRecordsAreRefused) {
    struct Case {
        const char* what;
        // A function instead of finished objects: nothing is created until the loop below calls
        // it, after the live parameters have been counted.
        std::function<Objects()> make;
        const char* message;
    };
    // A list that names an operator the chain does not hold.
    auto forged = [](bool emptyAdapter) {
        // Both variants get proper ends and a proper connection, so the one deliberate defect is
        // all that can cause the refusal.
        auto source = ParameterAdapter::create(Parameter::create(0));
        auto destination = ParameterAdapter::create(Parameter::create(0));
        auto object = makeModelObject<ParameterConnectionForged>();
        object->source = source;
        object->destination = destination;
        object->processingConnection =
            ::processing::parameter::ParameterConnection::create(source->getParameter(), destination->getParameter());
        // Either the group "." holds a null adapter, or the list holds one operator while the
        // chain has none.
        if (emptyAdapter)
            object->parameterGroups.emplace(".", nullptr);
        else
            object->operators.push_back(std::make_shared<::processing::parameter::InverseConnection>());
        return Objects{object};
    };
    // The last four cases save objects that were made but never given their parts. Writing them
    // succeeds; it is loading that must refuse them. Messages are compared in full, so a changed
    // wording has to be changed here as well.
    const std::vector<Case> cases = {
        {"operators not in the chain", [&] { return forged(false); },
         "damaged parameter connection in the saved state: the operators differ from the chain"},
        {"empty adapter in a group", [&] { return forged(true); },
         "damaged parameter connection in the saved state: an empty parameter of ."},
        {"parameter adapter without parameter", [] { return Objects{makeModelObject<ParameterAdapter>()}; },
         "damaged parameter in the saved state: no parameter"},
        {"pin without node", [] { return Objects{makeModelObject<NodeAdapter>()}; },
         "damaged pin in the saved state: no node"},
        {"audio connection without ends", [] { return Objects{makeModelObject<NodeConnection>()}; },
         "damaged audio connection in the saved state: an end is missing"},
        {"parameter connection without anything", [] { return Objects{makeModelObject<ParameterConnection>()}; },
         "damaged parameter connection in the saved state: an end or the connection is missing"},
    };
    // Taken before the first case creates a parameter, so it is the level to which the count must
    // return.
    const auto parametersBefore = Parameter::getLiveCount();
    for (const Case& c : cases) {
        // Declared inside the loop so that the originals are released at the end of each round and
        // do not distort the final count.
        const Objects objects = c.make();
        // The forged class must be registered to be written, and it takes the place of
        // ParameterConnection in the sequence. The type of the first object decides which
        // registration is used.
        const std::string text = std::dynamic_pointer_cast<ParameterConnectionForged>(objects.front())
                                     ? save<ParameterConnectionForged>(objects)
                                     : save(objects);
        try {
            load(text);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const com::kexError::SerializationError& e) {
            // Only the model's own error type is caught. An exception thrown by the Boost archive
            // itself would pass through and fail the test, so a record that is merely unreadable
            // does not count as refused.
            EXPECT_EQ(e.getMessage(), c.message) << c.what;
        }
    }
    // Checked once after all cases: a single parameter kept alive by a half-loaded object in any
    // of them would leave the count above its starting level.
    EXPECT_EQ(Parameter::getLiveCount(), parametersBefore);
}

}  // namespace
