// ctest-label: subsystem-8
// Loading Lua plug-ins: locations with arguments, the configuration, the parameters, every error
// text of a table of broken scripts, reload and the log.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "processing/parameter/Parameter.h"
#include "processing/testing/LuaTestKit.h"

namespace {

using gwl::processing::LuaImpl;
using processing::testkit::Loaded;
using processing::testkit::luaFixture;
using processing::testkit::TempScript;

// Checks the rules for a location as a pure text function. No file is touched here: the paths in
// the table need not exist, since parseLocation only returns the path part and fills the map it is
// given.
TEST(LuaPluginLoad, LocationsSplitIntoPathAndArguments) {
    struct Case {
        std::string location;
        std::string path;
        std::map<std::string, std::string> arguments;
    };
    // The first "////" is the divider and later ones belong to a value, as in the k=1 row, where x
    // keeps "/y////z". Runs of spaces and tabs both divide pairs, so that row sets k to 1, then to
    // 2. A single pair that does not fit empties the whole map: "g-ain=1 mode=fast" loses mode as
    // well. The path is returned in every row.
    const std::vector<Case> cases = {
        {"", "", {}},
        {"/s/a.lua", "/s/a.lua", {}},
        {"/s/a.lua////gain=0.5 mode=fast", "/s/a.lua", {{"gain", "0.5"}, {"mode", "fast"}}},
        {"/s/a.lua////k=1  k=2\tx=/y////z", "/s/a.lua", {{"k", "2"}, {"x", "/y////z"}}},  // later pairs win
        {"/s/a.lua////g-ain=1 mode=fast", "/s/a.lua", {}},  // one bad key: no argument at all
        {"/s/a.lua////g_ain=1", "/s/a.lua", {}},
        {"/s/a.lua////gain=", "/s/a.lua", {}},
        {"/s/a.lua//// gain=1", "/s/a.lua", {}},
        {"/s/a.lua////", "/s/a.lua", {}},
    };
    for (const Case& c : cases) {
        // A new map for each row, so that pairs from an earlier row cannot turn up where none are
        // expected.
        std::map<std::string, std::string> arguments;
        EXPECT_EQ(LuaImpl::parseLocation(c.location, arguments), c.path) << c.location;
        EXPECT_EQ(arguments, c.arguments) << c.location;
    }
}

TEST(LuaPluginLoad, ArgumentsArePublishedAsTheGlobalArgs) {
    Loaded withArguments(luaFixture("probe.lua") + "////gain=0.5 mode=fast");
    // Values reach the script as strings, hence '0.5' in quotes. Lua compares plain tables by
    // identity, so initArgs == __args demands one table under two names, not two tables with equal
    // content.
    EXPECT_EQ(withArguments.run("assert(__args.gain == '0.5' and __args.mode == 'fast' and initArgs == __args)"), "");
    Loaded badKey(luaFixture("probe.lua") + "////g-ain=0.5 mode=fast");
    // After a bad key the global is nil, not an empty table, exactly as for a location without
    // arguments in the next case.
    EXPECT_EQ(badKey.run("assert(__args == nil)"), "");
    Loaded none(luaFixture("probe.lua"));
    EXPECT_EQ(none.run("assert(__args == nil)"), "");
}

TEST(LuaPluginLoad, AWorkingScriptIsConfiguredAndReported) {
    Loaded probe(luaFixture("probe.lua"));
    LuaImpl& impl = *probe.impl;
    EXPECT_TRUE(impl.isValid());
    // Compared for equality instead of testing one bit, so any further flag set by an ordinary
    // load fails here.
    EXPECT_EQ(impl.getStateFlags(), std::uint32_t{LuaImpl::Valid});
    // Six bits are set, as many as the callbacks that the log below reports with "yes".
    EXPECT_EQ(impl.getCallbackMask(), 0x3Fu);
    EXPECT_EQ(impl.numInputs(), 2);
    EXPECT_EQ(impl.numOutputs(), 2);
    EXPECT_EQ(impl.getErrorText(), "");
    ::processing::PluginInfo info;
    // Set before the call so that the check at the end can show that getPluginInfo fills in the
    // record it is given and does not reset the fields it has no value for.
    info.uid = 77;
    impl.getPluginInfo(info);
    EXPECT_EQ(info.name, "probe.lua");  // an empty name gives the file name
    EXPECT_EQ(info.vendor, "probe maker");
    EXPECT_EQ(info.plugin_type, ::processing::PluginInfo::Lua);
    EXPECT_EQ(info.is_synth, 0);
    EXPECT_EQ(info.uid, 77);  // left alone
    // Parameters in byte order of their names, whatever the script's order.
    ASSERT_EQ(probe.parameters.size(), 2u);
    EXPECT_EQ(probe.parameters[0]->getName(), "a");
    EXPECT_FLOAT_EQ(probe.parameters[0]->getValue(), 0.25f);
    EXPECT_EQ(probe.parameters[1]->getName(), "b");
    EXPECT_FLOAT_EQ(probe.parameters[1]->getValue(), 1.0f);
    EXPECT_EQ(probe.parameters[0]->getIndex(), 0);
    // The audio configuration: block size first, sample rate second.
    EXPECT_EQ(probe.numbers("audioConfig"), (std::vector<double>{64, 44100}));
    // The whole log of a load, in order. Adjacent string literals are joined, so the callback
    // report is one entry with line breaks inside it and the list has seven entries.
    const std::vector<std::string> expected = {
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one entry of several lines
        "[INFO] script callbacks detected:\n    lcProcess: yes\n    lcProcessMidi: yes\n    lcSetAudioConfig: yes\n"
        "    lcInit: yes\n    lcOnSave: yes\n    lcOnLoad: yes\n",
        "[INFO] " + luaFixture("probe.lua") + " loaded:",
        "[INFO] numInChannels: 2",
        "[INFO] numOutChannels: 2",
        "[INFO] numParameter: 2",
        "[INFO] valid: yes",
        "[DESCRIPTION] records its callbacks",
    };
    // lines() gives the entries without the time that getLogLines carries, which makes them
    // comparable with fixed texts.
    EXPECT_EQ(probe.lines(), expected);
    // Every line carries the local time as " HH:MM:SS ".
    const std::string first = impl.getLogLines().front();
    // The stamp is ten characters long: spaces at 0 and 9, colons at 3 and 6. FakeEditor further
    // down cuts off the same ten.
    EXPECT_EQ(first[0], ' ');
    EXPECT_EQ(first[3], ':');
    EXPECT_EQ(first[6], ':');
    EXPECT_EQ(first[9], ' ');
}

TEST(LuaPluginLoad, BrokenScriptsGiveTheirErrorTexts) {
    // The second value limits loading: the endless-load.lua row expects its 300 ms in the message.
    processing::testkit::LuaBudgets::set(std::chrono::milliseconds(50), std::chrono::milliseconds(300));
    // Expected lines in order of appearance: each line's start and a text it contains (Lua
    // shortens long file names in its messages, so the file is matched by its last part).
    struct Line {
        std::string start;
        std::string contains;
    };
    struct Case {
        std::string script;
        std::vector<Line> lines;
        bool valid;  // the node's validity
    };
    // The last field is not the "valid:" line of the log. init-fails.lua logs "valid: no" and
    // still expects true, because isValid speaks for the configuration only. The rows with false
    // are those whose script did not load or whose gpConfig.type was refused.
    const std::vector<Case> cases = {
        {"syntax.lua", {{"[ERROR] loading script failed: ", "syntax.lua:2: unexpected symbol near <eof>"}}, false},
        {"runtime-main.lua", {{"[ERROR] loading script failed: ", "runtime-main.lua:1: broken at load"}}, false},
        {"endless-load.lua", {{"[ERROR] loading script failed: ", "script stopped: it ran longer than 300 ms"}}, false},
        {"no-config.lua",
         {{"[ERROR] missing gpConfig", ""},
          {"[ERROR] invalid gpConfig.type: ", ""},
          {"[WARNING] missing gpConfig.numInChannels", ""},
          {"[WARNING] missing gpConfig.numOutChannels", ""},
          {"[INFO] valid: no", ""},
          {"[DESCRIPTION] ", ""}},
         false},
        {"wrong-type.lua", {{"[ERROR] invalid gpConfig.type: vst", ""}, {"[INFO] valid: no", ""}}, false},
        {"channels.lua",
         {{"[WARNING] missing gpConfig.numOutChannels", ""},
          {"[ERROR] num input > 64", ""},
          {"[INFO] numInChannels: 65", ""},
          {"[INFO] numOutChannels: 0", ""},
          {"[INFO] valid: no", ""}},
         true},
        {"too-many-outputs.lua",
         {{"[ERROR] num size > 64", ""}, {"[INFO] numInChannels: 2", ""}, {"[INFO] numOutChannels: 100", ""}},
         true},
        {"init-fails.lua",
         {{"[ERROR] calling lcInit failed: ", "init-fails.lua:2: init broke"}, {"[INFO] valid: no", ""}},
         true},
        {"audio-config-fails.lua",
         {{"[ERROR] calling lcSetAudioConfig failed: ", "audio-config-fails.lua:2: no such rate"},
          {"[INFO] valid: no", ""}},
         true},
        {"missing.lua", {{"[ERROR] loading script failed: cannot open " + luaFixture("missing.lua"), ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto start = std::chrono::steady_clock::now();
        Loaded loaded(luaFixture(c.script));
        // Far above the 300 ms budget, so a slow machine passes while a stop that comes seconds
        // late does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const auto lines = loaded.lines();
        std::size_t at = 0;
        for (const Line& expected : c.lines) {
            // The search only moves forward, so other lines may lie between two expected ones but
            // their order must hold. rfind with position 0 tests just the start of a line, and an
            // empty `contains` is found in every line. After a match `at` stays where it is; the
            // next expected line has another start and moves it on.
            while (at < lines.size() &&
                   (lines[at].rfind(expected.start, 0) != 0 || lines[at].find(expected.contains) == std::string::npos))
                ++at;
            EXPECT_LT(at, lines.size()) << "missing or out of order: " << expected.start << expected.contains
                                        << "\nlog: " << ::testing::PrintToString(lines);
        }
        EXPECT_EQ(loaded.impl->isValid(), c.valid);
        // Scripts that failed to load get a block too. Processing must return and write neither
        // samples nor silence over the 9.0 that the outputs hold beforehand.
        loaded.block(8);
        EXPECT_EQ(loaded.out[0], std::vector<float>(8, 9.0f));  // outputs left alone
    }
    Loaded missing(luaFixture("missing.lua"));
    // The error text words the failure differently from the log, which says "cannot open" for the
    // same file.
    EXPECT_EQ(missing.impl->getErrorText(), luaFixture("missing.lua") + " not found");
    EXPECT_EQ(missing.impl->getCallbackMask(), 0u);
    // The budgets do not belong to a Loaded object, so they would stay in force for later tests.
    // The checks above are EXPECTs, which do not leave the test, so a failed one does not skip
    // this line.
    processing::testkit::LuaBudgets::set(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
}

TEST(LuaPluginLoad, ChannelCountsReadTheLeadingDigits) {
    struct Case {
        std::string value;
        std::int32_t count;
    };
    // Each value is pasted into the script as Lua source, so the quoted ones are strings and 3 is
    // a number. A leading space is skipped, reading stops at the first character that is no digit
    // ("3.9" gives 3), and without leading digits the count is 0. A negative count also ends as 0.
    for (const Case& c :
         std::vector<Case>{{"'2x'", 2}, {"'x2'", 0}, {"' 7'", 7}, {"'-1'", 0}, {"3", 3}, {"'3.9'", 3}}) {
        TempScript script("count.lua");
        script.write("gpConfig = { type = 'gwl_lua_plugin', numInChannels = " + c.value + ", numOutChannels = 1 }");
        Loaded loaded(script.path);
        EXPECT_EQ(loaded.impl->numInputs(), c.count) << c.value;
    }
}

TEST(LuaPluginLoad, ReloadKeepsParametersOrRefusesForGood) {
    TempScript script("flanger.lua");
    const std::string twoParameters =
        "gpConfig = { type = 'gwl_lua_plugin', name = '', author = 'first', numInChannels = 2,"
        " numOutChannels = 2 }\ngpParameterSetup = { depth = 0.5, rate = 2 }\n";
    script.write(twoParameters);
    Loaded loaded(script.path);
    EXPECT_EQ(loaded.impl->getPluginName(), "flanger.lua");
    // Parameters are sorted by name, so index 0 is depth and not rate. The pointer is kept to
    // compare it after the reload.
    auto depth = loaded.parameters[0];
    ASSERT_TRUE(depth);
    // The listener is given as a function name. This script defines no onDepth; the one written
    // next does, so the later change arrives only if the listener survives the reload and finds
    // the new function.
    EXPECT_EQ(loaded.run("gwl.plug:addParameterListener('depth', 'onDepth')"), "");
    depth->setValue(0.9f);
    // Same counts: the same parameter objects, back at their initial values, listeners kept.
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "gpParameterSetup = { depth = 0.5, rate = 2 }\nfunction onDepth(n, v) seen = v end\n");
    loaded.impl->reload();
    EXPECT_EQ(loaded.parameters[0], depth);
    EXPECT_FLOAT_EQ(depth->getValue(), 0.5f);
    depth->setValue(0.75f);
    // 0.75 is exact in float and in double, so the value can pass through the float parameter and
    // still be compared as a double.
    EXPECT_DOUBLE_EQ(loaded.number("seen"), 0.75);
    ::processing::PluginInfo info;
    loaded.impl->getPluginInfo(info);
    EXPECT_EQ(info.vendor, "first");  // a key the new script dropped keeps its value
    EXPECT_TRUE(loaded.impl->isValid());
    // Without gpConfig the earlier configuration stays.
    script.write("gpParameterSetup = { depth = 0.5, rate = 2 }\n");
    loaded.impl->reload();
    EXPECT_TRUE(loaded.logged("[ERROR] missing gpConfig"));
    EXPECT_TRUE(loaded.impl->isValid());
    // One parameter more: refused, and from then on every reload is ignored.
    script.write(twoParameters + "gpParameterSetup.width = 1\n");
    loaded.impl->reload();
    EXPECT_TRUE(loaded.logged("[ERROR] i/o,parameter cofiguration changed, please remove and re-add"));
    // Equality again: the Valid flag must be gone, not merely joined by ReloadRefused.
    EXPECT_EQ(loaded.impl->getStateFlags(), std::uint32_t{LuaImpl::ReloadRefused});
    // Counting lines shows that the next reload does nothing at all, since even a second refusal
    // would add one.
    const std::size_t linesBefore = loaded.lines().size();
    loaded.impl->reload();
    EXPECT_EQ(loaded.lines().size(), linesBefore);
}

TEST(LuaPluginLoad, AFailingProcessIsLoggedOnceAndRevivedByAReload) {
    TempScript script("boom.lua");
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "function lcProcess(n) error('boom') end\n");
    Loaded loaded(script.path);
    // Five failing blocks may leave one error line only. One line for each block would soon push
    // the older entries out of the log, which has a limited length.
    for (int i = 0; i < 5; ++i) loaded.block(16);
    EXPECT_EQ(loaded.count("[ERROR] " + script.path + ":2: boom"), 1u);
    EXPECT_FALSE(loaded.impl->getStateFlags() & LuaImpl::Valid);
    EXPECT_TRUE(loaded.impl->isValid());  // the node's validity is the configuration's
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "function lcProcess(n) gwl.plug:setChannel(1, {5}) end\n");
    loaded.impl->reload();
    loaded.block(4);
    // The script hands over one sample for a block of four: Lua's channel 1 is out[0], its first
    // sample becomes 5, and the three it does not supply keep their 9.
    EXPECT_EQ(loaded.out[0], (std::vector<float>{5, 9, 9, 9}));
}

TEST(LuaPluginLoad, ScriptsThatHangOrHarmAreStoppedInTheAudioCallback) {
    struct Case {
        std::string script;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{{"endless-process.lua", "script stopped: it ran longer than 50 ms"},
                                           {"process-exit.lua", "os.exit is not available to plug-in scripts"},
                                           {"process-memory.lua", "not enough memory"},
                                           {"process-error.lua", "boom"}}) {
        SCOPED_TRACE(c.script);
        Loaded loaded(luaFixture(c.script));
        const auto start = std::chrono::steady_clock::now();
        // The second block shows that a stopped script stays stopped: it must neither run into the
        // limit again nor add a second error line.
        loaded.block(64);
        loaded.block(64);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(loaded.loggedLike("[ERROR] ", c.error)) << ::testing::PrintToString(loaded.lines());
        EXPECT_EQ(loaded.count("[ERROR] "), 1u);
        EXPECT_FALSE(loaded.impl->getStateFlags() & LuaImpl::Valid);
    }
}

TEST(LuaPluginLoad, TheLogKeepsAtMost501Lines) {
    Loaded loaded(luaFixture("probe.lua"));
    const std::size_t start = loaded.lines().size();
    // Each line is numbered with its own index in the log, so the front line after the cut tells
    // directly how many entries went.
    for (std::size_t i = start; i < 501; ++i) loaded.impl->logInfo("line " + std::to_string(i));
    EXPECT_EQ(loaded.lines().size(), 501u);
    loaded.impl->logTagged("TAG", "two\nlines");
    const auto lines = loaded.lines();
    // The 502nd entry triggers the cut: entries 0 to 249 go, 251 remain and the new one makes 252.
    // A text with a line break counts as one entry.
    ASSERT_EQ(lines.size(), 252u);
    EXPECT_EQ(lines.front(), "[INFO] line 250");
    EXPECT_EQ(lines.back(), "[TAG] two\nlines");
    loaded.impl->logWarning("w");
    loaded.impl->logTrace("t");
    EXPECT_EQ(loaded.lines().back(), "[TRACE] t");
    EXPECT_EQ(loaded.lines()[252], "[WARNING] w");
}

struct FakeEditor : LuaImpl::IScriptEditor {
    std::vector<std::string> lines;
    std::function<void()> reload;
    // Drops the ten characters of the time stamp so that the entries equal those of lines().
    // substr throws for a line shorter than that.
    void appendLog(const std::string& line) override { lines.push_back(line.substr(10)); }
    void setReloadAction(std::function<void()> action) override { reload = std::move(action); }
};

TEST(LuaPluginLoad, AnOpenedEditorGetsEveryLineThenEachNewOne) {
    auto editor = std::make_shared<FakeEditor>();
    int width = 0, height = 0;
    LuaImpl::setEditorCreator([&](const std::shared_ptr<gwl::processing::IEditorWindow>&, int w, int h) {
        width = w, height = h;
        return editor;
    });
    Loaded loaded(luaFixture("probe.lua"));
    // With the lines of the load this stays below 501, so nothing is cut before the editor opens
    // and it must receive the complete log.
    for (int i = 0; i < 300; ++i) loaded.impl->logInfo(std::to_string(i));
    std::pair<int, int> announced{};
    loaded.impl->gwl::processing::APluginImpl::PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& event) {
            std::pair<std::pair<int, int>, std::pair<int, int>> sizes{};
            tarsel::com::getValue(event.value, sizes);
            // The implementation spells this name with a space.
            if (event.name == "editor size") announced = sizes.second;
        });
    loaded.impl->openEditor(nullptr);
    EXPECT_EQ(announced, (std::pair<int, int>{730, 300}));
    EXPECT_EQ(width, 730);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(editor->lines, loaded.lines());
    loaded.impl->logInfo("later");
    EXPECT_EQ(editor->lines.back(), "[INFO] later");
    ASSERT_TRUE(editor->reload);
    editor->reload();
    EXPECT_TRUE(loaded.logged("[INFO] valid: yes"));
    // "[INFO] valid: yes" was already logged by the first load, so it is this line that proves the
    // reload: the editor's last entry was "later" and is now the end of a new load report.
    EXPECT_EQ(editor->lines.back(), "[DESCRIPTION] records its callbacks");
    loaded.impl->closeEditor(nullptr);
    loaded.impl->logInfo("after close");
    // The test still holds the editor, so its lines can be read after closing.
    EXPECT_NE(editor->lines.back(), "[INFO] after close");
    // The creator is held statically and refers to local variables of this test, so it must be
    // taken out before they go.
    LuaImpl::setEditorCreator(nullptr);
}

}  // namespace
