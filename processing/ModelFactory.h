// The process-wide registry that turns a type-name string ("gwl.processing.internal.Volume",
// "gwl.processing.internal.InputSwitch(4, 0)", "gwl.processing.vst2x.Plugin('/path/x.so')") into
// a new processing object. Beside the creators it keeps, per key, the functions that register the
// created class with a text output archive and a text input archive, and replays them in key order
// whenever the saved state is written or read, so that class numbers in the archive do not depend
// on the order in which the registrations ran.
//
// Registrations are made by explicit registration functions called once at start, before the
// first object is created (a static initialiser in a static library would be dropped by the
// linker); afterwards the factory is only read and may be used from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/IHostInfo.h"

namespace processing {
class ProcessAdapter;
namespace testkit {
class ModelFactoryRestorer;
}
}  // namespace processing

namespace gwl::processing {

class Plugin;

class ModelFactory {
public:
    using ProcessAdapterPtr = std::shared_ptr<::processing::ProcessAdapter>;
    using HostInfoPtr = std::shared_ptr<IHostInfo>;

    /// Creates with the host info alone.
    using Creator = std::function<ProcessAdapterPtr(HostInfoPtr)>;
    /// Creates with the host info and the type name's two indices (first, second; -1 when unset).
    using IndexedCreator = std::function<ProcessAdapterPtr(HostInfoPtr, int, int)>;
    /// Creates with the host info and the type name's text argument.
    using TextCreator = std::function<ProcessAdapterPtr(HostInfoPtr, std::string)>;

    /// The creators of one key; any of them may be empty.
    struct Creators {
        Creator plain;
        IndexedCreator indexed;
        TextCreator text;
    };

    using SaveRegistrar = std::function<void(boost::archive::text_oarchive&)>;
    using LoadRegistrar = std::function<void(boost::archive::text_iarchive&)>;

    /// The factory of the process, made on first use.
    static ModelFactory& instance();

    /// Stores the creator under `key` ("package.Name"). Refused (false) once the key has a plain
    /// creator, whatever the kind offered; otherwise it replaces an earlier creator of its kind.
    /// A key that gets both an indexed and a plain creator must therefore get the indexed first.
    bool registerCreator(const std::string& key, Creator creator);
    bool registerCreator(const std::string& key, IndexedCreator creator);
    bool registerCreator(const std::string& key, TextCreator creator);

    /// Stores, under `key`, the functions that register T with a text output and a text input
    /// archive. A key keeps the registrars it got first. Always true.
    template <class T>
    bool registerArchiveFunctions(const std::string& key) {
        saveRegistrars.emplace(key, [](boost::archive::text_oarchive& ar) { ar.template register_type<T>(); });
        loadRegistrars.emplace(key, [](boost::archive::text_iarchive& ar) { ar.template register_type<T>(); });
        return true;
    }

    /// registerCreator, and only when that stored the creator, registerArchiveFunctions<T>.
    template <class T, class AnyCreator>
    bool registerType(const std::string& key, AnyCreator creator) {
        if (!registerCreator(key, std::move(creator))) return false;
        return registerArchiveFunctions<T>(key);
    }

    /// Creates the object named by `typeName` with `hostInfo`. The namespace must be "processing";
    /// the key is "package.name". A text creator is used when the name carries a text, else an
    /// indexed creator when either index is set, else the plain creator. Unknown names throw
    /// tarsel::com::exceptions::IllegalArgumentException "<typeName> not found"; a key without a
    /// creator that fits throws "<typeName> no creator found". A creator's own exceptions pass
    /// through; it may return an empty pointer.
    ProcessAdapterPtr create(const std::string& typeName, HostInfoPtr hostInfo) const;

    /// `create`, cast to a plug-in node; empty (the object released) when it is none. The plug-in
    /// node's class is known where it is called: `P` is only there to defer the cast until then.
    template <class P = Plugin>
    std::shared_ptr<P> createPlugin(const std::string& typeName, HostInfoPtr hostInfo) const {
        return std::dynamic_pointer_cast<P>(create(typeName, std::move(hostInfo)));
    }

    /// Makes `key` known without a creator, for a type whose creator is registered by a later
    /// part of the program: until then, creating it gives "<typeName> no creator found".
    void declareKey(const std::string& key) { creators.try_emplace(key); }

    /// Registers the graph's own archive classes (registerGraphArchiveClasses), then runs every
    /// archive registrar on the archive, in ascending key order.
    void registerTypes(boost::archive::text_oarchive& ar) const;
    void registerTypes(boost::archive::text_iarchive& ar) const;

    /// Appends every key, or, with a pattern, the keys that the regular expression (Perl syntax)
    /// matches as a whole. Unordered: callers sort.
    void getKeys(std::vector<std::string>& keys, const std::string& pattern) const;

    ModelFactory(const ModelFactory&) = delete;
    ModelFactory& operator=(const ModelFactory&) = delete;

private:
    // Tests that register keys of their own put the factory back as they found it.
    friend class ::processing::testkit::ModelFactoryRestorer;

    ModelFactory() = default;
    ~ModelFactory() = default;

    Creators& entry(const std::string& key, bool& refused);

    std::unordered_map<std::string, Creators> creators;
    std::map<std::string, SaveRegistrar> saveRegistrars;  // byte-wise key order
    std::map<std::string, LoadRegistrar> loadRegistrars;
};

}  // namespace gwl::processing
