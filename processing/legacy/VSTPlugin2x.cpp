/*
 * Runs a VST 2.x effect directly inside a legacy graph node. Construction and state loading both
 * bring in the library and then open the effect, and releaseEffect undoes the two in reverse.
 * Audio goes from the input pins through raw channel pointers into the effect and on to the output
 * pins. Parameter changes travel both ways: listeners carry them to the effect, and onAutomate
 * brings the effect's own changes back. Throughout, the position in the parameter list is the
 * effect's parameter index.
 */
#include "processing/legacy/VSTPlugin2x.h"

#include <algorithm>
#include <iostream>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "OS_Specific/linux/com/win_one4All.h"
#include "com/kexError/DeadlockPolicy.h"
#include "com/kexError/KEXError.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/EffectCalls.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/glint/Geometry.h"

namespace processing {

namespace calls = gwl::processing::effectCalls;

namespace {
const char* const legacyTypeKey = "legacy.VST2xPlugin";
}

// One registry for the process, created on first use. openEffect enters the effect with its node
// and releaseEffect takes it out, so an entry does not outlive the loaded effect.
LegacyEffectInstances& legacyEffectInstances() {
    static LegacyEffectInstances instances;
    return instances;
}

// The base class starts with no pins, because the channel counts are known only once the library
// is loaded.
VSTPlugin::VSTPlugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo, const std::string& location)
    : Plugin(hostInfo, location, 0, 0) {
    loadLibrary(location, true);
    try {
        const intptr_t category = dispatch(effGetPlugCategory);
        // A shell is a container of several plug-ins. Without a chosen id its list is thrown to
        // the caller; a shell that lists nothing is opened like an ordinary effect.
        if (dll.node->getShellId() == 0 && category == kPlugCategShell) {
            ShellPluginException shell{location, calls::shellPlugins(effect())};
            if (!shell.plugins.empty()) throw shell;
        }
        const std::string base = PObject::getName();
        // A pin carries two channels, so the count is rounded up: 1 channel gives one pin, 3 give
        // two, 0 gives none.
        for (std::int32_t i = 0; i < (effect()->numInputs + 1) / 2; ++i)
            addInputNode(base + " InputNode(" + std::to_string(i) + ")");
        for (std::int32_t i = 0; i < (effect()->numOutputs + 1) / 2; ++i)
            addOutputNode(base + " OutputNode(" + std::to_string(i) + ")");
        // Has to follow the pins, since openEffect sizes the channel arrays by their number.
        openEffect();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so its two steps are
        // repeated here.
        parameterBindings.clear();
        releaseEffect();
        throw;
    }
}

VSTPlugin::VSTPlugin() = default;

VSTPlugin::~VSTPlugin() {
    // The listeners capture this node, and the shared parameters may outlive it, so they are cut
    // before anything else goes.
    parameterBindings.clear();
    releaseEffect();
}

intptr_t VSTPlugin::dispatch(std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt) const {
    return calls::dispatch(effect(), opcode, index, value, ptr, opt);
}

// With `rethrow` a failed load reaches the caller, as the constructor wants it. Without it the
// node is left empty and works on the null effect, which lets a saved state load although its
// library is missing. The member is replaced only after the attempt has ended.
void VSTPlugin::loadLibrary(const std::string& location, bool rethrow) {
    auto host = getHostInfo();
    const OS_VSTPlugNode2x::LoadContext context =
        host ? OS_VSTPlugNode2x::LoadContext{host->getAudioMaster(), host->getWrapper()}
             : OS_VSTPlugNode2x::LoadContext{nullptr, nullptr};
    auto node = std::make_unique<OS_VSTPlugNode2x>(location);
    try {
        node->load(context);
    } catch (...) {
        // Nothing stays loaded after a failed load: the node works on the null effect.
        if (rethrow) throw;
        node.reset();
    }
    dll.node = std::move(node);
}

// Can be called repeatedly: a second call finds neither a registration nor a node. The effect is
// switched off and closed before its library is unloaded, as the calls run code inside that
// library. Exceptions from the effect are swallowed, because destruction and cleanup must go on.
void VSTPlugin::releaseEffect() noexcept {
    if (registered) {
        legacyEffectInstances().erase(registered, this);
        registered = nullptr;
    }
    if (!dll.node) return;
    try {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        if (!dll.isNullEffect()) dll.node->unload();
    } catch (...) {
    }
    dll.node.reset();
}

