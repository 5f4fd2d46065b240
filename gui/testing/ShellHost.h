// A VST host for the plug-in shell's tests: it creates instances of either build in this process
// through the factory and the VST record, records every host request the instance makes, and
// answers time info and capabilities as the test sets them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/Vst2Abi.h"

namespace gwl::processing {
class GridwellPlug;
class IProcessor;
class IConnection;
}  // namespace gwl::processing

namespace processing::parameter {
class Parameter;
class ParameterConnection;
}  // namespace processing::parameter

namespace gwl::gui::testkit {

struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    intptr_t value;
    float opt;
};

class ShellHost {
public:
    /// A new instance of the effect build (or the instrument build), made by the factory.
    explicit ShellHost(bool instrument = false);
    ~ShellHost();
    ShellHost(const ShellHost&) = delete;
    ShellHost& operator=(const ShellHost&) = delete;

    AEffect* effect() const { return aeffect; }
    /// The plug-in object inside the instance.
    processing::GridwellPlug& plug();
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    /// effOpen, the sample rate, the block size and effMainsChanged 1.
    void start(float rate = 44100.0f, std::int32_t block = 512);
    void process(float** inputs, float** outputs, std::int32_t frames);
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index);
    std::string parameterName(std::int32_t index);
    std::vector<char> getChunk();
    intptr_t setChunk(const std::vector<char>& bytes);

    /// The requests received, oldest first; `clearCalls` forgets them.
    std::vector<HostCall> calls;
    void clearCalls() { calls.clear(); }
    /// Requests with this opcode.
    std::vector<HostCall> callsOf(std::int32_t opcode) const;

    /// audioMasterUpdateDisplay requests, which come on any thread (kept apart from `calls`), and
    /// those among them made on the audio thread.
    std::atomic<int> displayUpdates{0};
    std::atomic<int> displayUpdatesOnAudioThread{0};

    /// What the host answers.
    bool answersTime = true;
    VstTimeInfo time{};
    std::vector<std::string> hostCanDo;  // capabilities answered with 1
    bool resizesWindows = false;         // the answer to audioMasterSizeWindow

private:
    static intptr_t callback(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                             float opt);
    intptr_t answer(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt);

    AEffect* aeffect = nullptr;
    processing::GridwellPlug* plugObject = nullptr;
};

/// A processor made through the model controller: its model object, its first parameter.
struct Made {
    std::shared_ptr<processing::IProcessor> processor;
    std::shared_ptr<::processing::parameter::Parameter> parameter;
};

/// Processors of the keys ("internal.Volume", ...) in a chain from the entry to the exit, made
/// and connected through the model controller.
std::vector<Made> chain(processing::GridwellPlug& plug, const std::vector<std::string>& keys);
/// A parameter connection: the model object (which keeps it alive) and the graph's connection.
struct Connected {
    std::shared_ptr<processing::IConnection> model;
    std::shared_ptr<::processing::parameter::ParameterConnection> connection;
    explicit operator bool() const { return model && connection; }
};

/// Connects host parameter `index` to a processor's parameter through the model controller.
Connected connectHostParameter(processing::GridwellPlug& plug, std::int32_t index, const Made& made);

}  // namespace gwl::gui::testkit
