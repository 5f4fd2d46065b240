// ctest-label: subsystem-8
// A script plug-in's audio callback allocates nothing from the heap after warm-up: the script's
// tables come from its state's own memory pool, which does not grow either. The replaced operator
// new and malloc count only on the thread that asked for counting (malloc is not counted under a
// sanitizer, which owns it).
#include <gtest/gtest.h>

#include "processing/testing/LuaTestKit.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/dsp/MidiEvents.h"

TARSEL_COUNT_OPERATOR_NEW();
TARSEL_COUNT_MALLOC();

namespace {

TEST(LuaAllocation, TheAudioCallbackAllocatesNothingAfterWarmUp) {
    for (std::int32_t n : {64, 512}) {
        SCOPED_TRACE(n);
        processing::testkit::Loaded loaded(processing::testkit::luaFixture("pass-through.lua"));
        ASSERT_TRUE(loaded.impl->isValid());
        for (int i = 0; i < 200; ++i) loaded.block(n);
        const auto& pool = tarsel::lua::memoryPoolOf(loaded.impl->getLuaState());
        const auto poolBefore = pool.systemAllocations();
        std::vector<float> in[2], out[2];
        for (int c = 0; c < 2; ++c)
            in[c].assign(static_cast<std::size_t>(n), 0.25f), out[c].assign(static_cast<std::size_t>(n), 0.0f);
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        const long allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
            for (int i = 0; i < 2000; ++i) loaded.impl->process(inputs, outputs, n);
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(pool.systemAllocations(), poolBefore);
        EXPECT_EQ(out[1], in[1]);
        EXPECT_TRUE(loaded.impl->getStateFlags() & gwl::processing::LuaImpl::Valid);
    }
}

TEST(LuaAllocation, SendingMidiFromTheAudioCallbackReusesItsList) {
    processing::testkit::Loaded loaded(processing::testkit::luaFixture("probe.lua"));
    ASSERT_EQ(loaded.run("onProcess = function(n) gwl.plug:sendMidi({{deltaFrames = 1, data = {0x90, 60, 100}}, "
                         "{deltaFrames = 2, data = {0x80, 60, 0}}}) end"),
              "");
    long received = 0;
    boost::signals2::scoped_connection listener = loaded.impl->connectMidiOutListener(
        [&received](void*, tarsel::dsp::IMidiEvents* const& events) { received += events->getNumEvents(); });
    for (int i = 0; i < 100; ++i) loaded.block(64);
    const long allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
        for (int i = 0; i < 500; ++i) loaded.block(64);
    });
    EXPECT_EQ(received, 1200);
    // `block` itself assigns its vectors without growing them; the MIDI road adds nothing.
    EXPECT_EQ(allocations, 0);
}

}  // namespace
