/*
 * Connects the plain record of function pointers a host calls to a C++ effect object. The
 * constructor fills the record with static functions and stores the object in it; those that do
 * work recover the object through of() and make a virtual call inside a try block. A caught
 * failure goes through keepCurrent and keepText into one buffer shared by the whole process, and
 * dispatchEffClass prints it on a later request. effClose has to be the last call on a record,
 * because it ends the effect once the dispatcher has returned.
 */
#include "platform/vst2/AudioEffect.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/vst2/AEffEditor.h"

namespace {

// A failure caught at the edge is kept here, its text copied without allocating (the audio
// thread may be the one that caught it), and written to standard error once, by the next
// dispatcher call that does not come from the audio thread. Only the first failure of the
// process is written: a circuit that fails every block would otherwise flood the log.
struct EdgeFailures {
    // Counts every failure that reaches keepText, whether its text is kept or dropped.
    std::atomic<uint64_t> caught{0};
    // These three flags go from false to true once and never back: claimed picks the one thread
    // that may write the text, ready publishes the finished text, and written picks the one thread
    // that prints it.
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> written{false};
    char text[256] = {};
};

EdgeFailures& failures() {
    static EdgeFailures instance;
    return instance;
}

void keepText(const char* where, const char* what) noexcept {
    EdgeFailures& f = failures();
    f.caught.fetch_add(1, std::memory_order_relaxed);
    // The exchange lets exactly one caller through, so two threads failing together never write
    // the text at the same time.
    if (f.claimed.exchange(true)) return;
    // A longer message is cut to 255 characters plus the terminator.
    std::snprintf(f.text, sizeof f.text, "Gridwell: %s failed: %s", where, what ? what : "unknown exception");
    // The release pairs with the acquire in writeKeptFailure: a thread that sees ready also sees
    // the whole text.
    f.ready.store(true, std::memory_order_release);
}

// What the current exception says, without allocating.
void keepCurrent(const char* where) noexcept {
    try {
        // A bare throw is valid only while an exception is being handled, so call this from a
        // catch block; anywhere else it ends the process.
        throw;
    } catch (const std::exception& e) {
        keepText(where, e.what());
    } catch (const char* text) {
        keepText(where, text);
    } catch (...) {
        keepText(where, nullptr);
    }
}

void writeKeptFailure() noexcept {
    EdgeFailures& f = failures();
    // ready is tested first, because setting written before the text is there would use up the
    // single print.
    if (!f.ready.load(std::memory_order_acquire) || f.written.exchange(true)) return;
    std::fprintf(stderr, "%s\n", f.text);
}

// Clears the whole block, since a process call may throw with its channels half filled. Null
// channels are skipped.
template <class Sample>
void silence(AEffect* e, Sample** outputs, int32_t frames) noexcept {
    if (!e || !outputs || frames <= 0) return;
    for (int32_t c = 0; c < e->numOutputs; ++c)
        if (Sample* out = outputs[c])
            for (int32_t k = 0; k < frames; ++k) out[k] = Sample(0);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : numPrograms(numPrograms), numParams(numParams), audioMaster(audioMaster) {
    // Has to come before the assignments below; flags, the reserved fields and the host's user
    // pointer stay zero.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEffClass;
    cEffect.process = &AudioEffect::processClassAccumulating;
    cEffect.setParameter = &AudioEffect::setParameterClass;
    cEffect.getParameter = &AudioEffect::getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Here `this` has the type AudioEffect*, the very type of() casts the stored pointer back to.
    cEffect.object = this;
    cEffect.uniqueID = ('N' << 24) | ('o' << 16) | ('E' << 8) | 'f';
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processClassReplacing;
    cEffect.processDoubleReplacing = &AudioEffect::processClassDoubleReplacing;
}

// The derived parts of the effect are already destroyed here, so an editor's destructor must not
// rely on them.
AudioEffect::~AudioEffect() {
    delete editor;
    editor = nullptr;
}

void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Installing the current editor again must not delete it.
    if (newEditor != editor) delete editor;
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

int32_t AudioEffect::getMasterVersion() {
    const intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
    // The value is set first, so a host that reads the parameter back during the callback gets the
    // new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

uint64_t AudioEffect::caughtFailures() { return failures().caught.load(std::memory_order_relaxed); }

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            // The range is tested at full width before the cast, so a large value cannot wrap into
            // it. With 4 programs, 0 to 3 pass and 4 is ignored.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            // The default text getters write a terminator through the pointer, so a null buffer
            // has to stop here.
            if (ptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
        case effMainsChanged:
            if (value)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect:
            if (!editor || !ptr) return 0;
            // The default getRect stores null through this pointer even when it answers false.
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        case effIdentify: return ('N' << 24) | ('v' << 16) | ('E' << 8) | 'f';
        // A nonzero index asks for a single preset, zero for the whole bank; the answer is the
        // size in bytes.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk: return setChunk(ptr, static_cast<int32_t>(value), index != 0);
        default: return 0;
    }
}

intptr_t AudioEffect::dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt) {
    AudioEffect* effect = of(e);
    if (!effect) return 0;
    // The host's MIDI comes through here on its audio thread, which must not write.
    if (opcode != effProcessEvents) writeKeptFailure();
    intptr_t result = 0;
    try {
        result = effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        keepCurrent("a host request");
    }
    // The host's close is the effect's end: the host never touches the record again.
    if (opcode == effClose) {
        // end() runs even if the dispatcher threw. By default it deletes the object that contains
        // the record, so neither effect nor e may be used after it.
        try {
            effect->end();
        } catch (...) {
            keepCurrent("closing");
        }
        return 1;
    }
    return result;
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) {
    try {
        if (AudioEffect* effect = of(e)) effect->processReplacing(inputs, outputs, sampleFrames);
    } catch (...) {
        keepCurrent("processing");
        silence(e, outputs, sampleFrames);
    }
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames) {
    try {
        if (AudioEffect* effect = of(e)) effect->processDoubleReplacing(inputs, outputs, sampleFrames);
    } catch (...) {
        keepCurrent("processing");
        silence(e, outputs, sampleFrames);
    }
}

void AudioEffect::processClassAccumulating(AEffect* /*e*/, float** /*inputs*/, float** /*outputs*/,
                                           int32_t /*sampleFrames*/) {
    // Accumulating processing is long gone from hosts: adding nothing leaves the outputs as they are.
}

void AudioEffect::setParameterClass(AEffect* e, int32_t index, float value) {
    try {
        if (AudioEffect* effect = of(e)) effect->setParameter(index, value);
    } catch (...) {
        keepCurrent("setting a parameter");
    }
}

float AudioEffect::getParameterClass(AEffect* e, int32_t index) {
    try {
        if (AudioEffect* effect = of(e)) return effect->getParameter(index);
    } catch (...) {
        keepCurrent("reading a parameter");
    }
    // Reached when the record has no effect or when getParameter threw.
    return 0.0f;
}
