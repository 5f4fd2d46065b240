#include "gui/components/SetupCtrl.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "OS_Specific/linux/com/Dialogs.h"
#include "OS_Specific/linux/com/win_one4All.h"
#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "com/events/ScanEvents.h"
#include "com/kexError/KEXError.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "processing/IHostInfo.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace gwl::gui::components {

/// What the controller and its scan thread share: the stop request of that scan and whether the
/// thread has ended (so that an ended one is joined without a wait).
struct SetupCtrl::ScanControl {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

namespace {

/// Held by a scan thread for its whole run; only ever try-locked.
std::mutex setupScanLock;

int countToInt(std::uint64_t count) {
    return static_cast<int>(std::min<std::uint64_t>(count, std::numeric_limits<int>::max()));
}

/// The scan thread's body. It holds only its own copies: the controller may be gone meanwhile.
void runScanThread(const SetupCtrl::FileCallback& onFile, const SetupCtrl::CompleteCallback& onComplete,
                   const SetupCtrl::FailureCallback& onFailure, std::shared_ptr<processing::IHostInfo> hostInfo,
                   const std::shared_ptr<SetupCtrl::ScanControl>& control) noexcept {
    try {
        std::unique_lock<std::mutex> running(setupScanLock, std::try_to_lock);
        if (!running.owns_lock()) return;  // another scan runs and reports to its own callbacks

        std::shared_ptr<::com::PluginCollection> collection;
        try {
            collection = ::com::PluginCollection::instance();
        } catch (...) {
        }
        if (!collection) {
            onFailure(SetupCtrl::ACCESS_FAILED);
            return;
        }

        try {
            ::com::PluginCollection& scanned = *collection;
            // A stop ends the whole scan, not only the folder in progress (the collection's own
            // stop request, which stopScan gives at once). It is no failure: what was scanned
            // before it is kept, also in the one transaction of a fast scan.
            const boost::signals2::scoped_connection loading =
                collection->on<::com::events::OnLoadFile>().addEventListener(
                    [&](void*, const ::com::events::OnLoadFile& event) {
                        if (control->cancelled.load()) {
                            scanned.cancelFlag = true;  // this file is left unread
                            return;
                        }
                        std::cout << event.path << "..." << std::flush;
                        onFile(event.path, SetupCtrl::Loading);
                    });
            const boost::signals2::scoped_connection loaded =
                collection->on<::com::events::OnFileLoaded>().addEventListener(
                    [&](void*, const ::com::events::OnFileLoaded& event) {
                        const SetupCtrl::FileStatus status = setupDetail::statusOfAccess(event.info.access);
                        std::cout << setupDetail::wordOfStatus(event.info.access) << std::flush;
                        onFile(event.path, status);
                        if (control->cancelled.load()) scanned.cancelFlag = true;
                    });
            if (!control->cancelled.load()) collection->scan(hostInfo);
        } catch (...) {
            onFailure(SetupCtrl::UPDATE_FAILED);
            return;
        }

        int skipped = 0, failed = 0, succeeded = 0;
        try {
            skipped = countToInt(collection->countSkipped());
            failed = countToInt(collection->countFailed());
            succeeded = countToInt(collection->countSucceeded());
        } catch (...) {
            // The counts are what the report shows: without them the scan cannot be summed up.
            onFailure(SetupCtrl::ACCESS_FAILED);
            return;
        }
        collection.reset();
        hostInfo.reset();
        onComplete(succeeded, failed, skipped);
    } catch (const std::exception& e) {
        std::cerr << "Gridwell: a scan's report failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Gridwell: a scan's report failed." << std::endl;
    }
}

}  // namespace

namespace setupDetail {

SetupCtrl::FileStatus statusOfAccess(int access) {
    switch (access) {
        case ::processing::PluginInfo::Usable: return SetupCtrl::Succeeded;
        case ::processing::PluginInfo::NotOpened: return SetupCtrl::Skipped;
        default: return SetupCtrl::Failed;  // the collection writes no other value; a foreign row is no plug-in
    }
}

const char* wordOfStatus(int access) {
    switch (access) {
        case ::processing::PluginInfo::Usable: return "SUCCEED";
        case ::processing::PluginInfo::Failed: return "FAILED";
        case ::processing::PluginInfo::NotOpened: return "SKIPPED";
        default: return "";
    }
}

}  // namespace setupDetail

SetupCtrl::SetupCtrl() : SetupCtrl(::com::Settings::instance()) {}

SetupCtrl::SetupCtrl(::com::Settings& settings) : settings(&settings) {}

SetupCtrl::~SetupCtrl() {
    // Joined without the lock: a scan ending meanwhile may still stop the (now empty) list.
    std::vector<Scan> started;
    {
        std::lock_guard<std::mutex> guard(scansLock);
        started.swap(scans);
    }
    for (auto& [thread, control] : started) {
        if (!thread.joinable()) continue;
        control->cancelled = true;
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // the scan's own last reference went: it ends by itself
            continue;
        }
        try {
            if (auto collection = ::com::PluginCollection::instance()) collection->stopFlag = true;
        } catch (...) {
        }
        thread.join();
    }
}

// ---- settings --------------------------------------------------------------------------------------

