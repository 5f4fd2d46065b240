// What a test of the plug-in's editor needs: the headless screen (or a private Xvfb) with the
// test's GUI pump, an instance of the effect build made by the factory (its editor is the real
// one), a plug-in folder with our style that the settings point at, recorded dialogs, a host
// window of 800 × 600 to open the editor in, and a fake script controller that the editor's
// start-up script runs on. The thread that makes it is the GUI thread.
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
    using Screen = tarsel::glint::components::testing::WindowRig::Screen;

    explicit EditorRig(CircuitViewRig::Background background = CircuitViewRig::Background::Ours);
    /// On Xvfb the host's window is an X window of the test's own connection at the screen's
    /// corner; `unavailable()` says why there is no Xvfb, and the test skips with it.
    EditorRig(Screen on, CircuitViewRig::Background background = CircuitViewRig::Background::Ours);
    ~EditorRig();
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    tarsel::glint::components::testing::WindowRig screen{
        tarsel::glint::components::testing::WindowRig::Screen::Headless};
    ShellHost host;
    CircuitViewRig circuit;  // the settings' plug-in folder and style
    std::shared_ptr<FakeScriptCtrl> script = std::make_shared<FakeScriptCtrl>();
    void* hostWindow = nullptr;

    /// Empty when the screen (on Xvfb: with XTest's fake input) is there; otherwise why it is not.
    const std::string& unavailable() const { return why; }
    components::GridwellEditor& editor();
    /// The host's effEditOpen in the rig's host window (or another handle); its answer.
    intptr_t open(void* parent = nullptr);
    /// The host's effEditClose.
    void close();
    /// Runs 100 ms of the pump and the paints that are due (on Xvfb: and what the server sent
    /// back meanwhile).
    void settle();
    /// The host destroys its window, as a host may before it closes the editor.
    void destroyHostWindow();
    /// Every file of the project's own style folder (skins included) into the rig's, where the
    /// rig has none of that name.
    void useOurSkins();
    /// What the editor's window shows now (after `settle`; on Xvfb what the server shows of it);
    /// empty while it has none.
    std::shared_ptr<tarsel::glint::IImageSurface> picture();
    /// The PNG bytes of `picture`, written next to the build as `name` too.
    std::vector<unsigned char> png(const std::string& name);
    /// Writes the start-up script file (an empty text removes it).
    void writeStartupScript(const std::string& text);
    std::string startupScriptPath() const;
    /// The texts of the dialogs shown so far.
    std::vector<std::string> dialogTexts();

private:
    std::string why;
};

}  // namespace gwl::gui::testkit
