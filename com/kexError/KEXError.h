// The plug-in code's exception family: message, source file and line; the report text is built
// only when somebody asks for it, so throwing costs just the copies of message and file.
#pragma once

#include <exception>
#include <string>

namespace com::kexError {

class KEXError : public std::exception {
public:
    KEXError(std::string message, std::string file, int line)
        : message(std::move(message)), file(std::move(file)), line(line) {}

    /// "! Exception: <message> throwed in: source:<file> line:<line>". The text stays valid until
    /// the next call on the same object.
    const char* what() const noexcept override;

    const std::string& getMessage() const { return message; }
    const std::string& getFile() const { return file; }
    int getLine() const { return line; }

private:
    std::string message;
    std::string file;
    mutable std::string report;
    int line;
};

// NOLINTBEGIN(bugprone-macro-parentheses): Name is a class name
#define GWL_KEX_ERROR_CLASS(Name)                                                                                      \
    class Name : public KEXError {                                                                                     \
    public:                                                                                                            \
        Name(std::string message, std::string file, int line) : KEXError(std::move(message), std::move(file), line) {} \
    }
// NOLINTEND(bugprone-macro-parentheses)

GWL_KEX_ERROR_CLASS(DeadlockException);
GWL_KEX_ERROR_CLASS(SettingsException);
GWL_KEX_ERROR_CLASS(IndexOutOfBoundException);
GWL_KEX_ERROR_CLASS(InvalidBlockSize);
GWL_KEX_ERROR_CLASS(InvalidSampleRate);
GWL_KEX_ERROR_CLASS(OwnerLock);
GWL_KEX_ERROR_CLASS(StackUnderflow);
GWL_KEX_ERROR_CLASS(NullPointer);
GWL_KEX_ERROR_CLASS(SerializationError);
GWL_KEX_ERROR_CLASS(DllError);

#undef GWL_KEX_ERROR_CLASS

}  // namespace com::kexError

/// Throws a plug-in exception of type E with the calling site's file and line.
#define KEX_THROW(E, message) throw E((message), __FILE__, __LINE__)
