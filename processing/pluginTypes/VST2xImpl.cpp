#include "processing/pluginTypes/VST2xImpl.h"

#include <iostream>

#include "com/kexError/KEXError.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/EffectCalls.h"
#include "processing/pluginTypes/HostedCodeGate.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/Exception.h"
#include "com/kexError/DeadlockPolicy.h"

namespace gwl::processing {

// ---- effect instances --------------------------------------------------------------------------

EffectInstances& effectInstances() {
    static EffectInstances instances;
    return instances;
}

// ---- implementation ----------------------------------------------------------------------------

std::string refuseAbsurdCounts(const AEffect& effect) {
    struct Count {
        std::int32_t value;
        std::int32_t limit;
        const char* what;
    };
    const Count counts[] = {{effect.numParams, VSTPluginImpl::maxParameters, "parameters"},
                            {effect.numPrograms, VSTPluginImpl::maxPrograms, "programs"},
                            {effect.numInputs, VSTPluginImpl::maxPins, "inputs"},
                            {effect.numOutputs, VSTPluginImpl::maxPins, "outputs"}};
    for (const Count& count : counts) {
        if (count.value >= 0 && count.value <= count.limit) continue;
        return "it declares " + std::to_string(count.value) + " " + count.what + " (0 to " +
               std::to_string(count.limit) + " can be hosted)";
    }
    return "";
}

VSTPluginImpl::VSTPluginImpl(const std::shared_ptr<IHostInfo>& hostInfo, ParameterList* parameterList,
                             const std::string& location)
    : OS_VSTPlugNode2x(location), APluginImpl(hostInfo, location, parameterList) {
    LoadContext context;
    if (hostInfo)
        context = {hostInfo->getAudioMaster(), hostInfo->getWrapper(), hostInfo->getSampleRate(),
                   hostInfo->getBlockSize()};
    load(context);
}

VSTPluginImpl::~VSTPluginImpl() {
    endParameterBindings();
    if (registered) effectInstances().erase(registered, this);
}

intptr_t VSTPluginImpl::dispatch(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt) {
    return effectCalls::dispatch(getEffect(), opcode, index, value, ptr, opt);
}

void VSTPluginImpl::setAudioConfig() {
    auto host = hostInfo.lock();
    if (!host) return;
    dispatch(effSetSampleRate, 0, 0, nullptr, host->getSampleRate());
    dispatch(effSetBlockSize, 0, host->getBlockSize());
}

void VSTPluginImpl::suspend() { dispatch(effMainsChanged, 0, 0); }

void VSTPluginImpl::resume() { dispatch(effMainsChanged, 0, 1); }

void VSTPluginImpl::open() {
    const intptr_t category = dispatch(effGetPlugCategory);
    if (getShellId() == 0 && category == kPlugCategShell) {
        ::processing::ShellPluginException shell{location, {}};
        collectShellPlugins(shell.plugins);
        if (!shell.plugins.empty()) {
            // The user picks a sub-plug-in, which is loaded anew: this one goes.
            releaseAfterFailedOpen(false);
            throw shell;
        }
    }
    // Counts no plug-in has would have the host size lists and pins by them: such a plug-in is
    // released at once and the node says why.
    const std::string refusal = refuseAbsurdCounts(*getEffect());
    if (!refusal.empty()) releaseAfterFailedOpen(false);
    bool opened = false;
    try {
        initEffect();
        if (!refusal.empty()) {
            errorText = location + " refused: " + refusal;
            std::cerr << errorText << std::endl;
        }
        auto host = hostInfo.lock();
        if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
        dispatch(effSetSampleRate, 0, 0, nullptr, host->getSampleRate());
        dispatch(effSetBlockSize, 0, host->getBlockSize());
        dispatch(effOpen);
        opened = true;
        // Counts may be set while the plug-in opens.
        if (const std::string late = refuseAbsurdCounts(*getEffect()); !late.empty()) {
            releaseAfterFailedOpen(true);
            opened = false;
            errorText = location + " refused: " + late;
            std::cerr << errorText << std::endl;
        }
        // Program names first: reading them may select programs, which moves the plug-in's
        // parameters; the node's parameters are read (or restored into the plug-in) after that.
        readProgramNames();
        createParameters();
        resume();
        suspend();
        resume();
    } catch (...) {
        releaseAfterFailedOpen(opened);
        throw;
    }
}

void VSTPluginImpl::initEffect() {
    AEffect* effect = getEffect();
    effectInstances().insert(effect, this);
    registered = effect;
    initialDelay.store(effect->initialDelay);
    reportedDelay.store(effect->initialDelay);
    if (isNullEffect()) errorText = "could not load " + location;
}

void VSTPluginImpl::collectShellPlugins(std::vector<std::pair<std::int32_t, std::string>>& plugins) {
    plugins = effectCalls::shellPlugins(getEffect());
}

void VSTPluginImpl::releaseAfterFailedOpen(bool opened) noexcept {
    endParameterBindings();
    std::lock_guard<std::mutex> displays(displayLock);
    if (registered) {
        effectInstances().erase(registered, this);
        registered = nullptr;
    }
    if (isNullEffect()) return;
    try {
        if (opened) suspend();
        dispatch(effClose);
    } catch (...) {
    }
    forgetEffect();
    unload();
    closed = true;
}

void VSTPluginImpl::close() {
    {
        // Display texts being read on the handoff thread are read before the plug-in goes.
        std::lock_guard<std::mutex> displays(displayLock);
        if (closed) return;
        closed = true;
    }
    endParameterBindings();
    suspend();
    dispatch(effClose);
    // Out of the instances before the library goes: the next plug-in loaded may get the same
    // effect address and must not reach this closed implementation.
    if (registered) {
        effectInstances().erase(registered, this);
        registered = nullptr;
    }
    if (!isNullEffect()) {
        forgetEffect();
        unload();
    }
}

void VSTPluginImpl::endParameterBindings() { parameterBindings.clear(); }

// ---- parameters and programs -------------------------------------------------------------------

std::string VSTPluginImpl::parameterText(std::int32_t opcode, std::int32_t index) {
    return effectCalls::readText(getEffect(), opcode, index, effectCalls::parameterTextSize);
}

void VSTPluginImpl::createParameters() {
    if (!parameterList) return;
    AEffect* effect = getEffect();
    const auto count = static_cast<std::size_t>(std::max(effect->numParams, 0));
    parameterList->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& parameter = (*parameterList)[i];
        const auto index = static_cast<std::int32_t>(i);
        // A parameter that is there already was restored from a saved state: its value is the
        // plug-in's setting, which a plug-in that keeps no chunk has nowhere else, so it goes to
        // the plug-in. (A chunk restored after this overrides it for a plug-in that keeps one.)
        const bool restored = parameter != nullptr;
        if (!restored) parameter = ::processing::parameter::Parameter::create(index);
        parameter->min = -2147483648.0f;
        parameter->max = 2147483648.0f;
        if (restored) {
            parameter->setValue(parameter->getValue());
            // Only what differs is written: a value the plug-in holds already (its default, say)
            // stays exactly as the plug-in made it.
            const float value = parameter->getValue();
            const float current = effect->getParameter ? effect->getParameter(effect, index) : value;
            if (effect->setParameter && current != value) effect->setParameter(effect, index, value);
        } else {
            parameter->setValue(effect->getParameter ? effect->getParameter(effect, index) : 0.0f);
        }
        parameter->setName(parameterText(effGetParamName, index));
        parameter->setUnit(parameterText(effGetParamLabel, index));
        parameter->setDisplay(parameterText(effGetParamDisplay, index));
    }
    staleDisplays.reserve(count);
    parameterBindings.clear();
    parameterBindings.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        parameterBindings.emplace_back((*parameterList)[i]->addValueChangedListener(
            [this, index](void*, const float&) { onParameterChanged(index); }));
    }
}

