// Sets an environment variable (or, without a value, takes it away) for as long as it lives, and
// puts the previous value back: for what reads its settings from the environment (VST_PATH, HOME).
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace tarsel::com::testing {

// NOLINTBEGIN(concurrency-mt-unsafe): a test's set-up and tear-down, while no other thread runs
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = std::getenv(name)) before = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (before)
            setenv(name, before->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> before;
};
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace tarsel::com::testing
