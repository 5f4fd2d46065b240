// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/GraphArchiveClasses.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace {

using namespace processing::parameter;

// The value goes in before a connection can exist, so no connection hears it: with parameter(0.5f)
// as source, a target still reads 0 after ParameterConnection::create.
std::shared_ptr<Parameter> parameter(float value = 0.0f) {
    auto p = Parameter::create(0);
    p->setValue(value);
    return p;
}

/// Counts the value-changed events of a parameter and keeps the last value.
struct Events {
    // The listener captures this, so an Events object has to stay where it was built; a copy or
    // move would leave it writing to the old address.
    int count = 0;
    // Starts outside the 0 to 1 values used here, so it cannot be mistaken for a received one.
    float last = -1.0f;
    // Lifetime token only, its number is not read: the listener is tracked through a weak_ptr to
    // it and so ends with this object.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    explicit Events(Parameter& p) {
        p.addTrackedValueChangedListener(
            [this](void*, const float& v) {
                ++count;
                last = v;
            },
            std::weak_ptr<int>(owner));
    }
};

// ---------------------------------------------------------------------------------------------
// Operators.

TEST(ConnectionOperators, NamesAndParameters) {
    struct Case {
        std::shared_ptr<ConnectionOperator> op;
        std::string name;
        // An empty list also states that the operator must not be a HasParameter at all.
        std::vector<std::string> parameters;  // name=display
    };
    // The rows pin the defaults. Offset shows its raw value, where 0.5 means no shift, while the
    // multiplier shows its factor: a raw 0.1 reads as 1.000.
    const std::vector<Case> cases = {
        {std::make_shared<InverseConnection>(), "Inverse Operator", {}},
        {std::make_shared<OffsetConnection>(), "Offset Operator", {"offset=0.500"}},
        {std::make_shared<ExpConnection>(), "EXP Operator", {"EXP/LOG slope=0.010"}},
        {std::make_shared<LogConnection>(), "LOG Operator", {"LOG/EXP slope=0.010"}},
        {std::make_shared<MultiplierConnection>(), "Multiplier Operator", {"multiplier=1.000"}},
        {std::make_shared<MinMaxConnection>(), "MinMax Operator", {"min=0.000", "max=1.000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op->getOperatorName(), c.name);
        // A cross-cast from the operator base: InverseConnection has nothing to adjust and yields
        // null, which the next check compares with the empty list in both directions.
        auto* owner = dynamic_cast<HasParameter*>(c.op.get());
        ASSERT_EQ(owner != nullptr, !c.parameters.empty());
        if (!owner) continue;
        // Has to stop the test on a mismatch, because the loop dereferences what getParameter
        // returns and that can be null past the end.
        ASSERT_EQ(owner->numParameters(), c.parameters.size());
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            auto p = owner->getParameter(i);
            EXPECT_EQ(p->getName() + "=" + p->getDisplay(), c.parameters[i]);
        }
    }
    EXPECT_EQ(ExpConnection::getName(), "EXP Operator");
    // Operators differ on an index out of range: MinMax returns null after its two parameters,
    // whereas Offset hands out its only one even for 5. Callers should bound the index with
    // numParameters().
    EXPECT_EQ(MinMaxConnection().getParameter(2), nullptr);
    EXPECT_EQ(OffsetConnection().getParameter(5)->getName(), "offset");
    ExpConnection exp;
    // The limits keep the slope off 0 and 1, where its logarithm would be infinite or zero and the
    // inverse would divide by zero.
    EXPECT_FLOAT_EQ(exp.getParameter(0)->min, 0.0001f);
    EXPECT_FLOAT_EQ(exp.getParameter(0)->max, 0.9999f);
    // k is ln(1 / slope): ln(1 / 0.01) = 4.60517. LogConnection holds the same number with the
    // sign turned.
    EXPECT_NEAR(exp.getK(), 4.60517f, 1e-4f);
    EXPECT_NEAR(LogConnection().getK(), -4.60517f, 1e-4f);
}

TEST(ConnectionOperators, ForwardAndInverseTable) {
    struct Case {
        const char* what;
        // A factory instead of a finished operator, so that a row starts from fresh parameters and
        // cannot pass state on to the next.
        std::function<std::shared_ptr<ConnectionOperator>()> make;
        bool forward;
        float in;
        float out;
    };
    // The raw value o shifts by o - 0.5, so 1.0 turns 0.2 into 0.7. The inner lambda copies o
    // because it runs long after this call has returned.
    auto offset = [](float o) {
        return [o] {
            auto op = std::make_shared<OffsetConnection>();
            op->getParameter(0)->setValue(o);
            return std::shared_ptr<ConnectionOperator>(op);
        };
    };
    // The factor is ten times the raw value m: 0.5 turns 0.2 into 1.0.
    auto multiplier = [](float m) {
        return [m] {
            auto op = std::make_shared<MultiplierConnection>();
            // Lowered before the value is set, so that the row with factor 0 lies within the
            // parameter's range.
            op->getParameter(0)->min = 0.0f;
            op->getParameter(0)->setValue(m);
            return std::shared_ptr<ConnectionOperator>(op);
        };
    };
    auto minMax = [](float lo, float hi) {
        return [lo, hi] {
            auto op = std::make_shared<MinMaxConnection>();
            op->getParameter(0)->setValue(lo);
            op->getParameter(1)->setValue(hi);
            return std::shared_ptr<ConnectionOperator>(op);
        };
    };
    auto exp = [] { return std::shared_ptr<ConnectionOperator>(std::make_shared<ExpConnection>()); };
    auto log = [] { return std::shared_ptr<ConnectionOperator>(std::make_shared<LogConnection>()); };
    auto inverse = [] { return std::shared_ptr<ConnectionOperator>(std::make_shared<InverseConnection>()); };
    const float largest = std::numeric_limits<float>::max();
    // Exp computes e^(k(x - 1)), so 0.5 gives e^-2.303 = 0.1, but input 0 is a case of its own:
    // 0.0001, not the formula's 0.01. Going back is 1 + ln(y) / k, floored at 0: 0.001 would give
    // -0.5. Log swaps the two directions. MinMax clamps alike both ways with the upper bound last,
    // so crossed bounds 0.7 and 0.6 give 0.6 for any input here, and NaN falls to the lower bound.
    const std::vector<Case> cases = {
        {"inverse", inverse, true, 0.25f, 0.75f},
        {"inverse back", inverse, false, 0.25f, 0.75f},
        {"offset 0.5", offset(0.5f), true, 0.3f, 0.3f},
        {"offset 0.5 back", offset(0.5f), false, 0.3f, 0.3f},
        {"offset 1", offset(1.0f), true, 0.2f, 0.7f},
        {"offset 1 back", offset(1.0f), false, 0.7f, 0.2f},
        {"exp 1", exp, true, 1.0f, 1.0f},
        {"exp 0.5", exp, true, 0.5f, 0.1f},
        {"exp 0", exp, true, 0.0f, 0.0001f},
        {"exp back 1", exp, false, 1.0f, 1.0f},
        {"exp back 0.1", exp, false, 0.1f, 0.5f},
        {"exp back 0.001 clamps", exp, false, 0.001f, 0.0f},
        {"exp back 0", exp, false, 0.0f, 0.0f},
        {"log 0.1", log, true, 0.1f, 0.5f},
        {"log 0.001 clamps", log, true, 0.001f, 0.0f},
        {"log 0", log, true, 0.0f, 0.0f},
        {"log back 0", log, false, 0.0f, 0.0001f},
        {"log back 0.5", log, false, 0.5f, 0.1f},
        {"log back 1", log, false, 1.0f, 1.0f},
        {"multiplier 0.1", multiplier(0.1f), true, 0.37f, 0.37f},
        {"multiplier 0.5", multiplier(0.5f), true, 0.2f, 1.0f},
        {"multiplier 0.5 back", multiplier(0.5f), false, 1.0f, 0.2f},
        {"multiplier 0 back", multiplier(0.0f), false, 0.5f, largest},
        {"minmax below", minMax(0.2f, 0.6f), true, 0.1f, 0.2f},
        {"minmax inside", minMax(0.2f, 0.6f), true, 0.4f, 0.4f},
        {"minmax above", minMax(0.2f, 0.6f), false, 0.9f, 0.6f},
        {"minmax crossed", minMax(0.7f, 0.6f), true, 0.1f, 0.6f},
        {"minmax crossed high", minMax(0.7f, 0.6f), true, 0.9f, 0.6f},
        {"minmax NaN", minMax(0.2f, 0.6f), true, std::nanf(""), 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto op = c.make();
        const float got = c.forward ? op->forward(c.in) : op->inverse(c.in);
        // The inverse of a zero factor must be exactly the largest finite float; infinity from a
        // plain division would fail here.
        if (c.out == largest)
            EXPECT_EQ(got, largest);
        else
            EXPECT_NEAR(got, c.out, 1e-5f);
    }
}

TEST(ConnectionOperators, SlopeChangesRecomputeKAndTheMultiplierShowsItsFactor) {
    ExpConnection exp;
    // With slope 0.5, k becomes ln 2 and forward(0.5) is e^(-0.5 ln 2) = sqrt(0.5), so a k kept
    // from construction would show up. The result for 0 does not depend on the slope.
    exp.getParameter(0)->setValue(0.5f);
    EXPECT_NEAR(exp.getK(), std::log(2.0f), 1e-6f);
    EXPECT_NEAR(exp.forward(0.0f), 0.0001f, 1e-9f);
    EXPECT_NEAR(exp.forward(0.5f), std::sqrt(0.5f), 1e-5f);
    MultiplierConnection m;
    m.getParameter(0)->setValue(0.25f);
    EXPECT_EQ(m.getParameter(0)->getDisplay(), "2.500");
    // The parameter may outlive its operator (the model holds it): its handler ends with the operator.
    auto p = std::make_shared<MultiplierConnection>()->getParameter(0);
    // The temporary operator died at the end of the previous statement. A living one would now
    // show 5.000; the text stays at the starting factor.
    p->setValue(0.5f);
    EXPECT_EQ(p->getDisplay(), "1.000");
}

// ---------------------------------------------------------------------------------------------
// Connections.

TEST(ParameterConnection, ForwardSetsTheTargetOnceAndTheEchoStops) {
    auto source = parameter(), target = parameter();
    auto c = ParameterConnection::create(source, target);
    // Both sides are watched, since the target's change travels back through the connection: a
    // second source event would mean that the echo had been written.
    Events targetEvents(*target), sourceEvents(*source);
    source->setValue(0.3f);
    EXPECT_FLOAT_EQ(target->getValue(), 0.3f);
    EXPECT_EQ(targetEvents.count, 1);
    EXPECT_EQ(sourceEvents.count, 1);  // only the user's own setting
    // A forward value equal to the target's sets nothing.
    source->setValue(0.3f);
    EXPECT_EQ(targetEvents.count, 1);
    EXPECT_EQ(c->getParameter(2), nullptr);
    EXPECT_EQ(c->numParameters(), 2u);
    // Index 0 is the duration and index 1 the curve. A new connection starts with duration 0,
    // which passes values on at once, and the tests here rely on that by reading the target
    // straight after a set.
    EXPECT_EQ(c->getParameter(0)->getName(), "Inertia Duration");
    EXPECT_EQ(c->getParameter(0)->getDisplay(), "0 ms");
    EXPECT_EQ(c->getParameter(0)->getUnit(), "ms");
    EXPECT_EQ(c->getParameter(1)->getName(), "Inertia Type");
    EXPECT_EQ(c->getParameter(1)->getDisplay(), "lin");
}

TEST(ParameterConnection, InverseOperatorBothWays) {
    auto source = parameter(), target = parameter();
    auto c = ParameterConnection::create(source, target);
    c->addOperator(std::make_shared<InverseConnection>());
    source->setValue(0.2f);
    EXPECT_NEAR(target->getValue(), 0.8f, 1e-6f);
    // The side that was set must keep its own value and not take the echo, which would come back
    // as 1 - 0.8.
    EXPECT_FLOAT_EQ(source->getValue(), 0.2f);
    // A change of the target runs the chain's inverse and writes the source: 1 - 0.6 = 0.4.
    target->setValue(0.6f);
    EXPECT_NEAR(source->getValue(), 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(target->getValue(), 0.6f);
}

TEST(ParameterConnection, TheInversePathUndoesTheChainLastOperatorFirst) {
    // Offset (+0.3) then multiplier (x2) do not commute: forward(0.1) = (0.1 + 0.3) * 2 = 0.8.
    auto source = parameter(), target = parameter();
    auto c = ParameterConnection::create(source, target);
    auto offset = std::make_shared<OffsetConnection>();
    // Raw 0.8 is a shift of 0.8 - 0.5 = +0.3; raw 0.2 below is a factor of 2.
    offset->getParameter(0)->setValue(0.8f);
    auto twice = std::make_shared<MultiplierConnection>();
    twice->getParameter(0)->setValue(0.2f);
    c->addOperator(offset);
    c->addOperator(twice);
    source->setValue(0.1f);
    EXPECT_NEAR(target->getValue(), 0.8f, 1e-6f);
    // Back from the target's value gives the source value again: 0.8 / 2 - 0.3.
    EXPECT_NEAR(offset->inverse(twice->inverse(target->getValue())), 0.1f, 1e-6f);
    target->setValue(0.6f);
    EXPECT_NEAR(source->getValue(), 0.6f / 2.0f - 0.3f, 1e-6f);
    // Undoing in the wrong order gives (0.6 - 0.3) / 2 = 0.15, while the source is at 0.6 / 2 -
    // 0.3 = 0, so the margin of 0.05 tells the two orders apart.
    EXPECT_GT(std::fabs(twice->inverse(offset->inverse(0.6f)) - source->getValue()), 0.05f);
}

TEST(ParameterConnection, OperatorChangesRecomputeAndRemovedOperatorsStopCounting) {
    auto source = parameter(0.5f), target = parameter();
    auto c = ParameterConnection::create(source, target);
    auto offset = std::make_shared<OffsetConnection>();
    c->addOperator(offset);
    EXPECT_FLOAT_EQ(target->getValue(), 0.0f);  // nothing is recomputed when the chain changes
    // Changing an operator's parameter does send the source through the chain again: 0.5 + (0.75 -
    // 0.5) = 0.75.
    offset->getParameter(0)->setValue(0.75f);
    EXPECT_NEAR(target->getValue(), 0.75f, 1e-6f);
    // Operators are matched by identity, so another one of the same type removes nothing.
    c->removeOperator(std::make_shared<OffsetConnection>());  // not in the chain: nothing
    EXPECT_EQ(c->getOperators()->size(), 1u);
    c->removeOperator(offset);
    EXPECT_TRUE(c->getOperators()->empty());
    // If the removed offset still counted, the target would read 0.65.
    source->setValue(0.4f);
    EXPECT_FLOAT_EQ(target->getValue(), 0.4f);
}

TEST(ParameterConnection, ListenersEndWithTheConnection) {
    auto source = parameter(), target = parameter();
    auto c = ParameterConnection::create(source, target);
    // Drops the last reference while both parameters live on; the set below then finds no listener
    // and the target keeps its 0.
    c.reset();
    source->setValue(0.9f);
    EXPECT_FLOAT_EQ(target->getValue(), 0.0f);
}

TEST(ParameterConnection, ARingOfConnectionsSettles) {
    auto a = parameter(), b = parameter(), d = parameter();
    auto ab = ParameterConnection::create(a, b);
    auto bd = ParameterConnection::create(b, d);
    auto da = ParameterConnection::create(d, a);
    // A single inversion leaves the ring without a common value other than 0.5: passed on without
    // end, 0.25 and 0.75 would alternate round after round.
    ab->addOperator(std::make_shared<InverseConnection>());
    // a -> b (inverted) -> d -> back to a, whose change reaches a -> b while that one is busy:
    // the ring ends after one round instead of recursing.
    a->setValue(0.25f);
    // Accepts either value for a, b and d, as the rule is that the ring ends on a value from the
    // round, not which side holds which.
    for (const auto& p : {a, b, d}) {
        const float v = p->getValue();
        EXPECT_TRUE(std::fabs(v - 0.25f) < 1e-6f || std::fabs(v - 0.75f) < 1e-6f) << v;
    }
}

// ---------------------------------------------------------------------------------------------
// The connection set and the archive.

TEST(ParameterConnectionSet, OneConnectionPerPairEitherWayRound) {
    auto a = parameter(), b = parameter(), d = parameter();
    ParameterConnectionSet set;
    auto ab = ParameterConnection::create(a, b);
    EXPECT_TRUE(set.insert(ab));
    // A pair counts without its direction, so b to a is refused once a to b is in, just like a
    // repeat of a to b.
    EXPECT_FALSE(set.insert(ParameterConnection::create(b, a)));
    EXPECT_FALSE(set.insert(ParameterConnection::create(a, b)));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_TRUE(set.insert(ParameterConnection::create(a, d)));
    EXPECT_EQ(set.size(), 2u);
    // The lookup ignores direction too and returns the stored connection. b and d are each
    // connected to a but not to one another, so that pair finds null.
    EXPECT_EQ(set.find(b, a), ab);
    EXPECT_EQ(set.find(b, d), nullptr);
    // The set keeps its connections working.
    ab.reset();
    // The set now holds the only reference to the connection between a and b; without it the
    // listeners would be gone and b would stay at 0.
    a->setValue(0.6f);
    EXPECT_FLOAT_EQ(b->getValue(), 0.6f);
    EXPECT_FLOAT_EQ(d->getValue(), 0.6f);
}

/// Writes what a connection set writes (a list of connections), whatever pairs it holds.
struct ListedConnections {
    // Needed because the set's own insert refuses the second connection of a pair, so it could not
    // produce such an archive itself.
    std::list<std::shared_ptr<ParameterConnection>> list;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & list;
    }
};

TEST(ParameterConnectionSet, LoadingKeepsTheFirstConnectionOfAPair) {
    auto a = parameter(), b = parameter();
    ListedConnections listed;
    // The order matters: a to b comes first and is the one that has to survive loading.
    listed.list = {ParameterConnection::create(a, b), ParameterConnection::create(b, a)};
    std::stringstream text;
    {
        // The block ends the archive's life before the text is read, since a Boost text archive
        // finishes its output in its destructor.
        boost::archive::text_oarchive out(text);
        // Operators are stored through base pointers, so their classes must be registered before
        // the data, and in the same order when reading, because Boost numbers classes in the order
        // it meets them.
        processing::registerGraphArchiveClasses(out);
        // Saved through a const reference because Boost checks at compile time for non-const
        // objects of tracked classes.
        const ListedConnections& written = listed;
        out << written;
    }
    ParameterConnectionSet set;
    {
        boost::archive::text_iarchive in(text);
        processing::registerGraphArchiveClasses(in);
        in >> set;
    }
    // Must stop the test on an empty set, as front() below would be undefined.
    ASSERT_EQ(set.size(), 1u);
    auto kept = set.getConnections().front();
    // Loading builds new parameters, so the ends are compared by number and not by pointer.
    EXPECT_EQ(kept->getSource()->getNumber(), a->getNumber());
    EXPECT_EQ(kept->getTarget()->getNumber(), b->getNumber());
}

TEST(ParameterConnection, ArchiveKeepsChainInertiaAndSharing) {
    auto source = parameter(0.1f), target = parameter();
    auto c = ParameterConnection::create(source, target);
    auto offset = std::make_shared<OffsetConnection>();
    offset->getParameter(0)->setValue(0.6f);
    auto exp = std::make_shared<ExpConnection>();
    exp->getParameter(0)->setValue(0.5f);
    c->addOperator(offset);
    c->addOperator(exp);
    c->addOperator(std::make_shared<MultiplierConnection>());
    // Only the curve is changed; the duration stays 0, so the loaded connection still passes
    // values on at once, as the checks below need.
    c->getInertiaType()->setValue(0.6f);
    std::stringstream text;
    {
        boost::archive::text_oarchive out(text);
        processing::registerGraphArchiveClasses(out);
        out << c;
    }
    std::shared_ptr<ParameterConnection> back;
    {
        boost::archive::text_iarchive in(text);
        processing::registerGraphArchiveClasses(in);
        in >> back;
    }
    ASSERT_EQ(back->getOperators()->size(), 3u);
    auto it = back->getOperators()->begin();
    EXPECT_EQ((*it++)->getOperatorName(), "Offset Operator");
    // The cast succeeds only if loading through the base pointer restored the concrete class.
    auto backExp = std::dynamic_pointer_cast<ExpConnection>(*it++);
    ASSERT_NE(backExp, nullptr);
    EXPECT_FLOAT_EQ(backExp->getK(), exp->getK());
    EXPECT_EQ((*it)->getOperatorName(), "Multiplier Operator");
    EXPECT_EQ(back->getInertiaType()->getDisplay(), "quart");
    EXPECT_FLOAT_EQ(back->getInertiaType()->getValue(), 0.6f);
    // The source was saved with 0.1, which the chain would not map to 0, so a recomputation on
    // load would be visible.
    EXPECT_FLOAT_EQ(back->getTarget()->getValue(), 0.0f);  // nothing recomputed on load
    // The loaded connection listens: forward through the loaded chain.
    back->getSource()->setValue(0.3f);
    // 0.3 + 0.1 = 0.4, then 2^-0.6, about 0.66. The multiplier is left out of the expected value
    // because its default factor is 1.
    EXPECT_NEAR(back->getTarget()->getValue(), exp->forward(offset->forward(0.3f)), 1e-6f);
    // And so do the loaded operators' parameters.
    backExp->getParameter(0)->setValue(0.25f);
    EXPECT_NEAR(backExp->getK(), std::log(4.0f), 1e-6f);
}

/// A connection as the first version of the archive wrote it: no inertia parameters.
struct ConnectionVersion0 {
    std::shared_ptr<Parameter> source, target;
    std::list<std::shared_ptr<ConnectionOperator>> operators;
    // Weak, as a shared pointer to itself would keep the object alive for good.
    std::weak_ptr<ConnectionVersion0> self;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The order of these four fields is the format and must not change. The class declares no
        // version, so Boost records 0, and that tells the loader that no inertia parameters
        // follow.
        ar & source;
        ar & target;
        ar & operators;
        ar & self;
    }
};

TEST(ParameterConnection, AVersion0ConnectionGetsFreshInertiaParameters) {
    auto old = std::make_shared<ConnectionVersion0>();
    old->source = parameter(0.2f);
    old->target = parameter(0.2f);
    // Has to be set before saving, so that the archive holds a reference to the connection itself
    // instead of an empty pointer.
    old->self = old;
    std::stringstream text;
    {
        // No class registration on either side: the operator list is empty, so no object is stored
        // through a base pointer.
        boost::archive::text_oarchive out(text);
        out << old;
    }
    std::shared_ptr<ParameterConnection> back;
    {
        boost::archive::text_iarchive in(text);
        in >> back;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getInertiaDuration()->getValue(), 0.0f);
    EXPECT_EQ(back->getInertiaDuration()->getDisplay(), "0 ms");
    EXPECT_EQ(back->getInertiaType()->getDisplay(), "lin");
    // Shows that a connection loaded from version 0 listens as well, and that its fresh duration
    // of 0 lets the value through at once.
    back->getSource()->setValue(0.7f);
    EXPECT_FLOAT_EQ(back->getTarget()->getValue(), 0.7f);
}

}  // namespace
