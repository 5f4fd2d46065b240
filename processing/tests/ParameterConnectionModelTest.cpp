// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/testing/ModelKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace gwl::processing;
using namespace processing::testkit;
using ::processing::parameter::Parameter;
using Names = std::vector<std::string>;

// Gives a bound adapter around a fresh parameter. The value goes through `setValue`, so it has to
// lie within the new parameter's range to arrive unchanged.
std::shared_ptr<ParameterAdapter> knob(float value) {
    auto adapter = ParameterAdapter::create(Parameter::create(0));
    adapter->setValue(value);
    return adapter;
}

Names namesOf(const ModelObject::ParameterList& list) {
    Names names;
    for (const auto& p : list) names.push_back(p->getName());
    return names;
}

// The set sorts the names and drops duplicates, so expected lists must be in sorted order; "."
// comes before every name that starts with a letter.
Names groupsOf(const ModelObject& object) {
    std::set<std::string> groups;
    object.getParameterGroups(groups);
    return Names(groups.begin(), groups.end());
}

TEST(ParameterConnectionModel, NewConnection) {
    auto source = knob(0.3f);
    auto destination = knob(0.9f);
    auto connection = ParameterConnection::create(source, destination);
    ASSERT_TRUE(connection);
    // The connection's weak self pointer must already be in place when `create` returns.
    EXPECT_EQ(connection->getSelf().lock(), connection);
    EXPECT_EQ(connection->getSource(), source);
    EXPECT_EQ(connection->getDestination(), destination);
    EXPECT_EQ(connection->getNumOperators(), 0u);
    EXPECT_EQ(groupsOf(*connection), Names{"."});
    ModelObject::ParameterList own;
    connection->getParameters(".", own);
    EXPECT_EQ(namesOf(own), (Names{"Inertia Duration", "Inertia Type"}));
    EXPECT_EQ(own[0]->getDisplay(), "0 ms");
    // Creating the connection overwrites the destination's 0.9 at once, without waiting for the
    // source to change.
    EXPECT_EQ(destination->getValue(), 0.3f);  // given the source's value
    // The working connection carries later changes.
    source->setValue(0.6f);
    EXPECT_FLOAT_EQ(destination->getValue(), 0.6f);
    EXPECT_EQ(connection->getName(), "");
    // A connection has no name of its own: setting one is accepted silently and has no effect.
    connection->setName("x");
    EXPECT_EQ(connection->getName(), "");

    // An output parameter at the destination keeps its value.
    auto produced = knob(0.8f);
    // The flag is set after `knob` has stored 0.8. It marks the parameter as an output, which the
    // initial copying of the source's 0.1 must pass over.
    produced->getParameter()->setReadOnly(true);
    ParameterConnection::create(knob(0.1f), produced);
    EXPECT_EQ(produced->getValue(), 0.8f);

    // Only bound parameter adapters can be connected.
    EXPECT_EQ(ParameterConnection::create(source, std::make_shared<ParameterAdapter>()), nullptr);
    EXPECT_EQ(ParameterConnection::create(nullptr, source), nullptr);
}

TEST(ParameterConnectionModel, OperatorNames) {
    // The list starts with an entry to show that names are appended and that the caller's own
    // entries stay in front.
    Names names{"kept"};
    ParameterConnection::collectOperatorNames(names);
    EXPECT_EQ(names, (Names{"kept", "Inverse Operator", "LOG Operator", "EXP Operator", "Offset Operator",
                            "Multiplier Operator", "MinMax Operator"}));
}