void VSTPluginImpl::onParameterChanged(std::int32_t index) {
    if (!parameterList || index == automatingIndex.load() || index < 0 ||
        static_cast<std::size_t>(index) >= parameterList->size())
        return;
    const auto& parameter = (*parameterList)[static_cast<std::size_t>(index)];
    if (!parameter) return;
    AEffect* effect = getEffect();
    // The value reaches the plug-in at once, before its next block.
    if (const hostedCode::Passage passage; passage.open() && effect->setParameter)
        effect->setParameter(effect, index, parameter->getValue());
    // Reading the display text allocates: a change on the audio thread leaves it to the handoff
    // thread (one refresh queued at a time, for every parameter changed meanwhile).
    if (tarsel::com::audioHandoff::onAudioThread() && !weak_from_this().expired() &&
        staleDisplays.mark(static_cast<std::size_t>(index), 0.0f)) {
        if (displaysPosted.exchange(true)) return;
        if (tarsel::com::audioHandoff::post(&VSTPluginImpl::refreshDisplaysLater, weak_from_this())) return;
        displaysPosted.store(false);
        refreshDisplays();
        return;
    }
    parameter->setDisplay(parameterText(effGetParamDisplay, index));
}

void VSTPluginImpl::refreshDisplaysLater(const std::shared_ptr<void>& target) {
    auto* self = static_cast<VSTPluginImpl*>(target.get());
    self->displaysPosted.store(false);
    self->refreshDisplays();
}

