// The map that pairs the circuit's view objects with the model objects they show, as the plug-in
// object holds it and the circuit controller asks it: which model object belongs to a view, and
// which view shows a model object.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

namespace gwl::gui {
class ViewObject;
}

namespace gwl::processing {

class ModelObject;

class IViewModelMap {
public:
    using ViewPtr = std::shared_ptr<gui::ViewObject>;
    using ModelPtr = std::shared_ptr<ModelObject>;

    virtual ~IViewModelMap() = default;

    /// The model object of the view; empty when the view has no pair.
    virtual ModelPtr getModelObject(const ViewPtr& view) = 0;
    /// The view of the model object; empty when it has no pair.
    virtual ViewPtr getViewObject(const ModelPtr& model) = 0;
    /// False (nothing changes) when the view or the model belongs to a pair already.
    virtual bool registerPair(const ViewPtr& view, const ModelPtr& model) = 0;
    /// Removes the view's pair when its model is that very object; otherwise nothing.
    virtual void unregisterPair(const ViewPtr& view, const ModelPtr& model) = 0;
    virtual bool isClosed() const = 0;
    /// Closed: the number of kept models; open: the number of pairs.
    virtual std::size_t size() const = 0;
    /// A text dump of the map.
    virtual std::string print() const = 0;
    /// A new map with a copy of the kept models, the closed flag and the pairs.
    virtual std::shared_ptr<IViewModelMap> cloneMap() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

}  // namespace gwl::processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IViewModelMap)
