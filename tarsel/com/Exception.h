// The in-house library's exception family: message, source file and line, all as text.
#pragma once

#include <exception>
#include <string>

namespace tarsel::com {

struct Exception : std::exception {
    std::string line;  // decimal text of the throwing line
    std::string file;  // the build's name of the throwing source file
    std::string message;

    Exception(const std::string& message, const std::string& file, const std::string& line)
        : line(line), file(file), message(message) {}

    /// The message alone, never the file or the line.
    const char* what() const noexcept override { return message.c_str(); }
};

/// A guarded lock of 30 s that could not be had.
struct DeadLockException : Exception {
    using Exception::Exception;
};

namespace exceptions {

struct IllegalStateException : Exception {
    using Exception::Exception;
};

struct IllegalArgumentException : Exception {
    using Exception::Exception;
};

}  // namespace exceptions
}  // namespace tarsel::com

/// Throws an in-house exception of type E with the calling site's file and line.
#define TARSEL_THROW(E, message) throw E((message), __FILE__, std::to_string(__LINE__))
