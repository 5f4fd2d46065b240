// The map that pairs the circuit's view objects with their model objects; the plug-in object keeps
// one per instance. Every pair keeps its view and its model alive.
//
// While no editor shows the circuit the map is closed: `lock` wrote its views into the view state's
// archive as one list and the map keeps the models in the same order, without pairs; `unlock`
// reads that list back and pairs the n-th view with the n-th model again. The saved state stores
// the map itself (kept models, closed flag, pairs), closed whenever an editor showed the circuit.
// A closed map refuses look-ups and changes of pairs with IllegalStateException "tried to acces
// ViewModelMap in closed state.".
//
// Model objects without a view (a kept parameter connection) may be kept by the model layer with
// `keep`; that closes the map as well.
//
// Threads: the GUI thread, scripts' threads, the timer thread and the host's chunk thread. Every
// operation but `isClosed` runs under the map's recursive timed mutex (30 s, then DeadLockException
// "deadlock exception"); `isClosed` reads an atomic flag.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/bimap.hpp>
#include <boost/bimap/unordered_set_of.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/IViewModelMap.h"

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace gwl::processing {

class ViewModelMap : public IViewModelMap {
public:
    using ModelList = std::list<ModelPtr>;
    using Pairs =
        boost::bimaps::bimap<boost::bimaps::unordered_set_of<ViewPtr>, boost::bimaps::unordered_set_of<ModelPtr>>;

    ViewModelMap() = default;
    ViewModelMap(const ViewModelMap&) = delete;
    ViewModelMap& operator=(const ViewModelMap&) = delete;

    ModelPtr getModelObject(const ViewPtr& view) override;
    ViewPtr getViewObject(const ModelPtr& model) override;
    /// Also throws IllegalStateException "tried to register NULL in ViewModelMap." for an empty
    /// pointer (on an open map).
    bool registerPair(const ViewPtr& view, const ModelPtr& model) override;
    void unregisterPair(const ViewPtr& view, const ModelPtr& model) override;
    bool isClosed() const override { return closed.load(); }
    std::size_t size() const override;
    /// Closed: "locked" and a line end. Open: "size=" and the number of pairs, then per pair a line
    /// end, the view's name, "(" its address ")", " <<==>> ", the model's class, "(" its address ")".
    std::string print() const override;
    std::shared_ptr<IViewModelMap> cloneMap() const override { return clone(); }
    /// A new map with a copy of the kept models, the closed flag and the pairs (the same objects).
    virtual std::shared_ptr<ViewModelMap> clone() const;

    /// Throws the closed-state IllegalStateException when the map is closed.
    void checkOpen() const;
    /// Closes the map: writes the views of every pair into the archive as one list, keeps their
    /// models in the same order and drops the pairs. On a closed map it writes an empty list.
    void lock(boost::archive::text_oarchive& ar);
    /// Reopens the map from a list that `lock` wrote: the n-th view with the n-th kept model.
    /// Throws IllegalStateException "map not locked." on an open map and "map unlock failed." when
    /// the list's length differs from the kept models' or it names no view; the map then stays
    /// closed with its models.
    void unlock(boost::archive::text_iarchive& ar);
    /// Drops every pair and every kept model and opens the map: what a fresh view starts from
    /// when the view state that belonged to the map could not be read.
    void reset();
    /// Appends every model object: the kept ones when closed, those of the pairs when open.
    void getModelObjects(std::vector<ModelPtr>& models) const;

    /// Keeps a model object without a view (the map is closed from then on); nothing for an empty
    /// pointer or one kept already.
    void keep(const ModelPtr& object);
    /// Lets the kept object go; false when the map does not keep it.
    bool release(const ModelPtr& object);
    /// The kept models; read while no other thread changes the map.
    const ModelList& getModelList() const { return modelList; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;  // ViewModelMap.cpp
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ModelList modelList;
    mutable std::recursive_timed_mutex mutex;
    std::atomic<bool> closed{false};
    Pairs pairs;
};

/// Makes a map that the saved state reads through a pointer: owned by the archive from the moment
/// it is made (maps are held only by shared pointers), so a damaged state destroys it with the
/// archive however its read ends.
template <class Archive>
void load_construct_data(Archive& ar, ViewModelMap* map, const unsigned int /*version*/) {
    ::processing::constructOwnedByArchive(ar, map);
}

}  // namespace gwl::processing