// Brings a loaded effect, or the null effect, to the running state. It expects the library step
// done and the pins in place, and leaves the effect switched on with buffers ready for process.
void VSTPlugin::openEffect() {
    AEffect* e = effect();
    if (!dll.isNullEffect()) {
        // Registered ahead of the dispatch calls below, so a lookup by effect already finds this
        // node if the effect calls back during them. `registered` keeps the key for the later
        // removal.
        legacyEffectInstances().insert(e, this);
        registered = e;
    }
    // Copied because readIdentity fills pluginInfo, the record this text comes from, and the
    // status text still needs it afterwards.
    const std::string location = pluginInfo.location;
    calls::readIdentity(e, dll.node && !dll.node->getPath().empty() ? dll.node->getPath() : location, pluginInfo);
    vendorText = pluginInfo.vendor;
    initialDelay.store(e->initialDelay);
    if (dll.isNullEffect()) statusText = "could not load " + location;
    // A writable array, since dispatch takes a pointer to non-const. An answer other than 1 counts
    // as no.
    char question[] = "receiveVstMidiEvent";
    receivesMidi = dispatch(effCanDo, 0, 0, question) == 1;
    auto host = GWL_REQUIRE_HOST_INFO(*this);
    dispatch(effSetSampleRate, 0, 0, nullptr, host->getSampleRate());
    dispatch(effSetBlockSize, 0, host->getBlockSize());
    dispatch(effOpen);
    createParameters();
    programNames.clear();
    // When names were read, the values are fetched from the effect once more. The parameters are
    // already bound at this point, so change notices raised here pass through onParameterChanged.
    if (calls::readProgramNames(e, programNames))
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (e->getParameter) parameters[i]->setValue(e->getParameter(e, static_cast<std::int32_t>(i)));
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
    // Sized by pins and not by the effect's channels: 3 outputs have two pins and therefore four
    // entries, the last of them unused by the effect.
    inputChannels.assign(2 * inputNodes.size(), nullptr);
    outputChannels.assign(2 * outputNodes.size(), nullptr);
    outputFrames.clear();
    outputFrames.resize(outputNodes.size());
    resizeBuffers();
}

// Rebuilds the list from the effect. Values and texts are set before the listeners are bound, so
// filling a parameter does not send its value straight back.
void VSTPlugin::createParameters() {
    parameterBindings.clear();
    parameters.clear();
    AEffect* e = effect();
    for (std::int32_t i = 0; i < std::max(e->numParams, 0); ++i) {
        auto parameter = Parameter::create(i);
        // The limits lie far outside the 0 to 1 that VST 2 parameters use, so they do not narrow
        // any normal value.
        parameter->min = -2147483648.0f;
        parameter->max = 2147483648.0f;
        parameter->setValue(e->getParameter ? e->getParameter(e, i) : 0.0f);
        parameter->setName(calls::readText(e, effGetParamName, i, calls::parameterTextSize));
        parameter->setUnit(calls::readText(e, effGetParamLabel, i, calls::parameterTextSize));
        parameter->setDisplay(calls::readText(e, effGetParamDisplay, i, calls::parameterTextSize));
        parameters.push_back(parameter);
    }
    bindParameters();
}

// Binds by position. An empty slot is skipped but still counted, so in a list of parameter, empty,
// parameter the last one is bound as index 2. Clearing first keeps a repeated call from leaving
// two bindings on a parameter.
void VSTPlugin::bindParameters() {
    parameterBindings.clear();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (!parameters[i]) continue;
        const auto index = static_cast<std::int32_t>(i);
        parameterBindings.emplace_back(
            parameters[i]->addValueChangedListener([this, index](void*, const float&) { onParameterChanged(index); }));
    }
}

// Resizing can move a block's storage, so the channel pointers are taken afresh here. Pin i owns
// entries 2i and 2i + 1; pin 1 has 2 and 3. The arrays must already have their full size, and a
// negative block size counts as 0.
void VSTPlugin::resizeBuffers() {
    auto host = GWL_REQUIRE_HOST_INFO(*this);
    const auto n = static_cast<std::uint64_t>(std::max(host->getBlockSize(), 0));
    for (std::size_t i = 0; i < outputFrames.size(); ++i) {
        Frames& block = outputFrames[i];
        if (block.getLength() != n) block.resize(n);
        block.clear(n);
        outputChannels[2 * i] = block.getChannel(0);
        outputChannels[2 * i + 1] = block.getChannel(1);
    }
    if (silence.getLength() != n) silence.resize(n);
    silence.clear(n);
}