void VSTPluginImpl::refreshDisplays() {
    std::lock_guard<std::mutex> guard(displayLock);
    if (closed || !parameterList) return;
    staleDisplays.take([this](std::size_t index, float) {
        if (index >= parameterList->size()) return true;
        const auto& parameter = (*parameterList)[index];
        if (!parameter) return true;
        try {
            parameter->setDisplay(parameterText(effGetParamDisplay, static_cast<std::int32_t>(index)));
        } catch (...) {
            // Out of memory: the old text stays until the next change.
        }
        return true;
    });
}

void VSTPluginImpl::rereadParameters() {
    if (!parameterList) return;
    AEffect* effect = getEffect();
    const hostedCode::Passage passage;
    if (!passage.open() || !effect->getParameter) return;
    // The values come from the plug-in: they are not sent back to it (as automation is not),
    // since a plug-in that converts a value on the way in and out would drift a little with every
    // restore. Only the display text is read again.
    for (std::size_t i = 0; i < parameterList->size(); ++i) {
        auto& parameter = (*parameterList)[i];
        if (!parameter) continue;
        const auto index = static_cast<std::int32_t>(i);
        automatingIndex.store(index);
        try {
            parameter->setValue(effect->getParameter(effect, index));
        } catch (...) {
            automatingIndex.store(-1);
            throw;
        }
        automatingIndex.store(-1);
        parameter->setDisplay(parameterText(effGetParamDisplay, index));
    }
}

void VSTPluginImpl::readProgramNames() { effectCalls::readProgramNames(getEffect(), programNames); }

std::string VSTPluginImpl::programName(std::int32_t index) {
    if (index < 0 || index >= numPrograms() || static_cast<std::size_t>(index) >= programNames.size()) return "";
    return programNames[static_cast<std::size_t>(index)];
}

void VSTPluginImpl::setProgram(std::int32_t index) {
    if (index < 0 || index >= numPrograms()) return;
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin);
    dispatch(effSetProgram, 0, index);
    rereadParameters();
}

std::int32_t VSTPluginImpl::getProgram() {
    if (numPrograms() == 0) return -1;
    return static_cast<std::int32_t>(dispatch(effGetProgram));
}

// ---- automation, I/O and editor requests -------------------------------------------------------

void VSTPluginImpl::onAutomate(std::int32_t index, float value) {
    if (!parameterList || parameterList->empty()) return;
    std::unique_lock guard(lock, std::try_to_lock);
    if (!guard.owns_lock()) return;  // a chunk is being restored: the value is dropped
    if (index < 0 || static_cast<std::size_t>(index) >= parameterList->size()) return;
    auto& parameter = (*parameterList)[static_cast<std::size_t>(index)];
    if (!parameter) return;
    automatingIndex.store(index);
    try {
        parameter->setValue(value);
    } catch (...) {
        automatingIndex.store(-1);
        throw;
    }
    automatingIndex.store(-1);
}

std::int64_t VSTPluginImpl::getInitialDelay() {
    const std::int64_t delay = getEffect()->initialDelay;
    initialDelay.store(delay);
    reportedDelay.store(delay);
    return delay;
}

