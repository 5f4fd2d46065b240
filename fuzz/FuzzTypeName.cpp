// Type names are read from saved states and script text: any text must parse without a crash
// and in time linear in its length, a name that was found must read back from its own text form,
// and short texts must read as the independent backtracking reading has them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarsel/com/TypeName.h"
#include "tarsel/com/testing/TypeNameReference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarsel::com::TypeName;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TypeName parsed = TypeName::parse(text);
    if (size <= 64 && !(parsed == tarsel::com::testing::parse(text))) std::abort();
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
