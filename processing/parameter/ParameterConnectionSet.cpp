/*
 * Looks connections up by the unordered pair of their two parameters. An Entry serves as key and
 * value at once, and PairHash and SamePair have to agree that (a, b) and (b, a) are one key, or a
 * reversed pair would be missed.
 */
#include "processing/parameter/ParameterConnectionSet.h"

#include <functional>

#include <boost/container_hash/hash.hpp>

namespace processing::parameter {

std::size_t ParameterConnectionSet::PairHash::operator()(const Entry& entry) const {
    // The same for both directions: the larger address first, then the smaller.
    const auto a = reinterpret_cast<std::uintptr_t>(entry.source.get());
    const auto b = reinterpret_cast<std::uintptr_t>(entry.target.get());
    std::size_t seed = 0;
    // The result of hash_combine depends on the order of the calls, hence the sorting by address.
    boost::hash_combine(seed, a > b ? a : b);
    boost::hash_combine(seed, a > b ? b : a);
    return seed;
}

bool ParameterConnectionSet::SamePair::operator()(const Entry& a, const Entry& b) const {
    return (a.source == b.source && a.target == b.target) || (a.source == b.target && a.target == b.source);
}

bool ParameterConnectionSet::insert(const std::shared_ptr<ParameterConnection>& connection) {
    if (!connection) return false;
    return entries.insert(Entry{connection->getSource(), connection->getTarget(), connection}).second;
}

std::shared_ptr<ParameterConnection> ParameterConnectionSet::find(const std::shared_ptr<Parameter>& a,
                                                                  const std::shared_ptr<Parameter>& b) const {
    // Hash and comparison ignore the connection, so an entry with a null one still matches.
    auto at = entries.find(Entry{a, b, nullptr});
    return at == entries.end() ? nullptr : at->connection;
}

std::vector<std::shared_ptr<ParameterConnection>> ParameterConnectionSet::getConnections() const {
    std::vector<std::shared_ptr<ParameterConnection>> connections;
    connections.reserve(entries.size());
    // This is the hash table's order, which need not be the order of insertion.
    for (const auto& entry : entries) connections.push_back(entry.connection);
    return connections;
}

}  // namespace processing::parameter
