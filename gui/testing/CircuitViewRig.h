// What a test of the circuit view needs around it: a plug-in folder of its own whose style folder
// holds a chosen background (or none), the settings pointed at it, recorded dialogs, and the look
// and feel's parallax factor. The settings and the look-and-feel defaults are process-wide; the rig
// puts back the style name and clears the defaults when it goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "gui/components/GwlCircuidView.h"
#include "gui/testing/RecordedDialogs.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui::testkit {

class CircuitViewRig {
public:
    /// The background of the style folder: the project's own bg.svg, none at all, or a text.
    enum class Background { Ours, Missing, Text };

    /// `styleName` is the style the settings name; the folder "default" gets the background.
    explicit CircuitViewRig(Background background = Background::Ours, const std::string& text = "",
                            double parallax = 1.5, const std::string& styleName = "default");
    ~CircuitViewRig();
    CircuitViewRig(const CircuitViewRig&) = delete;
    CircuitViewRig& operator=(const CircuitViewRig&) = delete;

    /// A new view, made with the rig's settings in place.
    std::shared_ptr<components::GwlCircuidView> makeView();

    const std::filesystem::path& folder() const { return pluginFolder.path; }
    DialogRecorder& dialogs() { return *recorded.recorder; }

    /// The project's own background file.
    static std::string ourBackgroundPath();

private:
    const tarsel::com::testing::TempFolder pluginFolder{"gridwell-view"};
    std::string previousStyle;
    RecordedDialogs recorded;
};

}  // namespace gwl::gui::testkit
