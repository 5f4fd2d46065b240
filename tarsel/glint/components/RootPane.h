// The root component of a window: it holds the window's content pane and the surface that the
// window's back buffer gives it, it ends every upward walk of the tree (showing, displayable,
// validate root, drawing context), and the UI manager keeps the tree's look and feel under it.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/ALayoutManager.h"

namespace tarsel::glint::components {

class RootPane : public AContainer {
public:
    /// Gives the content pane the root pane's whole inner area, placed at the origin.
    class RootLayout : public ALayoutManager {
    public:
        explicit RootLayout(RootPane* pane) : pane(pane) {}
        ~RootLayout() override = default;
        void layoutContainer(std::shared_ptr<AContainer> parent) override;
        Dimension minimumLayoutSize(std::shared_ptr<AContainer> parent) override;
        Dimension maximumLayoutSize(std::shared_ptr<AContainer> parent) override;
        Dimension preferredLayoutSize(std::shared_ptr<AContainer> parent) override;
        Coordinate getLayoutAlignmentY(std::shared_ptr<AContainer>) override { return 0.0; }
        Coordinate getLayoutAlignmentX(std::shared_ptr<AContainer>) override { return 0.0; }

    private:
        /// The content pane's size of the kind asked for, or the parent's size without one; the
        /// width never below 0, the insets added.
        Dimension withInsets(const std::shared_ptr<AContainer>& parent, Dimension (AComponent::*size)());

        RootPane* pane;  // the root pane that owns this layout
    };

    /// A root pane drawing into `surface` (empty when the window has none yet), with a new basic
    /// look and feel installed for it.
    static std::shared_ptr<RootPane> create(std::shared_ptr<ISurface> surface = nullptr);
    ~RootPane() override;

    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    /// Installs the basic look and feel, then sets the background "AliceBlue", a black
    /// foreground, the root layout and the default content pane.
    void postConstructor() override;
    /// A context over the surface; over a new unbounded recording surface when there is none.
    std::shared_ptr<IDrawContext> getDrawContext() override;
    bool isDisplayable() const override { return true; }
    bool isShowing() const override { return true; }
    bool isValidateRoot() const override { return true; }

    /// Adds the pane as a child and makes it the content pane (the previous one stays a child).
    /// Throws IllegalArgumentException "contentPane cannot be set to null." for an empty one.
    virtual void setContentPane(std::shared_ptr<AContainer> pane);
    virtual std::shared_ptr<AContainer> getContentPane() const { return contentPane; }

    /// Replaces the surface and announces the property change "surface", every time.
    void setSurface(std::shared_ptr<ISurface> surface);
    std::shared_ptr<ISurface> getSurface() const { return surface; }
    /// The look and feel the UI manager keeps for this root pane; empty when none.
    std::shared_ptr<ui::ALookAndFeel> getLookAndFeel();
    /// The default content pane: a panel named after the root pane, with a border layout.
    std::shared_ptr<AContainer> createContentPane();

protected:
    friend class AComponent;
    explicit RootPane(std::shared_ptr<ISurface> surface);

private:
    std::shared_ptr<AContainer> contentPane;
    std::shared_ptr<ISurface> surface;
};

}  // namespace tarsel::glint::components
