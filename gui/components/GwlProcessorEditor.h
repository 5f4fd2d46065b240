// The window of a processor's own editor: a framed toolkit window that hands its open and close
// events to an editor controller, which opens and closes the processor's editor inside it. A
// failure of the controller is shown to the user; a window whose opening failed closes itself.
#pragma once

#include <memory>
#include <mutex>

#include <boost/signals2/connection.hpp>

#include "tarsel/glint/components/Window.h"

namespace gwl::gui::components {

class GwlProcessorEditor;

/// What an editor window needs of its controller.
class IGwlProcessorEditorCtrl {
public:
    virtual ~IGwlProcessorEditorCtrl() = default;
    /// The window has opened: show the processor's editor in it.
    virtual void open(const std::shared_ptr<GwlProcessorEditor>& window) = 0;
    /// The window closes: take the processor's editor out of it.
    virtual void close(const std::shared_ptr<GwlProcessorEditor>& window) = 0;
};

class GwlProcessorEditor : public tarsel::glint::components::FramedWindow {
public:
    /// Events arrive on the thread that reports them (the GUI thread for a native window).
    void setController(const std::shared_ptr<IGwlProcessorEditorCtrl>& controller);
    std::shared_ptr<IGwlProcessorEditorCtrl> getController() const;

protected:
    friend class tarsel::glint::components::AComponent;
    explicit GwlProcessorEditor(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    GwlProcessorEditor(const std::shared_ptr<tarsel::glint::components::AWindowImpl>& impl,
                       const std::shared_ptr<tarsel::glint::components::Window>& parent);

    void postConstructor() override;
    /// Connects `onOpen` and `onClose` to the native side's events, for as long as the window lives.
    virtual void connectWindowEvents();

    std::shared_ptr<GwlProcessorEditor> editorPtr() {
        return std::static_pointer_cast<GwlProcessorEditor>(AComponent::getPtr());
    }

private:
    void onOpen();
    void onClose();

    mutable std::mutex controllerLock;  // guards `controller`
    std::shared_ptr<IGwlProcessorEditorCtrl> controller;
};

}  // namespace gwl::gui::components
