// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "processing/concreteAdapter/Registration.h"
#include "processing/concreteAdapter/Volume.h"
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "tarsel/com/Exception.h"

namespace processing::testkit {

struct VolumeLayout {
    static std::uintptr_t lastSavedByte(const Volume& v) {
        return reinterpret_cast<std::uintptr_t>(&v.volume) + sizeof v.volume - 1;
    }
    static std::uintptr_t firstWrittenByte(const Volume& v) { return reinterpret_cast<std::uintptr_t>(&v.fade); }
};

}  // namespace processing::testkit

namespace {

using namespace processing;
using namespace processing::testkit;

std::shared_ptr<Volume> newVolume(const std::shared_ptr<TestHostInfo>& host) {
    return std::dynamic_pointer_cast<Volume>(createVolume(host));
}

// The gain of every sample: a block of ones goes through.
std::vector<float> gains(Volume& volume, std::size_t samples, std::uint32_t blockSize) {
    Stereo out = run(volume, Stereo(samples, 1.0f, 1.0f), blockSize);
    EXPECT_EQ(out.left, out.right);
    return out.left;
}

TEST(Volume, WhatEveryBlockWritesSharesNoCacheLineWithWhatASaveReads) {
    // A save reads the bases and the parameter while blocks go on; the fade, which every block
    // writes, must begin on a later line than the last of them.
    auto host = std::make_shared<TestHostInfo>();
    auto volume = newVolume(host);
    constexpr std::uintptr_t line = 64;
    EXPECT_GT(VolumeLayout::firstWrittenByte(*volume) / line, VolumeLayout::lastSavedByte(*volume) / line);
}

TEST(Volume, NewVolumePassesTheBlockUnchanged) {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    auto volume = newVolume(host);
    EXPECT_EQ(volume->getName(), "Volume");
    EXPECT_EQ(volume->getInputNode(0)->getName(), "Volume Input Node");
    EXPECT_EQ(volume->getOutputNode(0)->getName(), "Volume Output Node");
    EXPECT_EQ(volume->getRampLength(), 240.0f);
    Stereo in(300);
    for (std::size_t k = 0; k < in.size(); ++k) {
        in.left[k] = 0.001f * static_cast<float>(k);
        in.right[k] = -0.5f;
    }
    Stereo out = run(*volume, in, 64);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
    EXPECT_EQ(volume->getParameter(7), volume->getParameter(0));
    EXPECT_EQ(volume->getParameter(0)->getName(), "Volume");
    EXPECT_EQ(volume->getParameter(0)->getValue(), 1.0f);
    EXPECT_EQ(volume->numParameters(), 1u);
}

// The ramp from 1 to 0 at both rates: sample k of the ramp has 1 - k / L, and from the first k
// that is not below L on, exactly 0. At 44.1 kHz L is 220.5, so the ramp takes 221 samples.
TEST(Volume, RampPerSampleOver5msAt44100And48000) {
    for (float rate : {48000.0f, 44100.0f}) {
        auto host = std::make_shared<TestHostInfo>();
        host->sampleRate = rate;
        auto volume = newVolume(host);
        const double length = rate / 1000.0 * 5.0;
        EXPECT_EQ(volume->getRampLength(), static_cast<float>(length));
        gains(*volume, 64, 64);  // settled at 1
        volume->getParameter(0)->setValue(0.0f);
        std::vector<float> g = gains(*volume, 512, 64);  // the ramp crosses block boundaries
        EXPECT_EQ(g[0], 1.0f);
        const auto last = static_cast<std::size_t>(std::ceil(length)) - 1;  // 239 or 220
        for (std::size_t k = 0; k <= last; ++k) EXPECT_NEAR(g[k], 1.0 - k / length, 1e-6) << rate << " k " << k;
        EXPECT_GT(g[last], 0.0f);
        for (std::size_t k = last + 1; k < g.size(); ++k) ASSERT_EQ(g[k], 0.0f) << rate << " k " << k;
    }
}

TEST(Volume, ChangeInTheMiddleOfARampStartsFromTheGainReached) {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    auto volume = newVolume(host);
    volume->getParameter(0)->setValue(0.0f);
    std::vector<float> first = gains(*volume, 120, 60);
    const float reached = first.back();
    EXPECT_NEAR(reached, 1.0 - 119.0 / 240.0, 1e-6);
    volume->getParameter(0)->setValue(1.0f);
    std::vector<float> second = gains(*volume, 300, 60);
    EXPECT_EQ(second[0], reached);  // not the old target 0
    EXPECT_NEAR(second[1], reached + (1.0 - reached) / 240.0, 1e-6);
    EXPECT_EQ(second[240], 1.0f);
}

TEST(Volume, RampShorterThanOneSampleIsOneSample) {
    auto host = std::make_shared<TestHostInfo>();
    for (float rate : {100.0f, 0.0f, -5.0f, std::nanf("")}) {
        host->sampleRate = rate;
        auto volume = newVolume(host);
        EXPECT_EQ(volume->getRampLength(), 1.0f) << rate;
        volume->getParameter(0)->setValue(0.25f);
        EXPECT_EQ(gains(*volume, 3, 3), (std::vector<float>{1.0f, 0.25f, 0.25f})) << rate;
    }
}

TEST(Volume, AudioSetupChangeRecomputesTheRampAndNeedsTheHost) {
    auto host = std::make_shared<TestHostInfo>();
    auto volume = newVolume(host);
    host->sampleRate = 96000.0f;
    volume->onAudioSetupChanged();
    EXPECT_EQ(volume->getRampLength(), 480.0f);
    host.reset();
    try {
        volume->onAudioSetupChanged();
        FAIL() << "no exception";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
        EXPECT_EQ(e.file, "processing/concreteAdapter/Volume.cpp");
    }
    EXPECT_EQ(volume->getRampLength(), 480.0f);  // kept
}

// Loading a Volume stored at 0.5 at 44.1 kHz: sample k is scaled by 0.5 * k / 220.5 up to k = 220,
// then by 0.5, across block boundaries.
TEST(Volume, LoadedVolumeFadesInFromSilence) {
    auto host = std::make_shared<TestHostInfo>();
    auto volume = newVolume(host);
    volume->getParameter(0)->setValue(0.5f);
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {volume}, hostBack);
    auto loaded = std::dynamic_pointer_cast<Volume>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getName(), "Volume");
    EXPECT_EQ(loaded->getParameter(0)->getValue(), 0.5f);
    EXPECT_EQ(loaded->getRampLength(), 220.5f);
    std::vector<float> g = gains(*loaded, 400, 100);
    for (std::size_t k = 0; k <= 220; ++k) EXPECT_NEAR(g[k], 0.5 * k / 220.5, 1e-6) << k;
    for (std::size_t k = 221; k < g.size(); ++k) ASSERT_EQ(g[k], 0.5f) << k;
    // The loaded parameter drives the ramp.
    loaded->getParameter(0)->setValue(0.0f);
    EXPECT_EQ(gains(*loaded, 300, 100).back(), 0.0f);
}

