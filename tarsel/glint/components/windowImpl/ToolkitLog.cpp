#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

#include <cstdio>
#include <exception>

namespace tarsel::glint::components {

void logToolkitMessage(const std::string& message) noexcept {
    // One fputs per line: lines written by different threads never interleave.
    std::string line = "Gridwell toolkit: " + message + "\n";
    std::fputs(line.c_str(), stderr);
}

void logCaughtFailure(const std::string& what) noexcept {
    try {
        std::string text = "unknown exception";
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        logToolkitMessage(what + ": " + text);
    } catch (...) {
        // Out of memory while logging: nothing more to do.
    }
}

}  // namespace tarsel::glint::components
