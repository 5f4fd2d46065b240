/*
 * Turns a selector value or a state index into a channel selection, made under the state lock and
 * announced after its release. Both entries, onSelectorChanged and setState, meet in
 * selectAndAnnounce. It calls Switch::select, which calls back switched, and switched leaves the
 * old and new index in lastSwitch for the announcement. For a save, room for the fades is reserved
 * first, then they are copied under the same lock, then the copy is released. After loadSwitch an
 * object needs afterLoadingSwitch, which connects its selector.
 */
#include "processing/concreteAdapter/SwitchProcessor.h"

#include <mutex>
#include <string>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/Announcements.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "processing/concreteAdapter/dspTools.h"

namespace processing {

namespace {
template <PinSide side>
constexpr bool switchOnInputs = side == PinSide::input;
template <PinSide side>
constexpr const char* switchProcessorName = switchOnInputs<side> ? "an input switch" : "an output switch";
}  // namespace

// The ProcessAdapter base is built first and its pinCount arguments refuse an n outside 1 to
// maxChannels, so a negative n never reaches the cast to std::size_t for the Switch base.
template <PinSide side>
SwitchProcessor<side>::SwitchProcessor(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, pinCount(side, PinSide::input, n, switchProcessorName<side>),
                     pinCount(side, PinSide::output, n, switchProcessorName<side>)),
      Switch(static_cast<std::size_t>(n), sampleRateOf(hostInfo)) {
    selector = parameter::Parameter::create(0);
    selector->setName("switch selector");
    selectorHandler.connect(selector, this, &SwitchProcessor::onSelectorChanged);
    // This is the class's own list, which hides the one of the same name in Switch. The selector
    // must stay out of that other list, because Switch::afterLoading expects exactly four entries
    // per channel there.
    parameters.push_back(selector);
    for (std::size_t k = 0; k < getCount(); ++k) appendChannelParameters(k);
}

template <PinSide side>
SwitchProcessor<side>::SwitchProcessor() = default;

template <PinSide side>
SwitchProcessor<side>::~SwitchProcessor() = default;

template <PinSide side>
void SwitchProcessor<side>::reserveRunning() {
    GWL_STATE_LOCK(lock, mutex);
    reserveFadesCopy();
}

template <PinSide side>
bool SwitchProcessor<side>::captureRunning() noexcept {
    // The lock the block itself takes next; a selection holds it only for a fade restart.
    if (!lockStateBriefly(mutex)) return false;
    // lockStateBriefly has already taken the mutex; adopt_lock makes the guard only release it.
    // Locking again here would lock a mutex this thread holds.
    const std::lock_guard<StateMutex> lock(mutex, std::adopt_lock);
    return captureFades();
}

template <PinSide side>
void SwitchProcessor<side>::releaseRunning() noexcept {
    releaseFades();
}

// Added in channel order after the selector at index 0, channel k takes indexes 4k + 1 to 4k + 4:
// channel 2 has 9 to 12. The curve type follows its duration here, while Switch's own list puts
// both durations first.
template <PinSide side>
void SwitchProcessor<side>::appendChannelParameters(std::size_t k) {
    parameters.push_back(fadeInDuration(k));
    parameters.push_back(fadeInCurveType(k));
    parameters.push_back(fadeOutDuration(k));
    parameters.push_back(fadeOutCurveType(k));
}

template <PinSide side>
Switch::ParameterPtr SwitchProcessor<side>::getParameter(std::uint64_t i) {
    return parameters.at(i);
}

// Runs inside select while selectAndAnnounce holds the mutex, so it only stores the pair;
// listeners called from here would run under the lock.
template <PinSide side>
void SwitchProcessor<side>::switched(std::size_t oldIndex, std::size_t newIndex) {
    lastSwitch.emplace(oldIndex, newIndex);
}

template <PinSide side>
void SwitchProcessor<side>::selectAndAnnounce(std::size_t i) {
    std::optional<std::pair<std::size_t, std::size_t>> change;
    {
        // The two fade restarts reach the audio thread as one unit; the listeners run after.
        GWL_STATE_LOCK(lock, mutex);
        // A selected channel that is rising towards 1 already is left alone: selecting it again
        // would restart its fade from time 0, and automation that repeats the value on every block
        // would hold an exponential fade-in near silence.
        if (getCount() == 0) return;
        // Both conditions are needed: a current channel whose fade does not head for 1 is still
        // restarted, though without an announcement.
        if (i % getCount() == getCurrent() && fades[getCurrent()].end == 1.0f) return;
        // Cleared first, because select calls switched only for a different channel and an earlier
        // pair would otherwise be announced again.
        lastSwitch.reset();
        select(i);
        // Copied to a local while the lock is held, since another thread's selection may overwrite
        // lastSwitch once it is released.
        change = lastSwitch;
    }
    if (change) announcer.announce(*this, switchOnInputs<side>, change->first, change->second);
}

template <PinSide side>
void SwitchProcessor<side>::onSelectorChanged(void*, const float& value) {
    selectAndAnnounce(static_cast<std::size_t>(optionFromValue(value, static_cast<int>(getCount()))));
}

// Goes straight to the selection and leaves the value of the selector parameter as it is.
template <PinSide side>
void SwitchProcessor<side>::setState(std::size_t i) {
    selectAndAnnounce(i);
}

template <PinSide side>
std::size_t SwitchProcessor<side>::getState() {
    const auto& adapterNode = getNode();
    // A missing node counts as inactive too.
    return adapterNode && adapterNode->isActive() ? getCurrent() : inactiveState;
}

template <PinSide side>
void SwitchProcessor<side>::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    // An unusable rate leaves the previous time base in place; 48000 gives 48 samples per
    // millisecond.
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
}

template <PinSide side>
void SwitchProcessor<side>::afterLoadingSwitch() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError,
                  std::string(switchOnInputs<side> ? "damaged input switch" : "damaged output switch") +
                      " in the saved state: " + what);
    };
    if (!selector) refuse("no selector");
    // An input switch with 4 channels must have 4 inputs and 1 output, an output switch the
    // reverse.
    const std::uint64_t channelPins = switchOnInputs<side> ? getNumInputNodes() : getNumOutputNodes();
    const std::uint64_t otherPins = switchOnInputs<side> ? getNumOutputNodes() : getNumInputNodes();
    // The output switch hands its input on through the adapter's node.
    if (channelPins != getCount() || otherPins != 1 || (!switchOnInputs<side> && !node))
        refuse(std::to_string(channelPins) + (switchOnInputs<side> ? " inputs for " : " outputs for ") +
               std::to_string(getCount()) + " channels");
    // Four per channel and the selector: 4 channels make 17.
    if (parameters.size() != 4 * getCount() + 1)
        refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
    // Connected last, so that a selector change can start a selection only on a state that passed
    // the checks.
    selectorHandler.connect(selector, this, &SwitchProcessor::onSelectorChanged);
}

// The member definitions are visible only here, and the header declares both instances extern, so
// other sources link against these two.
template class SwitchProcessor<PinSide::input>;
template class SwitchProcessor<PinSide::output>;

}  // namespace processing
