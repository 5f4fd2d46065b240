// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using namespace processing::testkit;

// The creator's result is cast down, giving null if it made another type. The tester does not keep
// the host alive: several tests pass a temporary that is gone after this call, and setting the
// delay and running blocks still work.
std::shared_ptr<DCTester> newTester(const std::shared_ptr<TestHostInfo>& host) {
    return std::dynamic_pointer_cast<DCTester>(createDCTester(host));
}

// An impulse on both channels at `at`, silence elsewhere.
Stereo impulse(std::size_t n, std::size_t at) {
    // The index is not checked, so at must be below n. The channels get opposite signs so that
    // where() notices if they are swapped.
    Stereo s(n);
    s.left[at] = 1.0f;
    s.right[at] = -1.0f;
    return s;
}

// Where the impulse came out, or -1.
long where(const Stereo& s) {
    long found = -1;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s.left[k] != 0.0f || s.right[k] != 0.0f) {
            // A second non-zero sample, a changed level or swapped channels all end here with -2,
            // which keeps a smeared or doubled impulse from passing as a delay.
            if (found >= 0 || s.left[k] != 1.0f || s.right[k] != -1.0f) return -2;  // not one clean impulse
            found = static_cast<long>(k);
        }
    }
    return found;
}

TEST(DCTester, NamesAndParameter) {
    auto host = std::make_shared<TestHostInfo>();
    auto tester = newTester(host);
    EXPECT_EQ(tester->getName(), "DC_Tester");
    EXPECT_EQ(tester->getInputNode(0)->getName(), "DCTester Input Node");
    EXPECT_EQ(tester->getOutputNode(0)->getName(), "DCTester Output Node");
    // Index 9 still yields the one parameter there is, although numParameters() is 1.
    EXPECT_EQ(tester->getParameter(9)->getName(), "Delay");
    EXPECT_EQ(tester->getParameter(0)->getValue(), 0.0f);
    EXPECT_EQ(tester->numParameters(), 1u);
    // The line's length is the host's block size plus the longest delay, 32,768 samples.
    EXPECT_EQ(tester->getStream().getTotal(), 64u + 32768u);
}

// Latency = trunc(32768 * v) in single precision.
TEST(DCTester, LatencyIsTheTruncatedShareOf32768) {
    auto tester = newTester(std::make_shared<TestHostInfo>());
    // 32768 * 0.1 is 3276.8 and gives 3276, and 0.99999 gives 32767 from about 32767.67: the
    // fraction is dropped, not rounded. Multiplying by a power of two adds no rounding error of
    // its own.
    const std::pair<float, std::uint64_t> cases[] = {{0.0f, 0},     {0.1f, 3276},      {0.5f, 16384},
                                                     {1.0f, 32768}, {0.99999f, 32767}, {1.0f / 32768, 1}};
    for (auto [v, d] : cases) {
        tester->getParameter(0)->setValue(v);
        EXPECT_EQ(tester->getLatency(), d) << v;
    }
}

