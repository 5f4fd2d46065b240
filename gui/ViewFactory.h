// The view factory: the process-wide registry that turns the type name of a processor's view
// ("gwl.gui.internal.Volume", "gwl.gui.vst2x.Plugin") into a new node view of the circuit. Every
// node kind registers, under the key of its model type ("internal.Volume", "vst2x.Plugin"), a
// creator of its view class; each registration of a new key also appends the functions that
// register that class with a text output and a text input archive, and the saved view state runs
// them in that order right after its own fixed view classes, so that a stored state keeps its class
// numbers.
//
// The registrations are made once, by the explicit call registerViewFactoryTypes
// (ViewTypeRegistry.h) that the plug-in makes at start; afterwards the factory is only read and may
// be used from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

namespace gwl::gui {

namespace components {
class GwlComponent;
}

/// Makes a new view: held by a shared pointer, its self link set, completed.
using ViewCreator = std::function<std::shared_ptr<components::GwlComponent>()>;

class ViewFactory {
public:
    using SaveRegistrar = std::function<void(boost::archive::text_oarchive&)>;
    using LoadRegistrar = std::function<void(boost::archive::text_iarchive&)>;

    /// The factory of the process, made on first use, destroyed at unload (a use after that throws
    /// the singleton's dead-reference error, a std::logic_error).
    static ViewFactory& instance();

    /// Stores the creator under the key ("package.Name") and appends V's archive registrars; false
    /// (nothing changes, the creator is dropped) when the key is taken.
    template <class V>
    bool registerCreator(const std::string& key, const ViewCreator& creator) {
        if (!creators.emplace(key, creator).second) return false;
        return addArchiveRegistrars<V>();
    }
    /// Appends V's output registrar, then its input registrar. Always true.
    template <class V>
    bool addArchiveRegistrars() {
        saveRegistrars.emplace_back([](boost::archive::text_oarchive& ar) { ar.template register_type<V>(); });
        loadRegistrars.emplace_back([](boost::archive::text_iarchive& ar) { ar.template register_type<V>(); });
        return true;
    }

    /// A new view for "gwl.gui." + package + "." + name; an argument in parentheses is ignored.
    /// An empty or unreadable name, or another namespace part than "gui", throws
    /// IllegalArgumentException "<typeName> not found" (gui/ViewFactory, line 31); a key without a
    /// creator the same on line 40. A creator's exceptions pass through.
    std::shared_ptr<components::GwlComponent> create(const std::string& typeName) const;

    /// Runs the registrars of the archive's direction on it, in the order they were appended.
    void registerTypes(boost::archive::text_oarchive& ar) const;
    void registerTypes(boost::archive::text_iarchive& ar) const;

    /// Appends every key, in the map's own order (callers sort).
    void getKeys(std::vector<std::string>& keys) const;
    bool hasKey(const std::string& key) const { return creators.count(key) != 0; }
    std::size_t registrarCount() const { return saveRegistrars.size(); }

    ViewFactory() = default;
    ~ViewFactory() = default;
    ViewFactory(const ViewFactory&) = delete;
    ViewFactory& operator=(const ViewFactory&) = delete;

private:
    std::unordered_map<std::string, ViewCreator> creators;
    std::vector<SaveRegistrar> saveRegistrars;
    std::vector<LoadRegistrar> loadRegistrars;
};

}  // namespace gwl::gui
