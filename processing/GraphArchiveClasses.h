// The graph's own classes in the saved state: the parameter, the six parameter-connection
// operators, then the nodes and pins. A text archive numbers its classes in the order they are
// registered, so this order is part of the saved form: it never changes, and new classes are
// only ever appended after the model factory's. This is the one list of them: the saved state
// (both generations) and the model factory register them through it.
#pragma once

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace processing {

/// Registers the graph's own archive classes with the archive, in the saved state's order.
void registerGraphArchiveClasses(boost::archive::text_oarchive& ar);
void registerGraphArchiveClasses(boost::archive::text_iarchive& ar);

}  // namespace processing
