// The six interfaces through which the editor and the scripts see model objects: processors,
// parameters, pins (nodes), and the two kinds of connection. Their archive records are the
// ModelObject record as base and nothing else; the relation to the base is registered with the
// archive through those records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/signals2/connection.hpp>

#include "com/events/ValueChangedSender.h"
#include "processing/ModelObject.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace gwl::processing {

class INode;

class IProcessor : public ModelObject {
public:
    /// Sent by a processor model object whose pins changed.
    struct IOChangedEvent {
        std::shared_ptr<IProcessor> processor;
    };
    using IOChangedListener = std::function<void(void*, const IOChangedEvent&)>;
    using PropertyListener = std::function<void(void*, const tarsel::com::events::PropertyChanged&)>;

    bool removeFrom(const std::shared_ptr<IModelController>& controller) override = 0;

    virtual std::shared_ptr<IProcessor> getSelfProcessor() = 0;
    virtual std::uint32_t getNumInputs() = 0;
    virtual std::uint32_t getNumOutputs() = 0;
    virtual std::shared_ptr<INode> getInput(std::uint32_t index) = 0;
    virtual std::shared_ptr<INode> getOutput(std::uint32_t index) = 0;
    virtual bool canAddInput() = 0;
    virtual bool canAddOutput() = 0;
    /// The new pin, empty when refused.
    virtual std::shared_ptr<INode> addOutput() = 0;
    virtual std::shared_ptr<INode> addInput() = 0;
    virtual std::int32_t getNumPrograms() = 0;
    virtual std::string getProgramName(std::int32_t program) = 0;
    virtual std::string getStatusText() = 0;
    virtual void setProgram(std::int32_t program) = 0;
    virtual boost::signals2::connection connectIOChangedListener(const IOChangedListener& listener) = 0;
    virtual boost::signals2::connection connectIOChangedListener(const IOChangedListener& listener,
                                                                 const std::weak_ptr<void>& owner) = 0;
    virtual boost::signals2::connection connectPropertyListener(const PropertyListener& listener) = 0;
    virtual boost::signals2::connection connectPropertyListener(const PropertyListener& listener,
                                                                const std::weak_ptr<void>& owner) = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class IParameter : public ModelObject {
public:
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override = 0;
    void setName(const std::string& name) override = 0;
    std::string getName() const override = 0;

    /// Whether this is the model parameter of one of the host parameters.
    virtual bool isHostParameter() const = 0;
    virtual std::string getDisplay() const = 0;
    virtual std::string getLabel() const = 0;
    virtual void setParameterName(const std::string& name) = 0;
    virtual void changeParameterName(const std::string& name) = 0;
    virtual void setValue(float value) = 0;
    virtual float getValue() const = 0;
    /// The value is produced by the processor, not set by the user.
    virtual bool isOutputParameter() const = 0;
    /// The parameter's value-change source, null when there is none.
    virtual com::events::ValueChangedSender<float>* getValueChangedSender() const = 0;
    /// The source of its display text's changes, null when there is none.
    virtual com::events::ValueChangedSender<float>* getDisplayChangedSender() const { return nullptr; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class INode : public ModelObject {
public:
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class IConnection : public ModelObject {
public:
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override = 0;
    /// The model object at the source end (a pin or a parameter).
    virtual std::shared_ptr<ModelObject> getSource() const = 0;
    virtual std::shared_ptr<ModelObject> getDestination() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class INodeConnection : public IConnection {
private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class IParameterConnection : public IConnection {
public:
    virtual std::uint32_t getNumOperators() const = 0;
    /// Nothing for an index out of range.
    virtual void removeOperatorAt(std::uint32_t index) = 0;
    /// The empty text for an index out of range.
    virtual std::string getOperatorName(std::uint32_t index) const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

}  // namespace gwl::processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IProcessor)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IParameter)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::INode)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IConnection)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::INodeConnection)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IParameterConnection)
