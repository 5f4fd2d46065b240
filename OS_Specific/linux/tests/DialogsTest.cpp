// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "OS_Specific/linux/com/Dialogs.h"
#include "OS_Specific/linux/com/Process.h"
#include "OS_Specific/linux/com/win_one4All.h"
#include "tarsel/com/testing/ScopedVariable.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using com::DialogAnswer;
using com::DialogKind;
using com::DialogRequest;
using Outcome = DialogAnswer::Outcome;

/// Answers every dialog with a set answer and remembers what was asked.
struct ScriptedDialogs : com::IDialogs {
    // Each test sets this before the call it checks. `show` hands out a copy of what it holds at
    // that moment, so one setting serves for several dialogs.
    DialogAnswer answer;
    // Requests in the order they came. A test that loops over cases clears it first, so that index
    // 0 belongs to the current case.
    std::vector<DialogRequest> asked;
    DialogAnswer show(const DialogRequest& request) override {
        asked.push_back(request);
        return answer;
    }
};

// Puts the scripted dialogs in place of the process's own for the length of one test. gtest builds
// a new fixture for each test, so the list of requests starts empty.
struct InjectedDialogs : ::testing::Test {
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    void SetUp() override { com::setDialogs(dialogs); }
    // The setting belongs to the whole process: left in place, a later test that expects the
    // desktop's dialogs would get scripted answers.
    void TearDown() override { com::setDialogs(nullptr); }
    // Both fields are written each time, so a call without a text also wipes the text of the
    // answer before it.
    void answer(Outcome outcome, const std::string& text = "") {
        dialogs->answer.outcome = outcome;
        dialogs->answer.text = text;
    }
};

// Pins down how the number of a message box selects the dialog, and how the answer becomes the
// returned number.
TEST_F(InjectedDialogs, MessageBoxKindsAndAnswers) {
    struct Case {
        int kind;
        Outcome outcome;
        int result;
        // Where this is false, `dialog` is a mere filler: the loop goes on to the next case before
        // comparing it.
        bool shown;
        DialogKind dialog;
    };
    // Kind 1 is the one case here where the answer matters: Confirmed gives 1, Declined 2, Failed
    // 0. Kind 2 gives 0 though it was declined. 5 and -1 lie outside the known kinds: no dialog is
    // shown and the result is 0.
    for (Case c : {Case{0, Outcome::Confirmed, 0, true, DialogKind::Information},
                   Case{1, Outcome::Confirmed, 1, true, DialogKind::Question},
                   Case{1, Outcome::Declined, 2, true, DialogKind::Question},
                   Case{1, Outcome::Failed, 0, true, DialogKind::Question},
                   Case{2, Outcome::Declined, 0, true, DialogKind::Warning},
                   Case{5, Outcome::Confirmed, 0, false, DialogKind::Information},
                   Case{-1, Outcome::Confirmed, 0, false, DialogKind::Information}}) {
        // The fixture lives through the whole loop; without this the second case would find two
        // requests.
        dialogs->asked.clear();
        answer(c.outcome);
        EXPECT_EQ(com::showMessageBox("Attention!", "Do you want to skip it?", c.kind), c.result) << c.kind;
        // An ASSERT, because reading `asked[0]` of an empty list would be undefined; the test has
        // to end here instead.
        ASSERT_EQ(dialogs->asked.size(), c.shown ? 1u : 0u) << c.kind;
        if (!c.shown) continue;
        EXPECT_EQ(dialogs->asked[0].kind, c.dialog);
        EXPECT_EQ(dialogs->asked[0].title, "Attention!");
        EXPECT_EQ(dialogs->asked[0].text, "Do you want to skip it?");
    }
}

