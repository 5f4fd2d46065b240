// ctest-label: subsystem-3
// Every built-in processor made by its key through the model factory, written to an archive with
// the factory's registrars and read back: same parameters, same pins, handlers connected, same
// output once the run-time state that is not stored (ramps, counters, delay lines) has settled.
#include <gtest/gtest.h>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using gwl::processing::ModelFactory;
using parameter::Parameter;

// The position in this list is the index into made and back further down: entries 0 to 3 are run
// with audio and entry 4 is cast to MidiProcessor, so a new key in the middle would shift every
// fixed index.
const char* const typeNames[] = {
    "gwl.processing.internal.Volume",        "gwl.processing.internal.Pan",
    "gwl.processing.internal.PeakTracker",   "gwl.processing.internal-private.DCTester",
    "gwl.processing.internal.MidiProcessor",
};

// Every parameter a processor offers or produces, MIDI settings included.
std::vector<std::shared_ptr<Parameter>> parametersOf(ProcessAdapter& p) {
    // Each interface is found by dynamic_cast, so a processor adds just the groups it implements.
    // Its offered parameters come first, which is why index 0 below means getParameter(0) for the
    // processors that have parameters of their own.
    std::vector<std::shared_ptr<Parameter>> out;
    if (auto has = dynamic_cast<parameter::HasParameter*>(&p))
        for (std::uint64_t i = 0; i < has->numParameters(); ++i) out.push_back(has->getParameter(i));
    if (auto has = dynamic_cast<parameter::HasOutParameter*>(&p))
        for (std::uint64_t i = 0; i < has->numOutParameters(); ++i) out.push_back(has->getOutParameter(i));
    if (auto midi = dynamic_cast<MidiEventProcessor*>(&p)) {
        out.push_back(midi->getChannelParameter());
        out.push_back(midi->getSendParameter());
    }
    return out;
}

// The defaulted comparison takes the floats bit for value with no tolerance, so a value recomputed
// on loading with a small rounding difference already fails, and so would a NaN.
struct Described {
    std::string name;
    float value, min, max;
    std::string display;
    bool readOnly;
    bool operator==(const Described&) const = default;
};

std::vector<Described> describe(ProcessAdapter& p) {
    std::vector<Described> out;
    for (const auto& q : parametersOf(p))
        out.push_back({q->getName(), q->getValue(), q->min, q->max, q->getDisplay(), q->isReadOnly()});
    return out;
}

std::vector<std::string> pins(ProcessAdapter& p) {
    // The processor's own name leads, then input pins, then output pins, so a change in pin order
    // fails the comparison as well as a changed name.
    std::vector<std::string> out{p.getName()};
    for (std::uint64_t i = 0; i < p.getNumInputNodes(); ++i) out.push_back(p.getInputNode(i)->getName());
    for (std::uint64_t i = 0; i < p.getNumOutputNodes(); ++i) out.push_back(p.getOutputNode(i)->getName());
    return out;
}

Stereo noise(std::size_t n, unsigned seed) {
    Stereo s(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Unsigned arithmetic wraps round by definition, so the same seed repeats the same signal;
        // both processors of a pair can be fed identical input.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 and taking off
        // 0.5 gives samples from -0.5 up to just below 0.5. The right channel gets the same range
        // from 16 other-placed bits.
        s.left[k] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        s.right[k] = static_cast<float>((seed >> 4) & 0xFFFF) / 65536.0f - 0.5f;
    }
    return s;
}

