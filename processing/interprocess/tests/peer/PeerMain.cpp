// The peer of the two-process tests. Modes:
//   serve <session>            opens the session and serves it until asked to quit or the
//                              creating side is gone
//   ping <session> <count>     opens the session, serves it, and sends <count> echo requests
//                              to the creating side; exit 0 when every answer was right
//   create <session> <mode>    creates the session with the echo sizes and polling mode and
//                              serves it until asked to quit
//   table-add <table> <id> <stream> <display>
//                              adds a session to the table and stays until killed
//   table-lock <table>         takes the table's lock word and stays until killed
//   sine <stream> <id> <frames> <blocks> <periodMs>
//                              publishes a stereo sine stream (441 Hz at 44,100 Hz, three
//                              parameters 0.25, 0.5, 0.75) in the remote-channel table under
//                              <id>, writes <blocks> blocks one period apart (0: until
//                              SIGTERM), then removes its session; prints "ready" once
//                              registered
//   bridged <bridge> <plugin> <pidfile>
//                              bridges the plug-in with the bridge executable, writes the
//                              bridge's pid into <pidfile> and ends at once
//   bridged-run <bridge> <plugin> <pidfile>
//                              bridges the plug-in, opens it, runs one block through it (a
//                              plug-in that hangs there keeps the bridge busy), writes the
//                              bridge's pid into <pidfile> and stays until killed
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <cmath>
#include <vector>

#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/RemoteChannelManager.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/SharedBlock.h"
#include "processing/interprocess/ShmSync.h"
#include "processing/interprocess/Stream.h"
#include "processing/testing/EchoSession.h"
#include "tarsel/dsp/TimeInfo.h"

using namespace gwl::processing::interprocess;
using namespace ::processing::testkit;

namespace {

/// The host of a bridged plug-in here: 44,100 Hz, blocks of 64.
struct FixedHost : gwl::processing::IHostInfo {
    tarsel::dsp::TimeInfo time{};
    float getSampleRate() override { return 44'100.0f; }
    std::int32_t getBlockSize() override { return 64; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return &time; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }
};

int serveUntilQuit(EchoSession& session) {
    while (!session.quit.load()) {
        if (!session.peerAlive()) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

/// Sample k of the test sine: 441 Hz at 44,100 Hz, amplitude 0.5, channel 1 inverted.
float sineSample(std::uint64_t k) {
    return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * static_cast<double>(k) / 44'100.0));
}

// Set by SIGTERM: an endless sender ends as a finite one does, removing its session.
volatile std::sig_atomic_t stopAsked = 0;

void askStop(int) { stopAsked = 1; }

int sine(const std::string& streamName, const std::string& id, std::uint32_t frames, int blocks, int periodMs) {
    struct sigaction stop {};
    stop.sa_handler = askStop;
    sigaction(SIGTERM, &stop, nullptr);
    auto stream = Stream::create(streamName, frames, 2, 3);
    for (std::uint32_t i = 0; i < 3; ++i) stream->setParameter(i, 0.25f * static_cast<float>(i + 1));
    stream->setTimeStamp(SessionManager::nowSeconds());
    auto& table = RemoteChannelManager::getInstance();
    table.addSession(id, {streamName, "Sine sender"});
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<float> left(frames), right(frames);
    std::uint64_t at = 0;
    auto next = std::chrono::steady_clock::now();
    for (int b = 0; (blocks == 0 || b < blocks) && !stopAsked; ++b) {
        for (std::uint32_t k = 0; k < frames; ++k) {
            left[k] = sineSample(at + k);
            right[k] = -left[k];
        }
        at += frames;
        stream->writeBlock(left.data(), right.data());
        stream->setTimeStamp(SessionManager::nowSeconds());
        next += std::chrono::milliseconds(periodMs);
        std::this_thread::sleep_until(next);
    }
    table.removeSession(id);
    return 0;
}

int run(int argc, char** argv) {
    const std::string mode = argv[1];
    const std::string name = argv[2];
    if (mode == "serve") {
        auto session = std::make_unique<EchoSession>(name);
        session->startWorker();
        return serveUntilQuit(*session);
    }
    if (mode == "ping" && argc >= 4) {
        auto session = std::make_unique<EchoSession>(name);
        session->startWorker();
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            std::string text;
            if (echo(*session, i, "ping " + std::to_string(i), 20000, &text) != i + 1) return 4;
            if (text != "ping " + std::to_string(i)) return 5;
        }
        return 0;
    }
    if (mode == "create" && argc >= 4) {
        auto session = std::make_unique<EchoSession>(name, echoSizesA, echoSizesB);
        session->setMode(std::atoi(argv[3]));
        session->startWorker();
        return serveUntilQuit(*session);
    }
    if (mode == "table-add" && argc >= 6) {
        SessionManager manager;
        manager.initManager(name);
        manager.addSession(argv[3], {argv[4], argv[5]});
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "table-lock") {
        auto block = SharedBlock::createOrOpen(name, SessionManager::tableBytes);
        auto* word = reinterpret_cast<std::uint32_t*>(block->data() + 4);
        auto* owner = reinterpret_cast<std::uint32_t*>(block->data() + 38'420);
        shm::atom(*word).store(1);
        shm::atom(*owner).store(shm::currentPid());
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "bridged" && argc >= 5) {
        gwl::processing::interprocess::BridgeSessionManager::getInstance().setExecutablePath(name);
        gwl::processing::APluginImpl::ParameterList parameters;
        auto plugin = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(
            gwl::processing::BridgedPlugin::create(std::make_shared<FixedHost>(), &parameters, argv[3]));
        std::FILE* file = std::fopen(argv[4], "w");
        if (!plugin || !file) return 6;
        std::fprintf(file, "%u\n", plugin->getSession()->peerProcess());
        std::fclose(file);
        return 0;
    }
    if (mode == "bridged-run" && argc >= 5) {
        gwl::processing::interprocess::BridgeSessionManager::getInstance().setExecutablePath(name);
        gwl::processing::APluginImpl::ParameterList parameters;
        auto plugin = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(
            gwl::processing::BridgedPlugin::create(std::make_shared<FixedHost>(), &parameters, argv[3]));
        if (!plugin) return 6;
        plugin->open();
        std::vector<float> left(64, 0.5f), right(64, 0.5f);
        float* channels[] = {left.data(), right.data()};
        plugin->process(channels, channels, 64);
        std::FILE* file = std::fopen(argv[4], "w");
        if (!file) return 6;
        std::fprintf(file, "%u\n", plugin->getSession()->peerProcess());
        std::fclose(file);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "sine" && argc >= 7) {
        return sine(name, argv[3], static_cast<std::uint32_t>(std::atoi(argv[4])), std::atoi(argv[5]),
                    std::atoi(argv[6]));
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mode> <name> [...]\n", argv[0]);
        return 2;
    }
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "peer: %s\n", e.what());
        return 1;
    }
}