// The string works in both directions: its content goes out as the request's text, and the answer
// replaces it. The third argument arrives as the request's owner.
TEST_F(InjectedDialogs, InputText) {
    std::string text = "old name";
    answer(Outcome::Confirmed, "new name");
    com::showInputTextDialog("Name", text, 42);
    EXPECT_EQ(text, "new name");
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].kind, DialogKind::InputText);
    EXPECT_EQ(dialogs->asked[0].title, "Name");
    EXPECT_EQ(dialogs->asked[0].text, "old name");
    EXPECT_EQ(dialogs->asked[0].owner, 42u);

    // Any outcome other than Confirmed empties the caller's string. Neither the old content nor
    // the text that came with the answer survives, so a caller cannot tell a cancel from an empty
    // input.
    for (Outcome declined : {Outcome::Declined, Outcome::Failed}) {
        text = "kept?";
        answer(declined, "ignored");
        com::showInputTextDialog("Name", text);
        EXPECT_EQ(text, "");
    }

    // A long answer is cut to 511 bytes: of 600 characters, 89 are dropped.
    answer(Outcome::Confirmed, std::string(600, 'x'));
    com::showInputTextDialog("Name", text);
    EXPECT_EQ(text, std::string(511, 'x'));

    // 510 ASCII bytes and a two-byte character: the character is not cut in half.
    std::string accented(510, 'x');
    // Bytes 0 to 509 are x, and the two bytes of the accented character are 510 and 511. A plain
    // cut at 511 would keep the first of them alone, so the cut moves back to 510. The t also ends
    // the hex escape; a letter from a to f there would be read as part of it.
    accented.append("\xC3\xA9tail");
    answer(Outcome::Confirmed, accented);
    com::showInputTextDialog("Name", text);
    EXPECT_EQ(text, std::string(510, 'x'));
}

TEST_F(InjectedDialogs, Choosers) {
    struct Case {
        // The call with its arguments already bound, so that the loop can run the same chooser
        // twice: once confirmed, once declined.
        std::function<std::string()> call;
        DialogKind kind;
        const char* title;
    };
    // Both forms of `showSaveFileDialog` are expected to ask with the title "Save File"; the first
    // text of the longer form does not reach the request.
    const std::vector<Case> cases = {
        {[] { return com::browseForDirectory("plug-in folder", "/opt/vst", 7); }, DialogKind::ChooseDirectory,
         "plug-in folder"},
        {[] { return com::browseForFolder("select file", "/opt/vst", 7); }, DialogKind::ChooseFileOrDirectory,
         "select file"},
        {[] { return com::showSaveFileDialog("/opt/vst", 7); }, DialogKind::SaveFile, "Save File"},
        {[] { return com::showSaveFileDialog("not used", "/opt/vst", 7); }, DialogKind::SaveFile, "Save File"},
    };
    for (const auto& c : cases) {
        dialogs->asked.clear();
        answer(Outcome::Confirmed, "/opt/vst/chosen");
        EXPECT_EQ(c.call(), "/opt/vst/chosen");
        ASSERT_EQ(dialogs->asked.size(), 1u);
        EXPECT_EQ(dialogs->asked[0].kind, c.kind);
        EXPECT_EQ(dialogs->asked[0].title, c.title);
        EXPECT_EQ(dialogs->asked[0].initialFolder, "/opt/vst");
        EXPECT_EQ(dialogs->asked[0].owner, 7u);
        // The declined answer carries a path on purpose: the chooser has to return an empty string
        // instead of passing it on.
        answer(Outcome::Declined, "/ignored");
        EXPECT_EQ(c.call(), "");
    }
}

// Each of the three environments lacks the program, the display or both. One missing part is
// enough for the dialog to be declined and its text to go to the message stream.
TEST(DesktopDialogs, WithoutDisplayOrZenityAnswersTheDefault) {
    for (com::DesktopDialogs::Environment environment :
         {com::DesktopDialogs::Environment{"", false}, com::DesktopDialogs::Environment{"/usr/bin/true", false},
          com::DesktopDialogs::Environment{"", true}}) {
        // A new stream for each environment, so a message from an earlier one cannot satisfy the
        // check below.
        std::ostringstream messages;
        com::DesktopDialogs dialogs(environment, messages);
        for (DialogKind kind : {DialogKind::Question, DialogKind::InputText, DialogKind::SaveFile}) {
            DialogAnswer got = dialogs.show(DialogRequest{kind, "Attention!", "The last try failed!", "/tmp", 0});
            EXPECT_EQ(got.outcome, Outcome::Declined);
            EXPECT_EQ(got.text, "");
        }
        // Looked for once after three dialogs, so this proves at least one message per
        // environment, not one per dialog.
        EXPECT_NE(messages.str().find("Attention!: The last try failed!\n"), std::string::npos) << messages.str();
    }
}

