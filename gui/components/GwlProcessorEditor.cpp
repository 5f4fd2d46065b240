/*
 * Forwards the window's open and close events to the controller. The listeners registered after
 * construction hold the editor weakly and call onOpen and onClose, which work on a copy of the
 * controller taken under the lock. What the controller throws is caught there and turned into a
 * message box; a close that succeeds also lets go of the controller.
 */
#include "gui/components/GwlProcessorEditor.h"

#include <exception>
#include <string>

#include "OS_Specific/linux/com/win_one4All.h"

namespace gwl::gui::components {

using namespace tarsel::glint::components;

GwlProcessorEditor::GwlProcessorEditor(const std::shared_ptr<Window>& parent) : FramedWindow(parent) {}

GwlProcessorEditor::GwlProcessorEditor(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent)
    : FramedWindow(impl, parent) {}

void GwlProcessorEditor::postConstructor() {
    FramedWindow::postConstructor();
    // Not in the constructors: a virtual call there would miss the overrides of derived classes.
    connectWindowEvents();
}

void GwlProcessorEditor::connectWindowEvents() {
    std::weak_ptr<GwlProcessorEditor> weak = editorPtr();
    addOnOpenListener(
        [weak](void*, const OnOpenEvent&) {
            if (auto me = weak.lock()) me->onOpen();
        },
        weak);
    addOnCloseListener(
        [weak](void*, const OnCloseEvent&) {
            if (auto me = weak.lock()) me->onClose();
        },
        weak);
}

void GwlProcessorEditor::setController(const std::shared_ptr<IGwlProcessorEditorCtrl>& newController) {
    std::lock_guard guard(controllerLock);
    controller = newController;
}

std::shared_ptr<IGwlProcessorEditorCtrl> GwlProcessorEditor::getController() const {
    std::lock_guard guard(controllerLock);
    return controller;
}

void GwlProcessorEditor::onOpen() {
    // The mutex is free again before open runs, so the controller may call getController or
    // setController from inside it without a deadlock.
    auto ctrl = getController();
    if (!ctrl) return;
    std::string failure;
    try {
        ctrl->open(editorPtr());
        return;
    } catch (const std::exception& e) {
        failure = std::string("opening editor failed: ") + e.what();
    } catch (...) {
        failure = "opening editor failed: unkown error.";
    }
    // The window goes first, so that the message does not stand over an empty editor.
    try {
        close();
    } catch (...) {
    }
    com::showMessageBox("Error:", failure, 2);
}

void GwlProcessorEditor::onClose() {
    auto ctrl = getController();
    if (!ctrl) return;
    std::string failure;
    try {
        ctrl->close(editorPtr());
        std::lock_guard guard(controllerLock);
        // A controller set during close stays. `ctrl` still holds the old one, so it is not
        // destroyed under the lock.
        if (controller == ctrl) controller.reset();
        return;
    } catch (const std::exception& e) {
        failure = std::string("closing editor failed: ") + e.what();
    } catch (...) {
        failure = "closing editor failed: unkown error.";
    }
    com::showMessageBox("Error:", failure, 2);
}

}  // namespace gwl::gui::components
