/*
 * Drives the real editor through the host's dispatcher, on a headless screen or an Xvfb server.
 * The constructor starts the plug-in and makes a host window, open() and close() send the host's
 * opcodes, and settle() lets timers and paints run before picture() or png() reads the window.
 * Most methods branch on screen.headless(), because the two screens make, paint and read windows
 * differently.
 */
#include "gui/testing/EditorRig.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "com/Settings.h"
#include "gui/testing/SkinRig.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

EditorRig::EditorRig(CircuitViewRig::Background background) : EditorRig(Screen::Headless, background) {}

EditorRig::EditorRig(Screen on, CircuitViewRig::Background background) : screen(on), circuit(background) {
    host.start(44100.0f, 64);
    if (screen.headless()) {
        hostWindow = screen.headless()->createHostWindow(tarsel::glint::Rectangle(100, 100, 800, 600));
    } else if (!screen.unavailable().empty()) {
        // `why` is set in this branch and the next, and hostWindow then stays null; the instance
        // is started all the same.
        why = screen.unavailable();
    } else if (!screen.server()->movePointer(0, 0)) {
        // The pointer move doubles as the probe for fake input: a false answer is taken as XTest
        // missing.
        why = "XTest is not there (libXtst.so.6)";
    } else {
        hostWindow = xvfb::createHostWindow(*screen.server(), tarsel::glint::Rectangle(0, 0, 800, 600));
    }
    // The editor's source holds a weak pointer, so the rig's `script` member decides how long the
    // controller lives; once it is reset, the source answers null.
    std::weak_ptr<FakeScriptCtrl> weak = script;
    editor().setScriptCtrlSource([weak]() -> std::shared_ptr<processing::IScriptCtrl> { return weak.lock(); });
}

EditorRig::~EditorRig() {
    // Closed while the pump still runs: the toolkit lets go of closed windows 50 ms later.
    close();
    if (!screen.x11()) {
        screen.pump().advance(std::chrono::milliseconds(100));
        return;
    }
    // The pump runs before the host window is destroyed, so the toolkit has let go of the editor's
    // windows by then.
    screen.pump().advance(std::chrono::milliseconds(200));
    destroyHostWindow();
}

void EditorRig::destroyHostWindow() {
    if (!hostWindow) return;
    if (screen.headless()) {
        screen.headless()->destroyWindow(hostWindow);
    } else if (screen.server()) {
        xvfb::destroyHostWindow(*screen.server(), hostWindow);
    }
    // Makes a second call do nothing, as when a test destroys the window itself and the destructor
    // comes here again.
    hostWindow = nullptr;
}

void EditorRig::useOurSkins() { SkinRig::copyOurStyle(circuit.folder() / "styles" / "default"); }

// The effect's `object` field is a void pointer to the AudioEffect wrapper. The cast to a
// reference throws std::bad_cast if the editor is of another class.
components::GridwellEditor& EditorRig::editor() {
    auto* wrapper = static_cast<AudioEffect*>(host.effect()->object);
    return dynamic_cast<components::GridwellEditor&>(*wrapper->getEditor());
}

intptr_t EditorRig::open(void* parent) { return host.dispatch(effEditOpen, 0, 0, parent ? parent : hostWindow); }

void EditorRig::close() { host.dispatch(effEditClose); }

void EditorRig::settle() {
    if (!screen.headless()) {
        screen.settle();
        return;
    }
    // The pump goes first, so that repaints asked for by its timers are painted in the same call.
    screen.pump().advance(std::chrono::milliseconds(100));
    screen.headless()->paintPending();
}

std::shared_ptr<tarsel::glint::IImageSurface> EditorRig::picture() {
    auto window = editor().getMainWindow();
    if (!window || !window->getWindowImpl()) return nullptr;
    if (!screen.headless())
        return screen.server() ? xvfb::windowImage(*screen.server(), window->getWindowImpl()->getNativeHandle())
                               : nullptr;
    return screen.headless()->windowImage(window->getWindowImpl()->getNativeHandle());
}

std::vector<unsigned char> EditorRig::png(const std::string& name) {
    auto image = picture();
    if (!image) return {};
    const std::string path = std::string(GRIDWELL_BINARY_DIR) + "/" + name;
    // Zero means written. The bytes returned are read back from the file, and an empty vector
    // stands for no picture or a failed write.
    if (image->writeToPng(path) != 0) return {};
    const std::string bytes = tarsel::com::testing::fileText(path);
    return {bytes.begin(), bytes.end()};
}

std::string EditorRig::startupScriptPath() const {
    return (circuit.folder() / "scripts" / "gridwell-init.lua").string();
}

void EditorRig::writeStartupScript(const std::string& text) {
    const fs::path path = startupScriptPath();
    std::error_code ignored;
    if (text.empty()) {
        // With the error code, a removal that fails does not throw.
        fs::remove(path, ignored);
        return;
    }
    // An ofstream does not make missing folders, so "scripts" has to exist first.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::vector<std::string> EditorRig::dialogTexts() {
    std::vector<std::string> texts;
    // A dialog titled "Save" with the text "Replace it?" becomes "Save|Replace it?".
    for (const auto& shown : circuit.dialogs().shown) texts.push_back(shown.title + "|" + shown.text);
    return texts;
}

}  // namespace gwl::gui::testkit
