// ctest-label: subsystem-7
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "processing/Graph.h"
#include "processing/ModelFactory.h"
#include "processing/interprocess/Registration.h"
#include "processing/interprocess/RemoteChReceiver.h"
#include "processing/interprocess/RemoteChannelManager.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/SharedBlock.h"
#include "processing/interprocess/Stream.h"
#include "processing/testing/GraphKit.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/PeerProcess.h"
#include "processing/testing/TestAdapter.h"
#include "processing/testing/TestNames.h"
#include "tarsel/com/events/PropertyChanged.h"

using namespace gwl::processing::interprocess;
using namespace ::processing::testkit;
using namespace std::chrono_literals;
using processing::testkit::TestHostInfo;

namespace {

std::shared_ptr<TestHostInfo> newHost(std::int32_t blockSize) {
    auto host = std::make_shared<TestHostInfo>();
    host->blockSize = blockSize;
    return host;
}

/// A sender inside the test: a stream registered in the remote-channel table.
struct LocalSender {
    std::string streamName = uniqueName("sender");
    std::string id = SessionManager::createId();
    std::shared_ptr<Stream> stream;
    int written = 0;

    LocalSender(std::uint32_t frames, std::uint32_t channels = 2, std::uint32_t parameters = 0) {
        stream = Stream::create(streamName, frames, channels, parameters);
        stream->setTimeStamp(SessionManager::nowSeconds());
        RemoteChannelManager::getInstance().addSession(id, {streamName, "Local sender"});
    }
    ~LocalSender() { RemoteChannelManager::getInstance().removeSession(id); }

    /// A live sender stamps every block it plays, written or not: a receiver that finds no new
    /// block drops a sender whose stamp is from an earlier second.
    void keepAlive() { stream->setTimeStamp(SessionManager::nowSeconds()); }

    /// Block number b: channel 0 holds 1000 b + k, channel 1 its negative.
    void write() {
        const std::uint32_t f = stream->getBlockSize();
        std::vector<float> a(f), b(f);
        for (std::uint32_t k = 0; k < f; ++k) {
            a[k] = static_cast<float>(1000 * written + static_cast<int>(k));
            b[k] = -a[k];
        }
        stream->writeBlock(a.data(), b.data());
        stream->setTimeStamp(SessionManager::nowSeconds());
        ++written;
    }
};

/// Runs one block of n samples through the receiver alone and returns its two channels.
std::vector<std::vector<float>> pull(RemoteChReceiver& receiver, std::uint32_t n) {
    auto pin = receiver.getOutputNode(0);
    pin->setOutCount(1);
    receiver.process(n);
    processing::Frames* out = pin->popFrames();
    return {std::vector<float>(out->getChannel(0), out->getChannel(0) + n),
            std::vector<float>(out->getChannel(1), out->getChannel(1) + n)};
}

/// What an archive of a receiver holds besides the receiver.
template <class Archive>
void registerArchiveTypes(Archive& ar) {
    gwl::processing::ModelFactory::instance().registerTypes(ar);
    ar.template register_type<TestHostInfo>();
}

bool silent(const std::vector<std::vector<float>>& block) {
    for (const auto& channel : block)
        for (float s : channel)
            if (s != 0.0f) return false;
    return true;
}

}  // namespace

TEST(RemoteChReceiver, NoNodeWithoutAUsableSender) {
    auto host = newHost(64);
    EXPECT_FALSE(RemoteChReceiver::create(host, "no-such-sender"));
    EXPECT_FALSE(RemoteChReceiver::create(host, ""));
    LocalSender sender(64);
    auto raw = SharedBlock::openExisting(sender.streamName);
    const std::uint32_t zero = 0, seven = 7;
    std::memcpy(raw->data() + 8, &zero, 4);
    EXPECT_FALSE(RemoteChReceiver::create(host, sender.id)) << "0 channels";
    std::memcpy(raw->data() + 8, &seven, 4);
    EXPECT_FALSE(RemoteChReceiver::create(host, sender.id)) << "7 channels";
    // A stream name that is no plain shared-memory name is not opened.
    const std::string id = SessionManager::createId();
    RemoteChannelManager::getInstance().addSession(id, {"../" + sender.streamName, "bad"});
    EXPECT_FALSE(RemoteChannelManager::getInstance().getStream(id));
    RemoteChannelManager::getInstance().removeSession(id);
}