void VSTPlugin::onAudioSetupChanged() {
    auto host = GWL_REQUIRE_HOST_INFO(*this);
    // The effect is switched off before its buffers are replaced and on again once it knows the
    // new rate and block size.
    dispatch(effMainsChanged, 0, 0);
    resizeBuffers();
    dispatch(effSetSampleRate, 0, 0, nullptr, host->getSampleRate());
    dispatch(effSetBlockSize, 0, host->getBlockSize());
    dispatch(effMainsChanged, 0, 1);
}

// The delay read here also becomes the value that onIOChanged compares with. A negative delay is
// reported as 0, as the unsigned result could not hold it.
std::uint64_t VSTPlugin::getLatency() {
    const std::int64_t delay = effect()->initialDelay;
    initialDelay.store(delay);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(delay, 0));
}

// Handles one block for all pins. `n` must not exceed the host's block size, because the output
// buffers and the silence were sized by it.
void VSTPlugin::process(std::uint32_t n) {
    for (std::size_t i = 0; i < inputNodes.size(); ++i) {
        InputNode& pin = *inputNodes[i];
        // A pin gives back what was pushed on it, so its stack stays balanced; an inactive pin's
        // block is not used.
        Frames* block = pin.getFrameStackSize() > 0 ? pin.popFrames() : nullptr;
        if (!block || !pin.isActive()) block = &silence;
        inputChannels[2 * i] = block->getChannel(0);
        inputChannels[2 * i + 1] = block->getChannel(1);
    }
    // The older process call adds to its outputs while processReplacing overwrites them, so the
    // buffers have to start at zero. It also makes a stopped effect deliver silence.
    for (auto& block : outputFrames) block.clear(n);
    AEffect* e = effect();
    // After a state that did not fit, the effect is not run, but the pins are still emptied and
    // fed so that the graph keeps going.
    if (!outputStopped) {
        try {
            if ((e->flags & effFlagsCanReplacing) && e->processReplacing)
                e->processReplacing(e, inputChannels.data(), outputChannels.data(), static_cast<std::int32_t>(n));
            else if (e->process)
                e->process(e, inputChannels.data(), outputChannels.data(), static_cast<std::int32_t>(n));
        } catch (...) {
            // A block broken off by an exception may be half written; silence goes out in its
            // place.
            for (auto& block : outputFrames) block.clear(n);
        }
    }
    if (outputNodes.empty()) return;
    // A mono effect fills the left channel of its single pin; the copy puts the same signal on the
    // right.
    if (e->numOutputs == 1) {
        Frames& mono = outputFrames.front();
        std::copy(mono.getChannel(0), mono.getChannel(0) + n, mono.getChannel(1));
    }
    for (std::size_t i = 0; i < outputNodes.size(); ++i) outputNodes[i]->PushAndCopy(&outputFrames[i], n);
}

// A synth counts as a MIDI receiver even when it answered no to the question in openEffect.
bool VSTPlugin::canReceiveMidi() { return (effect()->flags & effFlagsIsSynth) != 0 || receivesMidi; }

void VSTPlugin::onMidiEvents(tarsel::dsp::IMidiEvents* events) {
    if (!events || !canReceiveMidi()) return;
    // The converted list lives in a member, so it does not vanish when this call returns.
    midiAdapter.assign(*events);
    dispatch(effProcessEvents, 0, 0, midiAdapter.getVstEvents());
}

// ---- parameters and programs -------------------------------------------------------------------

void VSTPlugin::onParameterChanged(std::int32_t index) {
    // The automatingIndex test breaks a loop: if the effect reports parameter 3, onAutomate stores
    // 3 and sets the value, the listener arrives here with 3, and nothing is sent back. Other
    // parameters changed meanwhile still go through.
    if (index < 0 || index == automatingIndex.load() || static_cast<std::size_t>(index) >= parameters.size()) return;
    AEffect* e = effect();
    // A loaded state may hold more parameters than the plug-in has now: those stay in the node.
    if (index >= e->numParams) return;
    const auto& parameter = parameters[static_cast<std::size_t>(index)];
    if (!parameter) return;
    if (e->setParameter) e->setParameter(e, index, parameter->getValue());
    // The texts are read after the value is set, because the display text depends on it.
    parameter->setName(calls::readText(e, effGetParamName, index, calls::parameterTextSize));
    parameter->setUnit(calls::readText(e, effGetParamLabel, index, calls::parameterTextSize));
    parameter->setDisplay(calls::readText(e, effGetParamDisplay, index, calls::parameterTextSize));
}

