#include "gui/testing/EditorRig.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "com/Settings.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

EditorRig::EditorRig(CircuitViewRig::Background background) : circuit(background) {
    host.start(44100.0f, 64);
    hostWindow = screen.headless()->createHostWindow(tarsel::glint::Rectangle(100, 100, 800, 600));
    std::weak_ptr<FakeScriptCtrl> weak = script;
    editor().setScriptCtrlSource([weak]() -> std::shared_ptr<processing::IScriptCtrl> { return weak.lock(); });
}

EditorRig::~EditorRig() {
    // Closed while the pump still runs: the toolkit lets go of closed windows 50 ms later.
    close();
    screen.pump().advance(std::chrono::milliseconds(100));
}

components::GridwellEditor& EditorRig::editor() {
    auto* wrapper = static_cast<AudioEffect*>(host.effect()->object);
    return dynamic_cast<components::GridwellEditor&>(*wrapper->getEditor());
}

intptr_t EditorRig::open(void* parent) { return host.dispatch(effEditOpen, 0, 0, parent ? parent : hostWindow); }

void EditorRig::close() { host.dispatch(effEditClose); }

void EditorRig::settle() {
    screen.pump().advance(std::chrono::milliseconds(100));
    screen.headless()->paintPending();
}

std::shared_ptr<tarsel::glint::IImageSurface> EditorRig::picture() {
    auto window = editor().getMainWindow();
    if (!window || !window->getWindowImpl()) return nullptr;
    return screen.headless()->windowImage(window->getWindowImpl()->getNativeHandle());
}

std::vector<unsigned char> EditorRig::png(const std::string& name) {
    auto image = picture();
    if (!image) return {};
    const std::string path = std::string(GRIDWELL_BINARY_DIR) + "/" + name;
    if (image->writeToPng(path) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string EditorRig::startupScriptPath() const {
    return (circuit.folder() / "scripts" / "gridwell-init.lua").string();
}

void EditorRig::writeStartupScript(const std::string& text) {
    const fs::path path = startupScriptPath();
    std::error_code ignored;
    if (text.empty()) {
        fs::remove(path, ignored);
        return;
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::vector<std::string> EditorRig::dialogTexts() {
    std::vector<std::string> texts;
    for (const auto& shown : circuit.dialogs().shown) texts.push_back(shown.title + "|" + shown.text);
    return texts;
}

}  // namespace gwl::gui::testkit