void VSTPluginImpl::onIOChanged() {
    const std::int64_t old = initialDelay.load();
    const std::int64_t now = getInitialDelay();
    if (now == old) return;
    reportedDelay.store(now);
    // A plug-in may report from inside its processing: the node takes the delay from
    // `reportedDelay` at once, and the announcement, which allocates, is made by the handoff
    // thread.
    if (tarsel::com::audioHandoff::onAudioThread() && !weak_from_this().expired()) {
        if (!announcing.exchange(true)) delayBeforeAnnouncement.store(old);
        if (tarsel::com::audioHandoff::post(&VSTPluginImpl::announceLater, weak_from_this())) return;
        announcing.store(false);
    }
    announceDelay(old, now);
}

void VSTPluginImpl::announceLater(const std::shared_ptr<void>& target) {
    auto* self = static_cast<VSTPluginImpl*>(target.get());
    self->announcing.store(false);
    self->announceDelay(self->delayBeforeAnnouncement.load(), self->initialDelay.load());
}

void VSTPluginImpl::announceDelay(std::int64_t old, std::int64_t now) {
    if (old == now) return;
    PropertySender::notifyListeners(
        this, tarsel::com::events::PropertyChanged(processDelayEvent,
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(old, 0)),
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0))));
}

void VSTPluginImpl::onSizeWindow(std::int32_t width, std::int32_t height) {
    const auto old = editorSize;
    editorSize = {width, height};
    if (old == editorSize) return;
    PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged(editorSizeEvent, old, editorSize));
}

void VSTPluginImpl::openEditor(const std::shared_ptr<IEditorWindow>& window) {
    if (!window) return;
    const std::uintptr_t handle = window->getSystemHandle();
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, 0, &rect);
    if (rect) {
        editorSize = {0, 0};
        onSizeWindow(rect->right - rect->left, rect->bottom - rect->top);
    }
    dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(handle));
}

void VSTPluginImpl::closeEditor(const std::shared_ptr<IEditorWindow>& window) {
    if (!window) return;
    dispatch(effEditClose, 0, 0, reinterpret_cast<void*>(window->getSystemHandle()));
}

void VSTPluginImpl::idle() { dispatch(effEditIdle); }

// ---- audio and MIDI ----------------------------------------------------------------------------

bool VSTPluginImpl::canReceiveMidi() {
    if (getEffect()->flags & effFlagsIsSynth) return true;
    char text[] = "receiveVstMidiEvent";
    return dispatch(effCanDo, 0, 0, text) == 1;
}

void VSTPluginImpl::processMidi(tarsel::dsp::IMidiEvents* events) {
    if (!events || !canReceiveMidi()) return;
    midiAdapter.assign(*events);
    dispatch(effProcessEvents, 0, 0, midiAdapter.getVstEvents());
}

bool VSTPluginImpl::sendMidiOut(tarsel::dsp::IMidiEvents* events) {
    try {
        MidiOutSender::notifyListeners(this, events);
        return true;
    } catch (...) {
        return false;
    }
}

bool VSTPluginImpl::replacesOutputs() {
    const AEffect* effect = getEffect();
    return (effect->flags & effFlagsCanReplacing) && effect->processReplacing;
}

void VSTPluginImpl::process(float** inputs, float** outputs, std::int32_t frames) {
    const hostedCode::Passage passage;
    if (!passage.open()) return;  // the process ends
    AEffect* effect = getEffect();
    if ((effect->flags & effFlagsCanReplacing) && effect->processReplacing)
        effect->processReplacing(effect, inputs, outputs, frames);
    else if (effect->process)
        effect->process(effect, inputs, outputs, frames);
}

// ---- state and identity ------------------------------------------------------------------------

APluginImpl::Chunk VSTPluginImpl::getChunk() {
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) return {0, nullptr};
    return {static_cast<std::uint64_t>(size), data};
}

void VSTPluginImpl::setChunk(std::uint64_t size, void* data) {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin);
    if (size == 0 || !data) return;
    dispatch(effSetChunk, 0, static_cast<intptr_t>(size), data);
    suspend();
    resume();
    rereadParameters();
}

void VSTPluginImpl::getPluginInfo(::processing::PluginInfo& info) {
    effectCalls::readIdentity(getEffect(), getPath().empty() ? location : getPath(), info);
}

std::shared_ptr<APluginImpl> createVSTPluginImpl(const std::shared_ptr<IHostInfo>& hostInfo,
                                                 APluginImpl::ParameterList* parameterList,
                                                 const std::string& location) {
    return std::make_shared<VSTPluginImpl>(hostInfo, parameterList, location);
}

}  // namespace gwl::processing