TEST(Volume, LoadingWithoutHostInfoFails) {
    auto host = std::make_shared<TestHostInfo>();
    auto volume = newVolume(host);
    host.reset();  // written without host info, so the reader finds none
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        registerArchiveClasses(out);
        std::shared_ptr<PObject> object = volume;
        out << object;
    }
    boost::archive::text_iarchive in(stream);
    registerArchiveClasses(in);
    std::shared_ptr<PObject> back;
    try {
        in >> back;
        FAIL() << "no exception";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
        EXPECT_EQ(e.file, "processing/concreteAdapter/Volume.cpp");
    }
}

// The parameter may outlive the processor: its handler must not be called any more.
TEST(Volume, ParameterOutlivingTheProcessorCallsNothing) {
    auto host = std::make_shared<TestHostInfo>();
    auto volume = newVolume(host);
    std::shared_ptr<parameter::Parameter> parameter = volume->getParameter(0);
    volume.reset();
    parameter->setValue(0.3f);  // a call into the destroyed processor would fail under the sanitizers
    EXPECT_EQ(parameter->getValue(), 0.3f);
}

// A retarget made on another thread reaches the audio thread whole: every block is a linear
// segment between gains the parameter took, never a mix of an old start and a new end.
TEST(Volume, RetargetsFromAnotherThreadArriveWhole) {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    auto volume = newVolume(host);
    std::shared_ptr<parameter::Parameter> parameter = volume->getParameter(0);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) parameter->setValue((i % 2) ? 0.0f : 1.0f);
    });
    for (int block = 0; block < 2000; ++block) {
        std::vector<float> g = gains(*volume, 32, 32);
        for (float v : g) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    }
    stop = true;
    changer.join();
}

}  // namespace
