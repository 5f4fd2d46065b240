// The one dialog interface behind message boxes, the text-input dialog and the file and folder
// choosers. On a desktop it runs zenity (argument vector, no shell) when it is installed; without
// a display or zenity it writes the message to standard error and answers the default (No,
// Cancel, empty). Tests install their own answers.
//
// A dialog is modal for whoever asked, never for the GUI thread: while the dialog's program runs,
// the thread that asked waits through the installed `DialogWait`, which on the GUI thread goes on
// serving the GUI loop (painting, timers, the host's calls handed to it), as a modal dialog's own
// message loop does. `cancelOpenDialogs` ends open dialogs as if the user had cancelled them: those
// of one owner (a plug-in instance that closes), or all.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace com {

/// The owner of a dialog: the X11 window id of the toolkit window, 0 for none.
using NativeWindowHandle = unsigned long;

enum class DialogKind {
    Information,
    Question,  // yes or no
    Warning,
    InputText,
    ChooseDirectory,
    ChooseFileOrDirectory,
    SaveFile,
};

struct DialogRequest {
    DialogKind kind = DialogKind::Information;
    std::string title;
    std::string text;           // the message, or the input field's first text
    std::string initialFolder;  // where a chooser opens
    NativeWindowHandle owner = 0;
};

struct DialogAnswer {
    enum class Outcome {
        Confirmed,  // Yes, OK, a choice
        Declined,   // No, Cancel, closed
        Failed,     // the dialog could not be shown or ended abnormally
    };
    Outcome outcome = Outcome::Declined;
    std::string text;  // the entered text or the chosen path
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    /// Shows the dialog and waits for the user.
    virtual DialogAnswer show(const DialogRequest& request) = 0;
    /// Whether a chooser can be shown now (one that cannot answers Cancel at once).
    virtual bool canChoose() { return true; }
};

/// zenity on a desktop, standard error otherwise.
class DesktopDialogs : public IDialogs {
public:
    struct Environment {
        std::string zenity;    // absolute path of the program, "" when not installed
        bool display = false;  // an X11 or Wayland display is there
    };
    /// What the process has: zenity in PATH's absolute folders, DISPLAY or WAYLAND_DISPLAY set.
    static Environment fromProcess();

    /// The process's dialogs: what it has is looked at for every dialog, so that zenity installed
    /// meanwhile (or a display that came) is used from the next dialog on.
    DesktopDialogs();
    explicit DesktopDialogs(Environment environment);
    /// Writes the fallback's messages to `messages` instead of standard error.
    DesktopDialogs(Environment environment, std::ostream& messages);

    DialogAnswer show(const DialogRequest& request) override;
    /// zenity and a display are there.
    bool canChoose() override;

    /// zenity's arguments (argv[0] included) for a request.
    static std::vector<std::string> zenityArguments(const DialogRequest& request);

private:
    DialogAnswer fallback(const DialogRequest& request);
    /// The environment of this use.
    Environment current() const;
    /// Runs the dialog program to its end, waiting as the installed DialogWait says; its exit
    /// code (-1 when it could not be started) and what it printed.
    int runDialogProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output);

    Environment environment;
    bool followsProcess = false;
    std::ostream* messages;
};

/// How a thread waits for a dialog's answer. The window toolkit installs one that serves its GUI
/// loop meanwhile; a thread it does not serve (and every thread while none is installed) blocks.
class DialogWait {
public:
    virtual ~DialogWait() = default;
    /// Whether the calling thread waits through `serveUntil`.
    virtual bool servesHere() = 0;
    /// Goes on with the thread's own work until `answered` is set.
    virtual void serveUntil(const std::atomic<bool>& answered) = 0;
    /// Any thread: `answered` was set; `serveUntil` looks again.
    virtual void wake() = 0;
};
/// Installs the wait (null: every thread blocks).
void setDialogWait(std::shared_ptr<DialogWait> wait);
/// Any thread: ends every dialog program that runs now; each answers as cancelled (Declined).
void cancelOpenDialogs();
/// The same for the dialogs started for `owner` (see DialogOwnerScope). An instance that closes
/// does this, so that nothing of it waits for a person any more; other instances' dialogs stay.
void cancelOpenDialogs(const void* owner);

/// Whom the dialogs that this thread starts now belong to (null: nobody).
const void* currentDialogOwner();

/// While it lives, the dialogs that this thread starts belong to `owner` (null: to nobody). Scopes
/// nest; the innermost one holds.
class DialogOwnerScope {
public:
    explicit DialogOwnerScope(const void* owner);
    ~DialogOwnerScope();
    DialogOwnerScope(const DialogOwnerScope&) = delete;
    DialogOwnerScope& operator=(const DialogOwnerScope&) = delete;

private:
    const void* previous;
};

/// The dialogs in use: those installed with setDialogs, otherwise a DesktopDialogs for the process.
std::shared_ptr<IDialogs> getDialogs();
/// Installs `dialogs` (tests inject their answers so); null returns to the desktop's dialogs.
void setDialogs(std::shared_ptr<IDialogs> dialogs);
/// Whether the dialogs in use can show a folder chooser now.
bool canChooseFolders();

}  // namespace com
