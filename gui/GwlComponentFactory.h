// The component factory: makes the view component of a new circuit object together with its model
// object. A processor node (built-in processor or hosted plug-in), a remote-channel receiver node,
// a knob for a new parameter or for one of the host's parameters. The browser and the scripts ask
// it for a creator and call that with the circuit view; the new node or knob comes back to them,
// not yet a child of the view (the controller adds it), while its model object, its pairs in the
// view-model map and its flag (plug-in nodes, receivers, knobs) are in place already.
//
// All or nothing: when a step after the model object was made fails, the factory takes back what
// it made (the flag leaves the view, the pairs leave the map, the model object leaves the graph
// through the model controller) before the failure reaches the caller. A circuit never keeps an
// invisible processor that no view shows.
//
// Failures are IllegalStateException with the texts below and the source
// "gui/components/GwlComponentFactory"; those of the parts called pass through unchanged.
//
// Threads: the caller's (the GUI thread for the browser, a script's thread for scripts); no lock of
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace processing {
struct PluginInfo;
}

namespace gwl::processing {
class IProcessor;
class IViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::components {

class GwlCircuidView;
class GwlComponent;
class GwlProcessorNode;

class IGwlComponentFactory {
public:
    using ViewPtr = std::shared_ptr<GwlCircuidView>;
    using ComponentPtr = std::shared_ptr<GwlComponent>;
    /// Every creator returns the new component, or an empty pointer when nothing was made.
    using PluginCreator = std::function<ComponentPtr(ViewPtr, const ::processing::PluginInfo&)>;
    using ViewCreator = std::function<ComponentPtr(ViewPtr)>;
    using HostParameterCreator = std::function<ComponentPtr(ViewPtr, std::uint32_t)>;

    /// Runs createPlugin.
    virtual PluginCreator getPluginCreator() = 0;
    /// Runs createProcessor with a copy of `typeName` ("internal.Volume", "vst2x.Plugin('/x.so')").
    virtual ViewCreator getProcessorCreator(std::string typeName) = 0;
    /// Runs createRemoteChReceiver with a copy of `channelName`.
    virtual ViewCreator getRemoteChReceiverCreator(std::string channelName) = 0;
    /// Appends, in ascending byte order, the keys ("package.Name") that both the model factory and
    /// the view factory know and that `pattern` (a Perl regular expression, matched against the
    /// whole key; empty: every key) matches. A pattern that is malformed, too long or too costly
    /// to match throws IllegalArgumentException naming the fault, and appends nothing.
    virtual void getTypeNames(std::list<std::string>& out, std::string pattern) = 0;
    /// Runs createParameter.
    virtual ViewCreator getParameterCreator() = 0;
    /// Runs createHostParameter.
    virtual HostParameterCreator getHostParameterCreator() = 0;

protected:
    // The factory is a singleton of the process; nobody deletes it through the interface.
    ~IGwlComponentFactory() = default;
};

class GwlComponentFactory final : public IGwlComponentFactory {
public:
    /// The factory of the process, made on first use and deleted at unload (a use after that
    /// throws the singleton's std::logic_error "Dead Reference Detected").
    static GwlComponentFactory& instance();
    /// The same; the view is only released.
    static GwlComponentFactory& instance(ViewPtr view);

    PluginCreator getPluginCreator() override;
    ViewCreator getProcessorCreator(std::string typeName) override;
    ViewCreator getRemoteChReceiverCreator(std::string channelName) override;
    void getTypeNames(std::list<std::string>& out, std::string pattern) override;
    ViewCreator getParameterCreator() override;
    HostParameterCreator getHostParameterCreator() override;

    GwlComponentFactory() = default;
    ~GwlComponentFactory() = default;
    GwlComponentFactory(const GwlComponentFactory&) = delete;
    GwlComponentFactory& operator=(const GwlComponentFactory&) = delete;
};

/// A processor node for `typeName` (package "." name, with an optional argument) and its model
/// processor; an empty pointer when the view factory makes nothing. "ADSRTrigger" and
/// "PeakTracker" are wired to the end node and show no output pins; a plug-in node gets a flag with
/// the plug-in's name and status text. The node's type id carries no argument.
std::shared_ptr<GwlComponent> createProcessor(const std::shared_ptr<GwlCircuidView>& view, const std::string& typeName);
/// The node of the plug-in of the record.
std::shared_ptr<GwlComponent> createPlugin(const std::shared_ptr<GwlCircuidView>& view,
                                           const ::processing::PluginInfo& pluginInfo);
/// The receiver node of the remote channel, with a flag. Any channel name comes through the type
/// name unchanged (quotes, parentheses, line breaks and "%" are escaped in its argument).
std::shared_ptr<GwlComponent> createRemoteChReceiver(const std::shared_ptr<GwlCircuidView>& view,
                                                     const std::string& channelName);
/// A knob for a new parameter, with a flag.
std::shared_ptr<GwlComponent> createParameter(const std::shared_ptr<GwlCircuidView>& view);
/// A knob for host parameter `index`, with a flag; an empty pointer (and no flag) when that
/// parameter has a view already.
std::shared_ptr<GwlComponent> createHostParameter(const std::shared_ptr<GwlCircuidView>& view, std::uint32_t index);
/// Pairs the node with the processor and its pins with the processor's pins, index by index as far
/// as both have them. The map's answers are not looked at.
void registerNodePairs(const std::shared_ptr<processing::IViewModelMap>& map,
                       const std::shared_ptr<GwlProcessorNode>& node,
                       const std::shared_ptr<processing::IProcessor>& processor);

}  // namespace gwl::gui::components
