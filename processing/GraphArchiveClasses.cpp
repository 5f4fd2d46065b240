/*
 * Gives the saving and the loading archive the same class numbers by running both through one
 * template, so the two lists cannot drift apart.
 */
#include "processing/GraphArchiveClasses.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/ProcessAdapter.h"
#include "processing/ProcessorNode.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/Parameter.h"

namespace processing {

namespace {

template <class Archive>
void registerInOrder(Archive& ar) {
    // Numbers follow from position: in an archive with no classes yet, this one gets 0, NOPNode 7
    // and ProcessAdapterNode 12.
    ar.template register_type<parameter::Parameter>();
    ar.template register_type<parameter::InverseConnection>();
    ar.template register_type<parameter::ExpConnection>();
    ar.template register_type<parameter::LogConnection>();
    ar.template register_type<parameter::OffsetConnection>();
    ar.template register_type<parameter::MultiplierConnection>();
    ar.template register_type<parameter::MinMaxConnection>();
    ar.template register_type<NOPNode>();
    // Output pins come before input pins; swapping the two would make existing states load each
    // pin as the other kind.
    ar.template register_type<ProcessAdapter::OutputNode>();
    ar.template register_type<ProcessAdapter::InputNode>();
    ar.template register_type<StartNode>();
    ar.template register_type<EndNode>();
    ar.template register_type<ProcessAdapterNode>();
}

}  // namespace

// Call it before the archive handles any object, since a class met earlier would already have
// taken a number.
void registerGraphArchiveClasses(boost::archive::text_oarchive& ar) { registerInOrder(ar); }
void registerGraphArchiveClasses(boost::archive::text_iarchive& ar) { registerInOrder(ar); }

}  // namespace processing
