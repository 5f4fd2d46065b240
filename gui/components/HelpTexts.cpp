/*
 * Looks up a fixed help text by a component's runtime class, in a hash table keyed by type index
 * that the first lookup builds.
 */
#include "gui/components/HelpTexts.h"

#include <typeindex>
#include <unordered_map>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"

namespace gwl::gui::components {

namespace {

using HelpTextTable = std::unordered_map<std::type_index, std::string>;

HelpTextTable buildComponentHelpTexts() {
    namespace p = processorTypes;
    // typeid needs complete class types, so the headers that define the listed classes must stay
    // included.
    return {
        {typeid(GwlConcreteIO<ioTypes::Input>), ""},
        {typeid(GwlConcreteIO<ioTypes::Output>), ""},
        {typeid(GwlConcreteIO<ioTypes::Entry>), "Main signal entry."},
        {typeid(GwlConcreteIO<ioTypes::Exit>), "Main signal exit."},
        {typeid(GwlCircuidView), "Use the contextmenu."},
        {typeid(GwlConcreteProcessor<p::Plugin>), "Plugin"},
        {typeid(GwlConcreteProcessor<p::Volume>), "Volume"},
        {typeid(GwlConcreteProcessor<p::Pan>), "Pan"},
        {typeid(GwlConcreteProcessor<p::InStep>), "InStep"},
        {typeid(GwlConcreteProcessor<p::OutStep>), "OutStep"},
        {typeid(GwlConcreteProcessor<p::InSwitch>), "InSwitch"},
        {typeid(GwlConcreteProcessor<p::OutSwitch>), "OutSwitch"},
        {typeid(GwlConcreteProcessor<p::ADSR>), "ADSRNode"},
        {typeid(GwlConcreteProcessor<p::PeakTracker>), "PeakTracker"},
    };
}

}  // namespace

// Pass typeid of the dereferenced component, which names its dynamic class; typeid of a pointer
// matches no entry. The returned reference stays valid until the static objects are destroyed.
const std::string& getComponentHelpText(const std::type_info& componentClass) {
    // Delegates are installed on script threads too: a function-local constant is made once,
    // safely, and only read afterwards.
    static const HelpTextTable table = buildComponentHelpTexts();
    // Static because it is returned by reference; a local string would be gone before the caller
    // could read it.
    static const std::string none;
    const auto found = table.find(std::type_index(componentClass));
    return found == table.end() ? none : found->second;
}

}  // namespace gwl::gui::components
