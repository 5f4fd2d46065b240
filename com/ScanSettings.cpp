/*
 * Keeps one process-wide settings source behind a mutex and asks it afresh on each getScanSettings
 * call, so nothing is cached here.
 */
#include "com/ScanSettings.h"

#include <mutex>

#include "tarsel/com/Exception.h"

namespace com {

namespace {

struct Source {
    std::mutex mutex;  // guards `source`; held only to copy it
    ScanSettingsSource source;
};

Source& theSource() {
    static Source holder;
    return holder;
}

}  // namespace

void setScanSettingsSource(ScanSettingsSource source) {
    std::lock_guard<std::mutex> lock(theSource().mutex);
    theSource().source = std::move(source);
}

std::shared_ptr<IScanSettings> getScanSettings() {
    ScanSettingsSource source;
    {
        std::lock_guard<std::mutex> lock(theSource().mutex);
        source = theSource().source;
    }
    // The source runs after the lock is released, so it may itself call setScanSettingsSource
    // without a deadlock. Calling an empty function would throw std::bad_function_call, hence the
    // test.
    std::shared_ptr<IScanSettings> settings = source ? source() : nullptr;
    if (!settings) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "no settings");
    return settings;
}

}  // namespace com