TEST(ParameterConnectionModel, AddingOperatorsOfEveryKind) {
    struct Case {
        std::string name;
        Names parameters;
    };
    // The parameter names double as the expected order within each group: "min" has to come before
    // "max".
    const std::vector<Case> cases = {
        {"Inverse Operator", {}},        {"LOG Operator", {"LOG/EXP slope"}},     {"EXP Operator", {"EXP/LOG slope"}},
        {"Offset Operator", {"offset"}}, {"Multiplier Operator", {"multiplier"}}, {"MinMax Operator", {"min", "max"}},
    };
    for (const Case& c : cases) {
        auto connection = ParameterConnection::create(knob(0), knob(0));
        connection->addOperator(c.name);
        EXPECT_EQ(connection->getNumOperators(), 1u);
        EXPECT_EQ(connection->getOperatorName(0), c.name);
        // An index past the end gives an empty name, not an exception.
        EXPECT_EQ(connection->getOperatorName(1), "");
        ModelObject::ParameterList list;
        connection->getParameters(c.name, list);
        EXPECT_EQ(namesOf(list), c.parameters) << c.name;
        // An operator without parameters opens no group: after "Inverse Operator" there is still
        // only ".", while each of the others adds one group under its own name.
        EXPECT_EQ(groupsOf(*connection).size(), c.parameters.empty() ? 1u : 2u);
        // The model's list and the working chain hold the same object.
        auto chain = connection->getProcessingConnection()->getOperators();
        ASSERT_EQ(chain->size(), 1u);
        EXPECT_EQ(chain->front(), connection->getOperators().front());
    }
}

TEST(ParameterConnectionModel, InvalidOperatorNameChangesNothing) {
    auto connection = ParameterConnection::create(knob(0), knob(0));
    connection->addOperator("Offset Operator");
    // Names must match exactly. The four tries differ in letter case, by a trailing space, by
    // being empty and by being only the start of a real name.
    for (const std::string bad : {"minmax operator", "MinMax Operator ", "", "Inverse"}) {
        try {
            connection->addOperator(bad);
            // `ADD_FAILURE` does not leave the test, so the state checks below still run and the
            // remaining names are tried too.
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), "invalid operator: " + bad);
            EXPECT_EQ(e.file, "processing/ParameterConnection.cpp");
        }
        // The name is checked before anything is added. Were it checked later, the model's list,
        // the working chain and the groups could end up disagreeing about how many operators there
        // are.
        EXPECT_EQ(connection->getNumOperators(), 1u);
        EXPECT_EQ(connection->getProcessingConnection()->getOperators()->size(), 1u);
        EXPECT_EQ(groupsOf(*connection), (Names{".", "Offset Operator"}));
    }
}

// The operators are Offset, Inverse, Offset. Both offsets put their adapters into the one group
// "Offset Operator", so removing an operator has to pick out its own adapter and cannot simply
// drop the group.
TEST(ParameterConnectionModel, TwoOperatorsOfOneKindShareAGroup) {
    auto source = knob(0.5f);
    auto destination = knob(0.0f);
    auto connection = ParameterConnection::create(source, destination);
    connection->addOperator("Offset Operator");
    connection->addOperator("Inverse Operator");
    connection->addOperator("Offset Operator");
    ModelObject::ParameterList offsets;
    connection->getParameters("Offset Operator", offsets);
    ASSERT_EQ(offsets.size(), 2u);
    auto first = std::dynamic_pointer_cast<ParameterAdapter>(offsets[0]);
    auto second = std::dynamic_pointer_cast<ParameterAdapter>(offsets[1]);
    // The operator list does not expose parameters, so the cast asks for the interface that does.
    // Comparing the parameter itself shows which operator an adapter belongs to, as both adapters
    // are named "offset".
    auto firstOperator =
        std::dynamic_pointer_cast<::processing::parameter::HasParameter>(connection->getOperators()[0]);
    EXPECT_EQ(first->getParameter(), firstOperator->getParameter(0));  // in the order added

    // "*" lists every group in group order; other names are ordinary group names.
    ModelObject::ParameterList all;
    connection->getParameters("*", all);
    // Two inertia parameters from "." come first, then the two offsets. The inverse operator sits
    // between them in the chain but has no parameters to list.
    EXPECT_EQ(namesOf(all), (Names{"Inertia Duration", "Inertia Type", "offset", "offset"}));
    for (const char* group : {"**", "", "offset"}) {
        ModelObject::ParameterList none;
        connection->getParameters(group, none);
        EXPECT_TRUE(none.empty()) << group;
    }

    // Removing operator 0 takes the first operator's adapter only.
    connection->removeOperatorAt(0);
    EXPECT_EQ(connection->getNumOperators(), 2u);
    EXPECT_EQ(connection->getOperatorName(0), "Inverse Operator");
    ModelObject::ParameterList left;
    connection->getParameters("Offset Operator", left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], second);
    EXPECT_EQ(connection->getProcessingConnection()->getOperators()->size(), 2u);
    EXPECT_EQ(connection->getProcessingConnection()->getOperators()->front(), connection->getOperators()[0]);

    // Out of range: nothing.
    connection->removeOperatorAt(2);
    connection->removeOperatorAt(100);
    EXPECT_EQ(connection->getNumOperators(), 2u);

    // The chain now inverts: a source change reaches the destination through it.
    source->setValue(0.2f);
    // The source's 0.2 is inverted to 1 - 0.2 = 0.8, and the remaining offset, never set here,
    // leaves that as it is.
    EXPECT_FLOAT_EQ(destination->getValue(), 0.8f);

    // A group whose last adapter goes disappears.
    connection->removeOperatorAt(1);
    EXPECT_EQ(groupsOf(*connection), Names{"."});
}