TEST(DCTester, DelayZeroPassesTheBlockUnchanged) {
    auto tester = newTester(std::make_shared<TestHostInfo>());
    Stereo in(200);
    // A rising ramp gives each sample its own value, so even a shift by one sample would show. 200
    // is not a multiple of 64, which leaves 8 samples after three whole blocks.
    for (std::size_t k = 0; k < in.size(); ++k) in.left[k] = in.right[k] = static_cast<float>(k);
    Stereo out = run(*tester, in, 64);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST(DCTester, ImpulseComesOutExactlyTheDelayLater) {
    for (auto [v, d] : {std::pair{1.0f, 32768L}, std::pair{0.1f, 3276L}}) {
        auto host = std::make_shared<TestHostInfo>();
        host->blockSize = 512;
        auto tester = newTester(host);
        tester->getParameter(0)->setValue(v);
        EXPECT_EQ(where(run(*tester, impulse(40000, 0), 512)), d) << v;
    }
}

// Blocks longer than the host's block size, or a host that has not told its block size, still
// give the exact delay: the block runs through the line in pieces.
TEST(DCTester, BlocksLongerThanTheLineBlockKeepTheDelay) {
    for (std::int32_t hostBlock : {64, 0, -3}) {
        auto host = std::make_shared<TestHostInfo>();
        host->blockSize = hostBlock;
        auto tester = newTester(host);
        tester->getParameter(0)->setValue(1.0f);
        // The impulse enters at 100 and leaves at 100 + 32768 = 32868, so the signal has to be
        // longer than that; 33,800 samples suffice. It has then left the line and cannot disturb
        // the next run.
        EXPECT_EQ(where(run(*tester, impulse(33800, 100), 1000)), 32868) << hostBlock;
        tester->getParameter(0)->setValue(0.01f);  // 327
        EXPECT_EQ(where(run(*tester, impulse(2000, 5), 1000)), 332) << hostBlock;
    }
}

TEST(DCTester, EveryChangeIsAnnouncedAsProcessDelay) {
    auto tester = newTester(std::make_shared<TestHostInfo>());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    tester->ProcessAdapter::PropertySender::addEventListener(
        [&](void* sender, const tarsel::com::events::PropertyChanged& e) {
            // The cast to ProcessAdapter comes first because a base part may lie at another
            // address than the whole object, and a void pointer compares plain addresses.
            EXPECT_EQ(sender, static_cast<void*>(static_cast<ProcessAdapter*>(tester.get())));
            EXPECT_EQ(e.name, "process delay");
            // No expected pair is {9, 9}, so a value that could not be extracted shows up in the
            // comparison.
            std::pair<std::uint64_t, std::uint64_t> value{9, 9};
            tarsel::com::getValue(e.value, value);
            seen.push_back(value);
        });
    tester->getParameter(0)->setValue(0.1f);
    // Setting the same value again is announced too; the handler does not filter out repeats.
    tester->getParameter(0)->setValue(0.1f);
    tester->getParameter(0)->setValue(1.0f);
    using P = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(seen, (std::vector<P>{{0, 3276}, {0, 3276}, {0, 32768}}));
}

TEST(DCTester, BlockSizeChangeSetsTheLineUpSilent) {
    auto host = std::make_shared<TestHostInfo>();
    auto tester = newTester(host);
    tester->getParameter(0)->setValue(0.001f);  // 32 samples
    // With a delay of 32 the impulse is due at 72, after the 64 samples of this run. If the line
    // kept its content, it would appear at sample 8 of the next run.
    run(*tester, impulse(64, 40), 64);          // the impulse is still in the line
    host->blockSize = 256;
    tester->onAudioSetupChanged();
    EXPECT_EQ(tester->getStream().getTotal(), 256u + 32768u);
    EXPECT_EQ(where(run(*tester, Stereo(512), 256)), -1);

    // Drops the last owner of the host, and the tester can no longer reach it. The unchanged total
    // below shows that the exception comes before the line is touched.
    host.reset();
    EXPECT_THROW(tester->onAudioSetupChanged(), tarsel::com::exceptions::IllegalStateException);
    EXPECT_EQ(tester->getStream().getTotal(), 256u + 32768u);
}

// A state may hold a delay above 1 (a parameter whose range was widened, a hand-edited state):
// the line is never asked for more than 32,768 samples.
TEST(DCTester, LoadedDelayAboveOneIsClamped) {
    auto host = std::make_shared<TestHostInfo>();
    auto tester = newTester(host);
    // The range is widened before the value is set, so that 2.0 can be stored. The parameter keeps
    // 2.0 after loading; it is the delay taken from it, 65,536 samples, that is cut to 32,768.
    tester->getParameter(0)->max = 4.0f;
    tester->getParameter(0)->setValue(2.0f);
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {tester}, hostBack);
    auto loaded = std::dynamic_pointer_cast<DCTester>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getParameter(0)->getValue(), 2.0f);
    EXPECT_EQ(loaded->getLatency(), 32768u);
    EXPECT_EQ(where(run(*loaded, impulse(33000, 3), 64)), 32771);
    loaded->getParameter(0)->min = -1.0f;
    // The lower end is held as well: -0.5 would mean -16,384 samples, and the latency is an
    // unsigned number.
    loaded->getParameter(0)->setValue(-0.5f);
    EXPECT_EQ(loaded->getLatency(), 0u);
}

TEST(DCTester, ReadFromAnArchiveWithItsDelayAndHandler) {
    auto host = std::make_shared<TestHostInfo>();
    auto tester = newTester(host);
    tester->getParameter(0)->setValue(0.1f);
    run(*tester, impulse(64, 0), 64);  // the line's content is not stored
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {tester}, hostBack);
    auto loaded = std::dynamic_pointer_cast<DCTester>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getName(), "DC_Tester");
    EXPECT_EQ(loaded->getLatency(), 3276u);
    EXPECT_EQ(loaded->getStream().getTotal(), 64u + 32768u);
    // Only the new impulse may appear, at 10 + 3276 = 3286. Had the old one been stored, it would
    // come out at 3276 - 64 = 3212 and where() would return -2.
    EXPECT_EQ(where(run(*loaded, impulse(4000, 10), 64)), 3286);
    int announced = 0;
    loaded->ProcessAdapter::PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged&) { ++announced; });
    loaded->getParameter(0)->setValue(0.2f);
    EXPECT_EQ(announced, 1);
}

}  // namespace
