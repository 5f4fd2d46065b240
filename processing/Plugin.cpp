#include "processing/Plugin.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "processing/pluginTypes/UnavailablePlugin.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/Geometry.h"

namespace gwl::processing {

namespace {

const char* const ioMismatchText =
    " I/O configuration has changed between save and restore. Processing is stopped. Please remove and load new.";

}  // namespace

Plugin::Plugin(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location, std::int32_t pluginType)
    : ProcessAdapter(hostInfo, 0, 0) {
    pluginInfo.location = location;
    pluginInfo.plugin_type = pluginType;
    openImpl();
    try {
        editorX = Parameter::create(0);
        editorY = Parameter::create(0);
        editorVisibility = Parameter::create(0);
        editorX->setName("editor_X");
        editorY->setName("editor_Y");
        editorVisibility->setName("editor_visibility");
        for (const auto& position : {editorX, editorY}) {
            position->min = -2.0f;
            position->setDisplay("not set");
            position->setValue(-1.0f);
        }
        editorVisibility->setValue(0.0f);
        connectEditorListeners();
        const std::string base = PObject::getName();
        const std::int32_t inputs = impl->numInputs();
        const std::int32_t outputs = impl->numOutputs();
        for (std::int32_t i = 0; i < (inputs + 1) / 2; ++i)
            addInputNode(base + " InputNode(" + std::to_string(i) + ")");
        for (std::int32_t i = 0; i < (outputs + 1) / 2; ++i)
            addOutputNode(base + " OutputNode(" + std::to_string(i) + ")");
        initBuffers();
    } catch (...) {
        closeImpl();
        throw;
    }
}

Plugin::Plugin() : ProcessAdapter() {}

Plugin::~Plugin() { closeImpl(); }

void Plugin::closeImpl() noexcept {
    propertyConnection.disconnect();
    midiOutConnection.disconnect();
    if (!impl) return;
    try {
        impl->close();
    } catch (const std::exception& e) {
        std::cerr << "plug-in node: closing " << pluginInfo.location << " failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "plug-in node: closing " << pluginInfo.location << " failed" << std::endl;
    }
    impl.reset();
}

void Plugin::openImpl() {
    closeImpl();
    auto host = GWL_REQUIRE_HOST_INFO(*this);
    impl = PluginFactory::instance().create(host, &parameters, pluginInfo.location, pluginInfo.plugin_type);
    if (!impl) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "try to creating plugin without impl.");
    try {
        propertyConnection = impl->PropertySender::addEventListener(
            [this, source = impl.get()](void*, const tarsel::com::events::PropertyChanged& event) {
                onPropertyChanged(event, *source);
            });
        midiOutConnection = impl->connectMidiOutListener(
            [this](void*, tarsel::dsp::IMidiEvents* const& events) { sendMidiEvents(events); });
        impl->open();
        impl->getPluginInfo(pluginInfo);
        latency.store(static_cast<std::uint64_t>(std::max<std::int64_t>(impl->getInitialDelay(), 0)));
    } catch (...) {
        // A failed open released the plug-in already; a failure after it leaves it to be closed.
        propertyConnection.disconnect();
        midiOutConnection.disconnect();
        try {
            impl->close();
        } catch (...) {
        }
        impl.reset();
        throw;
    }
}

void Plugin::initBuffers() {
    auto host = GWL_REQUIRE_HOST_INFO(*this);
    inputChannels.assign(2 * inputNodes.size(), nullptr);
    outputChannels.assign(2 * outputNodes.size(), nullptr);
    outputFrames.clear();
    outputFrames.resize(outputNodes.size());
    const auto n = static_cast<std::uint64_t>(std::max(host->getBlockSize(), 0));
    for (std::size_t i = 0; i < outputFrames.size(); ++i) {
        ::processing::Frames& block = outputFrames[i];
        if (block.getLength() != n) block.resize(n);
        block.clear(n);
        outputChannels[2 * i] = block.getChannel(0);
        outputChannels[2 * i + 1] = block.getChannel(1);
    }
    if (silence.getLength() != n) silence.resize(n);
    silence.clear(n);
}

void Plugin::onAudioSetupChanged() {
    GWL_REQUIRE_HOST_INFO(*this);
    if (!impl) return;
    impl->suspend();
    initBuffers();
    impl->setAudioConfig();
    impl->resume();
}