TEST(ParameterConnectionModel, RemovalAsksEveryAdapterButNotTheEnds) {
    auto source = knob(0);
    auto destination = knob(0);
    auto connection = ParameterConnection::create(source, destination);
    connection->addOperator("MinMax Operator");
    std::vector<std::string> log;
    // Both ends would refuse if they were asked. The removal below succeeds and neither name is
    // logged, so the connected parameters have no say in it.
    source->connectRemovalListener(listener(log, "source", false));
    destination->connectRemovalListener(listener(log, "destination", false));
    ModelObject::ParameterList all;
    connection->getParameters("*", all);
    // Two inertia parameters plus "min" and "max". The indices used further down rely on this
    // order.
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t i = 0; i < all.size(); ++i) all[i]->connectRemovalListener(listener(log, all[i]->getName(), true));
    connection->connectRemovalListener(listener(log, "connection", true));

    auto controller = std::make_shared<RecordingController>();
    // Taken before the removal so that the check below can show the working connection still has
    // the same operators: `remove` asks for consent and does not itself take the connection apart.
    auto working = connection->getProcessingConnection()->getOperators();
    EXPECT_TRUE(connection->remove(controller));
    EXPECT_EQ(log, (Names{"Inertia Duration", "Inertia Type", "min", "max", "connection"}));
    EXPECT_TRUE(controller->calls.empty());  // the graph is not touched
    EXPECT_EQ(connection->getProcessingConnection()->getOperators(), working);

    // One refusing adapter: the others are still asked, the connection's own listeners are not.
    log.clear();
    // A second listener on "min", whose first one still agrees. Both are called, one refusal is
    // enough to make the answer false, and "max" is asked all the same; "connection" is missing
    // from the log.
    all[2]->connectRemovalListener(listener(log, "refuse", false));
    EXPECT_FALSE(connection->remove(controller));
    EXPECT_EQ(log, (Names{"Inertia Duration", "Inertia Type", "min", "refuse", "max"}));
}

TEST(ParameterConnectionModel, ReleasingTheModelStopsTheWorkingConnection) {
    auto source = knob(0.1f);
    auto destination = knob(0.0f);
    // Counted after the two ends exist and before the connection does, so any difference at the
    // end comes from the inertia or operator parameters outliving the model.
    const auto parametersBefore = Parameter::getLiveCount();
    // Held weakly, because a strong pointer here would keep the working connection alive and hide
    // what the test is looking for.
    std::weak_ptr<::processing::parameter::ParameterConnection> working;
    {
        auto connection = ParameterConnection::create(source, destination);
        connection->addOperator("Multiplier Operator");
        working = connection->getProcessingConnection();
    }
    // The model was the last owner: leaving the scope released the working connection, with no
    // call to `remove` needed.
    EXPECT_TRUE(working.expired());
    EXPECT_EQ(Parameter::getLiveCount(), parametersBefore);
    // The value is read only after the release, so the check does not depend on what the
    // multiplier did to it earlier. A listener left behind on the source would move it when 0.9 is
    // set.
    const float before = destination->getValue();
    source->setValue(0.9f);
    EXPECT_EQ(destination->getValue(), before);
}

}  // namespace
