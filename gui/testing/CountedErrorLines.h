// Takes what is written to std::cerr while it lives and counts the lines that hold one of some
// texts, so that
// a test of many refusals sees each one told (once) without printing thousands of lines. Writes
// from other threads meanwhile are taken too, under a lock of its own.
#pragma once

#include <cstddef>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace gwl::gui::testkit {

class CountedErrorLines : private std::streambuf {
public:
    explicit CountedErrorLines(std::vector<std::string> wanted) : texts(std::move(wanted)) {
        line.reserve(4096);  // nothing it keeps grows while a test counts allocations
        before = std::cerr.rdbuf(this);
    }
    ~CountedErrorLines() override { std::cerr.rdbuf(before); }
    CountedErrorLines(const CountedErrorLines&) = delete;
    CountedErrorLines& operator=(const CountedErrorLines&) = delete;

    /// The lines ended so far that hold one of the texts.
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex);
        return counted;
    }

private:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::lock_guard<std::mutex> lock(mutex);
        take(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::streamsize i = 0; i < n; ++i) take(s[i]);
        return n;
    }
    void take(char c) {
        if (c != '\n') {
            line.push_back(c);
            return;
        }
        for (const std::string& text : texts)
            if (line.find(text) != std::string::npos) {
                ++counted;
                break;
            }
        line.clear();
    }

    const std::vector<std::string> texts;
    std::streambuf* before = nullptr;
    mutable std::mutex mutex;
    std::string line;         // guarded by mutex
    std::size_t counted = 0;  // guarded by mutex
};

}  // namespace gwl::gui::testkit
