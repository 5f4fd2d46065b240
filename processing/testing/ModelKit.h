// Stand-ins for the model tests: a controller that records what model objects ask of it, and a
// leaf and an owner model object whose removal step answers what the test sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ModelObject.h"

namespace processing::testkit {

using gwl::processing::IConnection;
using gwl::processing::IModelController;
using gwl::processing::INode;
using gwl::processing::IParameter;
using gwl::processing::IProcessor;
using gwl::processing::ModelObject;

/// Answers `answer` to the three removal requests and records them in `calls`; everything else
/// gives nothing.
class RecordingController : public IModelController {
public:
    bool answer = true;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<ModelObject>> asked;

    std::shared_ptr<IProcessor> createNode(std::string, bool) override { return {}; }
    std::shared_ptr<IConnection> connectParameters(std::shared_ptr<IParameter>, std::shared_ptr<IParameter>) override {
        return {};
    }
    std::shared_ptr<IConnection> connectNodes(std::shared_ptr<INode>, std::shared_ptr<INode>) override { return {}; }
    bool removeConnection(std::shared_ptr<IConnection> connection) override {
        return record("removeConnection", connection);
    }
    bool removeProcessor(std::shared_ptr<IProcessor> processor) override {
        return record("removeProcessor", processor);
    }
    std::shared_ptr<INode> getEntryNode() override { return {}; }
    std::shared_ptr<INode> getExitNode() override { return {}; }
    std::shared_ptr<IHostInfo> getHostInfo() override { return {}; }
    std::shared_ptr<IParameter> createParameter() override { return {}; }
    bool removeParameter(std::shared_ptr<IParameter> parameter) override {
        return record("removeParameter", parameter);
    }
    std::shared_ptr<IParameter> getHostParameter(std::int32_t) override { return {}; }
    std::int64_t getNumHostParameters() override { return 0; }
    std::shared_ptr<INode> addInput(std::shared_ptr<IProcessor>) override { return {}; }
    std::shared_ptr<INode> addOutput(std::shared_ptr<IProcessor>) override { return {}; }
    void getOperatorNames(std::vector<std::string>&) override {}
    void addOperator(std::shared_ptr<IConnection>, std::string) override {}
    std::int64_t getGraphDelay() override { return 0; }
    void updateGraph() override {}

private:
    bool record(const std::string& call, std::shared_ptr<ModelObject> object) {
        calls.push_back(call);
        asked.push_back(std::move(object));
        return answer;
    }
};

/// A model object without owned objects whose removal step records itself and answers `answer`.
class LeafObject : public INode {
public:
    bool answer = true;
    int removedFrom = 0;
    bool removeFrom(const std::shared_ptr<IModelController>&) override {
        ++removedFrom;
        return answer;
    }
};

/// A model object that owns others, checking them the way every owning model class does.
class OwnerObject : public INode {
public:
    std::vector<std::shared_ptr<ModelObject>> owned;
    int removedFrom = 0;
    bool confirmRemoval() override { return confirmRemovalWithOwned(owned); }
    bool removeFrom(const std::shared_ptr<IModelController>&) override {
        ++removedFrom;
        return true;
    }
};

/// A removal listener that appends `name` to `log` and answers `answer`.
inline ModelObject::RemovalListener listener(std::vector<std::string>& log, std::string name, bool answer) {
    return [&log, name = std::move(name), answer](std::shared_ptr<ModelObject>) {
        log.push_back(name);
        return answer;
    };
}

}  // namespace processing::testkit
