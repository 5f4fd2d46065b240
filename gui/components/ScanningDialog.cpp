/*
 * Shows the progress and result of a scan that its controller runs, in a list above an OK and a
 * Cancel button. The controller gets three callbacks: status reports are queued under queueLock,
 * and a repeating timer moves them into the list in batches, while completion and failure stop
 * that timer and post their closing lines to the GUI thread. Unless the scan has failed, close
 * joins it before the window goes. The callbacks hold the dialog weakly, so one that arrives after
 * its end does nothing.
 */
#include "gui/components/ScanningDialog.h"

#include <chrono>
#include <string>
#include <vector>

#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

namespace {

namespace scanToolkit = tarsel::glint::components;

/// The queue lock of the dialog not had in time: the site's line.
template <int line>
struct ScanQueueDeadlock {
    // Ignores the place it is given and reports the template argument instead:
    // ScanQueueDeadlock<210> throws with the text "210".
    [[noreturn]] static void fail(const char* /*file*/, int /*site*/) {
        throw tarsel::com::DeadLockException("deadlock exception", "gui/components/SetupWindow", std::to_string(line));
    }
};

const std::string reportRule(53, '=');

}  // namespace

ScanningDialog::ScanningDialog(const std::shared_ptr<scanToolkit::Window>& parent) : FramedWindow(parent) {}

ScanningDialog::~ScanningDialog() = default;

std::shared_ptr<ScanningDialog> ScanningDialog::create(const std::shared_ptr<scanToolkit::Window>& parent) {
    std::shared_ptr<ScanningDialog> dialog = AComponent::create<ScanningDialog>(parent);
    dialog->initWindow();
    return dialog;
}

// This work needs getPtr, and no shared pointer owns the object yet while its constructor runs.
void ScanningDialog::postConstructor() {
    FramedWindow::postConstructor();
    scanToolkit::ui::UIManager::getInstance().installLookAndFeel(getRootPane(), ui::GwlLookAndFeel::create());
    std::shared_ptr<scanToolkit::AContainer> content = getContentPane();

    list = LineList::create();
    listPane = scanToolkit::ScrollPane::create(list);
    listPane->setPreferredSize(tarsel::glint::Dimension(730, 300));
    content->addImpl(scanToolkit::ComponentRef(listPane), -1,
                     scanToolkit::BorderLayout::constraint(scanToolkit::BorderLayout::CENTER));

    std::shared_ptr<scanToolkit::Panel> buttons = scanToolkit::Panel::create();
    // The dialog holds the buttons and they hold their listeners, so a strong pointer captured
    // there would keep the dialog alive through its own buttons.
    std::weak_ptr<ScanningDialog> weak = std::static_pointer_cast<ScanningDialog>(AComponent::getPtr());
    okButton = scanToolkit::Button::create();
    okButton->setText("OK");
    okButton->actionEvents().addTrackedEventListener(
        [weak](void*, const scanToolkit::events::ActionEvent&) {
            if (auto me = weak.lock()) me->close();
        },
        weak);
    buttons->addImpl(scanToolkit::ComponentRef(okButton), -1, nullptr);
    cancelButton = scanToolkit::Button::create();
    cancelButton->setText("Cancel");
    cancelButton->actionEvents().addTrackedEventListener(
        [weak](void*, const scanToolkit::events::ActionEvent&) {
            if (auto me = weak.lock()) me->onCancel();
        },
        weak);
    buttons->addImpl(scanToolkit::ComponentRef(cancelButton), -1, nullptr);
    content->addImpl(scanToolkit::ComponentRef(buttons), -1,
                     scanToolkit::BorderLayout::constraint(scanToolkit::BorderLayout::SOUTH));

    setTitle(TITLE);
    getWindowImpl()->setFlag(scanToolkit::WindowFlags::NO_SYSMENU, true);
    getWindowImpl()->setFlag(scanToolkit::WindowFlags::ALWAYS_ON_TOP, true);
}

std::string ScanningDialog::statusText(int status) {
    switch (status) {
        case SetupCtrl::Succeeded: return "SUCCEED";
        case SetupCtrl::Failed: return "FAILED";
        case SetupCtrl::Skipped: return "SKIPPED";
        default: return "";
    }
}

