#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <set>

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

namespace {

std::string caughtText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

void logCaughtFailureOnce(const std::string& what) noexcept {
    try {
        const std::string line = what + ": " + caughtText();
        // Never destroyed: windows that the toolkit still holds at exit are destroyed after the
        // statics made later, and their failures are logged here.
        struct Written {
            std::mutex mutex;
            std::set<std::string> lines;  // guarded by mutex; bounded so a flood cannot grow it
        };
        static Written* const written = new Written;
        {
            std::lock_guard<std::mutex> lock(written->mutex);
            if (written->lines.count(line) || written->lines.size() >= 256) return;
            written->lines.insert(line);
        }
        logToolkitMessage(line);
    } catch (...) {
    }
}

}  // namespace tarsel::glint::components