TEST(RemoteChReceiver, ConnectsPlaysBlocksAndMirrorsParameters) {
    auto host = newHost(64);
    LocalSender sender(64, 2, 3);
    for (std::uint32_t i = 0; i < 3; ++i) sender.stream->setParameter(i, 0.1f * static_cast<float>(i + 1));
    auto receiver = RemoteChReceiver::create(host, sender.id);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->getName(), "RemoteChannel.Receiver");
    EXPECT_EQ(receiver->getStatusText(), "[connected]");
    EXPECT_EQ(receiver->getLatency(), 64u);
    EXPECT_EQ(receiver->getNumInputNodes(), 0u);
    EXPECT_EQ(receiver->getNumOutputNodes(), 1u);
    ASSERT_EQ(receiver->numParameters(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(receiver->getParameter(i)->getName(), "receiver.param" + std::to_string(i + 1));
    }
    EXPECT_FALSE(receiver->getParameter(3));

    std::atomic<int> notified{0};  // counted on the timer thread
    auto counting = receiver->getParameter(1)->addValueChangedListener([&](void*, const float&) { ++notified; });
    ASSERT_TRUE(eventually([&] { return receiver->getParameter(2)->getValue() == 0.3f; }, 2s));
    EXPECT_EQ(receiver->getParameter(0)->getValue(), 0.1f);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(notified.load(), 1) << "an equal value is not set again";
    receiver->getParameter(1)->setValue(0.9f);
    ASSERT_TRUE(eventually([&] { return receiver->getParameter(1)->getValue() == 0.2f; }, 2s))
        << "the sender's value wins at the next poll";

    sender.stream->setTimeStamp(SessionManager::nowSeconds());  // a live sender keeps its stamp fresh
    EXPECT_TRUE(silent(pull(*receiver, 64))) << "nothing written yet, the sender is alive";
    sender.write();
    auto out = pull(*receiver, 64);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[0][63], 63.0f);
    EXPECT_EQ(out[1][63], -63.0f);
    // Ahead of the sender: silence, never the newest block again.
    EXPECT_TRUE(silent(pull(*receiver, 64)));
    sender.write();
    sender.write();
    sender.write();  // the reader is now overtaken: it skips to the block before the newest
    out = pull(*receiver, 64);
    EXPECT_EQ(out[0][0], 2000.0f);
    out = pull(*receiver, 64);
    EXPECT_EQ(out[0][0], 3000.0f);
}

TEST(RemoteChReceiver, ShortHostBlocksAreServedFromTheFifo) {
    auto host = newHost(512);
    LocalSender sender(512);
    auto receiver = RemoteChReceiver::create(host, sender.id);
    ASSERT_TRUE(receiver);
    sender.write();
    std::vector<float> played;
    for (int call = 0; call < 4; ++call) {
        auto out = pull(*receiver, 128);
        played.insert(played.end(), out[0].begin(), out[0].end());
    }
    ASSERT_EQ(played.size(), 512u);
    for (std::size_t k = 0; k < 512; ++k) ASSERT_EQ(played[k], static_cast<float>(k)) << k;
    // A host block longer than the receiver's block is clamped to it, never past it.
    sender.write();
    auto pin = receiver->getOutputNode(0);
    pin->setOutCount(1);
    receiver->process(4096);
    processing::Frames* out = pin->popFrames();
    EXPECT_EQ(out->getLength(), 512u);
    EXPECT_EQ(out->getChannel(0)[511], 1511.0f);
}

TEST(RemoteChReceiver, DifferentBlockSizesAreRefusedAndRetried) {
    auto host = newHost(256);
    auto sender = std::make_unique<LocalSender>(512);
    auto receiver = RemoteChReceiver::create(host, sender->id);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->getStatusText(), "Different Blocksizes: sender(512), receiver(256)");
    EXPECT_FALSE(receiver->isConnected());
    sender->write();
    EXPECT_TRUE(silent(pull(*receiver, 256)));
    // The sender comes back with the host's block size under the same id: the retry finds it.
    const std::string id = sender->id;
    const std::string streamName = sender->streamName;
    sender.reset();
    auto stream = Stream::create(streamName, 256, 2, 0);
    stream->setTimeStamp(SessionManager::nowSeconds());
    RemoteChannelManager::getInstance().addSession(id, {streamName, "again"});
    ASSERT_TRUE(eventually([&] { return receiver->getStatusText() == "[connected]"; }, 5s));
    RemoteChannelManager::getInstance().removeSession(id);
}