TEST(BuiltinProcessors, CreatedByKeyArchivedAndReadBack) {
    // Has to come before the first create, which finds the processors by their keys.
    registerBuiltinProcessors();
    ModelFactory& factory = ModelFactory::instance();
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = 256;

    std::vector<std::shared_ptr<ProcessAdapter>> made;
    for (const char* name : typeNames) made.push_back(factory.create(name, host));
    // Values other than the defaults.
    parametersOf(*made[0])[0]->setValue(0.5f);
    parametersOf(*made[1])[0]->setValue(0.25f);
    parametersOf(*made[2])[0]->setValue(0.125f);
    parametersOf(*made[3])[0]->setValue(0.01f);  // 327 samples
    auto midi = std::dynamic_pointer_cast<MidiProcessor>(made[4]);
    // 3.5 / 17 is the middle of the fourth of 17 equal shares (3/17 to 4/17), so rounding cannot
    // tip it into a neighbouring one.
    midi->getChannelParameter()->setValue(3.5f / 17);
    midi->getSendParameter()->setValue(0.0f);
    midi->getParameter(8)->setValue(0.75f);
    // Running the audio processors before archiving leaves used run-time state in them, so the
    // archive is not written from freshly made objects.
    for (int i = 0; i < 4; ++i) run(*made[i], noise(512, i), 256);

    std::vector<std::shared_ptr<PObject>> objects(made.begin(), made.end());
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, objects, hostBack);
    // Fatal on purpose: the loops below index back by the positions of made.
    ASSERT_EQ(back.size(), made.size());

    for (std::size_t i = 0; i < made.size(); ++i) {
        auto loaded = std::dynamic_pointer_cast<ProcessAdapter>(back[i]);
        ASSERT_TRUE(loaded) << typeNames[i];
        // Applied to a reference to a polymorphic object, typeid gives the run-time class; applied
        // to the shared pointers it would compare equal pointer types.
        const auto& readBack = *loaded;
        const auto& original = *made[i];
        EXPECT_EQ(typeid(readBack), typeid(original)) << typeNames[i];
        EXPECT_EQ(pins(*loaded), pins(*made[i])) << typeNames[i];
        EXPECT_EQ(describe(*loaded), describe(*made[i])) << typeNames[i];
        // Compares identity: the loaded processor must point to the one host object that came out
        // of the same archive, not to a copy of it.
        EXPECT_EQ(loaded->getHostInfo(), hostBack);
        EXPECT_EQ(loaded->getLatency(), made[i]->getLatency()) << typeNames[i];
    }

    // Same output once the state that is not stored has settled: the restored Volume's fade-in
    // (240 samples), the tester's line (327 samples) and the tracker's counter (blocks of 1,024
    // refresh every block).
    for (std::size_t i = 0; i < 4; ++i) {
        auto loaded = std::dynamic_pointer_cast<ProcessAdapter>(back[i]);
        // The original needs the silence too, because its delay line still holds noise from the
        // run before archiving. 1,024 samples outlast both the 327 of the line and the 240 of the
        // fade.
        run(*made[i], Stereo(1024), 1024);
        run(*loaded, Stereo(1024), 1024);
        const Stereo in = noise(4096, 7);
        const Stereo a = run(*made[i], in, 1024), b = run(*loaded, in, 1024);
        EXPECT_EQ(a.left, b.left) << typeNames[i];
        EXPECT_EQ(a.right, b.right) << typeNames[i];
        EXPECT_EQ(describe(*loaded), describe(*made[i])) << typeNames[i];
    }
    tarsel::dsp::DefaultMidiEvents events;
    const unsigned char bytes[] = {0xB3, 0x01, 0x40, 0xE3, 0x00, 0x00, 0xB0, 0x02, 0x7F};
    events.addEvent(tarsel::dsp::MidiEvent{9, 0, bytes});
    // Original and loaded processor receive the same events, so the comparison after them also
    // covers the out parameters that parametersOf collects.
    midi->processMidiEvents(&events);
    std::dynamic_pointer_cast<MidiProcessor>(back[4])->processMidiEvents(&events);
    EXPECT_EQ(describe(*std::dynamic_pointer_cast<ProcessAdapter>(back[4])), describe(*midi));

    // The handlers follow the loaded parameters.
    auto volume = std::dynamic_pointer_cast<ProcessAdapter>(back[0]);
    parametersOf(*volume)[0]->setValue(0.0f);
    // The last of 1,024 samples is checked, not the first, to leave time for the gain ramp to
    // reach exactly zero.
    EXPECT_EQ(run(*volume, Stereo(1024, 1.0f, 1.0f), 256).left.back(), 0.0f);
    auto tester = std::dynamic_pointer_cast<ProcessAdapter>(back[3]);
    int announced = 0;
    tester->ProcessAdapter::PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) { announced += e.name == "process delay"; });
    parametersOf(*tester)[0]->setValue(0.5f);
    // One announcement shows the handler is connected once: none would mean it was lost in
    // loading, two that it was connected twice.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(tester->getLatency(), 16384u);
}

}  // namespace