std::string VSTPlugin::getProgramName(std::int32_t index) {
    // Two limits apply, since the effect's program count and the list of names read at opening can
    // differ in length.
    if (index < 0 || index >= getNumPrograms() || static_cast<std::size_t>(index) >= programNames.size()) return "";
    return programNames[static_cast<std::size_t>(index)];
}

void VSTPlugin::setProgram(std::int32_t index) {
    if (index < 0 || index >= getNumPrograms()) return;
    // The program number travels in the value argument, not in the index. The parameters then take
    // over the values that the new program brought.
    dispatch(effSetProgram, 0, index);
    AEffect* e = effect();
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] && e->getParameter) parameters[i]->setValue(e->getParameter(e, static_cast<std::int32_t>(i)));
}

std::int32_t VSTPlugin::getProgram() {
    // Without programs the answer is -1, and the effect is not asked.
    if (getNumPrograms() == 0) return -1;
    return static_cast<std::int32_t>(dispatch(effGetProgram));
}

// ---- requests of the plug-in -------------------------------------------------------------------

void VSTPlugin::onAutomate(std::int32_t index, float value) {
    if (parameters.empty()) return;
    // Tries the lock without waiting, so the thread on which the effect calls is not held up while
    // loadState owns it.
    std::unique_lock guard(lock, std::try_to_lock);
    if (!guard.owns_lock()) return;  // a state is being loaded: the value is dropped
    if (index < 0 || static_cast<std::size_t>(index) >= parameters.size()) return;
    auto& parameter = parameters[static_cast<std::size_t>(index)];
    if (!parameter) return;
    automatingIndex.store(index);
    try {
        parameter->setValue(value);
    } catch (...) {
        // The mark has to be removed on the failure path too; left standing, it would make
        // onParameterChanged ignore later changes of this parameter by the user.
        automatingIndex.store(-1);
        throw;
    }
    automatingIndex.store(-1);
}

void VSTPlugin::onIOChanged() {
    const std::int64_t old = initialDelay.load();
    const std::int64_t now = effect()->initialDelay;
    initialDelay.store(now);
    // The raw delays are compared, and the event then carries both cut off at 0: a change from 0
    // to 64 is sent as (0, 64).
    if (now == old) return;
    PropertySender::notifyListeners(
        this, tarsel::com::events::PropertyChanged(gwl::processing::processDelayEvent,
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(old, 0)),
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0))));
}

void VSTPlugin::onSizeWindow(std::int32_t width, std::int32_t height) {
    const tarsel::glint::Dimension size(width, height);
    PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("editor-size", size, size));
}

bool VSTPlugin::sendMidiOut(tarsel::dsp::IMidiEvents* events) {
    // Turns a failure into false, so that no exception runs back into the plug-in that made the
    // request.
    try {
        sendMidiEvents(events);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- editor ------------------------------------------------------------------------------------

void VSTPlugin::openEditor(const std::shared_ptr<gwl::processing::IEditorWindow>& window) {
    if (!window) return;
    // The effect points this at a rectangle of its own, so there is nothing to free; it stays null
    // if the effect gives no size. The size is announced before the editor opens, so the window
    // can be fitted first.
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, 0, &rect);
    if (rect) onSizeWindow(rect->right - rect->left, rect->bottom - rect->top);
    dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window->getSystemHandle()));
}

void VSTPlugin::closeEditor(const std::shared_ptr<gwl::processing::IEditorWindow>& window) {
    if (!window) return;
    dispatch(effEditClose, 0, 0, reinterpret_cast<void*>(window->getSystemHandle()));
}

void VSTPlugin::idle() { dispatch(effEditIdle); }

// ---- saved record ------------------------------------------------------------------------------

template <class Archive>
void VSTPlugin::save(Archive& ar, const unsigned int /*version*/) const {
    // The base part already holds the plug-in record; saveState writes it once more, and loadState
    // reads both.
    ar << boost::serialization::base_object<Plugin>(*this);
    saveState(ar);
}

template <class Archive>
void VSTPlugin::saveState(Archive& ar) const {
    const PluginInfo copy = pluginInfo;
    ar << copy;
    ar << parameters;
    AEffect* e = effect();
    // The counts go into the record so that loadState can tell whether the plug-in has changed
    // since.
    const std::int32_t inputs = e->numInputs;
    const std::int32_t outputs = e->numOutputs;
    ar << inputs << outputs;
    void* data = nullptr;
    std::uint64_t size = 0;
    if (e->flags & effFlagsProgramChunks) {
        // Index 0 asks for the whole bank rather than one program; loadState hands it back with
        // the same index. The memory belongs to the effect and is written out before any further
        // call to it.
        const intptr_t answer = dispatch(effGetChunk, 0, 0, &data);
        if (answer > 0 && data) size = static_cast<std::uint64_t>(answer);
    }
    // Written even when it is 0, as it tells the reader whether a chunk follows. An empty or
    // failed answer gives 0.
    ar << size;
    if (size != 0) ar << boost::serialization::make_binary_object(data, size);
}

