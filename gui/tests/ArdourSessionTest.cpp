// ctest-label: subsystem-6
// Gridwell in a real DAW: Debian's Ardour, run headless by its Lua interpreter on a JACK server
// of the test's own (the dummy driver, so the blocks come at a real host's pace from JACK's
// real-time thread). A session with two tracks, each with its own Gridwell instance, is saved;
// each instance is given a circuit of its own in the session file; Ardour loads the session (it
// hands the chunks to the instances), runs the engine, moves a host parameter of one instance and
// saves it again (it asks the instances for their chunks while audio runs). Each chunk Ardour then
// holds must still play its own circuit and carry what was moved in it, and only there. Skipped
// where Ardour or JACK is not installed (packages ardour and jackd2), and where JACK fails under
// Ardour on a loaded machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gui/testing/VolumeThenPan.h"
#include "platform/host/HostedEffect.h"
#include "tarsel/com/testing/TestFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tarsel::com::testing::fileBytes;
using tarsel::com::testing::fileText;

constexpr std::string_view base64Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const std::vector<char>& bytes) {
    std::string text;
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 | static_cast<unsigned char>(bytes[k + 1]) << 8 |
                           static_cast<unsigned char>(bytes[k + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += base64Letters[(v >> shift) & 63];
    }
    if (k < bytes.size()) {
        const bool two = k + 1 < bytes.size();
        const unsigned v =
            static_cast<unsigned char>(bytes[k]) << 16 | (two ? static_cast<unsigned char>(bytes[k + 1]) << 8 : 0u);
        text += base64Letters[v >> 18];
        text += base64Letters[(v >> 12) & 63];
        text += two ? base64Letters[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<char> fromBase64(std::string_view text) {
    std::vector<char> bytes;
    unsigned v = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t value = base64Letters.find(c);
        if (value == std::string_view::npos) continue;  // padding and line breaks
        v = (v << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((v >> bits) & 0xff));
        }
    }
    return bytes;
}

/// The text of the chunk element of the track named `route` in Ardour's session file, with where
/// it stands; npos when the track or its chunk is missing.
struct ChunkPlace {
    std::size_t begin = std::string::npos, end = std::string::npos;
};

ChunkPlace chunkOfTrack(const std::string& session, const std::string& route) {
    const std::size_t track = session.find("<Route ");
    for (std::size_t at = track; at != std::string::npos; at = session.find("<Route ", at + 1)) {
        const std::size_t tagEnd = session.find('>', at);
        if (session.substr(at, tagEnd - at).find(" name=\"" + route + "\"") == std::string::npos) continue;
        const std::size_t next = session.find("<Route ", at + 1);
        const std::size_t open = session.find("<chunk", at);
        if (open == std::string::npos || (next != std::string::npos && open > next)) return {};
        const std::size_t begin = session.find('>', open) + 1;
        return {begin, session.find("</chunk>", begin)};
    }
    return {};
}

/// A JACK server of the test's own, with the dummy driver; stopped with the rig.
class JackServer {
public:
    /// Its messages (the late blocks of a loaded machine among them) go to `log`. Its clients
    /// get 10 s to answer it instead of half a second, for a loaded machine (where JACK can still
    /// lose Ardour: see `failedInJack`).
    JackServer(const std::string& name, const fs::path& log) {
        std::vector<std::string> words = {"jackd", "-n", name,    "-t", "10000", "-d",
                                          "dummy", "-r", "48000", "-p", "256"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawnp(&pid, "jackd", &files, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~JackServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    bool started() const { return pid > 0; }

private:
    pid_t pid = -1;
};

bool onPath(const std::string& program) {
    return std::system(("command -v '" + program + "' > /dev/null 2>&1").c_str()) == 0;
}

const fs::path scanner = "/usr/lib/ardour7/ardour-vst-scanner";

/// Whether Ardour's run failed in JACK itself: on a loaded machine JACK's client library lost its
/// server ("Cannot callback the server in notification thread"), Ardour could not register its
/// ports and then crashed, before or without any call of Gridwell's. Such a run says nothing of
/// Gridwell and skips the test.
bool failedInJack(int status, const std::string& output) {
    return status != 0 && (output.find("Cannot callback the server") != std::string::npos ||
                           output.find("Failed to register port") != std::string::npos ||
                           output.find("the JACK server did not answer") != std::string::npos);
}

struct ArdourRig {
    const fs::path plugin = GRIDWELL_BINARY_DIR "/main/gridwellEffect.so";
    const fs::path tool = GRIDWELL_BINARY_DIR "/demo-circuit";
    const tarsel::com::testing::TempFolder folder{"gw-ardour-session"};
    const fs::path home = folder / "home", pluginFolder = folder / "vst" / "gridwell",
                   sessionFolder = folder / "circuits";
    const std::string server = "gw-test-" + std::to_string(getpid());

    std::string missing() const {
        if (!fs::exists(plugin) || !fs::exists(tool)) return "gridwellEffect.so or demo-circuit is not built";
        if (!onPath("ardour7-lua") || !fs::exists(scanner)) return "Ardour is not installed (package ardour)";
        if (!onPath("jackd")) return "JACK is not installed (package jackd2)";
        return {};
    }

    /// Ardour's own settings, caches and the plug-in's folder stay inside the test's folder.
    std::string environment() const {
        return "env HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / ".config").string() +
               "' XDG_CACHE_HOME='" + (home / ".cache").string() + "' LXVST_PATH='" + pluginFolder.string() +
               "' JACK_DEFAULT_SERVER='" + server + "' JACK_NO_AUDIO_RESERVATION=1 ";
    }

    /// Runs a command in that environment; its exit code, its output in `output`.
    int run(const std::string& command, std::string& output) const {
        const fs::path out = folder / "output.txt";
        const int status = std::system((environment() + command + " > '" + out.string() + "' 2>&1").c_str());
        output = fileText(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int runLua(const std::string& name, const std::string& body, std::string& output) const {
        const fs::path script = folder / (name + ".lua");
        std::ofstream(script) << "local dir = '" << sessionFolder.string() << "'\n"
                              << R"(AudioEngine:set_backend("JACK", "", "")
local started = false
for _ = 1, 100 do
  if AudioEngine:start(false) == 0 then started = true; break end
  ARDOUR.LuaAPI.usleep(100000)
end
assert(started, "the JACK server did not answer")
)" << body;
        return run("timeout 180 ardour7-lua '" + script.string() + "'", output);
    }

    std::vector<char> circuit(float volume, float pan) const {
        const fs::path path = folder / ("circuit-" + std::to_string(volume) + ".chunk");
        std::string report;
        const std::string command = "'" + tool.string() + "' --volume " + std::to_string(volume) + " --pan " +
                                    std::to_string(pan) + " '" + path.string() + "'";
        if (run(command, report) != 0) return {};
        return fileBytes(path);
    }
};

/// Plays noise through `chunk` in a fresh instance at the circuit's gains; the first host
/// parameter must hold `firstParameter`.
void expectPlaysVolumeAndPan(const std::string& plugin, const std::vector<char>& chunk, float volume, float pan,
                             float firstParameter) {
    std::string error;
    auto effect = gridwell::host::HostedEffect::load(plugin, error);
    ASSERT_TRUE(effect) << error;
    constexpr int frames = 256;
    effect->start(48000.0f, frames);
    ASSERT_NE(effect->setChunk(chunk), 0) << "the chunk Ardour kept was refused";
    EXPECT_FLOAT_EQ(effect->getParameter(0), firstParameter);
    gwl::gui::testkit::expectVolumeThenPan(*effect, volume, pan, frames, 4);
}

TEST(ArdourSession, EachInstanceKeepsItsCircuitThroughASaveAndAReload) {
    ArdourRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    fs::create_directories(rig.pluginFolder);
    fs::copy_file(rig.plugin, rig.pluginFolder / "gridwellEffect.so");
    if (fs::exists(rig.plugin.parent_path() / "Gridwell.bridge"))
        fs::copy_file(rig.plugin.parent_path() / "Gridwell.bridge", rig.pluginFolder / "Gridwell.bridge");
    const JackServer jack(rig.server, rig.folder / "jackd.txt");
    ASSERT_TRUE(jack.started());

    // Ardour learns of a VST 2 plug-in through its scanner, which loads it in a process of its own:
    // Ardour's first start notes the new file in its scan log, the scanner then indexes it, and
    // the next start lists it (as Ardour's window does it through its plug-in manager).
    std::string output;
    int status = rig.runLua("discover", "print('discovered')\n", output);
    if (failedInJack(status, output)) GTEST_SKIP() << "JACK failed under Ardour here:\n" << output;
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(rig.run("env LD_LIBRARY_PATH=/usr/lib/ardour7 '" + scanner.string() + "' -f '" +
                          (rig.pluginFolder / "gridwellEffect.so").string() + "'",
                      output),
              0)
        << output;

    status = rig.runLua("create", R"(
local s = create_session(dir, "circuits", 48000)
assert(s, "no session")
for _, name in ipairs({"GwA", "GwB"}) do
  local t = s:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  local p = ARDOUR.LuaAPI.new_plugin(s, "Gridwell Effect", ARDOUR.PluginType.LXVST, "")
  assert(not p:isnil(), "Ardour does not know Gridwell Effect")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "the plug-in was not added")
end
assert(s:save_state("", false, false, false, false, false) == 0, "the session was not saved")
print("created")
close_session()
)",
                        output);
    if (failedInJack(status, output)) GTEST_SKIP() << "JACK failed under Ardour here:\n" << output;
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("created"), std::string::npos) << output;

    // Each track's instance gets a circuit of its own: start -> Volume -> Pan -> end.
    const fs::path sessionFile = rig.sessionFolder / "circuits.ardour";
    std::string session = fileText(sessionFile);
    struct Track {
        std::string name;
        float volume, pan;
        float firstParameter;  // as the musician left it in Ardour
    };
    const std::array<Track, 2> tracks = {Track{"GwA", 0.5f, 0.25f, 0.75f}, Track{"GwB", 0.75f, 0.625f, 0.0f}};
    for (const Track& t : tracks) {
        const ChunkPlace place = chunkOfTrack(session, t.name);
        ASSERT_NE(place.end, std::string::npos) << "no chunk of " << t.name << " in\n" << session.substr(0, 4000);
        const std::vector<char> chunk = rig.circuit(t.volume, t.pan);
        ASSERT_FALSE(chunk.empty());
        session.replace(place.begin, place.end - place.begin, toBase64(chunk));
    }
    std::ofstream(sessionFile, std::ios::trunc) << session;

    status = rig.runLua("reload", R"(
local s = load_session(dir, "circuits")
assert(s, "the session did not load")
ARDOUR.LuaAPI.usleep(1000000)
-- The musician moves the first host parameter of the first track's instance in Ardour.
local proc = s:route_by_name("GwA"):nth_plugin(0)
assert(not proc:isnil(), "the track lost its plug-in")
assert(ARDOUR.LuaAPI.set_processor_param(proc, 0, 0.75), "the parameter was not set")
ARDOUR.LuaAPI.usleep(1000000)
assert(s:save_state("", false, false, false, false, false) == 0, "the session was not saved again")
print("saved again")
close_session()
)",
                        output);
    if (failedInJack(status, output)) GTEST_SKIP() << "JACK failed under Ardour here:\n" << output;
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("saved again"), std::string::npos) << output;

    const std::string saved = fileText(sessionFile);
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.name);
        const ChunkPlace place = chunkOfTrack(saved, t.name);
        ASSERT_NE(place.end, std::string::npos);
        expectPlaysVolumeAndPan(rig.plugin.string(), fromBase64(saved.substr(place.begin, place.end - place.begin)),
                                t.volume, t.pan, t.firstParameter);
    }
}

}  // namespace
