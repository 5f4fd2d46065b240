/*
 * Plays the VST2 host for a plug-in made in the same process. Calls to the plug-in go through the
 * AEffect's function pointers, and its requests come back through the static callback, which finds
 * the ShellHost and lets answer record and reply. Because the effect is built here, plug() can
 * also reach the object behind it. The free functions at the end use that to build processor
 * chains and parameter connections directly in the model.
 */
#include "gui/testing/ShellHost.h"

#include <cstring>
#include <stdexcept>

#include "gui/GridwellInstanceFactory.h"
#include "platform/vst2/PluginEntry.h"
#include "processing/Graph.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ParameterConnection.h"
#include "processing/ProcessorAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "tarsel/com/AudioHandoff.h"

namespace gwl::gui::testkit {

namespace {

// The host whose constructor is running on this thread. The plug-in may call back before its
// AEffect has a user pointer, and this is how such calls find their host. Being per thread, it
// keeps hosts built in parallel apart.
thread_local ShellHost* constructing = nullptr;

using EffectWrapper = GridwellWrapper<false, tarsel::dsp::vst::fourCharacterCode("_gw{")>;
using InstrumentWrapper = GridwellWrapper<true, tarsel::dsp::vst::fourCharacterCode("_gw}")>;

// Plain functions, because pluginMain takes a function pointer; each fixes one wrapper type.
AudioEffect* makeEffect(audioMasterCallback host) { return createEffectInstanceOf<EffectWrapper>(host); }
AudioEffect* makeInstrument(audioMasterCallback host) { return createEffectInstanceOf<InstrumentWrapper>(host); }

}  // namespace

ShellHost::ShellHost(bool instrument) {
    // Set before the plug-in exists, since it may ask for the time while it is being built.
    time.sampleRate = 44100.0;
    time.tempo = 120.0;
    time.flags = kVstTempoValid;
    constructing = this;
    aeffect = vst2::pluginMain(&ShellHost::callback, instrument ? &makeInstrument : &makeEffect);
    constructing = nullptr;
    if (!aeffect) throw std::runtime_error("no effect");
    // From here on callbacks find the host through the effect, on whatever thread they come.
    aeffect->user = this;
    // The cast has to name the same wrapper type that the chosen factory made.
    if (instrument)
        plugObject = &static_cast<InstrumentWrapper*>(AudioEffect::of(aeffect))->getPlug();
    else
        plugObject = &static_cast<EffectWrapper*>(AudioEffect::of(aeffect))->getPlug();
}

ShellHost::~ShellHost() {
    if (aeffect) {
        // Processing is switched off before the close; after effClose the AEffect must not be
        // touched.
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);  // deletes the effect
    }
}

processing::GridwellPlug& ShellHost::plug() { return *plugObject; }

intptr_t ShellHost::callback(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                             float opt) {
    ShellHost* host = effect && effect->user ? static_cast<ShellHost*>(effect->user) : constructing;
    // With no host known, only the version question gets a real answer.
    if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

intptr_t ShellHost::answer(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt) {
    // Counted in atomics and kept out of calls, because this request can arrive on the audio
    // thread as well, where appending to the vector would race with a reader.
    if (opcode == audioMasterUpdateDisplay) {
        displayUpdates.fetch_add(1);
        if (tarsel::com::audioHandoff::onAudioThread()) displayUpdatesOnAudioThread.fetch_add(1);
        return 1;
    }
    // Time requests are answered but not recorded. The record leaves out the pointer argument,
    // whose memory belongs to the caller.
    if (opcode != audioMasterGetTime) calls.push_back({opcode, index, value, opt});
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        // Hands out the address of the member, so a change a test makes to time shows at the next
        // request.
        case audioMasterGetTime: return answersTime ? reinterpret_cast<intptr_t>(&time) : 0;
        case audioMasterCanDo:
            // The text must match an entry of hostCanDo exactly; a null pointer matches none.
            for (const auto& text : hostCanDo)
                if (ptr && text == static_cast<const char*>(ptr)) return 1;
            return 0;
        case audioMasterIOChanged: return 1;
        case audioMasterSizeWindow: return resizesWindows ? 1 : 0;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        case audioMasterAutomate: return 1;
        default: return 0;
    }
}

