// ctest-label: subsystem-6
// The damaged-state campaign over the view classes, in the two places views are read:
// - the view state that the editor keeps (one view of every class, written by the view-model map's
//   lock), cut at every length and with every integer token replaced, each copy unlocked into a
//   closed map that holds the models: it must reopen the map or be refused and leave the map closed
//   with its models;
// - a plug-in's chunk whose view-model map pairs one view of every class, cut and with integer
//   tokens replaced where the views are (the graph before them has a campaign of its own), each
//   copy given to a running instance: it must load, or be refused with one message and leave the
//   instance as it was.
// None may crash or leave a byte behind. ./test.sh runs every cut and token of the view state and
// every seventh cut and three values per token of the chunk's views; the full size by hand:
//   GRIDWELL_DAMAGE_CAMPAIGN=full build/test_gui_damage_tests_subsystem6
// GRIDWELL_DAMAGE_SEEDS=<folder> also writes the good chunk there (the chunk fuzz target's seeds).
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <typeinfo>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "gui/ViewArchiveTypes.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CountedErrorLines.h"
#include "gui/testing/EveryViewKit.h"
#include "gui/testing/ShellHost.h"
#include "gui/testing/ViewTextDamage.h"
#include "processing/BoundedArchiveInput.h"
#include "processing/CheckedTextIArchive.h"
#include "processing/GridwellPlug.h"
#include "processing/StateTrailer.h"
#include "processing/ViewModelMap.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/Label.h"

// ---------------------------------------------------------------------------------------------
// Heap use of the test's own thread, counted by operator new. Blocks made on other threads (the
// toolkit's timers, which may keep theirs for a while on a loaded machine) are never counted, so
// they cannot pass for a leak; a counted block is uncounted wherever it is freed.

namespace {
std::atomic<long long> viewBytesInUse{0};
thread_local bool countsHere = false;
[[maybe_unused]] const bool mainThreadCounts = (countsHere = true);

// Each block starts with a header: its size, and whether it was counted.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    bool counted;
};

void* viewCounted(std::size_t size) {
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (size ? size : 1)));
    if (!header) throw std::bad_alloc();
    header->size = size;
    header->counted = countsHere;
    if (header->counted) viewBytesInUse.fetch_add(static_cast<long long>(size));
    return header + 1;
}

void viewUncounted(void* p) noexcept {
    if (!p) return;
    BlockHeader* header = static_cast<BlockHeader*>(p) - 1;
    if (header->counted) viewBytesInUse.fetch_sub(static_cast<long long>(header->size));
    std::free(header);
}
}  // namespace

