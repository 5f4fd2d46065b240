#include "com/kexError/KEXError.h"

#include <sstream>

namespace com::kexError {

const char* KEXError::what() const noexcept {
    // The report is rebuilt on every call. Building it may fail to allocate; a what() that
    // throws would terminate, so such a failure leaves the previous report in place.
    try {
        std::ostringstream out;
        out << "! Exception: " << message << " throwed in: "
            << "source:" << file << " line:" << line;
        report = out.str();
    } catch (...) {
    }
    return report.c_str();
}

}  // namespace com::kexError
