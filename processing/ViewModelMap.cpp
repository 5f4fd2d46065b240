/*
 * Pairs views with models, searchable from either side, and can be closed while the views are away
 * in an archive. Closing with lock writes the views and moves the models to modelList; unlock
 * reads the views back and joins them to those models by position. While the map is closed,
 * lookups and changes of single pairs throw, but size, print, clone and getModelObjects still
 * answer. One recursive mutex guards the pairs, the kept models and the closed flag together.
 */
#include "processing/ViewModelMap.h"

#include <algorithm>
#include <sstream>
#include <typeinfo>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "com/kexError/KEXError.h"
#include "processing/ModelObject.h"
#include "processing/ViewObject.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace gwl::processing {

namespace {

// The site every failure of the map names; the line tells the operation.
constexpr const char* mapSource = "gui/ViewModelMap";

using MapLock = tarsel::com::TimedLock<std::recursive_timed_mutex>;

// The caller has to hold the result in a named variable: a temporary would give the mutex back at
// the end of the statement.
MapLock takeMap(std::recursive_timed_mutex& mutex, int line) {
    return MapLock(mutex, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse, mapSource, line);
}

[[noreturn]] void refuse(const char* message, const char* line) {
    throw tarsel::com::exceptions::IllegalStateException(message, mapSource, line);
}

using ViewList = std::list<IViewModelMap::ViewPtr>;

}  // namespace

// Called with the mutex already held; otherwise another thread could close the map between this
// check and the use of the pairs.
void ViewModelMap::checkOpen() const {
    if (isClosed()) refuse("tried to acces ViewModelMap in closed state.", "70");
}

// Null means that the view has no pair; a closed map throws instead, so a caller can tell the two
// apart.
ViewModelMap::ModelPtr ViewModelMap::getModelObject(const ViewPtr& view) {
    const MapLock guard = takeMap(mutex, 76);
    checkOpen();
    const auto found = pairs.left.find(view);
    return found == pairs.left.end() ? nullptr : found->second;
}

ViewModelMap::ViewPtr ViewModelMap::getViewObject(const ModelPtr& model) {
    const MapLock guard = takeMap(mutex, 89);
    checkOpen();
    const auto found = pairs.right.find(model);
    return found == pairs.right.end() ? nullptr : found->second;
}

// False means that nothing was added, as for a view that is already paired; the earlier pair then
// stays.
bool ViewModelMap::registerPair(const ViewPtr& view, const ModelPtr& model) {
    const MapLock guard = takeMap(mutex, 102);
    checkOpen();
    if (!view || !model) refuse("tried to register NULL in ViewModelMap.", "108");
    return pairs.insert(Pairs::value_type(view, model)).second;
}

void ViewModelMap::unregisterPair(const ViewPtr& view, const ModelPtr& model) {
    const MapLock guard = takeMap(mutex, 120);
    checkOpen();
    const auto found = pairs.left.find(view);
    // Both halves must match: a view that is now paired with another model keeps that pair, and an
    // unknown view is ignored without an error.
    if (found != pairs.left.end() && found->second == model) pairs.left.erase(found);
}

std::size_t ViewModelMap::size() const {
    const MapLock guard = takeMap(mutex, __LINE__);
    return isClosed() ? modelList.size() : pairs.size();
}

std::string ViewModelMap::print() const {
    const MapLock guard = takeMap(mutex, __LINE__);
    std::ostringstream text;
    if (isClosed()) {
        text << "locked" << std::endl;
        return text.str();
    }
    text << "size=" << pairs.size();
    for (const auto& pair : pairs.left) {
        const ModelObject& model = *pair.second;
        text << std::endl
             << pair.first->getName() << "(" << static_cast<const void*>(pair.first.get()) << ")"
             << " <<==>> " << typeid(model).name() << "(" << static_cast<const void*>(pair.second.get()) << ")";
    }
    return text.str();
}

std::shared_ptr<ViewModelMap> ViewModelMap::clone() const {
    // The copy has its own mutex, which need not be taken, since no other thread can know the copy
    // yet. The views and models themselves are shared, not duplicated.
    auto copy = std::make_shared<ViewModelMap>();
    const MapLock guard = takeMap(mutex, __LINE__);
    copy->modelList = modelList;
    copy->closed.store(isClosed());
    copy->pairs = pairs;
    return copy;
}

// Appends to whatever the caller's vector already holds, and takes the models from the list or
// from the pairs depending on the state.
void ViewModelMap::getModelObjects(std::vector<ModelPtr>& models) const {
    const MapLock guard = takeMap(mutex, 142);
    if (isClosed()) {
        models.insert(models.end(), modelList.begin(), modelList.end());
        return;
    }
    for (const auto& pair : pairs.left) models.push_back(pair.second);
}

