// The model object of one parameter of the graph: a free knob of the circuit, a host parameter,
// a parameter of a processor or plug-in, of a parameter connection or of one of its operators.
// Everything but the host-parameter mark is answered by the parameter behind it.
#pragma once

#include <memory>
#include <string>

#include <boost/serialization/version.hpp>

#include "processing/ModelInterfaces.h"
#include "processing/parameter/Parameter.h"

namespace gwl::processing {

class ParameterAdapter : public IParameter {
public:
    using ParameterPtr = std::shared_ptr<::processing::parameter::Parameter>;

    /// An adapter under a shared pointer, self link set, bound to `parameter`.
    static std::shared_ptr<ParameterAdapter> create(const ParameterPtr& parameter, bool hostParameter = false);

    ParameterAdapter() = default;

    void setParameter(const ParameterPtr& p) { parameter = p; }
    const ParameterPtr& getParameter() const { return parameter; }
    void setHostParameter(bool flag) { hostParameter = flag; }

    /// Hands the adapter to the controller's removeParameter (which keeps host parameters).
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override;
    /// The parameter's name setter: leading and trailing white space go.
    void setName(const std::string& name) override;
    std::string getName() const override;
    bool isHostParameter() const override { return hostParameter; }
    std::string getDisplay() const override;
    std::string getLabel() const override;
    void setParameterName(const std::string& name) override { setName(name); }
    void changeParameterName(const std::string& name) override { setName(name); }
    /// Ignored for an output parameter; otherwise the parameter's setValue (range, NaN, event).
    void setValue(float value) override;
    float getValue() const override;
    bool isOutputParameter() const override;
    com::events::ValueChangedSender<float>* getValueChangedSender() const override;
    com::events::ValueChangedSender<float>* getDisplayChangedSender() const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);  // ModelSerialization.cpp

    ParameterPtr parameter;
    bool hostParameter = false;
};

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::ParameterAdapter, 0)
