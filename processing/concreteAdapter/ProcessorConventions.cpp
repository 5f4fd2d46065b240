/*
 * Looks up an adapter's host and throws when there is none, so callers get a non-null pointer that
 * keeps the host alive while they hold it.
 */
#include "processing/concreteAdapter/ProcessorConventions.h"

#include "tarsel/com/Exception.h"

namespace processing {

std::shared_ptr<IHostInfo> requireHostInfo(const ProcessAdapter& adapter, const char* file, int line) {
    std::shared_ptr<IHostInfo> host = adapter.getHostInfo();
    if (!host) throw tarsel::com::exceptions::IllegalStateException("Hostinfo == NULL", file, std::to_string(line));
    return host;
}

}  // namespace processing