// Returns copies in call order. Time requests and display updates are never found here, as answer
// does not record them.
std::vector<HostCall> ShellHost::callsOf(std::int32_t opcode) const {
    std::vector<HostCall> found;
    for (const auto& call : calls)
        if (call.opcode == opcode) found.push_back(call);
    return found;
}

intptr_t ShellHost::dispatch(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt) {
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

// Rate and block size are given while processing is still off; effMainsChanged with value 1 comes
// last. The rate travels in the float argument, the block size in the value.
void ShellHost::start(float rate, std::int32_t block) {
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(effSetBlockSize, 0, block);
    dispatch(effMainsChanged, 0, 1);
}

void ShellHost::process(float** inputs, float** outputs, std::int32_t frames) {
    aeffect->processReplacing(aeffect, inputs, outputs, frames);
}

void ShellHost::setParameter(std::int32_t index, float value) { aeffect->setParameter(aeffect, index, value); }

float ShellHost::getParameter(std::int32_t index) { return aeffect->getParameter(aeffect, index); }

std::string ShellHost::parameterName(std::int32_t index) {
    char text[64];
    // The buffer is filled with x and ended by a zero, so a name the plug-in fails to terminate
    // shows up as trailing x characters, and an unanswered request as 63 of them.
    std::memset(text, 'x', sizeof text);
    text[63] = 0;
    dispatch(effGetParamName, index, 0, text);
    return text;
}

std::vector<char> ShellHost::getChunk() {
    void* data = nullptr;
    // The plug-in sets data to memory of its own, so the bytes are copied before returning.
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) return {};
    const char* bytes = static_cast<const char*>(data);
    return std::vector<char>(bytes, bytes + size);
}

intptr_t ShellHost::setChunk(const std::vector<char>& bytes) {
    // The const is cast away only because the dispatcher takes a plain void pointer.
    return dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()), const_cast<char*>(bytes.data()));
}

// Wires entry, each processor's first input and output, and exit in series; without keys, entry
// goes straight to exit. A node or edge that cannot be made throws, leaving what was already added
// in the model.
std::vector<Made> chain(processing::GridwellPlug& plug, const std::vector<std::string>& keys) {
    auto controller = plug.getModelController();
    std::vector<Made> made;
    auto previous = controller->getEntryNode();
    for (const auto& key : keys) {
        Made next;
        // The key "Volume" asks for "gwl.processing.Volume".
        next.processor = controller->createNode("gwl.processing." + key, false);
        if (!next.processor) throw std::runtime_error("no " + key);
        if (!controller->connectNodes(previous, next.processor->getInput(0))) throw std::runtime_error("no edge");
        previous = next.processor->getOutput(0);
        auto adapter = std::dynamic_pointer_cast<processing::ProcessorAdapter>(next.processor);
        auto owner = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(adapter->getProcessAdapter());
        // Only the first parameter is taken; a processor without any leaves the field at its
        // default.
        if (owner && owner->numParameters() > 0) next.parameter = owner->getParameter(0);
        made.push_back(next);
    }
    if (!controller->connectNodes(previous, controller->getExitNode())) throw std::runtime_error("no edge");
    return made;
}

Connected connectHostParameter(processing::GridwellPlug& plug, std::int32_t index, const Made& made) {
    auto controller = plug.getModelController();
    auto adapter = std::dynamic_pointer_cast<processing::ProcessorAdapter>(made.processor);
    Connected connected;
    connected.model = controller->connectParameters(controller->getHostParameter(index),
                                                    adapter->getParameterAdapter(made.parameter));
    // The processing connection is filled in only when the model object is of this class;
    // otherwise just model is set.
    if (auto model = std::dynamic_pointer_cast<processing::ParameterConnection>(connected.model))
        connected.connection = model->getProcessingConnection();
    return connected;
}

}  // namespace gwl::gui::testkit
