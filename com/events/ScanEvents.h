// The events of a plug-in scan, sent synchronously on the scanning thread with the plug-in
// collection as sender. Listeners that touch the GUI hand their work to the GUI thread.
#pragma once

#include <cstddef>
#include <string>

#include "com/events/EventSender.h"
#include "processing/pluginTypes/PluginInfo.h"

namespace com::events {

/// Before a file with a plug-in extension is handled. `done` files of `total` were handled before.
struct OnLoadFile : Event {
    std::string path;
    std::size_t done = 0;
    std::size_t total = 0;
    OnLoadFile(std::string path, std::size_t done, std::size_t total)
        : path(std::move(path)), done(done), total(total) {}
};

/// After the file was handled: the record written or kept for it; `done` counts this file.
struct OnFileLoaded : Event {
    std::string path;
    ::processing::PluginInfo info;
    std::size_t done = 0;
    std::size_t total = 0;
    OnFileLoaded(std::string path, ::processing::PluginInfo info, std::size_t done, std::size_t total)
        : path(std::move(path)), info(std::move(info)), done(done), total(total) {}
};

/// Every configured folder was walked; stale rows are removed next.
struct CleaningUpDataBase : Event {};

/// The scan ended normally.
struct ScanComplete : Event {};

/// The scan ended by an exception: "Database Exception" or "Unkown Exception".
struct ScanInterrupted : Event {
    std::string reason;
    explicit ScanInterrupted(std::string reason) : reason(std::move(reason)) {}
};

}  // namespace com::events