std::string Plugin::getStatusText() { return impl ? impl->getErrorText() : ""; }

void Plugin::process(std::uint32_t n) {
    for (std::size_t i = 0; i < inputNodes.size(); ++i) {
        InputNode& pin = *inputNodes[i];
        // A pin always gives back what was pushed on it, so its stack stays balanced; an inactive
        // pin's block is not used.
        ::processing::Frames* block = pin.getFrameStackSize() > 0 ? pin.popFrames() : nullptr;
        if (!block || !pin.isActive()) block = &silence;
        inputChannels[2 * i] = block->getChannel(0);
        inputChannels[2 * i + 1] = block->getChannel(1);
    }
    // The output pin that alone feeds the host's outputs has the plug-in write straight into
    // them, unless an input reads from the same memory (a host that processes in place).
    const std::size_t direct = directOutput(n);
    // A plug-in that replaces its outputs writes every channel it has: only the channels beyond
    // those start from silence (all of them for a plug-in that adds to its outputs or is not run).
    const bool runs = processingEnabled && impl;
    const std::size_t written =
        runs && impl->replacesOutputs() ? static_cast<std::size_t>(std::max(impl->numOutputs(), 0)) : 0;
    for (std::size_t i = 0; i < outputFrames.size(); ++i) {
        ::processing::Frames& block = i == direct ? directBlock : outputFrames[i];
        const std::uint64_t length = std::min<std::uint64_t>(n, block.getLength());
        for (std::size_t c = 0; c < 2; ++c) {
            outputChannels[2 * i + c] = block.getChannel(static_cast<int>(c));
            if (2 * i + c >= written) std::fill_n(block.getChannel(static_cast<int>(c)), length, 0.0f);
        }
    }
    if (runs) {
        try {
            impl->process(inputChannels.data(), outputChannels.data(), static_cast<std::int32_t>(n));
            // A delay the plug-in reported while processing counts from this block on: the graph
            // aligns the rest of the circuit before the nodes after this one run.
            const std::int64_t reported = impl->getReportedDelay();
            if (reported >= 0 && static_cast<std::uint64_t>(reported) != latency.load(std::memory_order_relaxed))
                latency.store(static_cast<std::uint64_t>(reported), std::memory_order_relaxed);
        } catch (...) {
            for (std::size_t i = 0; i < outputFrames.size(); ++i)
                (i == direct ? directBlock : outputFrames[i]).clear(n);
            if (!failureReported.exchange(true))
                std::cerr << "plug-in node: " << pluginInfo.location << " failed while processing; the block is silent"
                          << std::endl;
        }
    }
    for (std::size_t i = 0; i < outputNodes.size(); ++i) {
        ::processing::Frames& block = i == direct ? directBlock : outputFrames[i];
        // A mono plug-in's channel sounds on both sides of its first pin.
        if (i == 0 && impl && impl->numOutputs() == 1)
            std::copy(block.getChannel(0), block.getChannel(0) + n, block.getChannel(1));
        outputNodes[i]->PushAndCopy(&block, n);
    }
}

std::size_t Plugin::directOutput(std::uint32_t n) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t found = none;
    for (std::size_t i = 0; i < outputNodes.size() && i < outputFrames.size(); ++i) {
        if (float* const* outputs = outputNodes[i]->getDirectOutputs()) {
            directBlock.rewrap(outputs, n);
            found = i;
            break;
        }
    }
    if (found == none) return none;
    auto overlaps = [n](const float* a, const float* b) { return a < b + n && b < a + n; };
    for (const float* in : inputChannels)
        if (in && (overlaps(in, directBlock.getChannel(0)) || overlaps(in, directBlock.getChannel(1)))) return none;
    return found;
}

std::shared_ptr<Plugin::Parameter> Plugin::getParameter(std::uint64_t index) { return parameters.at(index); }

void Plugin::onMidiEvents(tarsel::dsp::IMidiEvents* events) {
    if (impl) impl->processMidi(events);
}

bool Plugin::hasEditor() { return impl && impl->hasEditor(); }

void Plugin::openEditor(const std::shared_ptr<IEditorWindow>& window) {
    if (impl) impl->openEditor(window);
}

void Plugin::closeEditor(const std::shared_ptr<IEditorWindow>& window) {
    if (impl) impl->closeEditor(window);
}

void Plugin::idle() {
    if (impl) impl->idle();
}

