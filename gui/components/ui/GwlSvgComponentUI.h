// The base of the skinned delegates of circuit components. It draws nothing itself: it loads the
// component's skin, the file named after the component's type id plus ".svg" in the current style
// folder, into an SVG component (the image component) that it adds to the component as its last
// child, and sizes the component to the document. So the skin is drawn and hit-tested as part of
// the component tree. Besides, it gives the component its context menu (the component's name as
// the title, then "remove") and the help text of its class as a tooltip when it has none.
//
// Installation runs `loadSvg`, `installListeners`, then `installPopup`; whatever one of them
// throws (a missing or unreadable skin, a type id that is no plain file name, a missing element of
// a derived delegate) leaves `installUI`, and the dual delegate turns to the drawn look. The
// toolkit's own installation ("global.style") is left out.
//
// Client properties on the component: "svgPath" (text, the skin file's full path) and
// "imageComponent" (a weak pointer to the image component, which a later installation or
// `uninstallUI` takes off again).
//
// GUI thread (or a script's thread that builds components); no lock of its own.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/ui/SvgComponentUI.h"

namespace tarsel::glint::components {
class PopupMenu;
}

namespace gwl::gui::components {
class GwlCircuidView;
class GwlComponent;
}  // namespace gwl::gui::components

namespace gwl::gui::components::ui {

class GwlSvgComponentUI : public tarsel::glint::components::ui::SvgComponentUIBase {
public:
    using AComponent = tarsel::glint::components::AComponent;
    using AContainer = tarsel::glint::components::AContainer;
    using SvgComponent = tarsel::glint::components::SvgComponent;
    using PopupMenu = tarsel::glint::components::PopupMenu;
    using IDrawContext = tarsel::glint::IDrawContext;

    static constexpr const char* SVG_PATH_PROPERTY = "svgPath";
    static constexpr const char* IMAGE_COMPONENT_PROPERTY = "imageComponent";

    GwlSvgComponentUI() = default;
    ~GwlSvgComponentUI() override;
    GwlSvgComponentUI(const GwlSvgComponentUI&) = delete;
    GwlSvgComponentUI& operator=(const GwlSvgComponentUI&) = delete;

    /// Keeps the component (as a container), then `loadSvg`, `installListeners`, `installPopup`.
    void installUI(std::shared_ptr<AComponent> component) override;
    /// Takes the image component off the component; the delegate keeps it and the path.
    void uninstallUI(std::shared_ptr<AComponent> component) override;
    /// Nothing: the image component draws the skin.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    /// Adds "remove", which removes the component through the circuit controller's guarded action.
    virtual void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                              std::shared_ptr<AComponent> component);
    /// The context menu and the help tooltip.
    virtual void installPopup(std::shared_ptr<AComponent> component);
    /// Nothing here.
    virtual void installListeners(std::shared_ptr<AComponent> component);
    /// Loads the skin of a circuit component into a new image component; nothing for any other
    /// component.
    virtual void loadSvg(std::shared_ptr<AComponent> component);
    /// The component's name as the title, then the entries of `addMenuItems`.
    virtual std::shared_ptr<PopupMenu> createPopupMenu(std::shared_ptr<GwlComponent> component,
                                                       std::shared_ptr<GwlCircuidView> view);
    /// The image component holding the skin; empty before `loadSvg`.
    virtual std::shared_ptr<SvgComponent> getImageComponent();

    void setSelf(std::weak_ptr<GwlSvgComponentUI> me) { self = std::move(me); }
    /// The component installed on; empty when it is gone or was no container.
    std::shared_ptr<AContainer> getComponent() const { return component.lock(); }
    /// Keeps the image component, and puts it into the component in place of an earlier skin,
    /// sized to its document, the component sized alike.
    void setImageComponent(std::shared_ptr<SvgComponent> svg);

    /// The skin file of a type id in a style folder: the folder, "/", the type id, ".svg". Type ids
    /// come back from saved projects, so only a plain file name is taken: an empty one, "." or
    /// "..", or one holding "/", "\" or a NUL throws std::runtime_error.
    static std::string skinPath(const std::string& styleFolder, const std::string& typeId);

protected:
    std::weak_ptr<AContainer> component;
    std::weak_ptr<GwlSvgComponentUI> self;
    std::shared_ptr<SvgComponent> imageComponent;
};

}  // namespace gwl::gui::components::ui
