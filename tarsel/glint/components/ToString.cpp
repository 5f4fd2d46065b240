#include "tarsel/glint/components/ToString.h"

#include <sstream>

namespace tarsel::glint::components {

std::string toString(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace tarsel::glint::components
