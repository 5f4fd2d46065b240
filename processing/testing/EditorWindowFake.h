// A plug-in editor window for the model tests: bounds and screen in memory, a bounds-changed
// signal fired by every move and resize (as a native window does), client properties, and
// deferred calls kept until the test runs them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2.hpp>

#include "processing/IPluginEditorWindow.h"

namespace processing::testkit {

class EditorWindowFake : public gwl::processing::IPluginEditorWindow {
public:
    struct Deferred {
        std::function<void()> call;
        int delayMs;
        std::weak_ptr<void> owner;
    };

    tarsel::glint::Rectangle bounds{0, 0, 200, 100};
    tarsel::glint::Dimension screen{1000, 800};
    bool nativeWindow = true;
    std::map<std::string, bool> properties;
    std::vector<Deferred> deferred;
    std::vector<tarsel::glint::Rectangle> moves;  // every bounds change, in order

    std::uintptr_t getSystemHandle() override { return nativeWindow ? 0x4711 : 0; }
    bool hasNativeWindow() override { return nativeWindow; }
    tarsel::glint::Rectangle getWindowBounds() override { return bounds; }
    tarsel::glint::Dimension getScreenSize() override { return screen; }
    void setLocation(double x, double y) override { change({x, y, bounds.width, bounds.height}); }
    void setSize(double width, double height) override { change({bounds.x, bounds.y, width, height}); }
    bool getBooleanProperty(const std::string& key) override {
        auto found = properties.find(key);
        return found != properties.end() && found->second;
    }
    void putBooleanProperty(const std::string& key, bool value) override { properties[key] = value; }
    boost::signals2::connection connectBoundsChanged(const BoundsListener& listener,
                                                     const std::weak_ptr<void>& tracked) override {
        Signal::slot_type slot(listener);
        slot.track_foreign(tracked);
        return boundsChanged.connect(slot);
    }
    void invokeLater(std::function<void()> call, int delayMs, const std::weak_ptr<void>& owner) override {
        deferred.push_back({std::move(call), delayMs, owner});
    }

    /// Runs the deferred calls whose owner is still there, as the GUI thread would.
    void runDeferred() {
        auto calls = std::move(deferred);
        deferred.clear();
        for (auto& d : calls)
            if (!d.owner.expired()) d.call();
    }
    /// The user (or the toolkit) moves or resizes the window.
    void change(const tarsel::glint::Rectangle& to) {
        bounds = to;
        moves.push_back(to);
        boundsChanged(to);
    }

private:
    using Signal = boost::signals2::signal<void(const tarsel::glint::Rectangle&)>;
    Signal boundsChanged;
};

}  // namespace processing::testkit
