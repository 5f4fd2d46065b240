// The delegate of every node kind: it holds one real delegate at a time and passes each operation
// on to it. It tries the skinned delegate first; when that cannot be made, or its installation
// throws (the skin file is missing, unreadable or lacks an element), it turns to the drawn
// delegate of the same kind, once and for good. The component keeps the dual as its UI and never
// notices the exchange; every installation of a look and feel makes a new dual, which tries the
// skin afresh.
//
// Only `create` and `installUI` catch anything. Painting, hit tests, size queries, `update` and
// `uninstallUI` pass every exception through and never exchange the delegate. Destroying a dual
// calls nothing of its delegate.
//
// GUI thread (or the thread of a script that builds components), like every delegate; no lock.
#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "gui/components/ui/AGwlDualUI.h"

namespace gwl::gui::components::ui {

template <class SvgUI, class FallbackUI>
class GwlDualUI : public AGwlDualUI {
public:
    using AComponent = tarsel::glint::components::AComponent;
    using AComponentUI = tarsel::glint::components::ui::AComponentUI;
    using IDrawContext = tarsel::glint::IDrawContext;
    using Point2D = tarsel::glint::Point2D;
    using Coordinate = tarsel::glint::Coordinate;
    using Dimension = tarsel::glint::Dimension;

    /// The error of a fallback whose installation failed too.
    static constexpr const char* FALLBACK_FAILED = "DualUI: installing of fallback UI failed";

    /// A new dual over a new skinned delegate, or over a new drawn one when the skinned one cannot
    /// be made. What the drawn delegate's creation throws leaves here, and no dual is made.
    static std::shared_ptr<GwlDualUI> create() {
        std::shared_ptr<GwlDualUI> made(new GwlDualUI());
        try {
            made->ui = SvgUI::create();
            made->svgActive = true;
        } catch (...) {
            made->ui = FallbackUI::create();
            made->svgActive = false;
        }
        return made;
    }

    ~GwlDualUI() override = default;
    GwlDualUI(const GwlDualUI&) = delete;
    GwlDualUI& operator=(const GwlDualUI&) = delete;

    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override {
        return ui->contains(std::move(component), p);
    }
    int getBaseline(std::shared_ptr<AComponent> component, Coordinate width, Coordinate height) override {
        return ui->getBaseline(std::move(component), width, height);
    }
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override {
        return ui->getMaximumSize(std::move(component));
    }
    Dimension getMinimumSize(std::shared_ptr<AComponent> component) override {
        return ui->getMinimumSize(std::move(component));
    }
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override {
        return ui->getPreferredSize(std::move(component));
    }
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override {
        ui->paint(std::move(context), std::move(component));
    }
    void uninstallUI(std::shared_ptr<AComponent> component) override { ui->uninstallUI(std::move(component)); }
    /// The delegate's own `update`, which decides about the background and calls its `paint`.
    void update(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override {
        ui->update(std::move(context), std::move(component));
    }

    /// Installs the delegate in use. When the skinned one throws (anything at all; its message is
    /// not shown), it is uninstalled and a new drawn delegate is installed in its place. When the
    /// drawn one throws, `FALLBACK_FAILED` is thrown and the dual keeps that drawn delegate.
    void installUI(std::shared_ptr<AComponent> component) override {
        try {
            ui->installUI(component);
            return;
        } catch (const std::exception&) {
            // A skin that cannot be had is no error the user sees: the drawn look stands in.
        } catch (...) {
        }
        installFallbackUI(std::move(component));
    }

    /// The delegate in use now: the same object until the dual switches.
    std::shared_ptr<AComponentUI> getCurrentUI() override { return ui; }
    const AComponentUI* peekCurrentUI() override { return ui.get(); }

    /// Whether the skinned delegate is the one in use.
    bool isSvgActive() const { return svgActive; }

protected:
    GwlDualUI() = default;

    /// The switch to the drawn delegate after a failed installation. When the skinned delegate's
    /// `uninstallUI` or the drawn delegate's creation throws, the dual stays as it was.
    void installFallbackUI(std::shared_ptr<AComponent> component) {
        if (!svgActive) throw std::runtime_error(FALLBACK_FAILED);
        ui->uninstallUI(component);
        std::shared_ptr<AComponentUI> fallback = FallbackUI::create();
        ui = std::move(fallback);
        svgActive = false;
        // Through the virtual table: a failing drawn delegate comes back here and throws.
        this->installUI(std::move(component));
    }

private:
    std::shared_ptr<AComponentUI> ui;
    bool svgActive = false;
};

}  // namespace gwl::gui::components::ui