template <class Archive>
void VSTPlugin::load(Archive& ar, const unsigned int /*version*/) {
    loadState(ar);
}

template <class Archive>
void VSTPlugin::loadState(Archive& ar) {
    // Held for the whole load; values the effect reports from another thread meanwhile are dropped
    // by onAutomate.
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin);
    ar >> boost::serialization::base_object<Plugin>(*this);
    PluginInfo stored;
    ar >> stored;
    // The old listeners go before the old effect, so no change notice reaches an effect that is
    // being closed.
    parameterBindings.clear();
    releaseEffect();
    if (stored.plugin_type != PluginInfo::Vst2x)
        KEX_THROW(com::kexError::SerializationError, "incompatible plugin types");
    // The location is all that is taken from the second record; openEffect fills in the rest from
    // the effect itself.
    pluginInfo.location = stored.location;
    GWL_REQUIRE_HOST_INFO(*this);
    // A missing library does not end the load: the node continues on the null effect and the rest
    // of the record is still read.
    loadLibrary(stored.location, false);
    openEffect();

    std::vector<std::shared_ptr<Parameter>> storedParameters;
    ar >> storedParameters;
    // Replaces the parameters openEffect has just made. Those were bound already, hence the second
    // bindParameters below.
    parameters = std::move(storedParameters);
    std::int32_t inputs = 0, outputs = 0;
    ar >> inputs >> outputs;
    AEffect* e = effect();
    // The pins come from the record too: a plug-in with more channels than they carry would read
    // and write past the channel arrays.
    const bool pinsFit = 2 * inputNodes.size() >= static_cast<std::size_t>(std::max(e->numInputs, 0)) &&
                         2 * outputNodes.size() >= static_cast<std::size_t>(std::max(e->numOutputs, 0));
    // Any mismatch stops the output, but loading continues. Pins can fall short even with equal
    // counts: one output pin carries 2 channels, too few for an effect with 4.
    if (inputs != e->numInputs || outputs != e->numOutputs ||
        static_cast<std::size_t>(std::max(e->numParams, 0)) != parameters.size() || !pinsFit) {
        const std::string name = PObject::getName();
        com::showMessageBox(name, name + " I/O configuration has changed. Plugin output ist stopped until reload!", 2);
        outputStopped = true;
    }
    bindParameters();
    // The stored values reach the effect through the listeners, so this has to come after
    // bindParameters.
    for (const auto& parameter : parameters)
        if (parameter) parameter->setValue(parameter->getValue());

    std::uint64_t size = 0;
    ar >> size;
    // The chunk is applied last, so where it covers the same settings it wins over the single
    // values sent above. The buffer lives only for this block, and switching off and on restarts
    // the effect with its new state.
    if (size > 0) {
        std::vector<char> data(size);
        ar >> boost::serialization::make_binary_object(data.data(), size);
        dispatch(effSetChunk, 0, static_cast<intptr_t>(size), data.data());
        dispatch(effMainsChanged, 0, 0);
        dispatch(effMainsChanged, 0, 1);
    }
}

// Instantiated for the text archives alone; another archive type needs its own lines here.
template void VSTPlugin::save(boost::archive::text_oarchive&, const unsigned int) const;
template void VSTPlugin::load(boost::archive::text_iarchive&, const unsigned int);

// ---- creation ----------------------------------------------------------------------------------

std::shared_ptr<ProcessAdapter> createLegacyVSTPlugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo,
                                                      const std::string& location) {
    return makePObject<VSTPlugin>(hostInfo, location);
}

void registerLegacyPluginNodes() {
    static std::once_flag once;
    // Repeated calls, also from several threads, register the type once.
    std::call_once(once, [] {
        using gwl::processing::ModelFactory;
        ModelFactory::instance().registerType<VSTPlugin>(
            legacyTypeKey, ModelFactory::TextCreator([](ModelFactory::HostInfoPtr host, std::string location) {
                return createLegacyVSTPlugin(host, location);
            }));
    });
}

}  // namespace processing
