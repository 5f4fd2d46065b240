/*
 * Turns simple calls for message boxes, text input, choosers and program starts into requests to
 * the dialog interface and to the process helpers. Each dialog function fills a request through
 * ask, blocks until the installed dialogs answer, and reduces the answer to a number or a string.
 * Opening a document and starting a program both check their input first and then go through
 * start, which hands the child to the process-wide reaper and returns without waiting for its end.
 */
#include "OS_Specific/linux/com/win_one4All.h"

#include <cstring>
#include <iostream>
#include <vector>

#include "OS_Specific/linux/com/Process.h"

namespace com {

namespace {

constexpr std::size_t inputTextLimit = 511;

DialogAnswer ask(DialogKind kind, const std::string& title, const std::string& text, const std::string& folder,
                 NativeWindowHandle owner) {
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.initialFolder = folder;
    request.owner = owner;
    // The returned shared_ptr lives until show has returned, so a setDialogs call from another
    // thread meanwhile does not destroy the dialogs in use.
    return getDialogs()->show(request);
}

/// The chosen path of a chooser, or "".
std::string chosen(const DialogAnswer& answer) {
    return answer.outcome == DialogAnswer::Outcome::Confirmed ? answer.text : std::string();
}

/// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte cut off; while it is a continuation byte (10xxxxxx) the cut
    // moves back to the start of its character. For the bytes 61 C3 A9 and limit 2, text[2] is A9,
    // so end becomes 1 and only 61 is kept. The index is valid because the text is longer than the
    // limit.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The future is ready at once, so a caller treats a failed start like any other exit code and
// get() does not block.
std::shared_future<int> failed() {
    std::promise<int> promise;
    promise.set_value(-1);
    return promise.get_future().share();
}

std::shared_future<int> start(const std::string& program, const std::vector<std::string>& arguments) {
    int error = 0;
    // With -1 no redirection is made and the child writes to the caller's own standard output.
    pid_t pid = spawnProgram(program, arguments, -1, error);
    if (pid < 0) {
        // strerror_r (GNU): strerror's buffer may be overwritten by another thread's call.
        char text[256];
        std::cerr << (program + " could not be started: " + strerror_r(error, text, sizeof text) + "\n") << std::flush;
        return failed();
    }
    return ChildReaper::instance().watch(pid, program);
}

}  // namespace

int showMessageBox(const std::string& caption, const std::string& text, int kind) {
    DialogKind dialog;
    switch (kind) {
        case 0: dialog = DialogKind::Information; break;
        case 1: dialog = DialogKind::Question; break;
        case 2: dialog = DialogKind::Warning; break;
        default: return 0;
    }
    DialogAnswer answer = ask(dialog, caption, text, "", 0);
    // Messages and warnings give 0 however they were closed; the outcome counts for a question
    // alone.
    if (kind != 1) return 0;
    switch (answer.outcome) {
        case DialogAnswer::Outcome::Confirmed: return 1;
        case DialogAnswer::Outcome::Declined: return 2;
        case DialogAnswer::Outcome::Failed: return 0;
    }
    return 0;
}

void showInputTextDialog(const std::string& prompt, std::string& text, NativeWindowHandle owner) {
    DialogAnswer answer = ask(DialogKind::InputText, prompt, text, "", owner);
    // A dialog that is declined or fails also clears the text the caller passed in, so a caller
    // that wants to keep it needs its own copy.
    text = answer.outcome == DialogAnswer::Outcome::Confirmed ? cut(answer.text, inputTextLimit) : std::string();
}

std::string browseForDirectory(const std::string& title, const std::string& initialFolder, NativeWindowHandle owner) {
    return chosen(ask(DialogKind::ChooseDirectory, title, "", initialFolder, owner));
}

std::string browseForFolder(const std::string& title, const std::string& initialFolder, NativeWindowHandle owner) {
    return chosen(ask(DialogKind::ChooseFileOrDirectory, title, "", initialFolder, owner));
}

std::string showSaveFileDialog(const std::string& initialFolder, NativeWindowHandle owner) {
    return chosen(ask(DialogKind::SaveFile, "Save File", "", initialFolder, owner));
}

std::string showSaveFileDialog(const std::string& /*title*/, const std::string& initialFolder,
                               NativeWindowHandle owner) {
    return showSaveFileDialog(initialFolder, owner);
}

bool detail::openDocumentWith(const std::string& opener, const std::string& path, std::shared_future<int>* exit) {
    // An address that begins with "-" would reach the opener as an option.
    if (path.empty() || path[0] == '-') {
        // The line is built as one string before it is written, so that output from other threads
        // does not land in the middle of it. A refusal leaves `exit` untouched.
        std::cerr << ("openDocument: refused the address \"" + path + "\"\n") << std::flush;
        return false;
    }
    if (opener.empty()) {
        std::cerr << ("openDocument: xdg-open is not installed; cannot open " + path + "\n") << std::flush;
        return false;
    }
    std::shared_future<int> started = start(opener, {opener, path});
    // Dropping the future is harmless: it comes from a promise, so its destructor does not block,
    // and the reaper's thread still takes the opener's exit.
    if (exit != nullptr) *exit = started;
    return true;
}

// PATH is searched at each call, so an opener installed while the process runs is found the next
// time.
bool openDocument(const std::string& path) { return detail::openDocumentWith(findProgram("xdg-open"), path, nullptr); }

std::shared_future<int> startProcess(const char* program, int count, const char* const* arguments) {
    // Only an absolute path: a program is never taken from the host's current folder.
    if (program == nullptr || program[0] != '/') {
        std::cerr << ("startProcess: refused \"" + std::string(program != nullptr ? program : "") +
                      "\": not an absolute path\n")
                  << std::flush;
        return failed();
    }
    // argv[0] is the program's own name, as every Linux program expects; the arguments follow,
    // each one element, so blanks and shell characters in them are plain text.
    std::vector<std::string> argv{program};
    // A null array or a count of zero or less leaves just the program's name. Null entries are
    // skipped and the later ones move up: "a", null, "b" with count 3 gives the program, "a", "b".
    for (int i = 0; arguments != nullptr && i < count; ++i)
        if (arguments[i] != nullptr) argv.emplace_back(arguments[i]);
    return start(program, argv);
}

}  // namespace com
