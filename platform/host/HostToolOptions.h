// The command line of `gridwell-host`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/TestSignal.h"
#include "platform/host/WavFile.h"

namespace gridwell::host {

struct HostToolOptions {
    std::string plugin;
    std::optional<double> sampleRate;  // default: the input file's, else 44100
    int32_t blockSize = 512;
    std::string inputPath;  // empty: the generated signal
    SignalSpec signal;
    double seconds = 2.0;  // length of the generated signal
    std::string outputPath;
    WavSampleFormat outputFormat = WavSampleFormat::Float32;
    std::string notesPath;
    std::vector<std::pair<std::string, float>> setParameters;  // index or name, value 0 to 1
    std::vector<std::string> getParameters;
    bool listParameters = false;
    std::string loadChunkPath;
    std::string saveChunkPath;
    std::string editorPicturePath;  // open the editor and write what it shows there
    bool help = false;

    /// Parses the arguments after the program name; throws HostToolError with what is wrong.
    static HostToolOptions parse(const std::vector<std::string>& args);
    static const char* usage();

    static constexpr double kMinSampleRate = 1000.0;
    static constexpr double kMaxSampleRate = 1536000.0;
    static constexpr int32_t kMaxBlockSize = 32768;
    static constexpr double kMaxSeconds = 3600.0;
};

}  // namespace gridwell::host
