// What the plug-in adapter needs of the toolkit window a plug-in's editor opens in: its native
// window, its bounds and the screen's size, moving and sizing it, its boolean client properties,
// the native window's bounds-changed signal and the toolkit's deferred calls. The GUI layer
// implements it over its windows; the plug-in code sees no toolkit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "processing/pluginTypes/APluginImpl.h"
#include "tarsel/glint/Geometry.h"

namespace gwl::processing {

class IPluginEditorWindow : public IEditorWindow {
public:
    using BoundsListener = std::function<void(const tarsel::glint::Rectangle& bounds)>;

    /// Whether the window has its native implementation (only then can an editor open in it).
    virtual bool hasNativeWindow() = 0;
    /// The window's bounds in screen coordinates.
    virtual tarsel::glint::Rectangle getWindowBounds() = 0;
    /// The toolkit's screen size.
    virtual tarsel::glint::Dimension getScreenSize() = 0;
    virtual void setLocation(double x, double y) = 0;
    virtual void setSize(double width, double height) = 0;
    /// A boolean client property of the window; false when it is absent.
    virtual bool getBooleanProperty(const std::string& key) = 0;
    virtual void putBooleanProperty(const std::string& key, bool value) = 0;
    /// Connects to the native window's bounds-changed signal; the listener is dropped once
    /// `tracked` is gone.
    virtual boost::signals2::connection connectBoundsChanged(const BoundsListener& listener,
                                                             const std::weak_ptr<void>& tracked) = 0;
    /// Runs `call` on the GUI thread after `delayMs` milliseconds, unless `owner` is gone by then.
    virtual void invokeLater(std::function<void()> call, int delayMs, const std::weak_ptr<void>& owner) = 0;
};

}  // namespace gwl::processing