// One walk fills both lists, so the n-th view belongs to the n-th model. That position is the only
// link left once the map is closed: pairs (v1, m1) and (v2, m2) write v1, v2 and keep m1, m2.
// Reordering modelList before unlock would join the wrong objects.
void ViewModelMap::lock(boost::archive::text_oarchive& ar) {
    const MapLock guard = takeMap(mutex, 156);
    ViewList views;
    ModelList models;
    for (const auto& pair : pairs.left) {
        views.push_back(pair.first);
        models.push_back(pair.second);
    }
    ar << views;
    // Only once the list is written: a failed write leaves the map as it was.
    modelList.splice(modelList.end(), models);
    // The map lets go of its views here, while the models live on in modelList. The splice moved
    // list nodes without allocating, so it cannot run out of memory halfway.
    pairs.clear();
    closed.store(true);
}

void ViewModelMap::unlock(boost::archive::text_iarchive& ar) {
    const MapLock guard = takeMap(mutex, 169);
    if (!isClosed()) refuse("map not locked.", "174");
    ViewList views;
    ar >> views;
    // The pairing loop below advances through modelList without testing for its end, so the counts
    // must agree first: three views against two models would step past the last one.
    if (views.size() != modelList.size() || std::any_of(views.begin(), views.end(), [](const auto& v) { return !v; }))
        refuse("map unlock failed.", "182");
    // Filled aside, so that a refusal below leaves modelList and the closed flag as they were.
    Pairs reopened;
    auto model = modelList.begin();
    for (const auto& view : views) reopened.insert(Pairs::value_type(view, *model++));
    // A view named twice pairs once: refused, or a kept model would be lost.
    if (reopened.size() != views.size()) refuse("map unlock failed.", "182");
    // The pairs own the models before modelList gives them up, so no model loses its last owner in
    // between.
    pairs.swap(reopened);
    modelList.clear();
    closed.store(false);
}

// Works in either state and leaves the map empty and open.
void ViewModelMap::reset() {
    Pairs dropped;
    ModelList kept;
    {
        const MapLock guard = takeMap(mutex, __LINE__);
        dropped.swap(pairs);
        kept.swap(modelList);
        closed.store(false);
    }
    // The views and models let go here, outside the map's lock: their destructors may call back.
}

void ViewModelMap::keep(const ModelPtr& object) {
    const MapLock guard = takeMap(mutex, __LINE__);
    // A null or already kept object returns before the flag is set, so such a call does not close
    // an open map.
    if (!object || std::find(modelList.begin(), modelList.end(), object) != modelList.end()) return;
    modelList.push_back(object);
    closed.store(true);
}

// Removing the last kept model does not reopen the map; unlock, reset or load changes the flag.
bool ViewModelMap::release(const ModelPtr& object) {
    const MapLock guard = takeMap(mutex, __LINE__);
    const auto at = std::find(modelList.begin(), modelList.end(), object);
    if (at == modelList.end()) return false;
    modelList.erase(at);
    return true;
}

template <class Archive>
void ViewModelMap::save(Archive& ar, const unsigned int /*version*/) const {
    // Held over all the fields, so that the list, the flag and the pairs written belong to one
    // moment. The load below must read them in this same order.
    const MapLock guard = takeMap(mutex, __LINE__);
    ar << boost::serialization::base_object<IViewModelMap>(*this);
    ar << modelList;
    const bool isClosedNow = isClosed();
    ar << isClosedNow;
    ar << pairs;
}

template <class Archive>
void ViewModelMap::load(Archive& ar, const unsigned int /*version*/) {
    const MapLock guard = takeMap(mutex, __LINE__);
    pairs.clear();
    ar >> boost::serialization::base_object<IViewModelMap>(*this);
    ar >> modelList;
    bool wasClosed = false;
    ar >> wasClosed;
    closed.store(wasClosed);
    ar >> pairs;
    const auto damaged = [] {
        KEX_THROW(com::kexError::SerializationError, "damaged view-model map in the saved state");
    };
    // The archive can yield a null pointer without reporting an error, so nulls are looked for
    // here; print, for one, dereferences both halves of a pair.
    for (const auto& object : modelList)
        if (!object) damaged();
    for (const auto& pair : pairs.left)
        if (!pair.first || !pair.second) damaged();
}

// The template bodies are in this source file, so other sources can link only against the archive
// types instantiated here; a further type needs its own lines.
template void ViewModelMap::save(boost::archive::text_oarchive&, const unsigned int) const;
template void ViewModelMap::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::processing
