#include "tarsel/glint/components/ui/ALookAndFeel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <sstream>

namespace tarsel::glint::components::ui {

std::string readableTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

std::string ALookAndFeel::dump() {
    std::ostringstream out;
    for (const auto& [component, creator] : creators)
        out << readableTypeName(component.name()) << " => " << creator->getName() << '\n';
    return out.str();
}

}  // namespace tarsel::glint::components::ui
