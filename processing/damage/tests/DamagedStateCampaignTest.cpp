// ctest-label: subsystem-6
// The damaged-state campaign: one saved circuit (every built-in processor, three parameter
// connections) damaged in every way a host's project file can be damaged, each copy loaded into
// a new graph beside a running one. Every load must be refused with a message or give a graph
// that processes; none may crash, leak, take a second, or take more than twice the memory of the
// good load; and the running graph must keep sounding exactly as its untouched twin.
//
// ./test.sh runs it at a small size and holds every load to: no crash, a message for every
// refusal, under a second, the running graph unchanged; it reports the heap, the leaks and loads
// that do not process. The full size holds those to 0 as well. The full size (every cut, 1,000 random changes, every integer
// token four ways, every adjacency change) by hand:
//   GRIDWELL_DAMAGE_CAMPAIGN=full build/test_processing_damage_tests_subsystem6
// GRIDWELL_DAMAGE_SEEDS=<folder> also writes the good chunk there (the fuzz target's seeds);
// GRIDWELL_DAMAGE_KEEP=<folder> keeps there the first chunks of each family that leaked.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/binary_object.hpp>

#include "processing/Janitor.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/Plugin.h"
#include "processing/ProcessAdapter.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/StateTrailer.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/GraphKit.h"
#include "processing/testing/SavedCircuit.h"
#include "tarsel/com/testing/TestFiles.h"

// ---------------------------------------------------------------------------------------------
// Heap use of this program: the bytes in use and their peak, counted by operator new.