std::int32_t Plugin::getNumPrograms() { return impl ? impl->numPrograms() : 0; }

std::string Plugin::getProgramName(std::int32_t index) { return impl ? impl->programName(index) : ""; }

void Plugin::setProgram(std::int32_t index) {
    if (impl) impl->setProgram(index);
}

std::int32_t Plugin::getProgram() { return impl ? impl->getProgram() : -1; }

void Plugin::onPropertyChanged(const tarsel::com::events::PropertyChanged& event, const APluginImpl& source) {
    if (event.name == processDelayEvent) {
        std::pair<std::uint64_t, std::uint64_t> delays{latency.load(), latency.load()};
        tarsel::com::getValue(event.value, delays);
        // A delay reported during a block is taken by the audio thread at once, and announced
        // later from the handoff thread with the value read then: by the time it arrives, the
        // plug-in may have reported a newer one that the audio thread took already. The plug-in's
        // last report is the one source; only a plug-in that keeps none gives the announced value.
        std::uint64_t seen = latency.load();
        for (;;) {
            const std::int64_t reported = source.getReportedDelay();
            const std::uint64_t now = reported >= 0 ? static_cast<std::uint64_t>(reported) : delays.second;
            if (seen == now || latency.compare_exchange_weak(seen, now)) break;
        }
        PropertySender::notifyListeners(this, event);
    } else if (event.name == editorSizeEvent) {
        std::pair<std::pair<int, int>, std::pair<int, int>> sizes{};
        tarsel::com::getValue(event.value, sizes);
        const tarsel::glint::Dimension size(sizes.second.first, sizes.second.second);
        PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("editor-size", size, size));
    }
}

void Plugin::sendEditorPosition() {
    const tarsel::glint::Point2D position(editorX->getValue(), editorY->getValue());
    PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("editor-position", position, position));
}

void Plugin::connectEditorListeners() {
    if (!editorX || !editorY) return;
    editorXConnection = editorX->addValueChangedListener([this](void*, const float& value) {
        sendEditorPosition();
        if (value > 0.0f) editorX->setDisplay("");
    });
    editorYConnection = editorY->addValueChangedListener([this](void*, const float& value) {
        sendEditorPosition();
        if (value > 0.0f) editorY->setDisplay("");
    });
}

void Plugin::readPluginInfo(const std::shared_ptr<IHostInfo>& hostInfo, ::processing::PluginInfo& info) {
    if (!hostInfo) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    APluginImpl::ParameterList temporary;
    auto impl = PluginFactory::instance().create(hostInfo, &temporary, info.location, 0);
    if (!impl) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "failed to open " + info.location);
    impl->open();
    impl->getPluginInfo(info);
    info.access = impl->isValid() ? ::processing::PluginInfo::Usable : ::processing::PluginInfo::Failed;
    impl->close();
}

// ---- saved record ------------------------------------------------------------------------------

template <class Archive>
void Plugin::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<::processing::ProcessAdapter>(*this);
    ar << boost::serialization::base_object<::processing::MidiEventProcessor>(*this);
    ar << pluginInfo;
    ar << vendorText;
    ar << editorX << editorY << editorVisibility;
    ar << pluginInfo;
    ar << parameters;
    saveState(ar);
}

template <class Archive>
void Plugin::saveState(Archive& ar) const {
    std::uint64_t inputs = impl ? static_cast<std::uint64_t>(std::max(impl->numInputs(), 0)) : 0;
    std::uint64_t outputs = impl ? static_cast<std::uint64_t>(std::max(impl->numOutputs(), 0)) : 0;
    ar << inputs << outputs;
    if (impl) {
        try {
            APluginImpl::Chunk chunk = impl->getChunk();
            lastGoodChunk.assign(static_cast<const char*>(chunk.second), chunk.second ? chunk.first : 0);
        } catch (const std::exception& e) {
            // The other nodes are saved all the same; this one keeps its last good state.
            std::cerr << "plug-in node: saving " << pluginInfo.location << " failed (" << e.what()
                      << "); its last saved state was kept" << std::endl;
        } catch (...) {
            std::cerr << "plug-in node: saving " << pluginInfo.location << " failed; its last saved state was kept"
                      << std::endl;
        }
    }
    std::uint64_t size = impl ? lastGoodChunk.size() : 0;
    ar << size;
    if (size != 0) ar << boost::serialization::make_binary_object(lastGoodChunk.data(), size);
}

