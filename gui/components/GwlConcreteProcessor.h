// The views of processor nodes: one class per kind of processor, `GwlConcreteProcessor<T>` over a tag
// of `processorTypes`, so that the look and feel can give each kind its own delegate and the saved
// view state can record the kind by the class alone. Every hosted or scripted plug-in shares the
// `Plugin` member. A member differs from the others only in its class, the name it gives itself
// when it has none (its display name) and its tooltip (its description); pins, placement and
// drawing are GwlProcessorNode's and the delegates'.
//
// Saved form: class version 0, the GwlProcessorNode base alone; the class of the record is what
// restores the kind, so the order in which the classes are registered with an archive is part of
// the saved form.
//
// Threads: as GwlProcessorNode (the GUI thread, or a script's thread through the controller).
#pragma once

#include <memory>

#include <boost/serialization/base_object.hpp>

#include "gui/components/GwlProcessorNode.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

namespace processorTypes {

/// The common base of the tags. Each tag names the package and name of its model type
/// (`packageName`, `typeName`; the plug-in tag's package is not used) and offers its display name
/// and description as static functions.
struct ProcessorTypeBase {};

struct Plugin : ProcessorTypeBase {
    static constexpr const char* packageName = "";
    static constexpr const char* typeName = "Plugin";
    static const char* displayName() { return "Plugin"; }
    static const char* description() { return "click the (e) to open/close plug's editor."; }
};
struct Volume : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "Volume";
    static const char* displayName() { return "Volume"; }
    static const char* description() { return "changes volume"; }
};
struct Pan : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "Pan";
    static const char* displayName() { return "Pan"; }
    static const char* description() { return "changes panning"; }
};
struct InStep : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "InputStep";
    static const char* displayName() { return "Input Step"; }
    static const char* description() { return "steps through several inputs"; }
};
struct OutStep : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "OutputStep";
    static const char* displayName() { return "Output Step"; }
    static const char* description() { return "steps through several outputs"; }
};
struct InSwitch : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "InputSwitch";
    static const char* displayName() { return "Input Switch"; }
    static const char* description() { return "switchs several inputs"; }
};
struct OutSwitch : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "OutputSwitch";
    static const char* displayName() { return "Output Switch"; }
    static const char* description() { return "switchs several outputs"; }
};
struct ADSR : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "ADSRTrigger";
    static const char* displayName() { return "ADSR Trigger"; }
    static const char* description() { return "creates an ASDR sequence triggered by an input audio event"; }
};
struct PeakTracker : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "PeakTracker";
    static const char* displayName() { return "Peak Tracker"; }
    static const char* description() { return "transforms audio peaks into parameter values"; }
};
struct MIDIReceiver : ProcessorTypeBase {
    static constexpr const char* packageName = "internal";
    static constexpr const char* typeName = "MidiProcessor";
    static const char* displayName() { return "Midi Receiver"; }
    static const char* description() { return "transform midi events into parameter values"; }
};
struct RemoteChReceiver : ProcessorTypeBase {
    static constexpr const char* packageName = "interprocess";
    static constexpr const char* typeName = "RemoteChReceiver";
    static const char* displayName() { return "Remote Channel Receiver"; }
    static const char* description() { return "receives remote channel data"; }
};
struct DCTester : ProcessorTypeBase {
    static constexpr const char* packageName = "internal-private";
    static constexpr const char* typeName = "DCTester";
    static const char* displayName() { return "DC Tester"; }
    static const char* description() { return "adds delay between input and output"; }
};

}  // namespace processorTypes

template <class T>
class GwlConcreteProcessor : public GwlProcessorNode, public T {
public:
    /// A new view: held by a shared pointer, its self link set, then `postConstructor`.
    static std::shared_ptr<GwlConcreteProcessor> create() {
        return tarsel::glint::components::AComponent::create<GwlConcreteProcessor>();
    }
    /// The kind's display name: the name an unnamed view gives itself.
    static const char* getDisplayName() { return T::displayName(); }

    /// The delegate registered for exactly this kind; the bases' registrations are not consulted.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<GwlConcreteProcessor>() : nullptr;
    }
    /// The component base's completion; an unnamed view takes the display name; the upper flag
    /// shows the name (also one given before); the tooltip is the kind's description.
    void postConstructor() override {
        GwlComponent::postConstructor();
        if (tarsel::glint::components::AContainer::getName().empty()) setName(T::displayName());
        setUpperFlagText(tarsel::glint::components::AContainer::getName());
        setTooltipText(T::description());
    }
    ~GwlConcreteProcessor() override = default;

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlConcreteProcessor() = default;

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlProcessorNode>(*this);
    }
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::Plugin>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::Volume>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::Pan>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::InStep>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::OutStep>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::InSwitch>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::OutSwitch>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::ADSR>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::PeakTracker>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::MIDIReceiver>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::RemoteChReceiver>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteProcessor<processorTypes::DCTester>)

}  // namespace gwl::gui::components
