// The interfaces through which an object offers the parameters it takes and those it produces.
#pragma once

#include <cstdint>
#include <memory>

namespace processing::parameter {

class Parameter;

class HasParameter {
public:
    virtual ~HasParameter() = default;
    /// Parameter `index`; what an index out of range gives is the owner's choice (usually empty).
    virtual std::shared_ptr<Parameter> getParameter(std::uint64_t index) = 0;
    virtual std::uint64_t numParameters() = 0;
};

class HasOutParameter {
public:
    virtual ~HasOutParameter() = default;
    /// Produced (read-only) parameter `index`.
    virtual std::shared_ptr<Parameter> getOutParameter(std::uint64_t index) = 0;
    virtual std::uint64_t numOutParameters() = 0;
};

}  // namespace processing::parameter
