// What the input and output step processors share around their sequencer: the "Step Type"
// choice of translator and the realignment of the sequence when the host's transport starts.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/IHostInfo.h"
#include "processing/concreteAdapter/Step.h"
#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/parameter/Parameter.h"

namespace processing::stepTransport {

/// "Step Type": 0 ("fix") for values up to 0.5, 1 ("sync") above.
int stepTypeIndex(float value);

/// Sets the display text of "Step Type" and the translator it chooses, then lets every duration
/// show the chosen translator's text.
void applyStepType(parameter::Parameter& stepType, float value, Step& step, ValueTranslator* fixTime,
                   ValueTranslator* sync);

/// Whether the host's transport plays, from the time info of the current block.
bool isPlaying(IHostInfo& host);

/// The transport has just started: back to the first step, and the count-down moved so that
/// the sequence runs as if it had started on the nearest beat (the one before for a position
/// less than half a beat past it, else the next). `tempo` keeps the last valid tempo and rate.
void realign(IHostInfo& host, Step& step, TempoFacts& tempo);

}  // namespace processing::stepTransport
