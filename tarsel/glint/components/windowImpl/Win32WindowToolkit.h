// The window toolkit of the process. On Linux (the name is kept from the Windows build) it stands
// on the GUI loop and the one GUI thread per process that the toolkit owns, in place of the host's
// USER32 message loop and thread timers.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "tarsel/glint/components/windowImpl/GuiLoop.h"
#include "tarsel/glint/components/windowImpl/GuiThread.h"
#include "tarsel/glint/components/windowImpl/Win32TimerImpl.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

class Win32WindowToolkit : public WindowToolkit, public Win32TimerImpl {
public:
    static constexpr Dimension headlessScreenSize{1920, 1080};

    Win32WindowToolkit();
    /// Stops the GUI thread, every toolkit timer and the service.
    ~Win32WindowToolkit() override;

    std::shared_ptr<AWindowImpl> createWindowImpl(const std::shared_ptr<AWindowImpl>& parent) override;
    std::shared_ptr<Window> createNestedWindow(const tarsel::com::ArbitraryPtr& parentHandle,
                                               const Rectangle& bounds) override;
    void startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) override;
    void stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) override;
    void mainLoop() override;
    /// The X display's root window, which spans every monitor; without a display, the screen of
    /// the headless backend (`headlessScreenSize`).
    Dimension getScreenSize() override;
    void invokeLater(std::function<void()> function, int delayMs,
                     const std::shared_ptr<void>& owner = nullptr) override;
    void quit() override;
    [[nodiscard]] std::shared_ptr<GuiThreadOwner> startTimerService() override;
    bool isGuiThread() const override;
    bool mayTouchWindowsHere() const override;

    /// The GUI loop, for the native window layer (it watches its display connection there).
    GuiLoop& getGuiLoop() { return loop; }
    GuiThread& getGuiThread() { return guiThread; }

protected:
    void postAndWait(std::function<void()> call, std::chrono::milliseconds timeout) override;

private:
    /// GUI thread, when the dedicated thread lets go for good.
    void endWindows();

    GuiThread guiThread;
    std::atomic<bool> quitRequested{false};  // set on the GUI thread, read by mainLoop's loop
};

}  // namespace tarsel::glint::components
