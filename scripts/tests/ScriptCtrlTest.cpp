// ctest-label: subsystem-24
// The script controller: made by the plug-in object on first use, its Lua state, the script lock
// and its handles, the module path, and the persistent pairs in the saved state.
#include <gtest/gtest.h>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/RecordedDialogs.h"
#include "processing/Graph.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/GridwellPlug.h"
#include "processing/HostInfoAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelArchiveTypes.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/lua/LuaException.h"

namespace {

using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::ScriptedInstance;
using tarsel::com::testing::ShortLockTimeouts;
using namespace std::chrono_literals;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The null check has to come first: getScriptCtrl makes the controller that findScriptCtrl merely
// looks up, so after any call of it the lookup could no longer show that none was there before.
TEST(ScriptCtrl, MadeOnFirstUseOnceWithAllStandardLibraries) {
    ScriptedInstance instance;
    EXPECT_EQ(instance.plug().findScriptCtrl(), nullptr);
    const auto first = instance.plug().getScriptCtrl();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(instance.plug().getScriptCtrl(), first);
    EXPECT_EQ(instance.plug().getHostInfoAdapter()->getScriptCtrl(), first);  // Lua plug-ins' road
    auto ctrl = instance.ctrl();
    EXPECT_EQ(ctrl->getPlug(), &instance.plug());
    EXPECT_NE(ctrl->getEditor(), nullptr);
    EXPECT_TRUE(ctrl->hasReducedApi());
    // Each name adds the first letter of its value's type, so ten tables give ten letters t. A
    // library that is absent would put an n, for nil, at its own place in the string, which tells
    // which one it was.
    instance.run(
        "libs = ''\n"
        "for _, name in ipairs({'_G','package','coroutine','table','io','os','string','bit32','math','debug'}) do\n"
        "  libs = libs .. type(_G[name]):sub(1, 1)\n"
        "end");
    EXPECT_EQ(instance.global("libs"), "tttttttttt");
}

TEST(ScriptCtrl, InitWithoutPlugDoesNothing) {
    PluginScriptCtrl ctrl(true);
    ctrl.init(nullptr);
    EXPECT_EQ(ctrl.getPlug(), nullptr);
    EXPECT_EQ(ctrl.getEditor(), nullptr);
    EXPECT_EQ(ctrl.getLuaState(), nullptr);
}

TEST(ScriptCtrl, APlugWithoutEditorKeepsAControllerWithoutState) {
    gwl::scripts::testkit::installFactory();
    gwl::processing::GridwellPlug plug;  // no wrapper: no editor
    // ADD_FAILURE only records the failure and does not leave the test, so the checks of the kept
    // controller below run in either case.
    try {
        plug.getScriptCtrl();
        ADD_FAILURE() << "no exception";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "GridwellEditor = NULL");
    }
    // The second call does not throw: it hands out the controller kept from the failed first call,
    // which knows its plug-in object but has no Lua state. Callers therefore can't take a returned
    // controller as proof that scripts can run.
    auto kept = std::dynamic_pointer_cast<PluginScriptCtrl>(plug.getScriptCtrl());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPlug(), &plug);
    EXPECT_EQ(kept->getLuaState(), nullptr);
    EXPECT_THROW(kept->executeString("x = 1"), tarsel::com::exceptions::IllegalStateException);
    // Its pairs still work.
    kept->setPersistPairs({{"k", "v"}});
    EXPECT_EQ(kept->getPersistPairs(), (Pairs{{"k", "v"}}));
}

// The first run finds counter nil and sets it to 1, the second reads that 1 and makes it 2, which
// a fresh state per run could not do.
TEST(ScriptCtrl, RunsShareOneStateAndFailuresLeaveItUsable) {
    ScriptedInstance instance;
    instance.run("counter = (counter or 0) + 1");
    instance.run("counter = counter + 1");
    EXPECT_EQ(instance.global("counter"), "2");
    try {
        instance.run("counter = 10\nerror('broken')");
        ADD_FAILURE() << "no exception";
    } catch (const tarsel::lua::ExecutionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("broken"), std::string::npos) << e.what();
    }
    EXPECT_EQ(instance.global("counter"), "10");  // what ran before the error stays done
    // Text that does not compile throws the same type as an error raised while running, so the
    // type alone does not tell a caller whether part of the script has already taken effect.
    EXPECT_THROW(instance.run("counter = 20 +"), tarsel::lua::ExecutionFailed);
    EXPECT_EQ(instance.global("counter"), "10");  // a syntax error runs nothing

    const tarsel::com::testing::TempFolder folder("gw-script-ctrl");
    const auto file = folder / "gridwell-script-ctrl-test.lua";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before executeFile reads it.
    std::ofstream(file) << "fromFile = 'yes'\n";
    instance.ctrl()->executeFile(file.string());
    EXPECT_EQ(instance.global("fromFile"), "yes");
    std::filesystem::remove(file);
    EXPECT_THROW(instance.ctrl()->executeFile(file.string()), tarsel::lua::ExecutionFailed);
}

