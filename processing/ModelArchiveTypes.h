// The processing and model classes of the saved state, registered with its text archive before
// the first object is written or read. A text archive numbers its classes in the order they are
// registered and writes those numbers for objects stored through base pointers, so a state reads
// back only when the reader registers the same classes in the same order as its writer: these
// orders are part of the saved form and never change. New classes are only ever appended (in the
// model factory, whose keys sort them).
//
// Version 2 (written and read): the graph's classes, the model objects, then the model factory's
// classes in key order. Version 0 (the first generation, read only): the graph's classes, the
// processors with the first-generation VST node among them, then the model objects; the factory's
// classes and the second generation's plug-in node are not part of it.
//
// Callers register their own classes first (the state writes its host info before these).
#pragma once

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace gwl::processing {

/// Version 2: the current classes, then the model factory's. Any other version throws
/// std::runtime_error "registering an invalid archive version" before anything is registered.
void registerModelTypes(boost::archive::text_oarchive& ar, int version);
/// Version 0: the first generation's classes; any other version the current ones, then the model
/// factory's. Never throws.
void registerModelTypes(boost::archive::text_iarchive& ar, int version);

/// The graph's and the model's own classes, in the saved order.
void registerCurrentModelTypes(boost::archive::text_oarchive& ar);
void registerCurrentModelTypes(boost::archive::text_iarchive& ar);

/// The classes of a first-generation state, in its order.
void registerLegacyModelTypes(boost::archive::text_iarchive& ar);

/// The view classes, registered after the graph: the classes that installViewArchiveTypes
/// installed, or, in a program without the circuit's views, the places they take, so that the map
/// that follows them gets the class number a program with views gives it. Version 2 holds 27
/// classes (writing with another version throws std::runtime_error "registering an invalid
/// archive version"); reading version 1 and 0 holds 26 (no packet view).
void registerViewTypes(boost::archive::text_oarchive& ar, int version);
void registerViewTypes(boost::archive::text_iarchive& ar, int version);

/// The registration of the view classes, by the part of the program that has them. Installed once
/// at start, before any state is written or read; an empty function leaves that direction to the
/// places.
struct ViewArchiveTypes {
    void (*save)(boost::archive::text_oarchive& ar, int version) = nullptr;
    void (*load)(boost::archive::text_iarchive& ar, int version) = nullptr;
};
void installViewArchiveTypes(const ViewArchiveTypes& types);
/// The view-model map, right after the view types.
void registerViewModelMap(boost::archive::text_oarchive& ar);
void registerViewModelMap(boost::archive::text_iarchive& ar);

}  // namespace gwl::processing
