// The one road from the editor, the editor scripts and the plug-in object to the graph: every
// request about model objects becomes an edit of the graph inside the graph's edit session, and the
// model object standing for the result comes back. Refusals are answers (an empty pointer or
// false), not exceptions. Model objects call removeProcessor, removeConnection and removeParameter
// with themselves from their own removal step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processing/IHostInfo.h"

namespace gwl::processing {

class IProcessor;
class IParameter;
class INode;
class IConnection;

class IModelController {
public:
    virtual ~IModelController() = default;

    virtual std::shared_ptr<IProcessor> createNode(std::string typeName, bool connectToExit) = 0;
    virtual std::shared_ptr<IConnection> connectParameters(std::shared_ptr<IParameter> source,
                                                           std::shared_ptr<IParameter> target) = 0;
    virtual std::shared_ptr<IConnection> connectNodes(std::shared_ptr<INode> source, std::shared_ptr<INode> target) = 0;
    virtual bool removeConnection(std::shared_ptr<IConnection> connection) = 0;
    virtual bool removeProcessor(std::shared_ptr<IProcessor> processor) = 0;
    virtual std::shared_ptr<INode> getEntryNode() = 0;
    virtual std::shared_ptr<INode> getExitNode() = 0;
    virtual std::shared_ptr<IHostInfo> getHostInfo() = 0;
    virtual std::shared_ptr<IParameter> createParameter() = 0;
    /// A host parameter is never removed and answers true.
    virtual bool removeParameter(std::shared_ptr<IParameter> parameter) = 0;
    virtual std::shared_ptr<IParameter> getHostParameter(std::int32_t index) = 0;
    virtual std::int64_t getNumHostParameters() = 0;
    virtual std::shared_ptr<INode> addInput(std::shared_ptr<IProcessor> processor) = 0;
    virtual std::shared_ptr<INode> addOutput(std::shared_ptr<IProcessor> processor) = 0;
    virtual void getOperatorNames(std::vector<std::string>& names) = 0;
    virtual void addOperator(std::shared_ptr<IConnection> connection, std::string operatorName) = 0;
    virtual std::int64_t getGraphDelay() = 0;
    virtual void updateGraph() = 0;
};

}  // namespace gwl::processing