// A finalizer runs with the watchdog off, so editor scripts may set none either; the refusal
// names their kind, and setmetatable without one (or with "__gc" hidden under __index) works.
TEST(ScriptCtrl, EditorScriptsAreRefusedFinalizersInTheirOwnWords) {
    ScriptedInstance instance;
    // The pcall turns the refusal into the pair false and message, so the run itself succeeds and
    // the text can be compared. The second call has __gc only inside the __index table, not as a
    // key of the metatable, and must pass. The third proves that an accepted metatable really
    // takes effect, as its __tostring supplies the text read back.
    instance.run(
        "local ok, message = pcall(setmetatable, {}, {__gc = function() while true do end end})\n"
        "refusal = tostring(ok) .. ': ' .. tostring(message)\n"
        "plain = getmetatable(setmetatable({}, {__index = {__gc = 1}})).__index.__gc\n"
        "keep = setmetatable({}, {__tostring = function() return 'kept' end})");
    EXPECT_EQ(instance.global("refusal"), "false: __gc metamethods are not available to editor scripts");
    EXPECT_EQ(instance.global("plain"), "1");
    EXPECT_EQ(instance.global("keep"), "kept");
    // The refusal is not a failure of the state: runs go on in it.
    instance.run("after = 1");
    EXPECT_EQ(instance.global("after"), "1");
}

TEST(ScriptCtrl, TheStateClosesWithTheController) {
    // A weak pointer watches the state without keeping it alive; a shared one held here would
    // itself prevent the close that the test looks for.
    std::weak_ptr<lua_State> state;
    {
        ScriptedInstance instance;
        state = instance.ctrl()->getLuaState();
        EXPECT_FALSE(state.expired());
    }
    EXPECT_TRUE(state.expired());
}

// ---- the script lock ----

TEST(ScriptLock, TwoCopiesOfAHandleHoldItUntilBothAreGone) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    // With the shortened timeout a run that can't get the lock gives up after about 50 ms, which
    // keeps the expected deadlock case quick.
    ShortLockTimeouts shortened(50ms);
    auto first = ctrl->getLock();
    auto second = first;
    // The run needs another thread because the holding thread may take the lock again, so a run on
    // this one would succeed even while the lock is held. The get() waits for the result, so the
    // two attempts never overlap.
    const auto runElsewhere = [&] {
        return std::async(std::launch::async,
                          [&] {
                              try {
                                  ctrl->executeString("ranElsewhere = (ranElsewhere or 0) + 1");
                                  return std::string("ran");
                              } catch (const tarsel::com::DeadLockException& e) {
                                  return std::string(e.what());
                              }
                          })
            .get();
    };
    first.reset();
    EXPECT_EQ(runElsewhere(), "deadlock exception");
    second.reset();
    EXPECT_EQ(runElsewhere(), "ran");
    EXPECT_EQ(instance.global("ranElsewhere"), "1");  // the failed run ran nothing
}

// The timeouts are not shortened here: the waiting run has to outlast the 100 ms check and still
// get the lock afterwards instead of failing with a deadlock exception.
TEST(ScriptLock, ARunWaitsForTheHolderAndTheHolderIsNotBlocked) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    auto handle = ctrl->getLock();
    ctrl->executeString("order = 'holder'");  // the holding thread takes it again at once
    std::atomic<bool> released{false};
    auto waiting = std::async(std::launch::async, [&] {
        ctrl->executeString("order = order .. ', waiting'");
        return released.load();
    });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    // The flag is set before the handle goes. In the other order the waiting thread could finish
    // its run and read false although it had waited correctly.
    released = true;
    handle.reset();
    EXPECT_TRUE(waiting.get());  // it ran only after the release
    EXPECT_EQ(instance.global("order"), "holder, waiting");
}

