// Weights the two channels of a stereo block against each other with the parameter "Pan":
// left times 1 - p, right times p. 0 keeps the left channel only, 1 the right only, 0.5 (the
// default) halves both. Linear and complementary, no smoothing: a change is heard on the next
// sample.
#pragma once

#include <cstdint>
#include <memory>

#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class Pan : public ProcessAdapter, public com::Serializable, public parameter::HasParameter {
public:
    explicit Pan(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Only for loading: no parameter.
    Pan();
    ~Pan() override;

    void process(std::uint32_t n) override;

    /// The "Pan" parameter, whatever the index.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 1; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

private:
    std::shared_ptr<parameter::Parameter> pan;
};

}  // namespace processing
