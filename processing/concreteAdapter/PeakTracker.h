// Turns the level of a signal into a parameter value: the mean absolute level of the mono sum of
// a block, plus the "offset" parameter, goes into the read-only output parameter
// "peak tracker output" about every 1,024 samples (at most once per block). The audio ends here:
// the block handed on is silent.
#pragma once

#include <cstdint>
#include <memory>

#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class PeakTracker : public ProcessAdapter,
                    public parameter::HasParameter,
                    public parameter::HasOutParameter,
                    public com::Serializable {
public:
    /// Samples after which the output is refreshed (at the end of the block that reaches it).
    static constexpr std::uint32_t refreshInterval = 1024;

    explicit PeakTracker(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Only for loading: no parameters.
    PeakTracker();
    ~PeakTracker() override;

    void process(std::uint32_t n) override;

    /// "offset", whatever the index.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 1; }
    /// "peak tracker output", whatever the index.
    std::shared_ptr<parameter::Parameter> getOutParameter(std::uint64_t index) override;
    std::uint64_t numOutParameters() override { return 1; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

private:
    std::shared_ptr<parameter::Parameter> offset;
    std::uint32_t count = 0;  // samples since the last refresh; audio thread only
    std::shared_ptr<parameter::Parameter> output;
};

}  // namespace processing