template <class Archive>
void Plugin::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<::processing::ProcessAdapter>(*this);
    ar >> boost::serialization::base_object<::processing::MidiEventProcessor>(*this);
    ar >> pluginInfo;
    ar >> vendorText;
    ar >> editorX >> editorY >> editorVisibility;
    ar >> pluginInfo;
    ar >> parameters;
    loadState(ar);
    impl->getPluginInfo(pluginInfo);
    connectEditorListeners();
}

namespace {
std::atomic<Plugin::RecordResolver> recordResolver{nullptr};
}  // namespace

void Plugin::setRecordResolver(RecordResolver resolver) noexcept { recordResolver.store(resolver); }

void Plugin::refreshPluginRecord() noexcept {
    // A plug-in whose file moved since the state was saved is found at its new place; without a
    // database (or with a damaged one) the saved location is used as it is.
    const RecordResolver resolve = recordResolver.load();
    if (resolve == nullptr) return;
    try {
        resolve(pluginInfo);
    } catch (...) {
    }
}

template <class Archive>
void Plugin::loadState(Archive& ar) {
    refreshPluginRecord();
    // A plug-in that cannot be made here (its file is gone, its bridge is missing, its
    // architecture cannot run) does not refuse the state: its node stays, silent, and keeps what
    // was saved of it for a load where it can be made.
    std::string unavailable;
    try {
        openImpl();
        if (!impl->isValid() && !impl->isBridged() && !impl->isScript()) {
            unavailable = impl->getErrorText();
            closeImpl();
        }
    } catch (const std::exception& e) {
        unavailable = e.what();
    } catch (...) {
        unavailable = "the plug-in could not be made.";
    }
    std::uint64_t inputs = 0, outputs = 0, size = 0;
    ar >> inputs >> outputs;
    if (!impl) {
        const auto saved = [](std::uint64_t count, std::size_t nodes) {
            return static_cast<std::int32_t>(std::min<std::uint64_t>(count, 2 * nodes));
        };
        impl = std::make_shared<UnavailablePlugin>(
            getHostInfo(), pluginInfo.location, &parameters, saved(inputs, inputNodes.size()),
            saved(outputs, outputNodes.size()), unavailable.empty() ? "the plug-in could not be made." : unavailable);
        processingEnabled = false;
    }
    initBuffers();
    if (inputs != static_cast<std::uint64_t>(std::max(impl->numInputs(), 0)) ||
        outputs != static_cast<std::uint64_t>(std::max(impl->numOutputs(), 0))) {
        if (impl->getErrorText().empty()) impl->setErrorText(ioMismatchText);
        processingEnabled = false;
    }
    ar >> size;
    std::vector<char> data;
    if (size != 0) {
        data.resize(size);
        ar >> boost::serialization::make_binary_object(data.data(), size);
    }
    impl->setChunk(size, size != 0 ? data.data() : nullptr);
    lastGoodChunk.assign(data.data(), data.size());
}

template void Plugin::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Plugin::load(boost::archive::text_iarchive&, const unsigned int);

// ---- creators ----------------------------------------------------------------------------------

std::shared_ptr<::processing::ProcessAdapter> createPluginNode(const std::shared_ptr<IHostInfo>& hostInfo,
                                                               const std::string& location, std::int32_t pluginType) {
    return ::processing::makePObject<Plugin>(hostInfo, location, pluginType);
}

void registerPluginNodes() {
    static std::once_flag once;
    std::call_once(once, [] {
        ModelFactory& factory = ModelFactory::instance();
        using ::processing::PluginInfo;
        for (std::int32_t type :
             {PluginInfo::Unknown, PluginInfo::Vst2x, PluginInfo::Vst3x, PluginInfo::AudioUnit, PluginInfo::Lua}) {
            factory.registerCreator(
                PluginInfo::packageOf(type) + ".Plugin",
                ModelFactory::TextCreator([type](ModelFactory::HostInfoPtr host, std::string location) {
                    return createPluginNode(host, location, type);
                }));
        }
        // One archive registrar for the node class, under the key that sorts after every built-in
        // processor: a registrar under "au.Plugin" would hand the node the class identifier of the
        // first built-in and shift theirs, and saved states name classes by those identifiers.
        factory.registerArchiveFunctions<Plugin>(PluginInfo::packageOf(PluginInfo::Unknown) + ".Plugin");
    });
}

}  // namespace gwl::processing