namespace {

/// The status messages a receiver announces. They are kept in a state the listener shares, as
/// the receiver's timer thread may announce one more while the test's locals go away.
class StatusLog {
public:
    explicit StatusLog(RemoteChReceiver& receiver)
        : listening(receiver.ProcessAdapter::PropertySender::addEventListener(
              [kept = kept](void*, const tarsel::com::events::PropertyChanged& e) {
                  if (e.name != "status message") return;
                  std::string before, after;
                  e.getValues(before, after);
                  std::lock_guard<std::mutex> lock(kept->mutex);
                  kept->statuses.push_back(after);
              })) {}

    std::vector<std::string> statuses() const {
        std::lock_guard<std::mutex> lock(kept->mutex);
        return kept->statuses;
    }

private:
    struct Kept {
        std::mutex mutex;
        std::vector<std::string> statuses;
    };
    std::shared_ptr<Kept> kept = std::make_shared<Kept>();
    boost::signals2::scoped_connection listening;
};

}  // namespace

TEST(RemoteChReceiver, AStoppedSenderIsDroppedAndTheStatusSaysSo) {
    auto host = newHost(64);
    auto sender = std::make_unique<LocalSender>(64);
    auto receiver = RemoteChReceiver::create(host, sender->id);
    ASSERT_TRUE(receiver);
    StatusLog announced(*receiver);
    sender->write();
    pull(*receiver, 64);
    sender->stream->setTimeStamp(SessionManager::nowSeconds() - 2);
    sender.reset();  // also removes its session
    ASSERT_TRUE(eventually(
        [&] {
            auto out = pull(*receiver, 64);
            return receiver->getStatusText() == "[sender not available]" && silent(out);
        },
        3s));
    // The announcement follows on the timer thread.
    EXPECT_TRUE(eventually([&] {
        const auto statuses = announced.statuses();
        return !statuses.empty() && statuses.back() == "[sender not available]";
    }));
}

TEST(RemoteChReceiver, ASenderThatStopsIsSilentAtOnceAndStaysUnavailableUntilItRunsAgain) {
    // The sender stops writing but stays registered (a program that hangs, or one that stopped
    // its transport): nothing of it is replayed, and its stream is not taken up again until it
    // writes once more.
    auto host = newHost(64);
    LocalSender sender(64);
    auto receiver = RemoteChReceiver::create(host, sender.id);
    ASSERT_TRUE(receiver);
    StatusLog announced(*receiver);
    for (int block = 0; block < 4; ++block) {
        sender.write();
        EXPECT_EQ(pull(*receiver, 64)[0][1], static_cast<float>(1000 * block + 1));
    }
    // Stopped: the very next block is silent, and every one after it.
    const auto stopped = std::chrono::steady_clock::now();
    int blocks = 0;
    while (std::chrono::steady_clock::now() - stopped < 3500ms) {
        ASSERT_TRUE(silent(pull(*receiver, 64))) << "block " << blocks << " after the stop";
        ++blocks;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(blocks, 100);
    EXPECT_EQ(receiver->getStatusText(), "[sender not available]");
    {
        const auto statuses = announced.statuses();
        ASSERT_FALSE(statuses.empty());
        // Once unavailable it stays so: no flipping back to a stream that gives nothing.
        const auto first = std::find(statuses.begin(), statuses.end(), std::string("[sender not available]"));
        ASSERT_NE(first, statuses.end());
        EXPECT_EQ(std::count(first, statuses.end(), std::string("[connected]")), 0);
    }
    // The sender runs again: taken up at once, and its new blocks are heard.
    sender.write();
    ASSERT_TRUE(eventually([&] { return receiver->getStatusText() == "[connected]"; }, 2s));
    sender.write();
    EXPECT_EQ(pull(*receiver, 64)[0][1], 5001.0f);
}

TEST(RemoteChReceiver, MadeByTheModelFactoryAndSavedAndLoaded) {
    registerInterprocessProcessors();
    auto host = newHost(64);
    LocalSender sender(64, 2, 2);
    sender.stream->setParameter(0, 0.5f);
    auto made = gwl::processing::ModelFactory::instance().create(
        "gwl.processing.interprocess.RemoteChReceiver('" + sender.id + "')", host);
    auto receiver = std::dynamic_pointer_cast<RemoteChReceiver>(made);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->getSenderId(), sender.id);
    ASSERT_TRUE(eventually([&] { return receiver->getParameter(0)->getValue() == 0.5f; }, 2s));

    std::stringstream archive;
    {
        boost::archive::text_oarchive out(archive);
        registerArchiveTypes(out);
        std::shared_ptr<gwl::processing::IHostInfo> h = host;
        std::shared_ptr<processing::PObject> object = receiver;
        out << h << object;
    }
    std::shared_ptr<gwl::processing::IHostInfo> hostBack;
    std::shared_ptr<processing::PObject> objectBack;
    {
        boost::archive::text_iarchive in(archive);
        registerArchiveTypes(in);
        in >> hostBack >> objectBack;
    }
    auto loaded = std::dynamic_pointer_cast<RemoteChReceiver>(objectBack);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getSenderId(), sender.id);
    ASSERT_EQ(loaded->numParameters(), 2u);
    EXPECT_EQ(loaded->getParameter(1)->getName(), "receiver.param2");
    EXPECT_EQ(loaded->getStatusText(), "[connected]");
    sender.write();
    auto out = pull(*loaded, 64);
    EXPECT_EQ(out[0][10], 10.0f);
}

