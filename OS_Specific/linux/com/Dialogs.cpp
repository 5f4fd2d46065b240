#include "OS_Specific/linux/com/Dialogs.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string_view>

#include "OS_Specific/linux/com/Process.h"

namespace com {

namespace {

std::mutex dialogsMutex;  // guards `installed`
std::shared_ptr<IDialogs> installed;

const char* describe(DialogKind kind) {
    switch (kind) {
        case DialogKind::Information: return "message";
        case DialogKind::Question: return "question (answered No)";
        case DialogKind::Warning: return "warning";
        case DialogKind::InputText: return "text input (cancelled)";
        case DialogKind::ChooseDirectory: return "folder choice (cancelled)";
        case DialogKind::ChooseFileOrDirectory: return "file choice (cancelled)";
        case DialogKind::SaveFile: return "save-file choice (cancelled)";
    }
    return "dialog";
}

bool hasValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

DesktopDialogs::Environment DesktopDialogs::fromProcess() {
    Environment environment;
    environment.zenity = findProgram("zenity");
    environment.display = hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY");
    return environment;
}

DesktopDialogs::DesktopDialogs() : followsProcess(true), messages(&std::cerr) {}

DesktopDialogs::DesktopDialogs(Environment environment) : environment(std::move(environment)), messages(&std::cerr) {}

DesktopDialogs::DesktopDialogs(Environment environment, std::ostream& messages)
    : environment(std::move(environment)), messages(&messages) {}

std::vector<std::string> DesktopDialogs::zenityArguments(const DialogRequest& request) {
    // Every value travels inside its own "--option=value" element, so a title or text that begins
    // with "-" stays a value; message texts are shown without markup. Each element is made in
    // place: GCC 12 at -O3 sees a false out-of-bounds copy in moving a short string into the list.
    std::vector<std::string> arguments;
    arguments.reserve(8);
    auto add = [&](std::string_view text) { arguments.emplace_back(text); };
    auto option = [&](std::string_view name, const std::string& value) {
        arguments.emplace_back(name);
        arguments.back() += value;
    };
    add("zenity");
    auto chooser = [&](std::initializer_list<const char*> options) {
        add("--file-selection");
        for (const char* extra : options) add(extra);
        option("--title=", request.title);
        if (!request.initialFolder.empty()) {
            option("--filename=", request.initialFolder);
            if (arguments.back().back() != '/') arguments.back() += '/';  // opens inside the folder
        }
    };
    switch (request.kind) {
        case DialogKind::Information:
        case DialogKind::Question:
        case DialogKind::Warning:
            add(request.kind == DialogKind::Information ? "--info"
                : request.kind == DialogKind::Question  ? "--question"
                                                        : "--warning");
            option("--title=", request.title);
            option("--text=", request.text);
            add("--no-markup");
            break;
        case DialogKind::InputText:
            add("--entry");
            option("--title=", request.title);
            option("--entry-text=", request.text);
            break;
        case DialogKind::ChooseDirectory: chooser({"--directory"}); break;
        case DialogKind::ChooseFileOrDirectory: chooser({}); break;
        case DialogKind::SaveFile: chooser({"--save", "--confirm-overwrite"}); break;
    }
    return arguments;
}

DesktopDialogs::Environment DesktopDialogs::current() const { return followsProcess ? fromProcess() : environment; }

bool DesktopDialogs::canChoose() {
    const Environment now = current();
    return !now.zenity.empty() && now.display;
}

DialogAnswer DesktopDialogs::show(const DialogRequest& request) {
    const Environment now = current();
    if (now.zenity.empty() || !now.display) return fallback(request);

    std::vector<std::string> arguments = zenityArguments(request);
    arguments[0] = now.zenity;
    std::string output;
    int error = 0;
    const int code = runAndCapture(now.zenity, arguments, output, error);
    if (code < 0) return fallback(request);

    DialogAnswer answer;
    answer.outcome = code == 0   ? DialogAnswer::Outcome::Confirmed
                     : code == 1 ? DialogAnswer::Outcome::Declined
                                 : DialogAnswer::Outcome::Failed;
    if (answer.outcome == DialogAnswer::Outcome::Confirmed) {
        if (!output.empty() && output.back() == '\n') output.pop_back();
        answer.text = std::move(output);
    }
    return answer;
}

DialogAnswer DesktopDialogs::fallback(const DialogRequest& request) {
    std::string line = "Gridwell " + std::string(describe(request.kind)) + ": " + request.title;
    if (!request.text.empty()) line += ": " + request.text;
    line += "\n";
    *messages << line << std::flush;
    return DialogAnswer{};  // No, Cancel, empty
}

std::shared_ptr<IDialogs> getDialogs() {
    std::lock_guard<std::mutex> lock(dialogsMutex);
    if (!installed) installed = std::make_shared<DesktopDialogs>();
    return installed;
}

void setDialogs(std::shared_ptr<IDialogs> dialogs) {
    std::lock_guard<std::mutex> lock(dialogsMutex);
    installed = std::move(dialogs);
}

bool canChooseFolders() { return getDialogs()->canChoose(); }

}  // namespace com
