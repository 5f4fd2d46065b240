// demo-circuit: makes the demonstration circuit start → Volume → Pan → end in a new instance of
// the effect build, through the model controller as the editor does, and saves the instance's
// chunk to a file, which `gridwell-host --load-chunk` gives to the installed plug-in.
//
//   demo-circuit [--volume V] [--pan P] <out.chunk>
//
// Volume is the linear gain (default 0.5); Pan is 0 for the left only, 1 for the right only
// (default 0.25): the left output is V·(1-P) times the left input, the right V·P times the right.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/GridwellInstanceFactory.h"
#include "platform/host/ChunkFile.h"
#include "platform/vst2/PluginEntry.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessorAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace {

using EffectWrapper = gwl::gui::GridwellWrapper<false, tarsel::dsp::vst::fourCharacterCode("_gw{")>;

AudioEffect* makeEffect(audioMasterCallback host) { return gwl::gui::createEffectInstanceOf<EffectWrapper>(host); }

intptr_t answerVersionOnly(AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

struct Options {
    float volume = 0.5f;
    float pan = 0.25f;
    std::string chunkPath;
};

float unitValue(const std::string& option, const std::string& text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !(value >= 0.0f && value <= 1.0f))
        throw std::invalid_argument(option + ": \"" + text + "\" is not a number from 0 to 1");
    return value;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--volume" || a == "--pan") && i + 1 < argc)
            (a == "--volume" ? o.volume : o.pan) = unitValue(a, argv[++i]);
        else if (!a.empty() && a[0] != '-' && o.chunkPath.empty())
            o.chunkPath = a;
        else
            throw std::invalid_argument("usage: demo-circuit [--volume V] [--pan P] <out.chunk>");
    }
    if (o.chunkPath.empty()) throw std::invalid_argument("usage: demo-circuit [--volume V] [--pan P] <out.chunk>");
    return o;
}

/// The instance of the effect build, closed (and so deleted) when the tool is done with it.
struct Instance {
    AEffect* effect = vst2::pluginMain(&answerVersionOnly, &makeEffect);
    Instance() {
        if (!effect) throw std::runtime_error("the plug-in made no instance");
    }
    ~Instance() { dispatch(effClose); }
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    gwl::processing::GridwellPlug& plug() { return static_cast<EffectWrapper*>(AudioEffect::of(effect))->getPlug(); }
};

/// Makes the built-in processor `key` ("internal.Volume"), connects `from` to its input, sets its
/// first parameter to `value` and answers its output.
std::shared_ptr<gwl::processing::INode> append(gwl::processing::IModelController& controller,
                                               const std::shared_ptr<gwl::processing::INode>& from,
                                               const std::string& key, float value) {
    auto processor = controller.createNode("gwl.processing." + key, false);
    if (!processor) throw std::runtime_error("the model made no " + key);
    if (!controller.connectNodes(from, processor->getInput(0)))
        throw std::runtime_error("the model did not connect " + key);
    auto adapter = std::dynamic_pointer_cast<gwl::processing::ProcessorAdapter>(processor);
    auto owner = std::dynamic_pointer_cast<processing::parameter::HasParameter>(adapter ? adapter->getProcessAdapter()
                                                                                        : nullptr);
    if (!owner || owner->numParameters() == 0) throw std::runtime_error(key + " has no parameter");
    owner->getParameter(0)->setValue(value);
    return processor->getOutput(0);
}

int run(const Options& o) {
    Instance instance;
    instance.dispatch(effOpen);
    instance.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance.dispatch(effSetBlockSize, 0, 512);
    auto controller = instance.plug().getModelController();
    if (!controller) throw std::runtime_error("the plug-in has no model controller");
    auto out = append(*controller, controller->getEntryNode(), "internal.Volume", o.volume);
    out = append(*controller, out, "internal.Pan", o.pan);
    if (!controller->connectNodes(out, controller->getExitNode()))
        throw std::runtime_error("the model did not connect the end");

    void* data = nullptr;
    const intptr_t size = instance.dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) throw std::runtime_error("the plug-in gave no chunk");
    const char* bytes = static_cast<const char*>(data);
    gridwell::host::ChunkFile::write(o.chunkPath, std::vector<char>(bytes, bytes + size));

    std::printf("Demonstration circuit: start -> Volume %.3g -> Pan %.3g -> end\n", o.volume, o.pan);
    std::printf("Chunk of %lld bytes saved to %s\n", static_cast<long long>(size), o.chunkPath.c_str());
    std::printf("Expected gains: left %.6g, right %.6g (%.2f dB, %.2f dB)\n", o.volume * (1.0f - o.pan),
                o.volume * o.pan, 20.0 * std::log10(o.volume * (1.0f - o.pan)), 20.0 * std::log10(o.volume * o.pan));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-circuit: %s\n", e.what());
        return 1;
    }
}
