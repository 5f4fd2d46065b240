// The archive records of the model objects. Model objects are written only through shared
// pointers, so each is written once and the concrete class comes back from a pointer to a base.
// The bodies live here, instantiated for the two text archives of the saved state.
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "com/kexError/KEXError.h"
#include "processing/ModelInterfaces.h"
#include "processing/ModelObject.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"

namespace gwl::processing {

namespace {
// A record that lost a part its object cannot live without.
[[noreturn]] void refuse(const std::string& record, const std::string& what) {
    KEX_THROW(com::kexError::SerializationError, "damaged " + record + " in the saved state: " + what);
}
}  // namespace

// `self` goes as a weak pointer: while the object itself is being written through a shared
// pointer this is a back reference to it, and reading it restores the link.
template <class Archive>
void ModelObject::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & self;
}

template <class Archive>
void IProcessor::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ModelObject>(*this);
}

template <class Archive>
void IParameter::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ModelObject>(*this);
}

template <class Archive>
void INode::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ModelObject>(*this);
}

template <class Archive>
void IConnection::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ModelObject>(*this);
}

template <class Archive>
void INodeConnection::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<IConnection>(*this);
}

template <class Archive>
void IParameterConnection::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<IConnection>(*this);
}

template <class Archive>
void ParameterAdapter::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<IParameter>(*this);
    ar & parameter;
    ar & hostParameter;
    if (Archive::is_loading::value && !parameter) refuse("parameter", "no parameter");
}

template <class Archive>
void NodeAdapter::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<INode>(*this);
    ar & node;
    if (Archive::is_loading::value && !node) refuse("pin", "no node");
}

template <class Archive>
void NodeConnection::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<INodeConnection>(*this);
    ar & source;
    ar & destination;
    if (Archive::is_loading::value && (!source || !destination)) refuse("audio connection", "an end is missing");
}

// Each operator is written once: the working connection's record refers to the same objects.
template <class Archive>
void ParameterConnection::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<IParameterConnection>(*this);
    ar << source;
    ar << destination;
    ar << parameterGroups;
    ar << processingConnection;
    ar << operators;
}

template <class Archive>
void ParameterConnection::load(Archive& ar, const unsigned int version) {
    ar >> boost::serialization::base_object<IParameterConnection>(*this);
    ar >> source;
    ar >> destination;
    ar >> parameterGroups;
    ar >> processingConnection;
    if (version >= 1) ar >> operators;  // older records have no operator list
    if (!source || !destination || !processingConnection)
        refuse("parameter connection", "an end or the connection is missing");
    for (const auto& [group, adapter] : parameterGroups)
        if (!adapter) refuse("parameter connection", "an empty parameter of " + group);
    // The list and the working chain hold the same operators in the same order.
    const auto chain = processingConnection->getOperators();
    if (version >= 1 && !std::equal(chain->begin(), chain->end(), operators.begin(), operators.end()))
        refuse("parameter connection", "the operators differ from the chain");
}

template <class Archive>
void ParameterConnection::serialize(Archive& ar, const unsigned int version) {
    boost::serialization::split_member(ar, *this, version);
}

#define GWL_MODEL_ARCHIVES(Class)                                                       \
    template void Class::serialize(boost::archive::text_oarchive&, const unsigned int); \
    template void Class::serialize(boost::archive::text_iarchive&, const unsigned int);

GWL_MODEL_ARCHIVES(ModelObject)
GWL_MODEL_ARCHIVES(IProcessor)
GWL_MODEL_ARCHIVES(IParameter)
GWL_MODEL_ARCHIVES(INode)
GWL_MODEL_ARCHIVES(IConnection)
GWL_MODEL_ARCHIVES(INodeConnection)
GWL_MODEL_ARCHIVES(IParameterConnection)
GWL_MODEL_ARCHIVES(ParameterAdapter)
GWL_MODEL_ARCHIVES(NodeAdapter)
GWL_MODEL_ARCHIVES(NodeConnection)
GWL_MODEL_ARCHIVES(ParameterConnection)

}  // namespace gwl::processing
