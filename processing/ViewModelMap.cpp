#include "processing/ViewModelMap.h"

#include <algorithm>
#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/bimap.hpp>
#include <boost/bimap/unordered_set_of.hpp>
#include <boost/serialization/base_object.hpp>
// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "com/kexError/KEXError.h"
#include "processing/ModelObject.h"

namespace gwl::processing {

namespace {

// Stands in for the circuit's view objects in the pairs' stored form. The state stores the pairs
// only of a map that no editor ever showed, and then empty; the stored form is the library's form
// of a bidirectional map of hashed sets, written here by that very container, so a reader with
// views reads it the same.
struct AbsentView {
    virtual ~AbsentView() = default;
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

using Pairs = boost::bimaps::bimap<boost::bimaps::unordered_set_of<std::shared_ptr<AbsentView>>,
                                   boost::bimaps::unordered_set_of<std::shared_ptr<ModelObject>>>;

}  // namespace

std::shared_ptr<IViewModelMap> ViewModelMap::cloneMap() const {
    auto copy = std::make_shared<ViewModelMap>();
    copy->modelList = modelList;
    copy->closed = closed;
    return copy;
}

void ViewModelMap::keep(const std::shared_ptr<ModelObject>& object) {
    if (!object || std::find(modelList.begin(), modelList.end(), object) != modelList.end()) return;
    modelList.push_back(object);
    closed = true;
}

bool ViewModelMap::release(const std::shared_ptr<ModelObject>& object) {
    const auto at = std::find(modelList.begin(), modelList.end(), object);
    if (at == modelList.end()) return false;
    modelList.erase(at);
    return true;
}

template <class Archive>
void ViewModelMap::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<IViewModelMap>(*this);
    ar << modelList;
    ar << closed;
    const Pairs none;
    ar << none;
}

template <class Archive>
void ViewModelMap::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<IViewModelMap>(*this);
    ar >> modelList;
    ar >> closed;
    Pairs pairs;
    ar >> pairs;
    if (!pairs.empty())
        KEX_THROW(com::kexError::SerializationError, "the saved state pairs views that this build cannot show");
    for (const auto& object : modelList)
        if (!object) KEX_THROW(com::kexError::SerializationError, "damaged view-model map in the saved state");
}

template void ViewModelMap::save(boost::archive::text_oarchive&, const unsigned int) const;
template void ViewModelMap::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::processing