TEST(ScriptLock, AHandleMayBeReleasedOnAnotherThread) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    auto handle = ctrl->getLock();
    // The handle is moved, not copied, since a copy left on this thread would keep the lock held.
    // The lambda is mutable because reset changes its captured handle.
    std::thread([moved = std::move(handle)]() mutable { moved.reset(); }).join();
    ShortLockTimeouts shortened(50ms);
    // A third thread tries the lock, as this thread took it first and could enter again even if
    // the release elsewhere had had no effect.
    auto run = std::async(std::launch::async, [&] { ctrl->executeString("freed = true"); });
    EXPECT_NO_THROW(run.get());
    EXPECT_EQ(instance.global("freed"), "true");
}

// A failed getLock puts the controller's name before the message, while a run that times out on
// the same lock reports the bare "deadlock exception".
TEST(ScriptLock, GetLockFailsAtTheDeadlineWithItsOwnText) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    auto handle = ctrl->getLock();
    ShortLockTimeouts shortened(30ms);
    // The std::string return type copies the message while the exception still lives; a deduced
    // pointer type would carry its address out of the handler.
    auto other = std::async(std::launch::async, [&]() -> std::string {
        try {
            ctrl->getLock();
            return "locked";
        } catch (const tarsel::com::DeadLockException& e) {
            return e.what();
        }
    });
    EXPECT_EQ(other.get(), "PluginScriptCtrl: deadlock exception");
}

// ---- the module path ----

TEST(ScriptCtrl, AModuleFolderComesFirstWhateverItsName) {
    ScriptedInstance instance;
    const tarsel::com::testing::TempFolder parent("gw-script-modules");
    // The space, both kinds of quote and the backslash would break a path pasted unescaped into
    // Lua source text.
    const auto folder = parent / "gridwell 'quoted\\ folder\"";  // a quote last, too
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "gwltestmodule.lua") << "return { answer = 42 }\n";
    instance.ctrl()->addModuleFolder(folder.string());
    // The 6 is the length of "/?.lua", so the substring is exactly the first entry of
    // package.path: a folder name of 30 characters gives the first 36.
    instance.run("firstPath = package.path:sub(1, " + std::to_string(folder.string().size() + 6) +
                 ")\nanswer = require('gwltestmodule').answer");
    EXPECT_EQ(instance.global("firstPath"), folder.string() + "/?.lua");
    EXPECT_EQ(instance.global("answer"), "42");
}

// ---- the persistent pairs ----

TEST(PersistPairs, KeysAscendingValuesInTheirOrder) {
    PluginScriptCtrl ctrl(true);
    ctrl.setPersistValues("b", {"2"});
    ctrl.setPersistValues("a", {"x", "y"});
    EXPECT_EQ(ctrl.getPersistPairs(), (Pairs{{"a", "x"}, {"a", "y"}, {"b", "2"}}));
    ctrl.setPersistValues("a", {});
    EXPECT_EQ(ctrl.getPersistPairs(), (Pairs{{"b", "2"}}));
    ctrl.setPersistPairs({{"z", "1"}, {"c", "3"}, {"z", "0"}});
    EXPECT_EQ(ctrl.getPersistPairs(), (Pairs{{"c", "3"}, {"z", "1"}, {"z", "0"}}));
    EXPECT_EQ(ctrl.getPersistValues("z"), (std::vector<std::string>{"1", "0"}));
}

TEST(PersistPairs, TravelThroughAChunkIntoASecondInstance) {
    ScriptedInstance first;
    first.run("gwl.setPersistData('b', {'2'})\ngwl.setPersistData('a', {'x', 'y'})");
    ScriptedInstance second;
    // The old pair is there to show that a load replaces the pairs instead of merging into them.
    second.ctrl()->setPersistPairs({{"old", "gone"}});
    ASSERT_GT(second.host.setChunk(first.host.getChunk()), 0);
    EXPECT_EQ(second.ctrl()->getPersistPairs(), (Pairs{{"a", "x"}, {"a", "y"}, {"b", "2"}}));
    second.run("got = table.concat(gwl.getPersistData('a'), ',')");
    EXPECT_EQ(second.global("got"), "x,y");
}

