// A processor whose state is one of several channels: the switches and the step sequencers.
#pragma once

#include <cstddef>

namespace com {

class IHasState {
public:
    /// What getState answers while the processor's node is not part of the processing order:
    /// the 32-bit all-ones value, in a 64-bit result.
    static constexpr std::size_t inactiveState = 4294967295u;

    virtual ~IHasState() = default;
    /// Selects channel i (taken modulo the channel count); processors that cannot be set from
    /// outside ignore it.
    virtual void setState(std::size_t i) = 0;
    /// The selected channel, or inactiveState while the processor's node is inactive.
    virtual std::size_t getState() = 0;
};

}  // namespace com