void* operator new(std::size_t size) { return viewCounted(size); }
void* operator new[](std::size_t size) { return viewCounted(size); }
void operator delete(void* p) noexcept { viewUncounted(p); }
void operator delete[](void* p) noexcept { viewUncounted(p); }
void operator delete(void* p, std::size_t) noexcept { viewUncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { viewUncounted(p); }

namespace {

using gwl::gui::testkit::ShellHost;

// What is left above `before`, once the tooltip manager has dropped the entries of views that are
// gone (it does so at its next registration) and blocks handed to other threads have been freed.
long long settledLeft(long long before) {
    {
        auto probe = tarsel::glint::components::AComponent::create<tarsel::glint::components::Label>();
        probe->setTooltipText("probe");
        probe->setTooltipText("");
    }
    long long least = viewBytesInUse.load() - before;
    for (int again = 0; again < 5 && least > 0; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        least = std::min(least, viewBytesInUse.load() - before);
    }
    return least;
}

struct ViewTally {
    long attempts = 0, refused = 0, loaded = 0, leaking = 0, runningChanged = 0, silent = 0;
    long long mostLeft = 0;
};

class ViewDamage : public ::testing::Test {
protected:
    void SetUp() override {
        writer.start();
        running.start();
        const auto views = gwl::gui::testkit::makeEveryView();
        auto map = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(writer.plug().getViewModelMap());
        ASSERT_TRUE(map);
        gwl::gui::testkit::pairEveryView(*map, views);
        const std::vector<char> chunk = writer.getChunk();
        // The archive without its trailer: with one, every change is refused before reading.
        const std::string_view text = gwl::processing::StateTrailer::archiveText(chunk.data(), chunk.size());
        good.assign(text.begin(), text.end());
        ASSERT_NE(good.find("Reverb of the hall"), std::string::npos);
        if (const char* folder = std::getenv("GRIDWELL_DAMAGE_SEEDS"))
            std::ofstream(std::string(folder) + "/every-view-class", std::ios::binary) << good;
        ASSERT_TRUE(load(good));
        // Whatever the first loads make once (the archive library's tables, the singletons) is
        // made before anything is counted.
        for (std::size_t cut : {good.size() / 2, good.size() / 3, good.size() - 10}) load(good.substr(0, cut));
        ASSERT_TRUE(load(good));
    }

    bool load(const std::string& text) {
        const std::vector<char> bytes(text.begin(), text.end());
        return running.setChunk(bytes) == static_cast<intptr_t>(bytes.size());
    }

    void attempt(const std::string& text, ViewTally& tally) {
        ++tally.attempts;
        auto& plug = running.plug();
        const auto graph = plug.getGraph();
        const auto map = plug.getViewModelMap();
        const auto info = plug.getHostInfoAdapter();
        const std::size_t mapSize = map->size();
        const std::size_t toldBefore = told.count();
        bool loadedIt = false;
        long long left = 0;
        {
            const long long before = viewBytesInUse.load();
            loadedIt = load(text);
            if (!loadedIt) left = settledLeft(before);
        }
        if (loadedIt) {
            ++tally.loaded;
            ASSERT_TRUE(load(good));  // the next copy meets the good state again
            return;
        }
        ++tally.refused;
        if (told.count() != toldBefore + 1) ++tally.silent;
        if (plug.getGraph() != graph || plug.getViewModelMap() != map || plug.getHostInfoAdapter() != info ||
            map->size() != mapSize)
            ++tally.runningChanged;
        if (left > 0) {
            ++tally.leaking;
            tally.mostLeft = std::max(tally.mostLeft, left);
            if (const char* folder = std::getenv("GRIDWELL_DAMAGE_KEEP"); folder && tally.leaking <= 3)
                std::ofstream(std::string(folder) + "/view-leak-" + std::to_string(tally.attempts), std::ios::binary)
                    << text;
        }
    }

    void report(const char* name, const ViewTally& t) {
        std::cout << name << ": " << t.attempts << " loads, " << t.refused << " refused, " << t.loaded
                  << " loaded; leaking " << t.leaking << " (at most " << t.mostLeft << " bytes), running changed "
                  << t.runningChanged << ", refused without one message " << t.silent << std::endl;
        EXPECT_EQ(t.attempts, t.refused + t.loaded);
        EXPECT_EQ(t.leaking, 0) << name;
        EXPECT_EQ(t.runningChanged, 0) << name;
        EXPECT_EQ(t.silent, 0) << name;
    }

    // Refusals are told on standard error (and in the editor's status): here they are counted.
    gwl::gui::testkit::CountedErrorLines told{
        {"Gridwell: serialization failed", "Gridwell: unhandled version exception"}};
    ShellHost writer;
    ShellHost running;
    std::string good;
};

bool fullCampaign() {
    const char* size = std::getenv("GRIDWELL_DAMAGE_CAMPAIGN");
    return size && std::string(size) == "full";
}

// Where the integer tokens of a text start and how long they are.
std::vector<std::pair<std::size_t, std::size_t>> integerTokensOf(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    for (const auto& [start, length] : gwl::gui::testkit::tokensOf(text)) {
        bool integer = !(length == 1 && text[start] == '-');
        for (std::size_t k = start; k < start + length; ++k)
            if (!(std::isdigit(static_cast<unsigned char>(text[k])) || (k == start && text[k] == '-'))) integer = false;
        if (integer) tokens.emplace_back(start, length);
    }
    return tokens;
}

std::string withToken(const std::string& text, std::pair<std::size_t, std::size_t> token, const char* value) {
    std::string damaged = text;
    damaged.replace(token.first, token.second, value);
    return damaged;
}

// Where the views begin in the chunk: a little before the first of their names.
std::size_t viewsStart(const std::string& chunk) {
    std::size_t first = chunk.size();
    for (const char* name : {"input/output connection",
                             "processor/input connection",
                             "processor/output connection",
                             "processor/parameter connection",
                             "parameter/parameter connection",
                             "parameter/operator parameter connection",
                             "GwlInput",
                             "GwlOutput",
                             "GwlEntry",
                             "GwlExit",
                             "gain",
                             "offset",
                             "Packet [2 items]",
                             "Reverb of the hall",
                             "Volume",
                             "Pan",
                             "Input Step",
                             "Output Step",
                             "Input Switch",
                             "Output Switch",
                             "ADSR Trigger",
                             "Peak Tracker",
                             "Midi Receiver",
                             "Remote Channel Receiver",
                             "DC Tester"})
        first = std::min(first, chunk.rfind(name));
    return first > 400 ? first - 400 : 0;
}

TEST_F(ViewDamage, TheChunksViewsCutAtEveryLength) {
    ViewTally tally;
    const std::size_t from = viewsStart(good);
    const std::size_t step = fullCampaign() ? 1 : 7;
    // Only the view version at the very end may go: states of older builds end before it.
    const std::size_t lastToken = good.find_last_of(" \n", good.find_last_not_of(" \n"));
    for (std::size_t cut = from; cut < good.size(); cut += step) {
        const long loadedBefore = tally.loaded;
        attempt(good.substr(0, cut), tally);
        if (cut < lastToken) {
            EXPECT_EQ(tally.loaded, loadedBefore) << "a cut at " << cut << " loaded";
        }
    }
    report("chunk's views cut", tally);
}

TEST_F(ViewDamage, TheChunksViewsWithEveryIntegerTokenReplaced) {
    ViewTally tally;
    const std::size_t from = viewsStart(good);
    const auto tokens = integerTokensOf(good);
    std::size_t replaced = 0;
    const std::vector<const char*> values =
        fullCampaign() ? std::vector<const char*>{"0", "-1", "7", "2147483648", "18446744073709551615"}
                       : std::vector<const char*>{"0", "-1", "18446744073709551615"};
    for (const auto& token : tokens) {
        if (token.first < from) continue;
        ++replaced;
        for (const char* value : values) attempt(withToken(good, token, value), tally);
    }
    EXPECT_GT(replaced, 300u);
    report("chunk's views with integer tokens", tally);
}

// ---- the view state the editor keeps -----------------------------------------------------------

class KeptViewDamage : public ::testing::Test {
protected:
    void SetUp() override {
        const auto views = gwl::gui::testkit::makeEveryView();
        gwl::processing::ViewModelMap map;
        gwl::gui::testkit::pairEveryView(map, views);
        {
            std::ostringstream text;
            boost::archive::text_oarchive out(text);
            gwl::gui::registerViewTypes(out, 2);
            map.lock(out);
            out << views.selection;
            out << views.hover;
            good = text.str();
        }
        if (const char* folder = std::getenv("GRIDWELL_DAMAGE_KEEP"))
            std::ofstream(std::string(folder) + "/kept-view", std::ios::binary) << good;
        // The running map: closed, holding the models of the views.
        std::vector<std::shared_ptr<gwl::processing::ModelObject>> models;
        map.getModelObjects(models);
        for (const auto& model : models) running.keep(model);
        ASSERT_TRUE(unlock(good));
        relock();
        for (std::size_t cut : {good.size() / 2, good.size() / 3, good.size() - 10}) {
            unlock(good.substr(0, cut));
            relock();
        }
        ASSERT_TRUE(running.isClosed());
        ASSERT_EQ(running.size(), 26u);
    }

    bool unlock(const std::string& text) {
        try {
            // Read as the plug-in reads every saved text: counts bounded by the text, object and
            // class numbers checked.
            gwl::processing::BoundedArchiveInput in(text);
            gwl::processing::CheckedTextIArchive archive(in);
            gwl::gui::registerViewTypes(archive, 2);
            running.unlock(archive);
            std::shared_ptr<gwl::gui::components::GwlSelection> selection, hover;
            archive >> selection;
            archive >> hover;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Closes the map again after a copy that opened it; the views go with the archive.
    void relock() {
        if (!running.isClosed()) {
            std::ostringstream text;
            boost::archive::text_oarchive out(text);
            gwl::gui::registerViewTypes(out, 2);
            running.lock(out);
        }
    }

    void attempt(const std::string& text, ViewTally& tally) {
        ++tally.attempts;
        const long long before = viewBytesInUse.load();
        const bool opened = unlock(text);
        if (opened || !running.isClosed()) {
            // Opened: the pairs replace the kept list, which is not the same memory; closed again.
            ++tally.loaded;
            relock();
        } else {
            ++tally.refused;
            const long long left = settledLeft(before);
            if (left > 0) {
                ++tally.leaking;
                tally.mostLeft = std::max(tally.mostLeft, left);
                if (const char* folder = std::getenv("GRIDWELL_DAMAGE_KEEP"); folder && tally.leaking <= 20)
                    std::ofstream(std::string(folder) + "/kept-view-leak-" + std::to_string(tally.attempts),
                                  std::ios::binary)
                        << text;
            }
        }
        if (running.size() != 26 || !running.isClosed()) {
            if (++tally.runningChanged <= 3)
                std::cerr << "the map changed: closed " << running.isClosed() << ", size " << running.size() << "\n";
            relock();
        }
    }

    void report(const char* name, const ViewTally& t) {
        std::cout << name << ": " << t.attempts << " reads, " << t.refused << " refused, " << t.loaded
                  << " opened the map; leaking " << t.leaking << " (at most " << t.mostLeft << " bytes), map changed "
                  << t.runningChanged << std::endl;
        EXPECT_EQ(t.attempts, t.refused + t.loaded);
        EXPECT_EQ(t.leaking, 0) << name;
        EXPECT_EQ(t.runningChanged, 0) << name;
    }

    gwl::processing::ViewModelMap running;
    std::string good;
};

TEST_F(KeptViewDamage, CutAtEveryLength) {
    ViewTally tally;
    // The map reads the list of views alone: from the first cut that holds the whole list on,
    // every longer one reopens the map, and no shorter one does.
    std::size_t firstOpened = good.size();
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const long loadedBefore = tally.loaded;
        attempt(good.substr(0, cut), tally);
        const bool opened = tally.loaded != loadedBefore;
        if (opened && firstOpened == good.size()) firstOpened = cut;
        if (cut > firstOpened) {
            EXPECT_TRUE(opened) << "a cut at " << cut << " after one at " << firstOpened;
        }
    }
    EXPECT_LT(firstOpened, good.size());
    EXPECT_GT(firstOpened, good.size() / 2);
    report("kept view cut", tally);
}

TEST_F(KeptViewDamage, EveryIntegerTokenReplaced) {
    ViewTally tally;
    const auto tokens = integerTokensOf(good);
    EXPECT_GT(tokens.size(), 300u);
    for (const auto& token : tokens)
        for (const char* value : {"0", "-1", "7", "2147483648", "18446744073709551615"})
            attempt(withToken(good, token, value), tally);
    report("kept view with integer tokens", tally);
}

// A view's links to other views (a connection's ends, a processor's pins) are read as their
// declared classes, so a damaged class number there can name that class itself instead of one of
// the view classes. Which tokens of the kept view do so depends on where its list puts the first
// such link, and that order follows the views' addresses, so the campaign above meets it only in
// some runs; here every cut of a view linked to plain objects of those classes makes one.
TEST(PlainLinkDamage, EveryCutOfAViewWithPlainLinksLeavesNothing) {
    namespace gc = gwl::gui::components;
    using tarsel::glint::components::AComponent;
    const auto views = gwl::gui::testkit::makeEveryView();
    std::shared_ptr<gc::GwlProcessorNode> processor;
    for (const auto& view : views.components)
        if (auto node = std::dynamic_pointer_cast<gc::GwlProcessorNode>(view); node && !processor) processor = node;
    ASSERT_TRUE(processor);
    processor->addInput(nullptr, AComponent::create<gc::GwlIO>());
    auto connection = gc::GwlConcreteConnection<gc::connectionTypes::IO>::create();
    connection->setSource(AComponent::create<gc::GwlComponent>());
    connection->setTarget(AComponent::create<gc::GwlComponent>());
    const struct {
        const char* name;
        std::shared_ptr<gc::GwlComponent> view;
        std::function<const gc::GwlComponent*(const gc::GwlComponent&)> plainLink;
    } cases[] = {
        {"a connection between plain components", connection,
         [](const gc::GwlComponent& read) -> const gc::GwlComponent* {
             const auto* c = dynamic_cast<const gc::GwlConnection*>(&read);
             return c ? c->getSource().get() : nullptr;
         }},
        {"a processor with a plain pin", processor,
         [](const gc::GwlComponent& read) -> const gc::GwlComponent* {
             const auto* p = dynamic_cast<const gc::GwlProcessorNode*>(&read);
             return p && !p->getInputs().empty() ? p->getInputs().back().get() : nullptr;
         }},
    };
    const auto read = [](const std::string& copy) {
        try {
            gwl::processing::BoundedArchiveInput in(copy);
            gwl::processing::CheckedTextIArchive archive(in);
            gwl::gui::registerViewTypes(archive, 2);
            std::shared_ptr<gc::GwlComponent> view;
            archive >> view;
            return view;
        } catch (const std::exception&) {
            return std::shared_ptr<gc::GwlComponent>();
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        {
            std::ostringstream out;
            boost::archive::text_oarchive archive(out);
            gwl::gui::registerViewTypes(archive, 2);
            archive << c.view;
            text = out.str();
        }
        // What the first reads and refusals make once (and the tooltip manager, which the first
        // probe of settledLeft makes) is made before anything is counted.
        {
            const auto whole = read(text);
            ASSERT_TRUE(whole);
            const gc::GwlComponent* link = c.plainLink(*whole);
            ASSERT_TRUE(link);
            ASSERT_TRUE(typeid(*link) == typeid(gc::GwlComponent) || typeid(*link) == typeid(gc::GwlIO));
        }
        for (std::size_t cut : {std::size_t{0}, text.size() / 2}) read(text.substr(0, cut));
        settledLeft(viewBytesInUse.load());
        long refused = 0, leaking = 0;
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            const long long before = viewBytesInUse.load();
            if (read(text.substr(0, cut)) != nullptr) continue;
            ++refused;
            if (const long long left = settledLeft(before); left > 0 && ++leaking <= 3)
                ADD_FAILURE() << "a cut at " << cut << " of " << text.size() << " leaves " << left << " bytes";
        }
        EXPECT_GT(refused, 0);
        EXPECT_EQ(leaking, 0);
    }
}

}  // namespace

namespace {

// One view text from a file (GRIDWELL_DAMAGE_VIEW=<file>), to look into one read the campaign found.
TEST_F(KeptViewDamage, OneTextFromAFile) {
    const char* path = std::getenv("GRIDWELL_DAMAGE_VIEW");
    if (!path) GTEST_SKIP() << "GRIDWELL_DAMAGE_VIEW names no file";
    const std::string text = tarsel::com::testing::fileText(path);
    ViewTally tally;
    attempt(text, tally);
    report(path, tally);
}

}  // namespace
