// ctest-label: subsystem-23
// The scanning dialog on the fake clock, fed from a thread as a scan feeds it: the merges of a
// path's results into one line, a second scan in the same dialog, a failure before any file, zero
// counts, the report 50 ms after completion below every line and none when the dialog closed
// first; and Cancel stopping a real scan of a fixture folder as a whole and returning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "com/PluginCollection.h"
#include "com/events/ScanEvents.h"
#include "gui/components/ScanningDialog.h"
#include "gui/components/SetupCtrl.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/ScrollPane.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::ScanningDialog;
using gwl::gui::components::SetupCtrl;
namespace testkit = processing::testkit;

std::vector<std::string> linesOf(const ScanningDialog& dialog) {
    std::vector<std::string> lines;
    const auto list = dialog.getList();
    for (int i = 0; i < list->size(); ++i) lines.push_back(list->getElementAt(i));
    return lines;
}

/// Runs `feed` on a thread of its own and waits for it, as a scan thread calls the dialog.
template <class Feed>
void fromScanThread(Feed feed) {
    std::thread scan(std::move(feed));
    scan.join();
}

const std::vector<std::string> reportOf(int succeeded, int failed, int skipped) {
    const std::string rule(53, '=');
    return {rule,
            "Scan complete.",
            "Succeed: " + std::to_string(succeeded) + ".",
            "Failed: " + std::to_string(failed) + ".",
            "Skipped: " + std::to_string(skipped) + ".",
            "Don't forget to rescan when folder content changed!",
            rule};
}

class ScanningDialogFed : public ::testing::Test {
protected:
    gwl::gui::testkit::BrowserScreen screen;
    std::shared_ptr<ScanningDialog> dialog = ScanningDialog::create(nullptr);
};

TEST_F(ScanningDialogFed, ItsPartsAndItsWindow) {
    EXPECT_EQ(dialog->getTitle(), "Scan results:");
    EXPECT_EQ(dialog->getOkButton()->getText(), "OK");
    EXPECT_EQ(dialog->getCancelButton()->getText(), "Cancel");
    EXPECT_EQ(dialog->getListPane()->getPreferredSize(), tarsel::glint::Dimension(730, 300));
    EXPECT_TRUE(dialog->getOkButton()->isEnabled());
    dialog->start(nullptr);
    EXPECT_TRUE(dialog->getOkButton()->isEnabled()) << "without a controller nothing starts";
    EXPECT_TRUE(linesOf(*dialog).empty());
}

TEST_F(ScanningDialogFed, ResultsMergeIntoOneLinePerPath) {
    fromScanThread([&] {
        dialog->onFileStatus("/p/a.so", SetupCtrl::Loading);
        dialog->onFileStatus("/p/a.so", SetupCtrl::Succeeded);  // in the same period: one line
        dialog->onFileStatus("/p/b.so", SetupCtrl::Failed);     // no line yet: the path alone
        dialog->onFileStatus("/p/c.so", SetupCtrl::Loading);
    });
    screen.advance(50ms);
    EXPECT_TRUE(linesOf(*dialog).empty()) << "the list changes only at the timer's 100 ms";
    screen.advance(80ms);
    EXPECT_EQ(linesOf(*dialog), (std::vector<std::string>{"/p/a.so->SUCCEED", "/p/b.so", "/p/c.so"}));
    fromScanThread([&] { dialog->onFileStatus("/p/c.so", SetupCtrl::Skipped); });
    screen.advance(110ms);
    EXPECT_EQ(linesOf(*dialog), (std::vector<std::string>{"/p/a.so->SUCCEED", "/p/b.so", "/p/c.so->SKIPPED"}));
}

TEST_F(ScanningDialogFed, TheReportComesFiftyMillisecondsAfterCompletionBelowEveryLine) {
    fromScanThread([&] {
        dialog->onFileStatus("/p/a.so", SetupCtrl::Loading);
        dialog->onFileStatus("/p/a.so", SetupCtrl::Failed);
        dialog->onScanComplete(0, 1, 0);  // before the first flush: the report flushes first
    });
    screen.advance(40ms);
    EXPECT_TRUE(linesOf(*dialog).empty());
    screen.advance(20ms);
    std::vector<std::string> expected{"/p/a.so->FAILED"};
    for (const auto& line : reportOf(0, 1, 0)) expected.push_back(line);
    EXPECT_EQ(linesOf(*dialog), expected) << "a count of zero is the digit 0";
    EXPECT_TRUE(dialog->getOkButton()->isEnabled());
    EXPECT_FALSE(dialog->getCancelButton()->isEnabled());
    screen.advance(500ms);
    EXPECT_EQ(linesOf(*dialog).size(), expected.size()) << "the flush timer stopped with the completion";
}

