// Marks the classes that are written into the saved state as polymorphic objects.
#pragma once

namespace com {

class Serializable {
public:
    virtual ~Serializable() = default;
};

}  // namespace com
