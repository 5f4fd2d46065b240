// The model object of a parameter connection: owns the working connection of the graph
// (processing::parameter::ParameterConnection), keeps the same operator objects in the same order
// as its chain, and shows the parameters of the connection and of its operators as parameter
// adapters by group: "." for the connection's inertia duration and type, the operator's name for
// each operator's parameters. Removing it changes nothing in the graph: the working connection
// stops when the last owner lets the model object go.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/version.hpp>

#include "processing/ModelInterfaces.h"
#include "processing/ParameterAdapter.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/ParameterConnection.h"

namespace gwl::processing {

class ParameterConnection : public IParameterConnection {
public:
    using OperatorPtr = std::shared_ptr<::processing::parameter::ConnectionOperator>;
    using Groups = std::multimap<std::string, std::shared_ptr<ParameterAdapter>>;

    /// The connection from `source` to `destination` (both ParameterAdapters): the working
    /// connection between their parameters, adapters of its own two parameters under ".", and the
    /// destination set to the source's value. Empty when either is not a bound adapter.
    static std::shared_ptr<ParameterConnection> create(const std::shared_ptr<IParameter>& source,
                                                       const std::shared_ptr<IParameter>& destination);
    /// Appends the names of the six operator kinds, in their fixed order.
    static void collectOperatorNames(std::vector<std::string>& names);
    /// A new operator of the kind named exactly `name`; empty for no kind.
    static OperatorPtr createOperator(const std::string& name);

    ParameterConnection() = default;

    /// Appends the operator of that kind to the chain and its parameters' adapters under its
    /// name. tarsel::com::exceptions::IllegalArgumentException "invalid operator: <name>" for a
    /// name of no kind; the connection is left as it was.
    void addOperator(const std::string& name);

    /// Always true: the graph is not changed.
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override;
    /// Asks every adapter of the groups (not source and destination), then itself.
    bool confirmRemoval() override;
    void getParameterGroups(std::set<std::string>& groups) const override;
    void getParameters(const std::string& group, ParameterList& parameters) const override;
    std::shared_ptr<ModelObject> getSource() const override { return source; }
    std::shared_ptr<ModelObject> getDestination() const override { return destination; }
    std::uint32_t getNumOperators() const override { return static_cast<std::uint32_t>(operators.size()); }
    void removeOperatorAt(std::uint32_t index) override;
    std::string getOperatorName(std::uint32_t index) const override;

    const std::shared_ptr<::processing::parameter::ParameterConnection>& getProcessingConnection() const {
        return processingConnection;
    }
    const std::vector<OperatorPtr>& getOperators() const { return operators; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;  // ModelSerialization.cpp
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    void addAdaptersOf(::processing::parameter::HasParameter& owner, const std::string& group);

    std::shared_ptr<ParameterAdapter> source;
    std::shared_ptr<ParameterAdapter> destination;
    std::shared_ptr<::processing::parameter::ParameterConnection> processingConnection;
    std::vector<OperatorPtr> operators;
    Groups parameterGroups;
};

}  // namespace gwl::processing

// Version 1 added the operator list; version 0 records load without it.
BOOST_CLASS_VERSION(gwl::processing::ParameterConnection, 1)
