// The VST 2.x binary interface between a host and a plug-in, declared from its published facts:
// the layouts, constants and calling conventions that both sides of the ABI agree on.
// Gridwell speaks it in both directions: as a plug-in towards its host, and as a host towards the
// plug-ins in its circuit.
#pragma once

#include <cstdint>

// Declared ahead because the function types below take a pointer to the record, while the record
// holds pointers of those types.
struct AEffect;

using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt);
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

/// The entry point every plug-in exports as "VSTPluginMain" (older ones as "main").
using VstPluginMainProc = AEffect* (*)(audioMasterCallback host);

// The first character lands in the highest byte, giving 0x56737450.
constexpr int32_t kEffectMagic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'P';
// VST 2.4 written as a number; the default answer to effGetVstVersion.
constexpr int32_t kVstVersion = 2400;

// Both sides find members by offset, so neither their order nor their types may change. In a
// 64-bit build four bytes of padding follow magic and another four follow flags, which puts
// dispatcher at offset 8 and resvd1 at 64.
struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // accumulating processing, long deprecated
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    // A combination of VstAEffectFlags bits.
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    // The effect's latency in samples; ioChanged tells the host of a new value.
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;  // the plug-in's own object
    void* user;    // free for the host
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record up to its agreed size: in a 64-bit build it starts at offset 136, and 136 +
    // 56 = 192.
    char future[56];
};

// The bit positions are part of the interface, so the gaps at bits 1 to 3, 6, 7, 10 and 11 must
// stay.
enum VstAEffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

/// Opcodes of the plug-in's dispatcher (host → plug-in).
enum AEffectOpcodes : int32_t {
    // The values count up from here by position. Removing or inserting an entry shifts all later
    // ones, so opcodes that the dispatchers here do not answer keep their places too.
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    effGetChunk,
    effSetChunk,
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels,
};
// Pins a few values so that a lost or added entry ahead of them stops the build. Two swapped
// neighbours between the pinned ones would still go unnoticed.
static_assert(effGetChunk == 23 && effProcessEvents == 25 && effGetEffectName == 45 && effCanDo == 51 &&
              effGetVstVersion == 58 && effGetNumMidiOutputChannels == 79);

/// Opcodes of the host callback (plug-in → host).
enum AudioMasterOpcodes : int32_t {
    audioMasterAutomate = 0,
    // pluginMain sends this with a null effect, so a host has to answer it without looking at the
    // record.
    audioMasterVersion,
    audioMasterCurrentId,
    audioMasterIdle,
    audioMasterPinConnected,
    // Holds place 5, so that audioMasterWantMidi stays 6.
    audioMasterUnused5,
    audioMasterWantMidi,
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,
    audioMasterTempoAt,
    audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization,
    audioMasterIOChanged,
    audioMasterNeedIdle,
    audioMasterSizeWindow,
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetPreviousPlug,
    audioMasterGetNextPlug,
    audioMasterWillReplaceOrAccumulate,
    audioMasterGetCurrentProcessLevel,
    audioMasterGetAutomationState,
    audioMasterOfflineStart,
    audioMasterOfflineRead,
    audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass,
    audioMasterOfflineGetCurrentMetaPass,
    audioMasterSetOutputSampleRate,
    audioMasterGetOutputSpeakerArrangement,
    audioMasterGetVendorString,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,
    audioMasterSetIcon,
    audioMasterCanDo,
    audioMasterGetLanguage,
    audioMasterOpenWindow,
    audioMasterCloseWindow,
    audioMasterGetDirectory,
    audioMasterUpdateDisplay,
    audioMasterBeginEdit,
    audioMasterEndEdit,
    audioMasterOpenFileSelector,
    audioMasterCloseFileSelector,
    audioMasterEditFile,
    audioMasterGetChunkFile,
    audioMasterGetInputSpeakerArrangement,
};
static_assert(audioMasterGetTime == 7 && audioMasterIOChanged == 13 && audioMasterSizeWindow == 15 &&
              audioMasterCanDo == 37 && audioMasterBeginEdit == 43 && audioMasterEndEdit == 44);

// kVstMaxLabelLen and kVstMaxShortLabelLen also size the arrays in VstPinProperties, so changing
// either changes that record's layout.
enum VstStringLengths : int32_t {
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
};

// The numbers cross the interface as the answer to effGetPlugCategory; a synth, for example,
// answers 2.
enum VstPlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// ---- events ------------------------------------------------------------------------------------

enum VstEventTypes : int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

/// The generic event record; `byteSize` counts the bytes after `byteSize` itself.
struct VstEvent {
    // Tells which record a VstEvent pointer really leads to. The MIDI and SysEx records begin with
    // the same four fields, so this can be read before casting.
    int32_t type;
    // For this record and for VstMidiEvent that is 32 - 8 = 24.
    int32_t byteSize;
    // The event's position in samples from the start of the block.
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

enum VstMidiEventFlags : int32_t {
    kVstMidiEventIsRealtime = 1 << 0,
};

struct VstMidiEvent {
    int32_t type;  // kVstMidiType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];  // status and up to two data bytes; the fourth is reserved
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The message bytes lie outside the record, behind sysexDump, and dumpBytes counts them. In a
// 64-bit build this record takes 48 bytes with the pointer at offset 32, so copying it as a
// 32-byte VstEvent would lose the pointer.
struct VstMidiSysexEvent {
    int32_t type;  // kVstSysExType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

/// A block of events; hosts allocate it with room for `numEvents` pointers.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    // The real length is numEvents, not 2. In a 64-bit build the array starts at offset 16, so
    // five events need 16 + 5 * 8 = 56 bytes, while sizeof(VstEvents) is 32.
    VstEvent* events[2];
};

// Equal sizes let a MIDI event stand wherever a generic one is expected.
static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);

// ---- time info ---------------------------------------------------------------------------------

enum VstTimeInfoFlags : int32_t {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    // Which optional fields a plug-in asks for (the request mask of audioMasterGetTime) and which
    // the host filled in.
    kVstNanosValid = 1 << 8,
    // Requests are combined with or: position and tempo together are 512 + 1024 = 1536.
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// An optional field counts only if its bit is set in flags: tempo needs kVstTempoValid, ppqPos
// needs kVstPpqPosValid. samplePos and sampleRate have no such bit.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// ---- editor and pins ---------------------------------------------------------------------------

struct ERect {
    // The order is top, left, bottom, right. An editor 600 wide and 400 high at the origin is 0,
    // 0, 400, 600.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

enum VstPinPropertiesFlags : int32_t {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// The sizes add up to 64 + 4 + 4 + 8 + 48 = 128 bytes, without padding.
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

// Pointers of another size change the layout, so the check applies to 64-bit builds only.
static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "AEffect must keep its 64-bit layout");
// Eight doubles and six 32-bit integers: 64 + 24 = 88, without padding.
static_assert(sizeof(VstTimeInfo) == 88);
