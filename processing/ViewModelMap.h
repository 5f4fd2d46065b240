// The model side of the map that pairs circuit views with model objects. The plug-in object keeps
// one; every model object in it stays alive with it, so a parameter connection kept here works as
// long as the map holds it and comes back with the saved state.
//
// While no view shows the model objects the map is closed: they sit in its model list, which is
// the form the saved state stores (the views themselves go into the view archive). Views are not
// part of this build: the map holds no pairs, and a stored map with pairs is refused.
#pragma once

#include <list>
#include <memory>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/IViewModelMap.h"

namespace gwl::processing {

class ModelObject;

class ViewModelMap : public IViewModelMap {
public:
    using ModelList = std::list<std::shared_ptr<ModelObject>>;

    std::shared_ptr<IViewModelMap> cloneMap() const override;

    /// Keeps a model object without a view (the map is closed from then on); nothing for an empty
    /// pointer or one kept already.
    void keep(const std::shared_ptr<ModelObject>& object);
    /// Lets the object go; false when the map does not hold it.
    bool release(const std::shared_ptr<ModelObject>& object);
    const ModelList& getModelList() const { return modelList; }
    bool isClosed() const { return closed; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;  // ViewModelMap.cpp
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ModelList modelList;
    bool closed = false;
};

/// Makes a map that the saved state reads through a pointer: owned by the archive from the moment
/// it is made (maps are held only by shared pointers), so a damaged state destroys it with the
/// archive however its read ends.
template <class Archive>
void load_construct_data(Archive& ar, ViewModelMap* map, const unsigned int /*version*/) {
    ::processing::constructOwnedByArchive(ar, map);
}

}  // namespace gwl::processing
