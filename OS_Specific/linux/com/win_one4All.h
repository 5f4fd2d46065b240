// Message boxes, the text-input dialog, folder and file choosers, opening a document and starting a
// program: on Linux the dialogs go through the dialog interface (Dialogs.h), documents are opened
// with xdg-open and programs started with posix_spawn, never through a shell.
#pragma once

#include <future>
#include <string>

#include "OS_Specific/linux/com/Dialogs.h"

namespace com {

/// Kind 0: a message; 1: a yes/no question, returning 1 for Yes, 2 for No and 0 for anything
/// else; 2: a warning. Any other kind shows nothing. Returns 0 except for answered questions.
int showMessageBox(const std::string& caption, const std::string& text, int kind);

/// Asks for one line of text, titled `prompt` and starting with `text`. OK leaves the entered text
/// (at most 511 bytes) in `text`, anything else the empty text.
void showInputTextDialog(const std::string& prompt, std::string& text, NativeWindowHandle owner = 0);

/// Lets the user choose a folder; "" when cancelled.
std::string browseForDirectory(const std::string& title, const std::string& initialFolder,
                               NativeWindowHandle owner = 0);

/// Lets the user choose a file or a folder; "" when cancelled.
std::string browseForFolder(const std::string& title, const std::string& initialFolder, NativeWindowHandle owner = 0);

/// Asks for the name of a file to save, titled "Save File" and asking before an existing file is
/// chosen; "" when cancelled. Nothing is written.
std::string showSaveFileDialog(const std::string& initialFolder, NativeWindowHandle owner = 0);
/// The same; the title is not used.
std::string showSaveFileDialog(const std::string& title, const std::string& initialFolder, NativeWindowHandle owner);

/// Opens a document or web address with the desktop's opener (xdg-open), the address as one
/// argument. An address that is empty or starts with "-" is refused, as is any when no opener is
/// installed. Returns whether the opener was started; the outcome is not waited for.
bool openDocument(const std::string& path);

/// Starts `program` (an absolute path; any other is refused) with the first `count` `arguments` as its arguments
/// after its own name, each one as it is. Returns at once; a thread of its own waits for the
/// program to end. The future gives its exit code (-1 when it could not be started); callers may
/// ignore it.
std::shared_future<int> startProcess(const char* program, int count, const char* const* arguments);

namespace detail {
/// openDocument with the given opener program; `exit`, when given, receives the opener's future.
bool openDocumentWith(const std::string& opener, const std::string& path, std::shared_future<int>* exit);
}  // namespace detail

}  // namespace com