namespace {
std::atomic<long long> bytesInUse{0};
std::atomic<long long> bytesPeak{0};

void* counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const long long now = bytesInUse.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = bytesPeak.load(std::memory_order_relaxed);
    while (now > peak && !bytesPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    bytesInUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

// The bytes in use above `before`. The graphs' timer threads allocate for a moment now and then,
// while a leak stays: what is left is read again a few times and the least taken.
long long leftBehind(long long before) {
    long long least = bytesInUse.load() - before;
    for (int again = 0; again < 5 && least > 0; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        least = std::min(least, bytesInUse.load() - before);
    }
    return least;
}

using namespace processing;
using namespace processing::testkit;
/// The processor time of the calling thread. A load is judged by the work it does: a damaged
/// chunk that makes the reader spin shows here, while a machine whose cores are all busy (a
/// whole-program run beside others, or a sanitizer build) only stretches the wall time.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    [[maybe_unused]] static constexpr bool is_steady = true;  // a clock's trait; nothing here asks
    static time_point now() noexcept {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(static_cast<rep>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
    }
};

bool fullSize() {
    const char* size = std::getenv("GRIDWELL_DAMAGE_CAMPAIGN");
    return size && std::string(size) == "full";
}

struct Tally {
    long attempts = 0, refused = 0, loaded = 0;
    long slow = 0, overMemory = 0, leaking = 0, silentlyBroken = 0, runningChanged = 0, unclearMessage = 0;
    double slowestSeconds = 0.0;
    long slowestAttempt = 0;
    long long largestPeak = 0;
};

// One block of a ramp through a graph.
std::vector<float> block(Graph& graph, std::uint64_t start, std::uint32_t n = 64) {
    std::vector<float> inL(n), inR(n), outL(n), outR(n);
    float* in[2] = {inL.data(), inR.data()};
    ramp(in, n, start);
    runBlock(graph, inL, inR, outL, outR, n);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

class Campaign : public ::testing::Test {
protected:
    void SetUp() override {
        facts.sampleRate = 44100.0f;
        facts.blockSize = 64;
        auto writerHost = std::make_shared<TestHostInfo>();
        writerHost->copyFactsFrom(facts);
        auto original = SavedCircuit::build(writerHost);
        good = SavedCircuit::save(writerHost, original);
        if (const char* folder = std::getenv("GRIDWELL_DAMAGE_SEEDS")) {
            std::ofstream(std::string(folder) + "/circuit-plain") << good;
            std::string withTrailer = good;
            gwl::processing::StateTrailer::append(withTrailer);
            std::ofstream(std::string(folder) + "/circuit-trailer") << withTrailer;
        }
        // The running graph and its twin, from the same chunk.
        running = SavedCircuit::load(good, facts, runningHost);
        twin = SavedCircuit::load(good, facts, twinHost);
        // The good load, measured once things every load shares exist.
        measure(good, goodPeak);
        ASSERT_GT(goodPeak, 0);
    }

    // Loads the chunk; the peak heap use above the start, or -1 when it was refused.
    bool measure(const std::string& chunk, long long& peak, std::string* message = nullptr, double* seconds = nullptr) {
        const long long before = bytesInUse.load();
        bytesPeak.store(before);
        const auto start = Clock::now();
        bool loaded = false;
        try {
            std::shared_ptr<IHostInfo> host;
            auto graph = SavedCircuit::load(chunk, facts, host);
            loaded = true;
            if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
            peak = bytesPeak.load() - before;
            // A graph that loads has to process.
            for (std::uint64_t b = 0; b < 4; ++b) {
                for (float v : block(*graph, b * 64))
                    if (!std::isfinite(v)) throw std::runtime_error("not a finite sample");
            }
        } catch (const std::exception& e) {
            if (seconds && !loaded) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!loaded) peak = bytesPeak.load() - before;
            if (message) *message = (loaded ? "loaded, then: " : "") + std::string(e.what());
            if (loaded) throw std::runtime_error(*message);
            return false;
        }
        return true;
    }

    /// Loads the chunk as a new graph beside the running one and counts what came of it; true
    /// when it loaded.
    bool attempt(const std::string& chunk, Tally& tally) {
        ++tally.attempts;
        if (std::getenv("GRIDWELL_DAMAGE_VERBOSE")) {
            // The chunk about to be loaded, kept should the load take the program down.
            std::ofstream("damage-attempt.txt", std::ios::binary) << chunk;
            std::cerr << "attempt " << tally.attempts << std::endl;
        }
        const long long before = bytesInUse.load();
        long long peak = 0;
        double seconds = 0.0;
        bool loaded = false;
        try {
            std::string message;  // gone before what was left behind is counted
            if (measure(chunk, peak, &message, &seconds)) {
                ++tally.loaded;
                loaded = true;
            } else {
                ++tally.refused;
                if (message.empty()) ++tally.unclearMessage;
            }
        } catch (const std::exception& e) {
            ++tally.silentlyBroken;
            if (tally.silentlyBroken <= 3) std::cerr << "loaded but broken: " << e.what() << "\n";
        }
        if (seconds > tally.slowestSeconds) {
            tally.slowestSeconds = seconds;
            tally.slowestAttempt = tally.attempts;
        }
        tally.largestPeak = std::max(tally.largestPeak, peak);
        if (seconds > 1.0) ++tally.slow;
        if (peak > 2 * goodPeak) ++tally.overMemory;
        // What the load made is gone with it.
        if (leftBehind(before) > 0) {
            ++tally.leaking;
            // GRIDWELL_DAMAGE_KEEP=<folder> keeps the first chunks that leaked, to look into.
            if (const char* folder = std::getenv("GRIDWELL_DAMAGE_KEEP"); folder && tally.leaking <= 3)
                std::ofstream(std::string(folder) + "/leak-" + std::to_string(tally.attempts), std::ios::binary)
                    << chunk;
        }
        // The running graph sounds as its twin.
        if (block(*running, clock) != block(*twin, clock)) ++tally.runningChanged;
        clock += 64;
        return loaded;
    }

    void report(const char* name, const Tally& t) {
        std::cout << name << ": " << t.attempts << " loads, " << t.refused << " refused, " << t.loaded
                  << " loaded; slow " << t.slow << " (slowest " << t.slowestSeconds << " s, load " << t.slowestAttempt
                  << "), over memory " << t.overMemory << " (largest peak " << t.largestPeak << " bytes, good load "
                  << goodPeak << "), leaking " << t.leaking << ", loaded but broken " << t.silentlyBroken
                  << ", running graph changed " << t.runningChanged << std::endl;
        EXPECT_EQ(t.attempts, t.refused + t.loaded + t.silentlyBroken);
        EXPECT_EQ(t.slow, 0) << name;
        EXPECT_EQ(t.runningChanged, 0) << name;
        EXPECT_EQ(t.unclearMessage, 0) << name;
        // Measured at every size, held to 0 at full size (run by hand under the sanitizers).
        if (fullSize()) {
            EXPECT_EQ(t.silentlyBroken, 0) << name;
            EXPECT_EQ(t.overMemory, 0) << name;
            EXPECT_EQ(t.leaking, 0) << name;
        }
    }

    // The text cut at every `stride`-th length from `from` to `to`: every cut is refused and
    // leaves nothing behind.
    void everyCutRefusedCleanly(const char* name, std::size_t from, std::size_t to, std::size_t stride) {
        Tally tally;
        for (std::size_t cut = from; cut < to; cut += stride) attempt(good.substr(0, cut), tally);
        report(name, tally);
        EXPECT_EQ(tally.refused, tally.attempts);
        EXPECT_EQ(tally.leaking, 0);
    }

    // The integer tokens of the text: where each starts and how long it is.
    std::vector<std::pair<std::size_t, std::size_t>> integerTokens() const {
        std::vector<std::pair<std::size_t, std::size_t>> tokens;
        std::size_t at = 0;
        while (at < good.size()) {
            while (at < good.size() && (good[at] == ' ' || good[at] == '\n')) ++at;
            const std::size_t start = at;
            while (at < good.size() && good[at] != ' ' && good[at] != '\n') ++at;
            if (at == start) break;
            bool integer = true;
            for (std::size_t k = start; k < at; ++k)
                if (!(std::isdigit(static_cast<unsigned char>(good[k])) || (k == start && good[k] == '-')))
                    integer = false;
            if (integer && !(at - start == 1 && good[start] == '-')) tokens.emplace_back(start, at - start);
        }
        return tokens;
    }

    std::string replaced(std::pair<std::size_t, std::size_t> token, const std::string& value) const {
        std::string text = good;
        text.replace(token.first, token.second, value);
        return text;
    }

    TestHostInfo facts;
    std::string good;
    std::shared_ptr<IHostInfo> runningHost, twinHost;
    std::shared_ptr<Graph> running, twin;
    long long goodPeak = 0;
    std::uint64_t clock = 0;
};

// Where an object's PObject sits. The archive finds the one owner of an object by the object's
// address; a damaged object number that names an object under another class is only harmless when
// every object's PObject is at the object's own address.
template <class T>
std::ptrdiff_t pobjectOffset() {
    alignas(T) static char storage[sizeof(T)];
    T* object = reinterpret_cast<T*>(storage);
    return reinterpret_cast<char*>(static_cast<PObject*>(object)) - reinterpret_cast<char*>(object);
}

TEST(SavedObjects, EveryObjectHasItsPObjectAtItsOwnAddress) {
    EXPECT_EQ(pobjectOffset<parameter::Parameter>(), 0);
    EXPECT_EQ(pobjectOffset<NOPNode>(), 0);
    EXPECT_EQ(pobjectOffset<StartNode>(), 0);
    EXPECT_EQ(pobjectOffset<EndNode>(), 0);
    EXPECT_EQ(pobjectOffset<ProcessAdapter::InputNode>(), 0);
    EXPECT_EQ(pobjectOffset<ProcessAdapter::OutputNode>(), 0);
    EXPECT_EQ(pobjectOffset<ProcessAdapterNode>(), 0);
    EXPECT_EQ(pobjectOffset<ProcessAdapter>(), 0);
}

TEST_F(Campaign, TheGoodChunkLoadsAndSoundsAsTheOriginal) {
    Tally tally;
    attempt(good, tally);
    EXPECT_EQ(tally.loaded, 1);
    report("good chunk", tally);
    EXPECT_EQ(block(*running, 0).size(), 128u);
    EXPECT_GT(running->getProcessingOrder().size(), 10u);
}

TEST_F(Campaign, CutAtEveryLength) {
    Tally tally;
    const std::size_t step = fullSize() ? 1 : 97;
    // The graph is the last thing in the chunk: a cut that loses a character of it is refused;
    // only the closing line break may go.
    const std::size_t lastCharacter = good.find_last_not_of(" \n");
    for (std::size_t cut = 0; cut < good.size(); cut += step)
        if (attempt(good.substr(0, cut), tally)) {
            EXPECT_GT(cut, lastCharacter) << "a cut at " << cut << " loaded";
        }
    report("cut", tally);
}

TEST_F(Campaign, RandomChangesOfOneToThreeBytes) {
    Tally tally;
    std::mt19937_64 random(20261217);
    const int count = fullSize() ? 1000 : 150;
    for (int i = 0; i < count; ++i) {
        std::string damaged = good;
        const int bytes = 1 + static_cast<int>(random() % 3);
        for (int b = 0; b < bytes; ++b) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        attempt(damaged, tally);
    }
    report("random bytes", tally);
}

TEST_F(Campaign, EveryIntegerTokenReplaced) {
    Tally tally;
    const auto tokens = integerTokens();
    ASSERT_GT(tokens.size(), 1000u);
    const std::size_t step = fullSize() ? 1 : 23;
    for (std::size_t i = 0; i < tokens.size(); i += step)
        for (const char* value : {"0", "-1", "2147483648", "18446744073709551615"})
            attempt(replaced(tokens[i], value), tally);
    report("integer tokens", tally);
}

TEST_F(Campaign, AdjacencyEndsAndCountsChanged) {
    // The adjacency is the end of the chunk: the vertex and edge counts, the vertices' nodes, then
    // every edge as its two ends and an empty property. Found from the end: the last 2 * E integer
    // tokens after the counts are the ends.
    const auto tokens = integerTokens();
    const std::uint64_t vertices = running->getNumVertices(), edges = running->getNumEdges();
    std::vector<std::size_t> ends;  // indexes into tokens of every edge end, in order
    for (std::size_t i = tokens.size(); i-- > 0 && ends.size() < 2 * edges;) ends.insert(ends.begin(), i);
    ASSERT_EQ(ends.size(), 2 * edges);
    // The counts: the last pair "V E" before the vertices.
    std::size_t countsAt = tokens.size();
    for (std::size_t i = 0; i + 1 < ends.front(); ++i) {
        if (good.compare(tokens[i].first, tokens[i].second, std::to_string(vertices)) == 0 &&
            good.compare(tokens[i + 1].first, tokens[i + 1].second, std::to_string(edges)) == 0)
            countsAt = i;
    }
    ASSERT_LT(countsAt, tokens.size());
    Tally tally;
    const std::vector<std::string> values{"0",
                                          "1",
                                          std::to_string(vertices - 1),
                                          std::to_string(vertices),
                                          std::to_string(vertices + 1),
                                          "-1",
                                          "65535",
                                          "4294967295",
                                          "2147483648"};
    const std::size_t step = fullSize() ? 1 : 5;
    for (std::size_t e = 0; e < ends.size(); e += step)
        for (const auto& value : values) attempt(replaced(tokens[ends[e]], value), tally);
    for (std::size_t which : {countsAt, countsAt + 1})
        for (const auto& value : values) attempt(replaced(tokens[which], value), tally);
    // Two ends swapped: an edge turned round.
    for (std::size_t e = 0; e + 1 < ends.size(); e += 2 * step) {
        std::string text = good;
        const auto from = tokens[ends[e]], to = tokens[ends[e + 1]];
        const std::string a = good.substr(from.first, from.second), b = good.substr(to.first, to.second);
        text.replace(to.first, to.second, a);
        text.replace(from.first, from.second, b);
        attempt(text, tally);
    }
    report("adjacency", tally);
}

TEST_F(Campaign, ObjectNumbersPointedBackAtEarlierObjects) {
    // Every object of the text starts a line with its object number. A number changed into the
    // number of an object read before (a cut inside the last number does that too) makes the
    // pointer refer back to that object, read under another class: the host info (0), the graph
    // (1), or the object just before.
    Tally tally;
    std::vector<std::pair<std::size_t, std::size_t>> numbers;  // where each line's number is
    for (std::size_t at = good.find('\n'); at != std::string::npos && at + 1 < good.size();
         at = good.find('\n', at + 1)) {
        std::size_t end = at + 1;
        while (end < good.size() && std::isdigit(static_cast<unsigned char>(good[end]))) ++end;
        if (end > at + 1 && (end == good.size() || good[end] == ' ' || good[end] == '\n'))
            numbers.emplace_back(at + 1, end - at - 1);
    }
    ASSERT_GT(numbers.size(), 1000u);
    const std::size_t step = fullSize() ? 1 : 17;
    for (std::size_t i = 3; i < numbers.size(); i += step) {
        const auto [at, length] = numbers[i - 1];
        for (const std::string& value : {std::string("0"), std::string("1"), good.substr(at, length)})
            attempt(replaced(numbers[i], value), tally);
    }
    report("object numbers", tally);
}

TEST_F(Campaign, ACutInsideTheEnvelopeLeavesNothingBehind) {
    // The ADSR trigger owns its envelope alone (not through a shared pointer): a read that failed
    // inside the envelope's record left the envelope without an owner. Cut at every seventh
    // length from the envelope's first parameter to past its last.
    const std::size_t first = good.find("attack duration"), last = good.find("trigger_hold");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    ASSERT_LT(first, last);
    everyCutRefusedCleanly("cut inside the envelope", first, last + 400, 7);
}

TEST_F(Campaign, ACutInsideTheStepSequencerLeavesNothingBehind) {
    // The step processors own their step sequencer and sync translator alone, like the trigger
    // its envelope. Cut at every third length from the input step's second step to the output
    // step: its parameters, translators and sequencer.
    const std::size_t first = good.find("Step 2 duration."), last = good.find("StepOutputAdapter");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    ASSERT_LT(first, last);
    everyCutRefusedCleanly("cut inside the step sequencer", first, last, 3);
}

TEST_F(Campaign, AnOperatorWithoutItsParameterIsRefused) {
    // Every number of the pan connection's operators made a null pointer (-1): an operator whose
    // parameter is missing was used (its display listener, its curve) and took the program down.
    // The offset and the multiplier are the parameters of its two operators, written in them.
    const std::size_t multiplier = good.find(" multiplier "), offset = good.rfind(" offset ", multiplier);
    ASSERT_NE(offset, std::string::npos);
    ASSERT_NE(multiplier, std::string::npos);
    ASSERT_GT(offset, 150u);
    Tally tally;
    for (const auto& token : integerTokens())
        if (token.first > offset - 150 && token.first < multiplier + 150) attempt(replaced(token, "-1"), tally);
    report("operators without parameters", tally);
    EXPECT_GT(tally.attempts, 20);
}

TEST_F(Campaign, AChunkThatPointsIntoTheVariableItIsReadIntoIsRefused) {
    // Found by the object-number family: the host info's shared pointer, which the load reads in
    // place, claims to be tracked; the pointer inside it then names object 0, that shared pointer
    // itself, as the host info's class.
    Tally tally;
    attempt("22 serialization::archive1 1 0 0 0 1 1 0", tally);
    report("pointer into the variable", tally);
    EXPECT_EQ(tally.refused, 1);
}

// One chunk from a file (GRIDWELL_DAMAGE_CHUNK=<file>), to look into one load the campaign found.
TEST_F(Campaign, OneChunkFromAFile) {
    const char* path = std::getenv("GRIDWELL_DAMAGE_CHUNK");
    if (!path) GTEST_SKIP() << "GRIDWELL_DAMAGE_CHUNK names no file";
    const std::string chunk = tarsel::com::testing::fileText(path);
    Tally tally;
    attempt(chunk, tally);
    report(path, tally);
}

TEST_F(Campaign, WithATrailerEveryChangeIsRefusedBeforeReading) {
    std::string chunk = good;
    gwl::processing::StateTrailer::append(chunk);
    Tally tally;
    attempt(chunk, tally);
    EXPECT_EQ(tally.loaded, 1);
    std::mt19937_64 random(7);
    const int count = fullSize() ? 1000 : 100;
    for (int i = 0; i < count; ++i) {
        std::string damaged = chunk;
        const std::size_t at = random() % good.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
        attempt(damaged, tally);
    }
    report("with trailer", tally);
    EXPECT_EQ(tally.refused, count);
}

// ---------------------------------------------------------------------------------------------
// The saved data of a Lua node: its own text archive, inside the circuit's chunk.

std::string keepsDataScript() {
    return std::string(GRIDWELL_SOURCE_DIR) + "/processing/pluginTypes/tests/lua/keeps-data.lua";
}

std::string luaTypeNameOf(const std::string& path) {
    ::processing::PluginInfo info;
    info.location = path;
    info.plugin_type = ::processing::PluginInfo::Lua;
    return info.getTypeName();
}

/// A plug-in's saved bytes as its node writes them into the circuit's text: size, then the bytes.
std::string encodedPluginChunk(const std::string& bytes) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive ar(text, boost::archive::no_header);
        std::uint64_t size = bytes.size();
        ar << size;
        if (size != 0) ar << boost::serialization::make_binary_object(bytes.data(), size);
    }
    std::string encoded = text.str();
    encoded.erase(0, encoded.find_first_not_of(" \n"));
    while (!encoded.empty() && (encoded.back() == ' ' || encoded.back() == '\n')) encoded.pop_back();
    return encoded;
}

