// The pairing of circuit views with model objects, as the plug-in object holds it: the editor's
// side builds the map; the plug-in object keeps it and writes it into the saved state.
#pragma once

#include <memory>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

namespace gwl::processing {

class IViewModelMap {
public:
    virtual ~IViewModelMap() = default;
    /// A new map with a copy of the pairs and the closed flag.
    virtual std::shared_ptr<IViewModelMap> cloneMap() const = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

}  // namespace gwl::processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::processing::IViewModelMap)
