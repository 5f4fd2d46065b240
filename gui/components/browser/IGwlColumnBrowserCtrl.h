// What a browser window needs of the controller behind it: the controller connects itself to the
// window's column browser, buttons and status bar, and later fills the tree for a circuit view.
#pragma once

#include <memory>

namespace gwl::gui::components {

class GwlCircuidView;
class GwlColumnBrowser;

class IGwlColumnBrowserCtrl {
public:
    /// Called by `setController`, at once: the window's parts exist.
    virtual void connect(const std::shared_ptr<GwlColumnBrowser>& browser) = 0;
    /// Called by the window's `init`: fill the tree for this view.
    virtual void init(const std::shared_ptr<GwlCircuidView>& view,
                      const std::shared_ptr<GwlColumnBrowser>& browser) = 0;
    virtual ~IGwlColumnBrowserCtrl() = default;
};

}  // namespace gwl::gui::components
