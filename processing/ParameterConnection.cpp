/*
 * Builds a connection between two bound adapters and edits its chain of operators. Each edit
 * changes three things together: the working connection, the operators list whose positions
 * callers use as indexes, and the multimap of adapters by group. The operator table at the top
 * supplies both the names offered to callers and the objects made from them, so a name from
 * collectOperatorNames is accepted by addOperator.
 */
#include "processing/ParameterConnection.h"

#include <functional>

#include "tarsel/com/Exception.h"

namespace gwl::processing {

namespace op = ::processing::parameter;

namespace {

struct OperatorKind {
    std::string name;
    std::function<ParameterConnection::OperatorPtr()> make;
};

// The six kinds in their fixed order.
const std::vector<OperatorKind>& operatorKinds() {
    // Built once, on the first call. Each entry holds a function, not an operator, so every
    // request gets an object of its own with its own parameters.
    static const std::vector<OperatorKind> kinds = {
        {op::InverseConnection::getName(), [] { return std::make_shared<op::InverseConnection>(); }},
        {op::LogConnection::getName(), [] { return std::make_shared<op::LogConnection>(); }},
        {op::ExpConnection::getName(), [] { return std::make_shared<op::ExpConnection>(); }},
        {op::OffsetConnection::getName(), [] { return std::make_shared<op::OffsetConnection>(); }},
        {op::MultiplierConnection::getName(), [] { return std::make_shared<op::MultiplierConnection>(); }},
        {op::MinMaxConnection::getName(), [] { return std::make_shared<op::MinMaxConnection>(); }},
    };
    return kinds;
}

}  // namespace

void ParameterConnection::collectOperatorNames(std::vector<std::string>& names) {
    for (const OperatorKind& kind : operatorKinds()) names.push_back(kind.name);
}

ParameterConnection::OperatorPtr ParameterConnection::createOperator(const std::string& name) {
    for (const OperatorKind& kind : operatorKinds())
        if (kind.name == name) return kind.make();
    return {};
}

std::shared_ptr<ParameterConnection> ParameterConnection::create(const std::shared_ptr<IParameter>& source,
                                                                 const std::shared_ptr<IParameter>& destination) {
    auto from = std::dynamic_pointer_cast<ParameterAdapter>(source);
    auto to = std::dynamic_pointer_cast<ParameterAdapter>(destination);
    // The casts give null for an empty pointer or another IParameter class, so they are tested
    // before getParameter is called on them.
    if (!from || !to || !from->getParameter() || !to->getParameter()) return {};
    auto connection = makeModelObject<ParameterConnection>();
    connection->source = from;
    connection->destination = to;
    connection->processingConnection = op::ParameterConnection::create(from->getParameter(), to->getParameter());
    connection->addAdaptersOf(*connection->processingConnection, ".");
    // Goes through the adapter's setValue, so a read-only destination keeps its value.
    to->setValue(from->getValue());
    return connection;
}

void ParameterConnection::addAdaptersOf(op::HasParameter& owner, const std::string& group) {
    for (std::uint64_t i = 0; i < owner.numParameters(); ++i)
        parameterGroups.emplace(group, ParameterAdapter::create(owner.getParameter(i)));
}

void ParameterConnection::addOperator(const std::string& name) {
    OperatorPtr added = createOperator(name);
    // Thrown before the chain, the list or the groups are touched, which is what leaves the
    // connection unchanged.
    if (!added) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "invalid operator: " + name);
    processingConnection->addOperator(added);
    operators.push_back(added);
    if (auto* owner = dynamic_cast<op::HasParameter*>(added.get())) addAdaptersOf(*owner, name);
}

void ParameterConnection::removeOperatorAt(std::uint32_t index) {
    if (index >= operators.size()) return;
    // A copy, not a reference: it keeps the operator alive after the erase, while its parameters
    // are still needed to find their adapters.
    const OperatorPtr removed = operators[index];
    processingConnection->removeOperator(removed);
    operators.erase(operators.begin() + index);
    auto* owner = dynamic_cast<op::HasParameter*>(removed.get());
    if (!owner) return;
    for (std::uint64_t i = 0; i < owner->numParameters(); ++i) {
        const auto parameter = owner->getParameter(i);
        for (auto at = parameterGroups.begin(); at != parameterGroups.end(); ++at) {
            // Matched by parameter object, not by group name, since operators of one kind share a
            // group. With two of the same kind at 0 and 1, removing 0 leaves the adapters of 1 in
            // place.
            if (at->second && at->second->getParameter() == parameter) {
                parameterGroups.erase(at);
                // Erasing invalidates the iterator, so the loop must end before it is advanced.
                break;
            }
        }
    }
}

std::string ParameterConnection::getOperatorName(std::uint32_t index) const {
    if (index >= operators.size()) return {};
    return operators[index]->getOperatorName();
}

bool ParameterConnection::removeFrom(const std::shared_ptr<IModelController>& /*controller*/) { return true; }

bool ParameterConnection::confirmRemoval() {
    std::vector<std::shared_ptr<ModelObject>> owned;
    owned.reserve(parameterGroups.size());
    for (const auto& [group, adapter] : parameterGroups) owned.push_back(adapter);
    return confirmRemovalWithOwned(owned);
}

void ParameterConnection::getParameterGroups(std::set<std::string>& groups) const {
    for (const auto& [group, adapter] : parameterGroups) groups.insert(group);
}

void ParameterConnection::getParameters(const std::string& group, ParameterList& parameters) const {
    if (isAllGroups(group)) {
        for (const auto& [name, adapter] : parameterGroups) parameters.push_back(adapter);
        return;
    }
    // An unknown group gives an empty range, and nothing is appended. Adapters of one group come
    // in the order they were added.
    const auto [first, last] = parameterGroups.equal_range(group);
    for (auto at = first; at != last; ++at) parameters.push_back(at->second);
}

}  // namespace gwl::processing
