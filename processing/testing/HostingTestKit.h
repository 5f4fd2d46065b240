// Test stand-ins for plug-in hosting: a host info with settable facts and an optional outer host,
// the paths of the fixture plug-ins, and a check whether a library is still loaded.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/void_cast.hpp>
#include <boost/signals2.hpp>

#include "processing/IHostInfo.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing::testkit {

/// The fixture plug-in of a kind (see fixtures/FixturePlugin.cpp).
inline std::string fixture(const std::string& kind) {
    // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in the chained form.
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/fixtures/vst/";
    path += kind;
    path += ".so";
    return path;
}

/// Whether the shared object at `path` is loaded in this process.
inline bool isLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

/// A request that reached the outer host.
struct OuterCall {
    AEffect* effect;
    std::int32_t opcode;
    std::int32_t index;
    intptr_t value;
};

class TestHost : public gwl::processing::IHostInfo {
public:
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 64;
    std::int32_t type = 0;
    bool withOuterHost = false;
    tarsel::dsp::TimeInfo time{};
    AEffect outer{};  // the effect by which the outer host knows "us"

    float getSampleRate() override { return sampleRate; }
    std::int32_t getBlockSize() override { return blockSize; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return &time; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }
    std::int32_t hostType() override { return type; }
    audioMasterCallback getAudioMaster() override { return withOuterHost ? &TestHost::outerCallback : nullptr; }
    AEffect* getWrapper() override { return withOuterHost ? &outer : nullptr; }

    /// What the outer host received, answered with `outerAnswer`.
    static std::vector<OuterCall>& outerCalls() {
        static std::vector<OuterCall> calls;
        return calls;
    }
    static intptr_t& outerAnswer() {
        static intptr_t answer = 77;
        return answer;
    }

    template <class Archive>
    void serialize(Archive&, const unsigned int) {
        boost::serialization::void_cast_register<TestHost, gwl::processing::IHostInfo>();
    }

private:
    static intptr_t outerCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void*,
                                  float) {
        outerCalls().push_back({effect, opcode, index, value});
        return outerAnswer();
    }
};

/// The request a fixture makes of its host from inside a dispatcher call (effVendorSpecific).
struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
    intptr_t answer;
};
constexpr std::int32_t vendorCall = 0x4857;
constexpr std::int32_t vendorEmitMidi = 0x4858;
constexpr std::int32_t vendorSetDelay = 0x4859;
constexpr std::int32_t vendorLoadAnswer = 0x485A;
constexpr std::int32_t vendorStrayParameters = 0x485B;  // setParameter calls beyond the plug-in's parameters
constexpr std::int32_t vendorLoadRate = 0x485C;         // the sample rate answered during the entry
constexpr std::int32_t vendorLoadBlock = 0x485D;        // the block size answered during the entry
constexpr std::int32_t vendorEditorOpens = 0x485E;      // effEditOpen calls
constexpr std::int32_t vendorEditorCloses = 0x485F;     // effEditClose calls
constexpr std::int32_t vendorEditorIdles = 0x4860;      // effEditIdle calls
constexpr std::int32_t vendorEditorWindow = 0x4861;     // the window handle of the last effEditOpen

/// Makes the plug-in of `effect` call its host with the request and returns the answer.
inline intptr_t callFromPlugin(AEffect* effect, std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0,
                               void* ptr = nullptr, float opt = 0.0f) {
    HostCall call{opcode, index, value, ptr, opt, -12345};
    effect->dispatcher(effect, effVendorSpecific, vendorCall, 0, &call, 0.0f);
    return call.answer;
}

constexpr std::int32_t fourCC(char a, char b, char c, char d) { return (a << 24) | (b << 16) | (c << 8) | d; }

}  // namespace processing::testkit