/// A class of its own for one place of the class order, of which no object is stored.
template <int Place>
struct FirstGenerationPlace {
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

// The comma fold registers the types from left to right. First shifts the numbers so that two
// calls use different types, here 0 to 18 and 100 to 125; a type registered a second time would
// take no new place.
template <int First, int... Places>
void reservePlaces(boost::archive::text_oarchive& ar, std::integer_sequence<int, Places...>) {
    (ar.register_type<FirstGenerationPlace<First + Places>>(), ...);
}

/// The state of `plug`'s empty circuit as the first generation wrote it (version 0): its class
/// order (the graph's classes, then twelve processors and seven model classes, later the 26 view
/// classes; only their number matters while none is stored), no view-model map and no
/// persistent pairs, which came later.
std::vector<char> firstGenerationState(gwl::processing::GridwellPlug& plug) {
    std::ostringstream stream;
    {
        boost::archive::text_oarchive ar(stream);
        ar.register_type<gwl::processing::HostInfoAdapter>();
        ::processing::registerGraphArchiveClasses(ar);
        // Twelve processors and seven model classes make the 19 places.
        reservePlaces<0>(ar, std::make_integer_sequence<int, 19>());
        const std::shared_ptr<gwl::processing::IHostInfo> info = plug.getHostInfoAdapter();
        ar << info;
        const std::shared_ptr<::processing::Graph> graph = plug.getGraph();
        ar << graph;
        reservePlaces<100>(ar, std::make_integer_sequence<int, 26>());  // the views' 26 places
        gwl::processing::registerViewModelMap(ar);
        const std::string viewText;
        ar << viewText;
        // The null pointer is still written, so the field keeps its place in the stream.
        const std::shared_ptr<gwl::processing::IViewModelMap> noMap;
        ar << noMap;
    }
    // The adapter's class version ends the first line: this build's is 2.
    std::string text = stream.str();
    const std::size_t lineEnd = text.find('\n');
    // The length test keeps lineEnd - 2 from wrapping below zero. If the adapter's version ever
    // changes, the throw stops the test here instead of letting it patch an unrelated character.
    if (lineEnd == std::string::npos || lineEnd < 2 || text.compare(lineEnd - 2, 2, " 2") != 0)
        throw std::logic_error("unexpected first line: " + text.substr(0, lineEnd));
    // One digit replaces another, so a first line ending in " 2" ends in " 0" and nothing after it
    // shifts.
    text[lineEnd - 1] = '0';
    return std::vector<char>(text.begin(), text.end());
}

// A state without the pairs field leaves the current pairs alone, whereas a state whose field is
// empty clears them. Both loads go into the same instance, so the second starts from the pairs
// that survived the first.
TEST(PersistPairs, AStateOfVersion0KeepsThePairsThere) {
    ScriptedInstance source;
    const std::vector<char> old = firstGenerationState(source.plug());
    ScriptedInstance loaded;
    loaded.ctrl()->setPersistPairs({{"kept", "1"}, {"kept", "2"}});
    gwl::gui::testkit::RecordedDialogs dialogs;
    ASSERT_EQ(loaded.host.setChunk(old), static_cast<intptr_t>(old.size()));
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    EXPECT_EQ(loaded.ctrl()->getPersistPairs(), (Pairs{{"kept", "1"}, {"kept", "2"}}));
    // A state of this build replaces them, by none when it holds none.
    ASSERT_GT(loaded.host.setChunk(source.host.getChunk()), 0);
    EXPECT_TRUE(loaded.ctrl()->getPersistPairs().empty());
}

TEST(PersistPairs, SavingWithoutControllerWritesNoneAndMakesNone) {
    ScriptedInstance empty;
    const auto chunk = empty.host.getChunk();
    // The lookup must be findScriptCtrl, here and for the fresh instance below, because
    // getScriptCtrl would make the very controller whose presence is being tested.
    EXPECT_EQ(empty.plug().findScriptCtrl(), nullptr);
    ScriptedInstance loaded;
    loaded.ctrl()->setPersistPairs({{"mine", "1"}});
    ASSERT_GT(loaded.host.setChunk(chunk), 0);
    EXPECT_TRUE(loaded.ctrl()->getPersistPairs().empty());
    // And a load makes the controller that takes the pairs.
    ScriptedInstance fresh;
    ASSERT_GT(fresh.host.setChunk(chunk), 0);
    EXPECT_NE(fresh.plug().findScriptCtrl(), nullptr);
}

}  // namespace