// zenity installed while the host runs is used from the next dialog on: the process's dialogs
// look for it at every use. A stand-in on PATH plays it (it answers a chosen folder).
TEST(DesktopDialogs, TheProcessesDialogsLookForTheirProgramAtEachUse) {
    const tarsel::com::testing::TempFolder made{"gw-dialogs"};
    const std::string bin = made.path.string() + "/bin";
    std::filesystem::create_directories(bin);
    // With a display set, the missing program is what makes `canChoose` false, on a machine
    // without a desktop too.
    const tarsel::com::testing::ScopedVariable display("DISPLAY", std::string(":99"));
    // A folder that was not created, so a zenity installed on the machine is not found either.
    const tarsel::com::testing::ScopedVariable path("PATH", made.path.string() + "/nothing");
    com::DesktopDialogs dialogs;
    EXPECT_FALSE(dialogs.canChoose());
    const DialogRequest choose{DialogKind::ChooseDirectory, "select directory", "", "/opt", 0};
    ::testing::internal::CaptureStderr();
    // The fallback writes to standard error; it is captured around this call and thrown away to
    // keep the test's output quiet.
    EXPECT_EQ(dialogs.show(choose).outcome, Outcome::Declined);
    ::testing::internal::GetCapturedStderr();

    {
        // The block closes the file before it is run: Linux refuses to execute a file that is
        // still open for writing.
        std::ofstream script(bin + "/zenity");
        script << "#!/bin/sh\necho /opt/vst/chosen\n";
    }
    // A file made through a stream has no execute permission, and without it the script could not
    // be started.
    std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
    // Covers the earlier PATH setting. The two are destroyed in reverse order, so the original
    // value comes back last.
    const tarsel::com::testing::ScopedVariable installed("PATH", bin);
    // The same object that answered false above: the program is searched for again, not remembered
    // from its construction.
    EXPECT_TRUE(dialogs.canChoose());
    const DialogAnswer got = dialogs.show(choose);
    EXPECT_EQ(got.outcome, Outcome::Confirmed);
    // The script's echo ends its line with a line break, which is not part of the answer.
    EXPECT_EQ(got.text, "/opt/vst/chosen");
    // Dialogs made for a given environment keep to it.
    EXPECT_FALSE(com::DesktopDialogs(com::DesktopDialogs::Environment{"", true}).canChoose());
}

TEST(DesktopDialogs, TheProcessWithoutDisplayFallsBackOnStandardError) {
    // Taken away for this test only: the program's later tests see the display again.
    const tarsel::com::testing::ScopedVariable display("DISPLAY", std::nullopt);
    const tarsel::com::testing::ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(com::DesktopDialogs::fromProcess().display);
    com::setDialogs(nullptr);
    ::testing::internal::CaptureStderr();
    // Kind 1 is used because its result shows the decline: 2. A declined warning would give 0,
    // which says less.
    const int answer = com::showMessageBox("Error", "Creating of plugin instance failed: x", 1);
    // Starts with a text, so that the empty string afterwards shows that the cancel cleared it.
    std::string text = "initial";
    com::showInputTextDialog("Name", text);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 2);  // No
    EXPECT_EQ(text, "");   // Cancel
    EXPECT_NE(messages.find("Error: Creating of plugin instance failed: x"), std::string::npos) << messages;
}

