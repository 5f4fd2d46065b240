// A circuit view's rig whose style folder holds skins: the project's own (every file of
// styles/default) or none, and more written by the test. The settings name the style "default".
#pragma once

#include <filesystem>
#include <string>

#include "gui/testing/CircuitViewRig.h"

namespace gwl::gui::testkit {

class SkinRig {
public:
    enum class Skins { Ours, None };

    explicit SkinRig(Skins skins = Skins::Ours);

    /// The style folder of the rig's plug-in folder.
    std::filesystem::path styleFolder() const;
    /// Writes the skin of a type id ("<typeId>.svg") into the style folder.
    void writeSkin(const std::string& typeId, const std::string& text) const;
    /// The text of one of the project's own skins.
    static std::string ourSkin(const std::string& typeId);
    /// The project's own style folder.
    static std::filesystem::path ourStyleFolder();
    /// Every file of the project's own style folder into `into`, where it has none of that name.
    static void copyOurStyle(const std::filesystem::path& into);

    CircuitViewRig view;
};

}  // namespace gwl::gui::testkit