TEST_F(ScanningDialogFed, ASecondScanInTheSameDialogJoinsTheEarlierLines) {
    fromScanThread([&] {
        dialog->onFileStatus("/p/a.so", SetupCtrl::Loading);
        dialog->onFileStatus("/p/a.so", SetupCtrl::Succeeded);
        dialog->onScanComplete(1, 0, 0);
    });
    screen.advance(100ms);
    fromScanThread([&] { dialog->onFileStatus("/p/a.so", SetupCtrl::Loading); });
    screen.advance(120ms);
    EXPECT_EQ(linesOf(*dialog)[0], "/p/a.so->") << "a listed path's new loading line has the empty status";
    fromScanThread([&] {
        dialog->onFileStatus("/p/a.so", SetupCtrl::Failed);
        dialog->onScanComplete(0, 1, 0);
    });
    screen.advance(100ms);
    const auto lines = linesOf(*dialog);
    std::vector<std::string> expected{"/p/a.so->FAILED"};
    for (const auto& line : reportOf(1, 0, 0)) expected.push_back(line);
    for (const auto& line : reportOf(0, 1, 0)) expected.push_back(line);
    EXPECT_EQ(lines, expected);
}

TEST_F(ScanningDialogFed, AFailureBeforeAnyFileIsTheOnlyTwoLines) {
    fromScanThread([&] { dialog->onScanFailed(SetupCtrl::ACCESS_FAILED); });
    screen.advance(20ms);
    EXPECT_EQ(linesOf(*dialog), (std::vector<std::string>{"Scan Failed:", "database access failed."}));
    EXPECT_TRUE(dialog->hasFailed());
    // Results still queued at a failure are not shown.
    fromScanThread([&] {
        dialog->onFileStatus("/p/late.so", SetupCtrl::Loading);
        dialog->onScanFailed(SetupCtrl::UPDATE_FAILED);
    });
    screen.advance(300ms);
    EXPECT_EQ(linesOf(*dialog), (std::vector<std::string>{"Scan Failed:", "database access failed.",
                                                          "Scan Failed:", "database update failed."}));
}

TEST_F(ScanningDialogFed, NoReportOnceTheDialogClosedWithinTheFiftyMilliseconds) {
    fromScanThread([&] {
        dialog->onFileStatus("/p/a.so", SetupCtrl::Loading);
        dialog->onScanComplete(0, 0, 1);
    });
    screen.advance(20ms);
    dialog->close();
    screen.advance(200ms);
    for (const auto& line : linesOf(*dialog)) EXPECT_NE(line, "Scan complete.");
}

TEST_F(ScanningDialogFed, TheCurrentDialogEmptiesWhenItCloses) {
    auto& current = gwl::gui::components::currentScanningDialog();
    current = dialog;
    dialog->addOnCloseListener(
        [](void*, const tarsel::glint::components::OnCloseEvent&) { gwl::gui::components::onScanningDialogClosed(); });
    dialog->setWindowBounds(tarsel::glint::Rectangle(10, 10, 300, 200));
    dialog->open();
    screen.advance(100ms);
    screen.click(dialog->getOkButton());
    EXPECT_FALSE(current);
}

/// A real scan of two fixture folders, held at its first file until the test lets it go.
class ScanningDialogCancel : public testkit::CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        for (int i = 0; i < 3; ++i) testkit::copyFixture("gain", folder / "a" / ("p" + std::to_string(i) + ".so"));
        for (int i = 0; i < 3; ++i) testkit::copyFixture("gain", folder / "b" / ("q" + std::to_string(i) + ".so"));
        testkit::setScanFolders({(folder / "a").string(), (folder / "b").string()});
        ctrl->setHostInfo(std::make_shared<testkit::TestHost>());
    }

    std::shared_ptr<SetupCtrl> ctrl = std::make_shared<SetupCtrl>();
};

TEST_F(ScanningDialogCancel, CancelStopsTheWholeScanAndReturnsWhenItEnded) {
    gwl::gui::testkit::BrowserScreen screen;
    auto collection = com::PluginCollection::instance();
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> announced{0};
    std::vector<std::string> loaded;
    auto holder =
        collection->on<com::events::OnLoadFile>().addEventListener([&](void*, const com::events::OnLoadFile& e) {
            std::unique_lock<std::mutex> lock(mutex);
            loaded.push_back(e.path);
            ++announced;
            released.wait(lock, [&] { return release; });
        });

    auto dialog = ScanningDialog::create(nullptr);
    dialog->setWindowBounds(tarsel::glint::Rectangle(10, 10, 400, 300));
    dialog->open();
    screen.advance(100ms);
    dialog->start(ctrl);
    EXPECT_FALSE(dialog->getOkButton()->isEnabled());
    while (announced.load() == 0) std::this_thread::yield();
    // The scan goes on shortly after the cancel asked it to stop.
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        released.notify_all();
    });
    screen.click(dialog->getCancelButton());
    releaser.join();
    screen.advance(100ms);  // a window closes 50 ms after it was asked to
    EXPECT_FALSE(dialog->isWindowOpen());
    EXPECT_FALSE(ctrl->joinScan()) << "the cancel joined the scan";
    std::lock_guard<std::mutex> lock(mutex);
    // The file announced when the cancel came is not loaded, and no other file is announced.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(boost::filesystem::path(loaded[0]).parent_path(), folder / "a");
    holder.disconnect();
}

}  // namespace