/// The integer tokens of a text: where each starts and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> integersOf(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    for (std::size_t at = 0; at < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        const bool alone = (start == 0 || text[start - 1] == ' ' || text[start - 1] == '\n') &&
                           (at == text.size() || text[at] == ' ' || text[at] == '\n');
        if (alone) tokens.emplace_back(start, at - start);
    }
    return tokens;
}

/// Lengths and counts near 2^31 and 2^64, and the small ones.
const char* const hugeNumbers[] = {"0",          "-1",         "2147483647",          "2147483648",
                                   "4294967295", "4294967296", "9223372036854775807", "18446744073709551615"};

/// The saved circuit with a Lua node beside the processors: every damage of the node's own chunk
/// is refused with a message or loads, within the campaign's bounds, the running graph untouched.
class ScriptNodeCampaign : public Campaign {
protected:
    void SetUp() override {
        facts.sampleRate = 44100.0f;
        facts.blockSize = 64;
        auto writerHost = std::make_shared<TestHostInfo>();
        writerHost->copyFactsFrom(facts);
        auto original = SavedCircuit::build(writerHost);
        auto node =
            gwl::processing::ModelFactory::instance().createPlugin(luaTypeNameOf(keepsDataScript()), writerHost);
        ASSERT_TRUE(node);
        {
            auto janitor = original->getJanitor();
            janitor->addProcessAdapter(node);
            for (const auto& pin : node->getInputNodes()) janitor->connect(original->getStartNode(), pin);
            for (const auto& pin : node->getOutputNodes()) janitor->connect(pin, original->getEndNode());
        }
        const auto chunk = node->getImpl()->getChunk();
        scriptChunk.assign(static_cast<const char*>(chunk.second), chunk.first);
        good = SavedCircuit::save(writerHost, original);
        encoded = encodedPluginChunk(scriptChunk);
        encodedAt = good.find(encoded);
        ASSERT_NE(encodedAt, std::string::npos) << encoded;
        ASSERT_EQ(good.find(encoded, encodedAt + 1), std::string::npos);
        running = SavedCircuit::load(good, facts, runningHost);
        twin = SavedCircuit::load(good, facts, twinHost);
        measure(good, goodPeak);
        ASSERT_GT(goodPeak, 0);
    }

