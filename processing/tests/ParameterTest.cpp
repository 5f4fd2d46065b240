// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/GraphArchiveClasses.h"
#include "processing/parameter/Parameter.h"

namespace {

using processing::parameter::Parameter;

/// What an archive of p reads back as.
std::shared_ptr<Parameter> archivedCopy(const std::shared_ptr<Parameter>& p) {
    std::stringstream text;
    {
        boost::archive::text_oarchive out(text);
        processing::registerGraphArchiveClasses(out);
        out << p;
    }
    std::shared_ptr<Parameter> back;
    boost::archive::text_iarchive in(text);
    processing::registerGraphArchiveClasses(in);
    in >> back;
    return back;
}

TEST(Parameter, NewParametersAreNumberedByTheLiveCount) {
    int live = Parameter::getLiveCount();
    auto a = Parameter::create(4);
    auto b = Parameter::create(5);
    EXPECT_EQ(a->getName(), "Parameter:" + std::to_string(live));
    EXPECT_EQ(b->getName(), "Parameter:" + std::to_string(live + 1));
    EXPECT_EQ(a->getIndex(), 4);
    EXPECT_EQ(a->min, 0.0f);
    EXPECT_EQ(a->max, 1.0f);
    EXPECT_EQ(a->getValue(), 0.0f);
    EXPECT_EQ(a->getUnit(), "");
    EXPECT_FALSE(a->isReadOnly());
    EXPECT_EQ(a->getSelf().lock(), a);
    a.reset();
    auto c = Parameter::create(0);  // a number may come again once a parameter is gone
    EXPECT_EQ(c->getName(), "Parameter:" + std::to_string(live + 1));
}

TEST(Parameter, SetValueClampsAndAlwaysNotifies) {
    struct Case {
        float min, max, in, stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{0, 1, std::nanf(""), 0}, Case{0, 1, inf, 0}, Case{0, 1, -inf, 0}, Case{0.25f, 1, inf, 0.25f},
                   Case{0, 1, 1.5f, 1}, Case{0.5f, 0.4f, 0.3f, 0.4f}, Case{0, 1, 0.75f, 0.75f}}) {
        auto p = Parameter::create(0);
        p->min = c.min;
        p->max = c.max;
        std::vector<float> seen;
        p->addValueChangedListener([&](void* sender, const float& v) {
            EXPECT_EQ(sender, p.get());
            seen.push_back(v);
        });
        p->setValue(c.in);
        p->setValue(c.in);
        EXPECT_EQ(p->getValue(), c.stored);
        EXPECT_EQ(seen, (std::vector<float>{c.stored, c.stored}));
    }
}

TEST(Parameter, TrackedListenersEndWithTheirOwner) {
    auto p = Parameter::create(0);
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    p->addTrackedValueChangedListener([&](void*, const float&) { ++calls; }, std::weak_ptr<int>(owner));
    p->setValue(0.5f);
    owner.reset();
    p->setValue(0.6f);
    EXPECT_EQ(calls, 1);
}

TEST(Parameter, DisplayText) {
    auto p = Parameter::create(0);
    p->setValue(0.25f);
    EXPECT_EQ(p->getDisplay(), "0.250");
    p->setValue(0.5f);
    EXPECT_EQ(p->getDisplay(), "0.500");
    p->setDisplay("lin");
    EXPECT_EQ(p->getDisplay(), "lin");
}

TEST(Parameter, ArchiveKeepsFieldsAsLoadedWithoutNotifying) {
    auto p = Parameter::create(7);
    p->setName("cutoff");
    p->setGroup("filter");
    p->setUnit("Hz");
    p->setDisplay("high");
    p->max = 4.0f;
    p->setValue(2.0f);
    p->max = 1.0f;  // the stored value stays 2 until the next setValue
    p->setReadOnly(true);
    const std::shared_ptr<Parameter> back = archivedCopy(p);
    EXPECT_EQ(back->getName(), "cutoff");
    EXPECT_EQ(back->getGroup(), "filter");
    EXPECT_EQ(back->getUnit(), "Hz");
    EXPECT_EQ(back->getDisplayText(), "high");
    EXPECT_EQ(back->getValue(), 2.0f);
    EXPECT_EQ(back->max, 1.0f);
    EXPECT_EQ(back->getIndex(), 7);
    EXPECT_EQ(back->getNumber(), p->getNumber());
    EXPECT_TRUE(back->isReadOnly());
    EXPECT_EQ(back->getSelf().lock(), back);
    back->setValue(3.0f);
    EXPECT_EQ(back->getValue(), 1.0f);
}

}  // namespace

namespace {

/// The values of a save's copy: one parameter's.
struct OneCopiedValue : processing::RunningState::CapturedValues {
    const void* owner = nullptr;
    float value = 0.0f;
    const float* find(const void* p) const noexcept override { return p == owner ? &value : nullptr; }
};

TEST(Parameter, ASaveFromTheCopyWritesTheCopiedValueAndOnlyThatSaveDoes) {
    // Copied at 0.25, set to 0.75 afterwards (a block went on meanwhile).
    struct Case {
        bool copiedForIt;      // the copy holds this parameter (else another one)
        bool capturedWriting;  // the writing is the save's (else another, as a copy of a node)
        float written;
    };
    const Case cases[] = {
        {true, true, 0.25f},   // the save that copied writes the copy
        {true, false, 0.75f},  // another writing meanwhile writes the live value
        {false, true, 0.75f},  // a parameter the copy does not hold: the live value
    };
    for (const Case& c : cases) {
        auto p = Parameter::create(1);
        auto other = Parameter::create(2);
        p->setValue(0.25f);
        OneCopiedValue copy;
        copy.owner = c.copiedForIt ? static_cast<const void*>(p.get()) : other.get();
        copy.value = p->getValue();
        p->setValue(0.75f);
        std::shared_ptr<Parameter> back;
        {
            const processing::RunningState::CapturedWriting writing(c.capturedWriting, &copy);
            back = archivedCopy(p);
        }
        EXPECT_EQ(back->getValue(), c.written)
            << "copied for it " << c.copiedForIt << " captured writing " << c.capturedWriting;
        EXPECT_EQ(p->getValue(), 0.75f);
    }
    // Once the writing ended, even the same copy is not used.
    auto p = Parameter::create(3);
    OneCopiedValue copy;
    copy.owner = p.get();
    copy.value = 0.5f;
    { const processing::RunningState::CapturedWriting writing(true, &copy); }
    p->setValue(0.125f);
    EXPECT_EQ(archivedCopy(p)->getValue(), 0.125f);
}

}  // namespace
