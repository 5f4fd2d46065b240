// The implementation of a saved plug-in that cannot be made where the state is loaded: its file is
// gone, it needs the bridge of the other architecture and that is not there, or it cannot run on
// this machine at all. The node stays in the circuit with its pins and connections and plays
// nothing; it keeps what the state saved of the plug-in (its place in the plug-in info, which the
// node keeps, and its chunk, which this object hands back unchanged when the state is saved again),
// so that a load where the plug-in can be made restores it as it was. Its error text says why it
// cannot play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processing/pluginTypes/APluginImpl.h"

namespace gwl::processing {

class UnavailablePlugin : public APluginImpl {
public:
    /// `channels`: the inputs and outputs the node had when it was saved; `why`: the error text.
    UnavailablePlugin(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location,
                      ParameterList* parameterList, std::int32_t inputs, std::int32_t outputs, const std::string& why);

    void setAudioConfig() override {}
    void suspend() override {}
    void resume() override {}
    void open() override {}
    void close() override {}
    std::int32_t numInputs() override { return inputs; }
    std::int32_t numOutputs() override { return outputs; }
    bool hasEditor() override { return false; }
    void openEditor(const std::shared_ptr<IEditorWindow>&) override {}
    void closeEditor(const std::shared_ptr<IEditorWindow>&) override {}
    void idle() override {}
    bool isValid() override { return false; }
    std::int32_t numPrograms() override { return 0; }
    std::string programName(std::int32_t) override { return ""; }
    void setProgram(std::int32_t) override {}
    std::int32_t getProgram() override { return 0; }
    bool canReceiveMidi() override { return false; }
    void processMidi(tarsel::dsp::IMidiEvents*) override {}
    std::int64_t getInitialDelay() override { return 0; }
    /// The record stays as the state saved it.
    void getPluginInfo(::processing::PluginInfo&) override {}
    /// Silence.
    void process(float** inputs, float** outputs, std::int32_t frames) override;
    bool replacesOutputs() override { return true; }
    /// The chunk that was set last (the saved one), unchanged.
    Chunk getChunk() override;
    void setChunk(std::uint64_t size, void* data) override;

private:
    std::int32_t inputs;
    std::int32_t outputs;
    std::vector<char> kept;
};

}  // namespace gwl::processing
