// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"

namespace {

using namespace processing;
using namespace processing::testkit;

// Flattens all eight stored numbers so that two fades compare with one ==. The curve id is cast to
// float, which is exact for small integers; a field added to the fade has to be added here to be
// covered.
std::vector<float> numbers(const FadeValue& f) {
    return {f.tween.progress, static_cast<float>(f.tween.type), f.start, f.end, f.duration, f.change, f.time, f.value};
}

// Read straight into fade values made with their defaults: nothing is checked or worked out again.
TEST(BuiltinRecords, FadeValuesReadBackAsWritten) {
    FadeValue moving;
    moving.tween.type = Tweens::cubic;
    moving.start = 0.2f;
    moving.end = 0.9f;
    moving.change = 0.7f;
    moving.duration = 10.0f;
    for (int i = 0; i < 4; ++i) moving.next();  // in the middle of the fade
    // The fields contradict each other on purpose: time 7 is past duration 3, and change is 5
    // where end - start would be -1. Any clamping or recomputing while loading would alter at
    // least one of them.
    FadeValue odd;
    odd.tween.type = 9;  // no curve of that number
    odd.tween.progress = 0.3f;
    odd.start = 1.0f;
    odd.end = 0.0f;
    odd.change = 5.0f;  // not end - start
    odd.duration = 3.0f;
    odd.time = 7.0f;
    odd.value = -2.0f;
    std::vector<FadeValue> fades{moving, odd, FadeValue{}};
    std::stringstream text;
    {
        // The inner scope matters: a Boost output archive finishes writing in its destructor, so
        // it has to be gone before the text is read.
        boost::archive::text_oarchive out(text);
        out << fades;
    }
    std::vector<FadeValue> back;
    {
        boost::archive::text_iarchive in(text);
        in >> back;
    }
    ASSERT_EQ(back.size(), fades.size());
    for (std::size_t i = 0; i < fades.size(); ++i) EXPECT_EQ(numbers(back[i]), numbers(fades[i])) << i;
    // The moving fade goes on from its stored count.
    EXPECT_EQ(back[0].time, 4.0f);
    // fades[0] is a copy taken at count 4, so both sides step from 4 to 7 of 10 and are compared
    // while still moving.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back[0].next(), fades[0].next());
}

TEST(BuiltinRecords, FixTimeValueText) {
    struct Case {
        float baseMs, rate, x;
        const char* text;
    };
    // Halfway gives 5 + 0.5 * (500 - 5) = 252.5 ms, at 44,100 as at 48,000, so the text does not
    // vary between those rates; a rate of 0 gives "NaN" instead of a number.
    for (const Case& c : {Case{5.0f, 44100.0f, 0.0f, "5.000 ms"}, Case{5.0f, 44100.0f, 1.0f, "500.000 ms"},
                          Case{5.0f, 44100.0f, 0.5f, "252.500 ms"}, Case{5.0f, 48000.0f, 0.5f, "252.500 ms"},
                          Case{5.0f, 0.0f, 0.5f, "NaN"}}) {
        FixTimeValue t(c.baseMs, c.rate);
        EXPECT_EQ(t.toString(c.x), c.text) << c.x;
    }
}

TEST(BuiltinRecords, DCTesterFromTheCreatorFollowsItsDelay) {
    auto tester = std::dynamic_pointer_cast<DCTester>(createDCTester(std::make_shared<TestHostInfo>()));
    ASSERT_TRUE(tester);
    const auto before = tester->getLatency();
    std::shared_ptr<parameter::Parameter> delay;
    // Searches by name, so the test does not depend on the parameter's index.
    for (std::uint64_t i = 0; i < tester->numParameters(); ++i)
        if (tester->getParameter(i) && tester->getParameter(i)->getName() == "Delay") delay = tester->getParameter(i);
    ASSERT_TRUE(delay);
    // Picks a value on the far side of the current one, so the latency must differ: from 0 it goes
    // to 0.9, and trunc(32768 * 0.9) is 29,491.
    delay->setValue(delay->getValue() > 0.5f ? 0.1f : 0.9f);
    EXPECT_NE(tester->getLatency(), before);
}

}  // namespace