// Option and value share one list element, joined by "=". Blanks, quotes and shell signs therefore
// stay part of the value, and a value with leading dashes cannot turn into an option: "--old"
// becomes "--entry-text=--old".
TEST(DesktopDialogs, ZenityGetsOneArgumentPerValue) {
    using Args = std::vector<std::string>;
    DialogRequest question{DialogKind::Question, "-t $(touch x)", "<b>a \"b\"</b>; rm -rf ~", "", 0};
    EXPECT_EQ(com::DesktopDialogs::zenityArguments(question), (Args{"zenity", "--question", "--title=-t $(touch x)",
                                                                    "--text=<b>a \"b\"</b>; rm -rf ~", "--no-markup"}));
    EXPECT_EQ(com::DesktopDialogs::zenityArguments(DialogRequest{DialogKind::InputText, "Name", "--old", "", 0}),
              (Args{"zenity", "--entry", "--title=Name", "--entry-text=--old"}));
    // The start folder is given with a slash at its end: "/a b" becomes "/a b/", while "/d/" below
    // gets no second one.
    EXPECT_EQ(com::DesktopDialogs::zenityArguments(DialogRequest{DialogKind::ChooseDirectory, "T", "", "/a b", 0}),
              (Args{"zenity", "--file-selection", "--directory", "--title=T", "--filename=/a b/"}));
    // Without a start folder the `--filename` option is left out altogether, not passed with an
    // empty value.
    EXPECT_EQ(com::DesktopDialogs::zenityArguments(DialogRequest{DialogKind::ChooseFileOrDirectory, "T", "", "", 0}),
              (Args{"zenity", "--file-selection", "--title=T"}));
    EXPECT_EQ(
        com::DesktopDialogs::zenityArguments(DialogRequest{DialogKind::SaveFile, "Save File", "", "/d/", 0}),
        (Args{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save File", "--filename=/d/"}));
}

TEST(DesktopDialogs, RunsTheDialogProgramAndReadsItsAnswer) {
    // /bin/echo stands in for zenity: it prints its arguments, which come back as the answer.
    std::ostringstream messages;
    com::DesktopDialogs echo(com::DesktopDialogs::Environment{"/bin/echo", true}, messages);
    // Were a shell involved, the title and the text would be replaced by the output of commands.
    // They come back as written, without the final line break that echo adds.
    DialogAnswer got = echo.show(DialogRequest{DialogKind::InputText, "$(touch x)", "`id`", "", 0});
    EXPECT_EQ(got.outcome, Outcome::Confirmed);
    EXPECT_EQ(got.text, "--entry --title=$(touch x) --entry-text=`id`");

    // A program that ends with a failing exit code counts as a cancel, not as a dialog that could
    // not be shown.
    com::DesktopDialogs no(com::DesktopDialogs::Environment{"/usr/bin/false", true}, messages);
    got = no.show(DialogRequest{DialogKind::Question, "Q", "?", "", 0});
    EXPECT_EQ(got.outcome, Outcome::Declined);
    EXPECT_EQ(messages.str(), "");  // the program answered; nothing fell back
}

}  // namespace

namespace {

TEST(DesktopDialogs, TestsFindTheStandInDialogProgramAndNeverAPersonsOne) {
    // Every test run by ctest has the stand-in first in PATH: a test that reaches a dialog gets a
    // cancel at once, on a desktop with zenity installed too.
    const std::string found = com::findProgram("zenity");
    EXPECT_EQ(found, std::string(GRIDWELL_SOURCE_DIR) + "/OS_Specific/linux/com/testing/bin/zenity")
        << "run the tests through ctest";
    std::ostringstream messages;
    com::DesktopDialogs dialogs(com::DesktopDialogs::Environment{found, true}, messages);
    const DialogAnswer got = dialogs.show(DialogRequest{DialogKind::Question, "Q", "go on?", "", 0});
    EXPECT_EQ(got.outcome, Outcome::Declined);
    EXPECT_EQ(messages.str(), "") << "the stand-in answered; nothing fell back";
}

/// What a thread that shows a dialog does meanwhile: with a wait installed it serves, and is woken
/// when the answer comes.
struct CountingWait : com::DialogWait {
    // Atomic, like the other two, since these members may be touched from different threads while
    // a dialog is open.
    std::atomic<int> served{0};
    std::atomic<int> woken{0};
    // Switches the answer of `servesHere` for whichever thread asks, so one object plays both a
    // serving and a blocking wait.
    std::atomic<bool> serving{true};
    bool servesHere() override { return serving.load(); }
    // Polls the flag about once a millisecond instead of sleeping until `wake`, so `served` grows
    // with the time the dialog stays open. If the answer is already there, it counts nothing.
    void serveUntil(const std::atomic<bool>& answered) override {
        while (!answered.load()) {
            ++served;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void wake() override { ++woken; }
};

/// A dialog program in `folder`: a shell script of `body`.
std::filesystem::path dialogProgram(const tarsel::com::testing::TempFolder& folder, const std::string& body) {
    const std::filesystem::path program = folder.path / "dialog";
    {
        // Closed at the end of the block, before a test starts the script.
        std::ofstream out(program);
        out << "#!/bin/sh\n" << body << "\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

TEST(DesktopDialogs, TheAskingThreadServesWhileTheDialogProgramRuns) {
    // A person who takes a while, then confirms.
    tarsel::com::testing::TempFolder folder("gw-slow-dialog");
    const std::filesystem::path program = dialogProgram(folder, "sleep 0.3\necho chosen");
    // The test keeps its own pointer, because it reads the counters after the dialog has ended.
    auto wait = std::make_shared<CountingWait>();
    com::setDialogWait(wait);
    // Takes the wait out again in a destructor, so it also happens when the test is left early.
    struct Restore {
        ~Restore() { com::setDialogWait(nullptr); }
    } restore;
    std::ostringstream messages;
    com::DesktopDialogs slow(com::DesktopDialogs::Environment{program.string(), true}, messages);
    const DialogAnswer got = slow.show(DialogRequest{DialogKind::InputText, "T", "x", "", 0});
    EXPECT_EQ(got.outcome, Outcome::Confirmed);
    EXPECT_EQ(got.text, "chosen");
    // At one round per millisecond, 0.3 s allows some 300 rounds; the bound of 50 leaves room for
    // a busy machine.
    EXPECT_GT(wait->served.load(), 50) << "the thread waited instead of serving";
    EXPECT_EQ(wait->woken.load(), 1);

    // A thread the wait does not serve blocks until the answer, and a cancel answers at once.
    wait->serving = false;
    std::atomic<bool> done{false};
    DialogAnswer cancelled;
    std::thread asker([&] {
        cancelled = slow.show(DialogRequest{DialogKind::Question, "Q", "?", "", 0});
        done = true;
    });
    // Long enough for the dialog to open, and well before the 0.3 s at which the script would
    // confirm by itself. Declined therefore shows that the cancel ended it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    com::cancelOpenDialogs();
    // `cancelled` is a plain object written by the other thread; it may be read after this join,
    // not before.
    asker.join();
    EXPECT_EQ(cancelled.outcome, Outcome::Declined);
}

TEST(DesktopDialogs, ACancelForOneOwnerEndsItsDialogsAndLeavesTheOthers) {
    // A person who never answers: only a cancel ends the program (exec: no child holds the pipe).
    tarsel::com::testing::TempFolder folder("gw-owned-dialogs");
    const std::filesystem::path program = dialogProgram(folder, "exec sleep 30");
    std::ostringstream messages;
    com::DesktopDialogs waiting(com::DesktopDialogs::Environment{program.string(), true}, messages);
    // The addresses of these two serve as owners; their values play no part.
    const int first = 1, second = 2;
    // `done` is atomic because the test looks at it while the thread runs. `answer` is not, so it
    // is read after the join.
    struct Asker {
        std::atomic<bool> done{false};
        DialogAnswer answer;
        std::thread thread;
    };
    // The asker is held by reference and has to outlive its thread; the owner is copied, as the
    // lambda's parameter is gone by the time the thread runs.
    const auto ask = [&](Asker& asker, const void* owner) {
        asker.thread = std::thread([&asker, owner, &waiting] {
            // Made on the new thread, which then shows the dialog: the owner comes from this
            // scope, as the request's own owner field is 0.
            const com::DialogOwnerScope scope(owner);
            asker.answer = waiting.show(DialogRequest{DialogKind::Question, "Q", "?", "", 0});
            asker.done = true;
        });
    };
    Asker ofFirst, ofSecond, ofNobody;
    ask(ofFirst, &first);
    ask(ofSecond, &second);
    ask(ofNobody, nullptr);
    // Gives all three dialogs time to open, so that the cancel meets the others as well and could
    // wrongly end them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    com::cancelOpenDialogs(&first);
    ofFirst.thread.join();
    EXPECT_EQ(ofFirst.answer.outcome, Outcome::Declined);
    // A dialog ended by mistake needs a moment to set `done`; checking at once could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ofSecond.done.load()) << "another owner's dialog is still open";
    EXPECT_FALSE(ofNobody.done.load());
    com::cancelOpenDialogs(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ofNobody.done.load()) << "a cancel for no owner ends nothing";

    com::cancelOpenDialogs(&second);
    ofSecond.thread.join();
    EXPECT_EQ(ofSecond.answer.outcome, Outcome::Declined);
    // Without an argument the cancel reaches the dialog without an owner too, unlike the call with
    // a null owner above.
    com::cancelOpenDialogs();
    ofNobody.thread.join();
    EXPECT_EQ(ofNobody.answer.outcome, Outcome::Declined);
}

}  // namespace