// Without a controller nothing starts and the buttons keep their state. Otherwise OK stays
// disabled until the report is shown, which leaves Cancel as the button that closes the dialog
// during a scan.
void ScanningDialog::start(std::shared_ptr<SetupCtrl> ctrl) {
    controller = std::move(ctrl);
    if (!controller) return;
    okButton->setEnabled(false);
    cancelButton->setEnabled(true);
    failed = false;  // a scan after a failed one reports again
    // Set before startScan, because the scan may finish on its own thread before that call
    // returns; setting it afterwards could overwrite the false from onScanComplete and leave a
    // finished scan marked as running.
    scanRunning = true;
    // The scan may outlive the dialog only in the gap of a close that joins it; the weak link
    // keeps even a late call harmless.
    std::weak_ptr<ScanningDialog> weak = std::static_pointer_cast<ScanningDialog>(AComponent::getPtr());
    try {
        controller->startScan(
            [weak](const std::string& path, SetupCtrl::FileStatus status) {
                if (auto me = weak.lock()) me->onFileStatus(path, status);
            },
            [weak](int succeeded, int failedCount, int skipped) {
                if (auto me = weak.lock()) me->onScanComplete(succeeded, failedCount, skipped);
            },
            [weak](std::string message) {
                if (auto me = weak.lock()) me->onScanFailed(std::move(message));
            });
    } catch (...) {
        // No scan came into being, so close must not try to stop one; the caller still gets the
        // exception.
        scanRunning = false;
        throw;
    }
}

// Touches no list line, only the queue, so it can run on the scan's thread. The first report after
// a stop starts the timer again, and the timer object itself is made once and reused.
void ScanningDialog::onFileStatus(const std::string& path, SetupCtrl::FileStatus status) {
    tarsel::com::TimedLock<QueueLock> lock(queueLock, tarsel::com::lockTimeouts::thirtySeconds,
                                           ScanQueueDeadlock<210>{}, __FILE__, __LINE__);
    if (!flushing) {
        if (!flushTimer) {
            flushTimer = scanToolkit::ToolkitGenericTimer::create(FLUSH_INTERVAL_MS);
            std::weak_ptr<ScanningDialog> weak = std::static_pointer_cast<ScanningDialog>(AComponent::getPtr());
            flushTimer->addTrackedEventListener(
                [weak](void*, const scanToolkit::TimerEvent&) {
                    if (auto me = weak.lock()) me->flush();
                },
                weak);
            flushTimer->setRepetitions(-1);
        }
        flushTimer->start();
        flushing = true;
    }
    pending.emplace_back(path, statusText(status));
}

// Call with queueLock held, since flushing is read and written under it. Clearing flushing lets
// the next status report restart the timer.
void ScanningDialog::stopFlushTimer() {
    if (flushTimer && flushing) flushTimer->stop();
    flushing = false;
}

void ScanningDialog::onScanComplete(int succeeded, int failedCount, int skipped) {
    {
        tarsel::com::TimedLock<QueueLock> lock(queueLock, tarsel::com::lockTimeouts::thirtySeconds,
                                               ScanQueueDeadlock<210>{}, __FILE__, __LINE__);
        // Reports that came after the last tick stay in the queue here; showReport moves them to
        // the list with its own flush.
        stopFlushTimer();
    }
    // From here on close no longer asks the scan to stop, but it still joins it.
    scanRunning = false;
    std::weak_ptr<ScanningDialog> weak = std::static_pointer_cast<ScanningDialog>(AComponent::getPtr());
    // The report changes buttons and list, which belong to the GUI thread, so it is posted there
    // instead of being run here.
    scanToolkit::getWindowToolkit().invokeLater(
        [weak, succeeded, failedCount, skipped] {
            if (auto me = weak.lock()) me->showReport(succeeded, failedCount, skipped);
        },
        REPORT_DELAY_MS, AComponent::getPtr());
}

void ScanningDialog::onScanFailed(std::string message) {
    // Set first, so that a close from now on neither stops nor joins the scan.
    failed = true;
    {
        tarsel::com::TimedLock<QueueLock> lock(queueLock, tarsel::com::lockTimeouts::thirtySeconds,
                                               ScanQueueDeadlock<210>{}, __FILE__, __LINE__);
        stopFlushTimer();
        pending.clear();  // what was still queued is not shown after a failure
    }
    scanRunning = false;
    // The list belongs to the GUI thread: the two lines go there.
    std::weak_ptr<ScanningDialog> weak = std::static_pointer_cast<ScanningDialog>(AComponent::getPtr());
    scanToolkit::getWindowToolkit().invokeLater(
        [weak, message = std::move(message)] {
            auto me = weak.lock();
            // The dialog may have begun to close between the posting and this run, and its list is
            // then left alone.
            if (!me || me->closing) return;
            me->appendLine("Scan Failed:");
            me->appendLine(message);
            me->list->revalidate();
            me->list->redraw();
        },
        0, AComponent::getPtr());
}

