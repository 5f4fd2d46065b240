// The graph's set of parameter connections, written and read with the graph's state. It holds at
// most one connection per pair of parameters, whichever way round it runs, and keeps the
// connections in it alive (so their listeners stay active).
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>

#include "processing/parameter/ParameterConnection.h"

namespace processing::parameter {

class ParameterConnectionSet {
public:
    /// One connection with the two parameters it joins.
    struct Entry {
        std::shared_ptr<Parameter> source;
        std::shared_ptr<Parameter> target;
        std::shared_ptr<ParameterConnection> connection;
    };

    /// Adds the connection; false (and nothing changes) for an empty connection or when a
    /// connection between its two parameters, either way round, is in the set already.
    bool insert(const std::shared_ptr<ParameterConnection>& connection);
    /// The connection between the two parameters, either way round; empty when there is none.
    std::shared_ptr<ParameterConnection> find(const std::shared_ptr<Parameter>& a,
                                              const std::shared_ptr<Parameter>& b) const;
    std::size_t size() const { return entries.size(); }
    /// The connections in the set's own order (the order in which they are saved).
    std::vector<std::shared_ptr<ParameterConnection>> getConnections() const;

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        std::list<std::shared_ptr<ParameterConnection>> list;
        for (const auto& entry : entries) list.push_back(entry.connection);
        const auto& written = list;
        ar << written;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        std::list<std::shared_ptr<ParameterConnection>> list;
        ar >> list;
        for (const auto& connection : list) insert(connection);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    struct PairHash {
        std::size_t operator()(const Entry& entry) const;
    };
    struct SamePair {
        bool operator()(const Entry& a, const Entry& b) const;
    };

    std::unordered_set<Entry, PairHash, SamePair> entries;
};

}  // namespace processing::parameter