bool SetupCtrl::getBool(const std::string& key) const { return settings->getBool(key); }
void SetupCtrl::setBool(const std::string& key, bool value) { settings->setBool(key, value); }
int SetupCtrl::getInt(const std::string& key) const { return settings->getInt(key); }
void SetupCtrl::setInt(const std::string& key, int value) { settings->setInt(key, value); }
std::string SetupCtrl::getString(const std::string& key) const { return settings->getString(key); }
void SetupCtrl::setString(const std::string& key, const std::string& value) { settings->setString(key, value); }
void SetupCtrl::save() { settings->save(); }

// ---- folders -----------------------------------------------------------------------------------------

void SetupCtrl::getFolders(std::list<std::string>& folders) const {
    for (const auto& folder : settings->getScanFolders()) folders.push_back(folder);
}

std::size_t SetupCtrl::getNumFolders() const { return settings->getScanFolders().size(); }

bool SetupCtrl::addFolder(const std::string& path) {
    try {
        return settings->addScanFolder(path);
    } catch (const ::com::kexError::KEXError& e) {
        ::com::showMessageBox("Error", "adding folder failed: " + e.getMessage(), 2);
    } catch (const std::exception& e) {
        ::com::showMessageBox("Error", std::string("adding folder failed: ") + e.what(), 2);
    }
    return false;
}

bool SetupCtrl::removeFolder(const std::string& path) { return settings->removeScanFolder(path); }

bool SetupCtrl::canSelectFolders() const { return ::com::canChooseFolders(); }

std::string SetupCtrl::getSettingsPath() const { return settings->getConfPath(); }

std::string SetupCtrl::selectFolder(const std::string& initialFolder,
                                    const std::shared_ptr<tarsel::glint::components::Window>& window) {
    ::com::NativeWindowHandle owner = 0;
    std::shared_ptr<tarsel::glint::components::Window> top = window;
    while (top && top->getParentWindow()) top = top->getParentWindow();
    if (top && top->getWindowImpl())
        owner = static_cast<::com::NativeWindowHandle>(
            reinterpret_cast<std::uintptr_t>(top->getWindowImpl()->getNativeHandle()));
    return ::com::browseForDirectory("select directory", initialFolder, owner);
}

// ---- editor and style ----------------------------------------------------------------------------------

tarsel::glint::Dimension SetupCtrl::getEditorSize() const {
    if (!view) return tarsel::glint::Dimension::unset();
    const auto window = view->getFirstContainer<tarsel::glint::components::Window>();
    if (!window) return tarsel::glint::Dimension::unset();
    // The window's own size: a nested window's bounds are its host window's, which a host that
    // leaves the resizing to the editor keeps as they were.
    const auto native = window->getWindowImpl();
    const tarsel::glint::Rectangle bounds = native ? native->getBounds() : window->getWindowBounds();
    return tarsel::glint::Dimension(bounds.width, bounds.height);
}

void SetupCtrl::setEditorSize(const tarsel::glint::Dimension& size) {
    if (view) view->setWindowSize(size);
}

void SetupCtrl::setStyle(const std::string& style) {
    setString("style", style);
    if (!view) return;
    const auto root = view->getFirstContainer<tarsel::glint::components::RootPane>();
    if (!root) return;
    if (auto own = std::dynamic_pointer_cast<ui::GwlLookAndFeel>(root->getLookAndFeel())) own->reloadMiscStyles();
}

// ---- the scan --------------------------------------------------------------------------------------------

void SetupCtrl::startScan(FileCallback onFile, CompleteCallback onComplete, FailureCallback onFailure) {
    if (!hostInfo)
        throw tarsel::com::exceptions::IllegalStateException("tried to start scan with hostInfo == NULL",
                                                             "gui/components/SetupCtrl", "185");
    if (!onFile || !onComplete || !onFailure) throw std::invalid_argument("a scan needs all three callbacks");
    // Scans of this controller that have ended are joined now, without a wait.
    std::lock_guard<std::mutex> guard(scansLock);
    std::erase_if(scans, [](Scan& scan) {
        if (!scan.second->finished.load()) return false;
        if (scan.first.joinable()) scan.first.join();
        return true;
    });
    auto control = std::make_shared<ScanControl>();
    std::thread thread([onFile = std::move(onFile), onComplete = std::move(onComplete),
                        onFailure = std::move(onFailure), info = hostInfo, control] {
        runScanThread(onFile, onComplete, onFailure, info, control);
        control->finished = true;
    });
    scans.emplace_back(std::move(thread), std::move(control));
}

void SetupCtrl::stopScan() {
    bool running = false;
    {
        std::lock_guard<std::mutex> guard(scansLock);
        for (auto& scan : scans) {
            scan.second->cancelled = true;
            running = running || !scan.second->finished.load();
        }
    }
    // Without a scan of this controller the database is not even opened.
    if (!running) return;
    try {
        if (auto collection = ::com::PluginCollection::instance()) collection->stopFlag = true;
    } catch (...) {
    }
}

bool SetupCtrl::joinScan() {
    std::thread* last = nullptr;
    {
        std::lock_guard<std::mutex> guard(scansLock);
        if (scans.empty() || !scans.back().first.joinable()) return false;
        last = &scans.back().first;
    }
    // Joined without the lock and still listed, so that the scan's callbacks can stop it meanwhile;
    // only this thread changes the list.
    last->join();
    std::lock_guard<std::mutex> guard(scansLock);
    scans.pop_back();
    return true;
}

bool SetupCtrl::foldersUpToDate() {
    try {
        return ::com::PluginCollection::instance()->foldersUpToDate();
    } catch (...) {
        return false;
    }
}

}  // namespace gwl::gui::components
