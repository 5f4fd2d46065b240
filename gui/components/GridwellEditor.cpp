#include "gui/components/GridwellEditor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "com/Settings.h"
#include "gui/components/IGwlControl.h"
#include "processing/GridwellPlug.h"

namespace gwl::gui {

GridwellEditor::GridwellEditor(AudioEffect* effect, processing::GridwellPlug& plug) : AEffEditor(effect), plug(plug) {}

GridwellEditor::~GridwellEditor() {
    // The wrapper destroys its plug-in object before its editor, so this counts the others. The
    // controller's last popup menu must not outlive the last instance: the host may unload the
    // library then, and the menu's actions point into it.
    GwlControl::onInstanceReleased(processing::GridwellPlug::instanceCount());
}

bool GridwellEditor::getRect(ERect** result) {
    const com::Settings& settings = com::Settings::instance();
    auto side = [&](const char* key) { return static_cast<std::int16_t>(std::clamp(settings.getInt(key), 1, 32767)); };
    rect = ERect{0, 0, side("editorHeight"), side("editorWidth")};
    *result = &rect;
    return true;
}

bool GridwellEditor::open(void* ptr) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fputs("Gridwell: the editor window is not built yet; opening it shows nothing.\n", stderr);
    (void)ptr;
    return false;
}

void GridwellEditor::close() { systemWindow = nullptr; }

void GridwellEditor::keepViewState(const std::string& text, int version) {
    viewState = text;
    viewStateVersion = version;
}

}  // namespace gwl::gui
