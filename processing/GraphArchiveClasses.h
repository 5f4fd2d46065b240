// The graph's own classes in the saved state: the parameter, the nodes and pins, and the six
// parameter-connection operators. A text archive numbers its classes in the order they are
// registered, so this order is part of the saved form: it never changes, and new classes are
// only ever appended after the model factory's. The model factory registers these first, so
// that whoever writes or reads a state with the factory's registration gets them.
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
