// The instance factory: every time the host creates an instance, it prepares what all instances
// share (the embedded images, the settings, the window toolkit and its GUI thread) and creates the
// VST wrapper around a new plug-in object. Failures while preparing the images or creating the
// wrapper go to standard error (the host's thread shows no box) and give the host no effect.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "OS_Specific/linux/com/win_one4All.h"
#include "com/Settings.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GridwellEditor.h"
#include "platform/vst2/AudioEffect.h"
#include "processing/GridwellPlug.h"
#include "processing/HostParameterCount.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/PluginIdentity.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/dsp/VST2xPluginWrapper.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui {

/// The host's effClose for an instance whose editor, windows and scripts live on the GUI thread:
/// `effect` is deleted there, in the loop's outermost turn (never under a dialog's wait or a call
/// of the instance under way), and its dialogs are cancelled first. The host waits at most
/// `endWait` for the GUI thread to come to it (then for the deletion itself); a GUI thread busy for
/// longer deletes it when it is free, and the module stays loaded meanwhile. Where this thread may
/// touch the windows itself, at once.
void endInstance(AudioEffect* effect, processing::GridwellPlug& plug);
/// How long the host's effClose waits for the GUI thread.
inline constexpr std::chrono::milliseconds endWait{700};
/// When an end was left to the GUI thread, the exit of the process (or the module's unload) first
/// stops that thread at its next safe point, so that nothing of the module runs there while its
/// statics go, and ends what it did not come to: waiting at most this long for it.
inline constexpr std::chrono::milliseconds exitWait{3000};

template <bool synth, std::int32_t uniqueId>
using GridwellWrapperBase = tarsel::dsp::vst::VST2xPluginWrapper<
    processing::GridwellPlug, uniqueId,
    tarsel::dsp::vst::StdPluginTraits<2, 2, synth, ::processing::hostParameterCount>, CreateGridwellEditor,
    tarsel::dsp::vst::StdConstructPlolicy,
    tarsel::dsp::vst::EventTags<tarsel::dsp::vst::CanReceiveVstEventTag, tarsel::dsp::vst::CanReceiveVstMidiEventTag>>;

/// The wrapper of one build: the instrument sets the synth flag, both have their own identifier.
template <bool synth, std::int32_t uniqueId>
class GridwellWrapper final : public GridwellWrapperBase<synth, uniqueId> {
    using Base = GridwellWrapperBase<synth, uniqueId>;

public:
    using Base::Base;
    // First of all: a change notice under way on its timer's thread calls this object, which is
    // not whole any more once its bases' destructors run.
    ~GridwellWrapper() override { this->getPlug().forgetHost(); }
    void end() override { endInstance(this, this->getPlug()); }
};

/// Initialises the plug-in's resource manager with the plug-in's own module, which registers the
/// embedded images, lets it (and the file resource manager) draw ".svg" images, and installs it as
/// the GUI's resource manager. Throws what the registration
/// throws (a missing or undecodable image).
void initEmbeddedImages();

/// The process-wide steps of the factory; a program or a test may replace one before an
/// instance is made. An empty step does nothing.
struct InstanceServices {
    /// Registers the embedded images and installs their resource manager (may throw).
    std::function<void()> initImages = initEmbeddedImages;
};
InstanceServices& instanceServices();

/// What every instance needs that lies outside both guards of the factory: the window sessions
/// of bridged editors. Safe to call any number of times.
void registerProcessServices();

/// Tells a failure of the factory: one line on standard error.
void showInstanceFailure(const std::string& text);

/// Runs a guarded step: true when it ran; false after telling `prefix` and the failure's text.
template <class Step>
bool guardedStep(const char* prefix, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        showInstanceFailure(std::string(prefix) + e.what());
    } catch (...) {
        showInstanceFailure(std::string(prefix) + "unkonwn reason.");
    }
    return false;
}

/// Creates one instance of `Wrapper` for the host, or null.
template <class Wrapper>
AudioEffect* createEffectInstanceOf(audioMasterCallback host) {
    const std::string folder = processing::getPluginFolder();
    InstanceServices& services = instanceServices();
    if (!guardedStep("Initiation of plugin instance failed: ", [&] {
            if (services.initImages) services.initImages();
        }))
        return nullptr;
    com::Settings::initialize(folder);
    tarsel::glint::components::setGlobalProperty("win32.hinstance",
                                                 tarsel::com::createObject(processing::getModuleHandle()));
    std::shared_ptr<void> guiThread = tarsel::glint::components::getWindowToolkit().startTimerService();
    registerProcessServices();
    Wrapper* wrapper = nullptr;
    if (!guardedStep("Creating of plugin instance failed: ", [&] {
            // Every type the model and view factories make, once per process.
            processing::registerModelFactoryTypes();
            registerViewFactoryTypes();
            std::unique_ptr<Wrapper> made(new Wrapper(host));
            made->getPlug().setWrapper(made->getAeffect());
            made->getPlug().setAudioMaster(host);
            if (auto* editor = dynamic_cast<GridwellEditor*>(made->getEditor())) editor->keepGuiThread(guiThread);
            wrapper = made.release();
        }))
        return nullptr;
    return wrapper;
}

}  // namespace gwl::gui
