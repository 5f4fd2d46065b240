// Points DISPLAY at a test's own X server for as long as it lives, and puts the previous value
// back: for what finds its display there (a plug-in's own connection, a bridge started meanwhile,
// a program the test runs).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gwl::gui::testkit {

// NOLINTBEGIN(concurrency-mt-unsafe): a test's set-up and tear-down, while no other thread runs
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        if (const char* old = std::getenv("DISPLAY")) before = old;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() {
        if (before)
            setenv("DISPLAY", before->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    std::optional<std::string> before;
};
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace gwl::gui::testkit
