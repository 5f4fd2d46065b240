/*
 * Answers text look-ups for processor kinds from one static table that maps a kind's type name to
 * the addresses of its two text functions. Both text getters go through findProcessorInfo, whose
 * first call fills the table; a null from it becomes their fallback text.
 */
#include "gui/ProcessorDescriptions.h"

#include <mutex>
#include <unordered_map>

#include "gui/components/GwlConcreteProcessor.h"

namespace gwl::gui {

namespace {

namespace describedKinds = components::processorTypes;

using ProcessorTable = std::unordered_map<std::string, ProcessorInfo>;

template <class T>
void enterProcessor(ProcessorTable& table) {
    // The row stores function addresses, so a text is fetched anew at each request. A second tag
    // with the same type name would change nothing: try_emplace keeps the first row.
    table.try_emplace(T::typeName, ProcessorInfo{&T::displayName, &T::description});
}

const ProcessorTable& processorTable() {
    static ProcessorTable table;
    static std::once_flag filled;
    // Callers that arrive during the filling wait here, so the find afterwards needs no lock.
    std::call_once(filled, [] {
        enterProcessor<describedKinds::Plugin>(table);
        enterProcessor<describedKinds::Volume>(table);
        enterProcessor<describedKinds::Pan>(table);
        enterProcessor<describedKinds::InStep>(table);
        enterProcessor<describedKinds::OutStep>(table);
        enterProcessor<describedKinds::InSwitch>(table);
        enterProcessor<describedKinds::OutSwitch>(table);
        enterProcessor<describedKinds::ADSR>(table);
        enterProcessor<describedKinds::PeakTracker>(table);
        enterProcessor<describedKinds::MIDIReceiver>(table);
        enterProcessor<describedKinds::RemoteChReceiver>(table);
        enterProcessor<describedKinds::DCTester>(table);
    });
    return table;
}

}  // namespace

const ProcessorInfo* findProcessorInfo(const std::string& name) {
    const ProcessorTable& table = processorTable();
    const auto found = table.find(name);
    // Points into the static table: callers must not free it.
    return found == table.end() ? nullptr : &found->second;
}

std::string processorDisplayName(const std::string& name) {
    const ProcessorInfo* info = findProcessorInfo(name);
    return info ? info->displayName() : "unkown processor";
}

std::string processorDescription(const std::string& name) {
    const ProcessorInfo* info = findProcessorInfo(name);
    return info ? info->description() : "?";
}

}  // namespace gwl::gui
