// The common base of everything the editor, the scripts and the saved state see of the circuit:
// one model object per processor, plug-in, pin, parameter, audio connection and parameter
// connection. A model object keeps the processing object it stands for alive and forwards to it;
// changes of the graph go through the model controller.
//
// Removal takes two steps. `confirmRemoval` asks the object's removal listeners (and, in classes
// that own other model objects, those objects first); only when everyone agrees does `remove`
// call the class's own `removeFrom`, which asks the controller to change the graph. A refusal
// therefore changes nothing anywhere.
//
// Whoever creates a model object puts it under a shared pointer and sets `self` before handing it
// out; reading an archive restores `self`.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/signals2.hpp>

#include "processing/ArchiveOwnership.h"

namespace gwl::processing {

class IModelController;
class IParameter;

/// Combines removal answers: the first false ends the call (later listeners are not called);
/// true when every listener said true; false when there was no listener at all.
struct BooleanCombiner {
    using result_type = bool;

    template <class Iterator>
    bool operator()(Iterator first, Iterator last) const {
        if (first == last) return false;
        for (; first != last; ++first)
            if (!*first) return false;
        return true;
    }
};

class ModelObject {
public:
    /// Answers true to let the removal go on, false to refuse it.
    using RemovalListener = std::function<bool(std::shared_ptr<ModelObject>)>;
    using RemovalSignal = boost::signals2::signal<bool(std::shared_ptr<ModelObject>), BooleanCombiner>;
    using ParameterList = std::vector<std::shared_ptr<IParameter>>;

    ModelObject();
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    /// The class's own removal step (asks the controller to change the graph where it must).
    virtual bool removeFrom(const std::shared_ptr<IModelController>& controller) = 0;
    virtual void setName(const std::string& name);
    virtual std::string getName() const;
    /// Asks the removal listeners. Throws tarsel::com::exceptions::IllegalStateException
    /// "Null Pointer Exception." when `self` is not set or expired, whether or not anyone listens.
    virtual bool confirmRemoval();
    /// The listener is dropped once `owner` is gone (and the owner is kept alive while it runs).
    virtual boost::signals2::connection connectRemovalListener(const RemovalListener& listener,
                                                               const std::weak_ptr<void>& owner);
    virtual boost::signals2::connection connectRemovalListener(const RemovalListener& listener);
    /// confirmRemoval, and only when that agreed, removeFrom.
    virtual bool remove(const std::shared_ptr<IModelController>& controller);
    virtual ~ModelObject();
    /// Adds the names of the groups under which the object keeps parameters.
    virtual void getParameterGroups(std::set<std::string>& groups) const;
    /// Appends the parameters of `group`, or of every group when it is exactly "*".
    virtual void getParameters(const std::string& group, ParameterList& parameters) const;

    void setSelf(const std::weak_ptr<ModelObject>& pointer) { self = pointer; }
    const std::weak_ptr<ModelObject>& getSelf() const { return self; }

    /// "*": every group.
    static bool isAllGroups(const std::string& group) { return group == "*"; }

protected:
    /// The removal check of an object that owns other model objects: asks every one of them,
    /// without stopping at a refusal, and only when all agreed this object's own listeners.
    bool confirmRemovalWithOwned(const std::vector<std::shared_ptr<ModelObject>>& owned);

    /// `self` cast to the class asked for; empty when it is not set.
    template <class T>
    std::shared_ptr<T> selfAs() const {
        return std::dynamic_pointer_cast<T>(self.lock());
    }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);  // ModelSerialization.cpp

    std::weak_ptr<ModelObject> self;
    RemovalSignal removalSignal;
};

/// Puts a new model object under a shared pointer and sets its self link.
template <class T, class... Args>
std::shared_ptr<T> makeModelObject(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->setSelf(std::static_pointer_cast<ModelObject>(object));
    return object;
}

/// Makes a model object that an archive reads through a pointer, owned by the archive from the
/// start (found by argument-dependent lookup for every class derived from ModelObject): model
/// objects are held only by shared pointers, and one whose read fails before its self link would
/// otherwise be left without an owner.
template <class Archive, class T>
requires std::derived_from<T, ModelObject>
void load_construct_data(Archive& ar, T* object, const unsigned int /*version*/) {
    ::processing::constructOwnedByArchive(ar, object);
}

}  // namespace gwl::processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::ModelObject)