    /// The circuit's chunk with the Lua node's saved bytes replaced.
    std::string withScriptChunk(const std::string& bytes) const {
        std::string text = good;
        text.replace(encodedAt, encoded.size(), encodedPluginChunk(bytes));
        return text;
    }

    std::string scriptChunk, encoded;
    std::size_t encodedAt = 0;
};

TEST_F(ScriptNodeCampaign, TheScriptsDamagedLengthsCountsAndCutsStayBounded) {
    Tally tally;
    attempt(withScriptChunk(scriptChunk), tally);
    EXPECT_EQ(tally.loaded, 1);  // re-encoding the good bytes changes nothing
    for (const auto& token : integersOf(scriptChunk))
        for (const char* value : hugeNumbers) {
            std::string damaged = scriptChunk;
            damaged.replace(token.first, token.second, value);
            attempt(withScriptChunk(damaged), tally);
        }
    for (std::size_t cut = 0; cut < scriptChunk.size(); cut += fullSize() ? 1 : 3)
        attempt(withScriptChunk(scriptChunk.substr(0, cut)), tally);
    report("the Lua node's chunk", tally);
    EXPECT_GT(tally.refused, 10);
    EXPECT_EQ(tally.overMemory, 0);
}

TEST(ScriptChunk, DamagedLengthsAndCountsAreRefusedWithinTheirSizeAndATenthOfASecond) {
    gwl::processing::registerModelFactoryTypes();
    auto host = std::make_shared<TestHostInfo>();
    gwl::processing::APluginImpl::ParameterList parameters;
    auto impl = gwl::processing::LuaImpl::create(host, &parameters, keepsDataScript());
    const auto chunk = impl->getChunk();
    const std::string good(static_cast<const char*>(chunk.second), chunk.first);
    ASSERT_GT(good.size(), 20u);
    std::vector<std::string> damaged;
    for (const auto& token : integersOf(good))
        for (const char* value : hugeNumbers) {
            std::string text = good;
            text.replace(token.first, token.second, value);
            damaged.push_back(text);
            // Cut right after the number: a short chunk that announces much.
            damaged.push_back(text.substr(0, token.first + std::strlen(value) + 1));
        }
    long refused = 0;
    for (const std::string& text : damaged) {
        const long long before = bytesInUse.load();
        bytesPeak.store(before);
        const auto start = Clock::now();
        try {
            impl->setChunk(text.size(), const_cast<char*>(text.data()));
        } catch (const std::exception& e) {
            ++refused;
            EXPECT_NE(std::string(e.what()), "");
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_LT(seconds, 0.1) << text;
        // What the reader allocated is bounded by the text: its strings and the map's nodes.
        EXPECT_LE(bytesPeak.load() - before, static_cast<long long>(std::size_t{16} * 1024 + 64 * text.size())) << text;
    }
    EXPECT_GT(refused, static_cast<long>(damaged.size() / 4));
    // The good chunk still loads afterwards.
    impl->setChunk(good.size(), const_cast<char*>(good.data()));
    impl->close();
}

}  // namespace
