// Selecting a plug-in folder of 5,000 plug-ins in the scene browser (an 800 × 400 headless window
// with the plug-in's look and feel): the controller reads the folder from the plug-in database,
// makes one entry per plug-in, refills the columns and the window paints what changed. Against, in
// the same run: the bare SQLite query of the same rows (every column read), the plug-in
// collection's read of the folder into its records, and a plain list of 5,000 strings filled and
// painted in a window of the same size.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "gui/testing/ControllerRig.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlMainBrowserCtrl;
namespace fs = boost::filesystem;

namespace {

// Times refilling and repainting one browser column, then handling the same number of rows by
// shorter routes. A single scene, built on first use, holds a temporary database, a headless
// window and the column browser already opened down to the folder. The benchmarks share that
// scene, and the plain list's own scene borrows its screen and pump. The browser benchmark empties
// and refills the same node in each pass, while the query and collection benchmarks only read the
// stored rows. Each one reports its row count, so that the timings can be seen to cover equal
// amounts of data.
constexpr int pluginCount = 5000;
// Must agree with the literal 2 in the plug-in inserts below. The new folder names 1 as its
// parent, and the rows count on it receiving the next id.
constexpr std::int64_t folderId = 2;

std::string pluginFile(int i) { return "/p/fx/Plugin " + std::to_string(i) + ".so"; }

// The constructor does all the setup, in an order that matters: backend, settings, database rows,
// window, then the path through the columns. Members with initialisers, such as the pump and the
// rig, exist before its body runs.
struct BrowserFolderScene {
    BrowserFolderScene() {
        setNativeBackend(screen);
        // A fresh random directory per process keeps rows from an earlier run out of the count.
        home = fs::temp_directory_path() / fs::unique_path("gw-bench-browser-%%%%-%%%%");
        fs::create_directories(home);
        com::Settings::instance().init(home.string());
        collection = com::PluginCollection::instance();
        auto executer = collection->getDataBase()->getExecuter();
        // One transaction around all the inserts spares SQLite a separate commit for each of the
        // 5,000 rows.
        executer->query("BEGIN TRANSACTION;");
        executer->query("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'fx', 1, '/p/fx' );");
        // Each row gets its own location and uid (1000 to 5999). Every seventh is marked as a
        // synth: i = 0, 7, 14 and so on, 715 rows in all.
        for (int i = 0; i < pluginCount; ++i)
            executer->query(
                "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) "
                "VALUES ( '" +
                pluginFile(i) + "', " + std::to_string(1000 + i) + ", 1, " + std::to_string(i % 7 == 0) +
                ", 2, 'Plugin " + std::to_string(i) + "', 1 );");
        executer->query("COMMIT;");

        window = GwlMainBrowser::create(nullptr);
        ctrl = GwlMainBrowserCtrl::create();
        window->setController(ctrl);
        window->setWindowBounds(Rectangle(0, 0, 800, 400));
        window->open();
        pump.advance(60ms);
        window->init(rig.view);
        window->validate();
        columns = window->getBrowserComponent();
        // Open "Main Scene", "Plugins", "Add Plugin" (the database's root: the folder "fx"), "fx".
        select(0, "Main Scene");
        // Columns are opened from left to right because each row looked up here belongs to the
        // entry selected in the column before it.
        select(1, "Plugins");
        select(2, "Add Plugin");
        std::vector<BrowserComponent::Node> children;
        columns->getChildren(ctrl->getAddPluginNode(), children);
        // at() throws if the root has no child, so a failed database setup stops here and not in a
        // later measurement.
        fxNode = children.at(0);
        select(3, "fx");
        pump.advance(500ms);  // the scroll to the last column ends
        buffer = Win32BufferedDraw::createBackBuffer(800, 400);
        window->getRootPane()->setSurface(buffer);
        // The whole window is drawn once and the pending regions are painted, which keeps the
        // first full paint out of the timings.
        window->getRootPane()->draw(window->getRootPane()->getDrawContext());
        manager = RedrawManager::currentManager(columns);
        manager->paintDirtyRegions();
    }
    // Selects the first row with exactly this name. A missing row throws, since the later columns
    // would otherwise be measured on the wrong path.
    void select(int column, const std::string& name) {
        auto list = columns->getColumnView()->getList(column);
        for (int i = 0; i < list->size(); ++i)
            if (list->getElementAt(i).value.name == name) {
                list->setSelectedIndex(i);
                return;
            }
        throw std::runtime_error("no row " + name);
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    gwl::gui::testkit::ControllerRig rig;
    fs::path home;
    std::shared_ptr<com::PluginCollection> collection;
    std::shared_ptr<GwlMainBrowser> window;
    std::shared_ptr<GwlMainBrowserCtrl> ctrl;
    std::shared_ptr<BrowserComponent> columns;
    BrowserComponent::Node fxNode = 0;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<RedrawManager> manager;
};

// The first caller pays for the setup, before its timing loop starts. Later calls, including
// repeated runs of one benchmark, get the same scene.
BrowserFolderScene& folderScene() {
    static BrowserFolderScene* made = new BrowserFolderScene();  // kept: the toolkit outlives the benchmarks
    return *made;
}

void BM_SelectFolderOf5000Plugins(benchmark::State& state) {
    BrowserFolderScene& s = folderScene();
    for (auto _ : state) {
        state.PauseTiming();
        s.columns->removeChildren(s.fxNode);  // a folder is read once per browser: read it anew
        state.ResumeTiming();
        // The node is the browser's handle for the folder and folderId is its database key; both
        // must mean the same folder.
        s.ctrl->fillPluginFolder(s.fxNode, folderId);
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    // Column 4 lists the plug-ins, after "Main Scene" (0), "Plugins" (1), "Add Plugin" (2) and
    // "fx" (3).
    state.counters["rows"] = s.columns->getColumnView()->getList(4)->size();
}
BENCHMARK(BM_SelectFolderOf5000Plugins)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

void BM_BaselineBareSqliteQuery(benchmark::State& state) {
    // Fetched first so that the database exists and its rows are committed before a second,
    // read-only connection opens the file.
    BrowserFolderScene& s = folderScene();
    const std::string file = com::Settings::instance().getDatabasePath();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(pluginCount) * 4);
    for (auto _ : state) {
        // clear() keeps the vector's capacity, so later passes reuse the storage grown by the
        // first.
        texts.clear();
        sqlite3_stmt* statement = nullptr;
        // Preparing and finalizing inside the loop makes statement compilation part of the
        // measured time.
        sqlite3_prepare_v2(db, "SELECT * FROM plugins WHERE folderID=?;", -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, folderId);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int n = sqlite3_column_count(statement);
            for (int c = 0; c < n; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // SQLite returns a null pointer for an SQL NULL, which a std::string can't be
                // built from. The text is copied because the pointer doesn't outlive the next
                // step.
                texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(texts.data());
    }
    sqlite3_close(db);
    // Turns strings back into rows, taking the table to have 11 columns: 55,000 / 11 = 5,000. A
    // change to the table's columns must be matched here.
    state.counters["rows"] = static_cast<double>(texts.size()) / 11.0;
    (void)s;
}
BENCHMARK(BM_BaselineBareSqliteQuery)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

// The plug-in collection's own read of the folder (the records the browser makes its entries of):
// what of the selection is the database layer's.
void BM_BaselineCollectionReadsTheFolder(benchmark::State& state) {
    BrowserFolderScene& s = folderScene();
    std::list<::processing::PluginInfo> plugins;
    for (auto _ : state) {
        // Emptying the list is timed too, so each pass after the first also pays for freeing the
        // previous records.
        plugins.clear();
        s.collection->getPluginsOfFolder(folderId, plugins, true);
        benchmark::DoNotOptimize(plugins.size());
    }
    state.counters["rows"] = static_cast<double>(plugins.size());
}
BENCHMARK(BM_BaselineCollectionReadsTheFolder)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

struct PlainListScene {
    PlainListScene() {
        // Needed before Window::create(), because building the folder scene installs the headless
        // backend.
        folderScene();  // the same toolkit and screen
        window = Window::create();
        // Starts at x = 900, clear of the browser window, which spans 0 to 800.
        window->setWindowBounds(Rectangle(900, 0, 800, 400));
        list = List<std::string>::create();
        window->getContentPane()->add(ScrollPane::create(list));
        window->open();
        folderScene().pump.advance(60ms);
        window->validate();
        buffer = Win32BufferedDraw::createBackBuffer(800, 400);
        window->getRootPane()->setSurface(buffer);
        window->getRootPane()->draw(window->getRootPane()->getDrawContext());
        manager = RedrawManager::currentManager(list);
        for (int i = 0; i < pluginCount; ++i) names.push_back("Plugin " + std::to_string(i) + ".so");
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<List<std::string>> list;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<RedrawManager> manager;
    std::vector<std::string> names;
};

void BM_BaselinePlainListOf5000Strings(benchmark::State& state) {
    static PlainListScene* s = new PlainListScene();
    for (auto _ : state) {
        s->list->removeAllElements();
        // addElements is given a vector to move from, so a copy is made to keep the names for the
        // next pass. The copying and the removal above both count in this figure.
        std::vector<std::string> copy = s->names;
        s->list->addElements(std::move(copy));
        // Lays out the refilled list before painting.
        s->window->validate();
        s->manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = s->list->size();
}
BENCHMARK(BM_BaselinePlainListOf5000Strings)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

}  // namespace
