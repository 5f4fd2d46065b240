// The root component of a window: it holds the window's content pane and the surface that the
// window's back buffer gives it, and it ends every upward walk of the tree (showing, displayable,
// validate root, drawing context).
//
// So far the window's part of it: the content pane fills the root pane, and no look and feel is
// installed on creation.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

class RootPane : public AContainer {
public:
    /// A root pane drawing into `surface` (empty when the window has none yet).
    static std::shared_ptr<RootPane> create(std::shared_ptr<ISurface> surface = nullptr);

    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    void postConstructor() override;
    /// A context over the surface; over a new unbounded recording surface when there is none.
    std::shared_ptr<IDrawContext> getDrawContext() override;
    bool isDisplayable() const override { return true; }
    bool isShowing() const override { return true; }
    bool isValidateRoot() const override { return true; }
    /// The content pane fills the root pane.
    void doLayout() override;

    /// Adds the pane as a child and makes it the content pane. Throws IllegalArgumentException
    /// "contentPane cannot be set to null." for an empty one.
    virtual void setContentPane(std::shared_ptr<AContainer> pane);
    virtual std::shared_ptr<AContainer> getContentPane() const { return contentPane; }

    /// Replaces the surface and announces the property change "surface", every time.
    void setSurface(std::shared_ptr<ISurface> surface);
    std::shared_ptr<ISurface> getSurface() const { return surface; }
    /// The look and feel the UI manager keeps for this root pane; empty when none.
    std::shared_ptr<ui::ALookAndFeel> getLookAndFeel();
    /// The default content pane: a panel named after the root pane.
    std::shared_ptr<AContainer> createContentPane();

protected:
    friend class AComponent;
    explicit RootPane(std::shared_ptr<ISurface> surface);

private:
    std::shared_ptr<AContainer> contentPane;
    std::shared_ptr<ISurface> surface;
};

}  // namespace tarsel::glint::components
