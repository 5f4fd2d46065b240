// gridwell-host: the stand-in VST host command. Loads a plug-in, runs blocks of a 440 Hz sine
// through it and reports what it sees.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "platform/host/HostedEffect.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <plugin.so> [blocks]\n", argv[0]);
        return 2;
    }
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 100;
    const int frames = 512;
    const float rate = 44100.0f;

    std::string error;
    auto plugin = gridwell::host::HostedEffect::load(argv[1], error);
    if (!plugin) {
        std::fprintf(stderr, "gridwell-host: %s\n", error.c_str());
        return 1;
    }
    AEffect* effect = plugin->effect();
    std::printf("loaded %s: \"%s\", %d inputs, %d outputs, %d parameters, unique id 0x%08x\n", argv[1],
                plugin->effectName().c_str(), effect->numInputs, effect->numOutputs, effect->numParams,
                static_cast<unsigned>(effect->uniqueID));
    plugin->start(rate, frames);

    const int channels = std::max(2, std::max(effect->numInputs, effect->numOutputs));
    std::vector<std::vector<float>> in(channels, std::vector<float>(frames)), out(channels, std::vector<float>(frames));
    std::vector<float*> inPtrs, outPtrs;
    for (int c = 0; c < channels; ++c) {
        inPtrs.push_back(in[c].data());
        outPtrs.push_back(out[c].data());
    }
    double energy = 0.0;
    long phase = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < frames; ++i, ++phase)
            for (int c = 0; c < channels; ++c)
                in[c][i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * phase / rate));
        plugin->processReplacing(inPtrs.data(), outPtrs.data(), frames);
        for (int c = 0; c < channels; ++c)
            for (float v : out[c]) energy += static_cast<double>(v) * v;
    }
    std::printf("processed %d blocks of %d frames: output RMS %.4f\n", blocks, frames,
                std::sqrt(energy / (static_cast<double>(blocks) * frames * channels)));
    return 0;
}
