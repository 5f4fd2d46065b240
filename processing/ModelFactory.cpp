/*
 * Resolves type names to creators held in a hash table, and replays archive registrations from two
 * separate ordered maps. Both registration and creation go by the same "package.name" key, so a
 * creator is found only under the exact key it was stored with. No lock guards the tables, so
 * registration has to be finished before other threads create objects.
 */
#include "processing/ModelFactory.h"

#include <boost/regex.hpp>

#include "processing/GraphArchiveClasses.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TypeName.h"

namespace gwl::processing {

ModelFactory& ModelFactory::instance() {
    static ModelFactory factory;
    return factory;
}

// The presence of a plain creator decides for every kind: once a key has one, nothing more is
// stored under it.
ModelFactory::Creators& ModelFactory::entry(const std::string& key, bool& refused) {
    // The lookup inserts an empty entry for a new key. A refused key already had its plain
    // creator, so a refusal adds nothing.
    Creators& found = creators[key];
    refused = static_cast<bool>(found.plain);
    return found;
}

bool ModelFactory::registerCreator(const std::string& key, Creator creator) {
    bool refused = false;
    Creators& slot = entry(key, refused);
    if (refused) return false;
    slot.plain = std::move(creator);
    return true;
}

bool ModelFactory::registerCreator(const std::string& key, IndexedCreator creator) {
    bool refused = false;
    Creators& slot = entry(key, refused);
    if (refused) return false;
    slot.indexed = std::move(creator);
    return true;
}

bool ModelFactory::registerCreator(const std::string& key, TextCreator creator) {
    bool refused = false;
    Creators& slot = entry(key, refused);
    if (refused) return false;
    slot.text = std::move(creator);
    return true;
}

ModelFactory::ProcessAdapterPtr ModelFactory::create(const std::string& typeName, HostInfoPtr hostInfo) const {
    using tarsel::com::exceptions::IllegalArgumentException;
    const tarsel::com::TypeName type = tarsel::com::TypeName::parse(typeName);
    if (type == tarsel::com::TypeName::empty() || type.nameSpace != "processing")
        TARSEL_THROW(IllegalArgumentException, typeName + " not found");
    // "gwl.processing.internal.InputSwitch(4, 0)" looks up "internal.InputSwitch"; with no text,
    // an indexed creator there receives 4 and 0.
    const auto found = creators.find(type.package + "." + type.name);
    if (found == creators.end()) TARSEL_THROW(IllegalArgumentException, typeName + " not found");
    const Creators& entry = found->second;
    if (entry.text && !type.text.empty()) return entry.text(std::move(hostInfo), type.text);
    // One set index is enough; the other arrives as -1, so an indexed creator must cope with that.
    if (entry.indexed && (type.x >= 0 || type.y >= 0)) return entry.indexed(std::move(hostInfo), type.x, type.y);
    // Also reached by a key holding only an indexed or text creator when the name lacks that
    // argument.
    if (!entry.plain) TARSEL_THROW(IllegalArgumentException, typeName + " no creator found");
    return entry.plain(std::move(hostInfo));
}

void ModelFactory::registerTypes(boost::archive::text_oarchive& ar) const {
    ::processing::registerGraphArchiveClasses(ar);
    for (const auto& [key, registrar] : saveRegistrars) registrar(ar);
}

void ModelFactory::registerTypes(boost::archive::text_iarchive& ar) const {
    ::processing::registerGraphArchiveClasses(ar);
    // Must visit keys in the same order as the writing overload, or stored class numbers would
    // name other classes.
    for (const auto& [key, registrar] : loadRegistrars) registrar(ar);
}

void ModelFactory::getKeys(std::vector<std::string>& keys, const std::string& pattern) const {
    if (pattern.empty()) {
        for (const auto& [key, entry] : creators) keys.push_back(key);
        return;
    }
    // A malformed pattern throws here, before any key is appended.
    const boost::regex expression(pattern, boost::regex::perl);
    for (const auto& [key, entry] : creators)
        if (boost::regex_match(key, expression)) keys.push_back(key);
}

}  // namespace gwl::processing
