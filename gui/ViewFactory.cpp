/*
 * Creates view components from type names and passes archives to the registrars of the factory's
 * types. The methods share one process-wide instance and only read its tables.
 */
#include "gui/ViewFactory.h"

#include <loki/Singleton.h>

#include "gui/components/GwlComponent.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TypeName.h"

namespace gwl::gui {

namespace {

// The site the factory's failures name: callers and scripts tell the two kinds apart by the line.
constexpr const char* factorySource = "gui/ViewFactory";
constexpr const char* unreadableNameLine = "31";
constexpr const char* unknownKeyLine = "40";

[[noreturn]] void notFound(const std::string& typeName, const char* line) {
    throw tarsel::com::exceptions::IllegalArgumentException(typeName + " not found", factorySource, line);
}

}  // namespace

ViewFactory& ViewFactory::instance() { return Loki::SingletonHolder<ViewFactory>::Instance(); }

// The namespace must be "gui" but is not part of the key: package "a" and name "B" are looked up
// as "a.B".
std::shared_ptr<components::GwlComponent> ViewFactory::create(const std::string& typeName) const {
    const tarsel::com::TypeName type = tarsel::com::TypeName::parse(typeName);
    if (type == tarsel::com::TypeName::empty() || type.nameSpace != "gui") notFound(typeName, unreadableNameLine);
    const auto found = creators.find(type.package + "." + type.name);
    if (found == creators.end()) notFound(typeName, unknownKeyLine);
    return found->second();
}

// Registrars run in list order, which fixes the class numbers, so the save and load lists must
// agree in order.
void ViewFactory::registerTypes(boost::archive::text_oarchive& ar) const {
    for (const auto& registrar : saveRegistrars) registrar(ar);
}

void ViewFactory::registerTypes(boost::archive::text_iarchive& ar) const {
    for (const auto& registrar : loadRegistrars) registrar(ar);
}

// Appends without clearing the vector. The keys lack the namespace that create requires.
void ViewFactory::getKeys(std::vector<std::string>& keys) const {
    for (const auto& [key, creator] : creators) keys.push_back(key);
}

}  // namespace gwl::gui
