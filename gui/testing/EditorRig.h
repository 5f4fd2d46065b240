// What a test of the plug-in's editor needs: the headless screen with the test's GUI pump, an
// instance of the effect build made by the factory (its editor is the real one), a plug-in folder
// with our style that the settings point at, recorded dialogs, a host window of 800 × 600 to open
// the editor in, and a fake script controller that the editor's start-up script runs on. The
// thread that makes it is the GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/FakeScriptCtrl.h"
#include "gui/testing/ShellHost.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace tarsel::glint {
class IImageSurface;
}

namespace gwl::gui::testkit {

class EditorRig {
public:
    explicit EditorRig(CircuitViewRig::Background background = CircuitViewRig::Background::Ours);
    ~EditorRig();
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    tarsel::glint::components::testing::WindowRig screen{
        tarsel::glint::components::testing::WindowRig::Screen::Headless};
    ShellHost host;
    CircuitViewRig circuit;  // the settings' plug-in folder and style
    std::shared_ptr<FakeScriptCtrl> script = std::make_shared<FakeScriptCtrl>();
    void* hostWindow = nullptr;

    components::GridwellEditor& editor();
    /// The host's effEditOpen in the rig's host window (or another handle); its answer.
    intptr_t open(void* parent = nullptr);
    /// The host's effEditClose.
    void close();
    /// Runs 100 ms of the pump and the paints that are due.
    void settle();
    /// What the editor's window shows now (after `settle`); empty while it has none.
    std::shared_ptr<tarsel::glint::IImageSurface> picture();
    /// The PNG bytes of `picture`, written next to the build as `name` too.
    std::vector<unsigned char> png(const std::string& name);
    /// Writes the start-up script file (an empty text removes it).
    void writeStartupScript(const std::string& text);
    std::string startupScriptPath() const;
    /// The texts of the dialogs shown so far.
    std::vector<std::string> dialogTexts();
};

}  // namespace gwl::gui::testkit
