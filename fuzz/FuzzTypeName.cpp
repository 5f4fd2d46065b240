// Type names are read from saved states and script text: any text must parse without a crash,
// and a name that was found must read back from its own text form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarsel/com/TypeName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarsel::com::TypeName;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TypeName parsed = TypeName::parse(text);
    if (parsed == TypeName::empty()) {
        if (!parsed.toString().empty()) std::abort();
        return 0;
    }
    if (parsed.nameSpace.empty() || parsed.package.empty() || parsed.name.empty()) std::abort();
    const TypeName again = TypeName::parse(parsed.toString());
    if (again.nameSpace != parsed.nameSpace || again.package != parsed.package || again.name != parsed.name) {
        std::abort();
    }
    if (parsed.text.empty() && (again.x != parsed.x || again.y != parsed.y)) std::abort();
    return 0;
}
