// The six kinds of connection views, one class each over a tag of `connectionTypes`: the kind gives
// the view its name, its type id, the delegate that draws it and its class in the saved view
// state; all behaviour between the ends is GwlConnection's. Saved form: class version 0, the
// GwlConnection base alone.
#pragma once

#include <memory>

#include <boost/serialization/base_object.hpp>

#include "gui/components/GwlConnection.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

namespace connectionTypes {
/// Two pins.
struct IO {
    static constexpr const char* name = "input/output connection";
    static constexpr const char* typeId = "gwl.gui.connection.IO";
};
/// An input pin to its processor node.
struct ProcessorInput {
    static constexpr const char* name = "processor/input connection";
    static constexpr const char* typeId = "gwl.gui.connection.ProcessorInput";
};
/// A processor node to its output pin.
struct ProcessorOutput {
    static constexpr const char* name = "processor/output connection";
    static constexpr const char* typeId = "gwl.gui.connection.ProcessorOutput";
};
/// A processor node to the knob of one of its parameters.
struct ProcessorParameter {
    static constexpr const char* name = "processor/parameter connection";
    static constexpr const char* typeId = "gwl.gui.connection.ProcessorParameter";
};
/// Two knobs.
struct Parameter {
    static constexpr const char* name = "parameter/parameter connection";
    static constexpr const char* typeId = "gwl.gui.connection.Parameter";
};
/// A parameter connection to the knob of one of its operators' parameters.
struct ParameterOP {
    static constexpr const char* name = "parameter/operator parameter connection";
    static constexpr const char* typeId = "gwl.gui.connection.ParameterOp";
};
}  // namespace connectionTypes

template <class T>
class GwlConcreteConnection : public GwlConnection {
public:
    static std::shared_ptr<GwlConcreteConnection> create() {
        return tarsel::glint::components::AComponent::create<GwlConcreteConnection>();
    }

    /// The delegate registered for exactly this kind.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<GwlConcreteConnection>() : nullptr;
    }
    /// Nothing further: the name is the upper flag text already, and the layout stays.
    void postConstructor() override {}
    ~GwlConcreteConnection() override = default;

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlConcreteConnection() {
        GwlComponent::setName(T::name);
        setTypeId(T::typeId);
    }

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlConnection>(*this);
    }
};

/// A new view of the kind, owned by a shared pointer, its self link set and completed.
template <class T>
std::shared_ptr<GwlConcreteConnection<T>> createConnectionView() {
    return GwlConcreteConnection<T>::create();
}

GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::IO>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::ProcessorInput>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::ProcessorOutput>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::ProcessorParameter>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::Parameter>)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlConcreteConnection<connectionTypes::ParameterOP>)

}  // namespace gwl::gui::components
