// The view classes of the saved view state, registered with its text archive before the first
// view is written or read (and, after the graph, with the plug-in's state archive, whose view-model
// map follows them). A text archive numbers its classes in the order they are registered and
// writes those numbers for objects stored through base pointers, so a view state reads back only
// when the reader registers the same classes in the same order as its writer: these orders are
// part of the saved form and never change.
//
// Version 2 (written and read): the six connection views, the four pin views, the standard knob,
// the selection, the hover, the flag, the packet, then the view factory's classes in their
// registration order. Version 1 (read): the same without the packet. Version 0 (the first
// generation, read only): the connections, the twelve processor views, the pins, the knob, the
// selection, the hover and the flag; no packet, and the view factory's registrations do not run.
#pragma once

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace gwl::gui {

/// Version 2 only: the fifteen fixed classes, then the view factory's. Any other version throws
/// std::runtime_error "registering an invalid archive version" before anything is registered.
void registerViewTypes(boost::archive::text_oarchive& ar, int version);
/// Version 0: the first generation's list; any other version the fixed classes (the packet only
/// above version 1), then the view factory's. Never throws.
void registerViewTypes(boost::archive::text_iarchive& ar, int version);

/// The first generation's list, also for writing (states of that generation are made for tests).
void registerLegacyViewClasses(boost::archive::text_oarchive& ar);
void registerLegacyViewClasses(boost::archive::text_iarchive& ar);

}  // namespace gwl::gui