// The first report of a path adds a line with the path alone, and a later one rewrites that line
// as path->status. The queue lock is released before the list is laid out, so the scan can go on
// queuing meanwhile.
void ScanningDialog::flush() {
    {
        tarsel::com::TimedLock<QueueLock> lock(queueLock, tarsel::com::lockTimeouts::thirtySeconds,
                                               ScanQueueDeadlock<274>{}, __FILE__, __LINE__);
        // The new lines go in as one interval: one event and one layout for the whole batch.
        std::vector<std::string> added;
        for (; !pending.empty(); pending.pop_front()) {
            // These names refer into the front entry, which lives until the loop's pop_front, so
            // they must not be used after it.
            const auto& [path, status] = pending.front();
            const auto known = lineIndex.find(path);
            if (known != lineIndex.end()) {
                const int index = known->second;
                if (index < list->size()) {
                    list->setElementAt(index, path + "->" + status);
                } else {
                    // The line is still in this batch, not in the list. With 4 lines in the list
                    // and two new paths, the second has index 5, so its status goes to added[1].
                    added[static_cast<std::size_t>(index - list->size())] = path + "->" + status;
                }
            } else {
                // The index counts the list plus the batch so far. It stays right because list
                // lines are only appended or replaced in place here, and the list does not grow
                // until the loop is over.
                lineIndex.emplace(path, list->size() + static_cast<int>(added.size()));
                added.push_back(path);
            }
        }
        if (!added.empty()) list->addElements(std::move(added));
    }
    showLastLine();
}

void ScanningDialog::showLastLine() {
    listPane->revalidate();
    // An empty list has no last line, and the index would be -1.
    if (list->size() > 0) list->ensureIndexIsVisible(list->size() - 1);
    list->revalidate();
    list->redraw();
}

void ScanningDialog::appendLine(const std::string& line) { list->addElement(line); }

void ScanningDialog::showReport(int succeeded, int failedCount, int skipped) {
    if (closing) return;
    okButton->setEnabled(true);
    cancelButton->setEnabled(false);
    // The timer has stopped by now, so the rest of the queue is moved by hand; it has to precede
    // the report so that the file lines stand above it.
    flush();
    list->addElements({reportRule, "Scan complete.", "Succeed: " + std::to_string(succeeded) + ".",
                       "Failed: " + std::to_string(failedCount) + ".", "Skipped: " + std::to_string(skipped) + ".",
                       "Don't forget to rescan when folder content changed!", reportRule});
    showLastLine();
}

void ScanningDialog::onCancel() { close(); }

void ScanningDialog::close() {
    if (closing) return;
    // Set before anything else, so that a second call returns at once and a report or failure
    // message already posted finds the dialog closing.
    closing = true;
    // Whatever closes the dialog, a scan that reports here ends first (a failed one has ended).
    if (controller && !failed.load()) {
        if (scanRunning.load()) controller->stopScan();
        // Runs even when the scan has just completed, so that its last callback is over before the
        // window closes. The queue lock must not be held here: the callbacks take it, and the join
        // would wait for a scan that waits for the lock.
        controller->joinScan();
    }
    {
        tarsel::com::TimedLock<QueueLock> lock(queueLock, tarsel::com::lockTimeouts::thirtySeconds,
                                               ScanQueueDeadlock<274>{}, __FILE__, __LINE__);
        // Comes after the join, because a late status report could have started the timer again.
        stopFlushTimer();
    }
    FramedWindow::close();
}

// Returns the pointer itself by reference, so callers can store a dialog in it or empty it.
std::shared_ptr<ScanningDialog>& currentScanningDialog() {
    // Kept to the end of the process: a dialog is never destroyed among the static objects.
    static auto* current = new std::shared_ptr<ScanningDialog>();
    return *current;
}

// Gives up this one owner; the dialog lives on while another shared pointer holds it.
void onScanningDialogClosed() { currentScanningDialog().reset(); }

}  // namespace gwl::gui::components