TEST(RemoteChReceiver, ASineFromAnotherProcessThroughAGraph) {
    constexpr std::uint32_t frames = 256;
    auto host = newHost(frames);
    const std::string streamName = uniqueName("sine");
    const std::string id = SessionManager::createId();
    // The sender plays until told to stop: on a loaded machine the blocks here may take far
    // longer than the sender's periods, and a sender that ended early would leave them silent.
    PeerProcess sender({"sine", streamName, id, std::to_string(frames), "0", "5"});
    std::shared_ptr<RemoteChReceiver> receiver;
    ASSERT_TRUE(eventually([&] { return bool(receiver = RemoteChReceiver::create(host, id)); }));
    EXPECT_EQ(receiver->getStatusText(), "[connected]");

    auto graph = processing::Graph::create(host);
    processing::testkit::addAdapter(*graph, receiver);
    ASSERT_EQ(processing::testkit::connect(*graph, receiver->getOutputNode(0), graph->getEndNode()), 0);
    EXPECT_EQ(receiver->getLatency(), frames);

    auto sineSample = [](std::uint64_t k) {
        return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * static_cast<double>(k) / 44'100.0));
    };
    int matched = 0;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int b = 0; b < 100; ++b) {
        processing::testkit::runBlock(*graph, inL, inR, outL, outR, frames);
        if (outL[0] == 0.0f && outL[1] == 0.0f) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        // Every block played is one whole block of the sender's sine.
        bool found = false;
        for (std::uint64_t j = 0; j < 400 && !found; ++j) {
            if (std::fabs(outL[0] - sineSample(j * frames)) > 1e-6f ||
                std::fabs(outL[1] - sineSample(j * frames + 1)) > 1e-6f)
                continue;
            found = true;
            for (std::uint32_t k = 0; k < frames; ++k) {
                ASSERT_NEAR(outL[k], sineSample(j * frames + k), 1e-6f) << b << " " << k;
                ASSERT_NEAR(outR[k], -sineSample(j * frames + k), 1e-6f);
            }
        }
        EXPECT_TRUE(found) << "block " << b;
        ++matched;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(matched, 50);
    kill(sender.getPid(), SIGTERM);
    EXPECT_EQ(sender.wait(30s), 0);
    // The sender has ended and removed itself: once its stamp is a second old, silence.
    ASSERT_TRUE(eventually(
        [&] {
            processing::testkit::runBlock(*graph, inL, inR, outL, outR, frames);
            return receiver->getStatusText() == "[sender not available]";
        },
        5s));
    processing::testkit::runBlock(*graph, inL, inR, outL, outR, frames);
    EXPECT_EQ(outL[100], 0.0f);
}

TEST(RemoteChReceiver, InAGraphTheSenderIsHeardOneBlockLater) {
    constexpr std::uint32_t frames = 128;
    auto host = newHost(frames);
    LocalSender sender(frames);
    auto receiver = RemoteChReceiver::create(host, sender.id);
    ASSERT_TRUE(receiver);
    auto graph = processing::Graph::create(host);
    processing::testkit::addAdapter(*graph, receiver);
    ASSERT_EQ(processing::testkit::connect(*graph, receiver->getOutputNode(0), graph->getEndNode()), 0);
    EXPECT_EQ(receiver->getLatency(), frames);
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    for (int b = 0; b < 6; ++b) {
        // The graph plays block b while the sender writes its block b for the next one.
        sender.keepAlive();
        processing::testkit::runBlock(*graph, inL, inR, outL, outR, frames);
        for (std::uint32_t k = 0; k < frames; ++k) {
            const float expected = b == 0 ? 0.0f : static_cast<float>(1000 * (b - 1) + static_cast<int>(k));
            ASSERT_EQ(outL[k], expected) << b << " " << k;
            ASSERT_EQ(outR[k], -expected);
        }
        sender.write();
    }
}
