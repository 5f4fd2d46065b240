// The plug-in's editor as the host sees it. The circuit's editor window is not part of this build
// yet: opening it shows nothing and says so once on standard error. It already keeps the view
// state of the saved state for the editor to come, and holds the instance's share of the GUI
// thread.
#pragma once

#include <memory>
#include <string>

#include "platform/vst2/AEffEditor.h"
#include "processing/IPlugEditor.h"

namespace gwl::processing {
class GridwellPlug;
}

namespace gwl::gui {

class GridwellEditor : public AEffEditor, public processing::IPlugEditor {
public:
    GridwellEditor(AudioEffect* effect, processing::GridwellPlug& plug);
    ~GridwellEditor() override;

    /// The rectangle of the editor's window: the size of the settings (800 by 600 by default).
    bool getRect(ERect** rect) override;
    /// Shows nothing (the editor's window is not built) and answers false.
    bool open(void* ptr) override;
    void close() override;
    bool isOpen() override { return false; }

    bool isEditorOpen() override { return false; }
    std::string getKeptViewState() override { return viewState; }
    int getKeptViewStateVersion() override { return viewStateVersion; }
    void keepViewState(const std::string& text, int version) override;
    std::string writeViewState() override { return viewState; }
    void readViewState(const std::string& text, int version) override { keepViewState(text, version); }

    /// Keeps the GUI thread running while this editor lives.
    void keepGuiThread(std::shared_ptr<void> owner) { guiThread = std::move(owner); }

    processing::GridwellPlug& getPlug() { return plug; }

private:
    processing::GridwellPlug& plug;
    ERect rect{0, 0, 600, 800};
    std::string viewState;
    int viewStateVersion = 2;
    std::shared_ptr<void> guiThread;
};

/// Makes the editor of a wrapper and gives it the plug-in object.
struct CreateGridwellEditor {
    template <class Wrapper>
    AEffEditor* operator()(Wrapper& wrapper, processing::GridwellPlug& plug) const {
        return new GridwellEditor(&wrapper, plug);
    }
};

}  // namespace gwl::gui
