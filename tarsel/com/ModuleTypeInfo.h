// The type information that boost.serialization keeps of every class an archive writes or reads,
// kept per module (per plug-in, per program) instead of per process.
//
// The library keeps its registries (type information by type, serializers by archive class, base
// and derived casts) in its one shared library, which every module of the process shares. The two
// builds of the plug-in carry the same classes, so in one host they met there: a look-up made by
// one build could find the other build's entry, and unloading one build (what every host's
// plug-in scan does) removed the other build's entries, after which its saves and loads failed
// with "unregistered class". Here the type information of a class carries a key that belongs to
// its module alone: entries of two modules never compare equal in the shared registries, and the
// true class of an object is looked up in a table of the module's own.
//
// Every unit that instantiates archive code must see this header before the library's own
// default (the build defines BOOST_SERIALIZATION_DEFAULT_TYPE_INFO everywhere, so a unit that
// misses it fails to compile instead of mixing both kinds); the precompiled header includes it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include <boost/serialization/access.hpp>
#include <boost/serialization/extended_type_info.hpp>
#include <boost/serialization/factory.hpp>
#include <boost/serialization/singleton.hpp>
#include <boost/type_traits/remove_const.hpp>

namespace tarsel::com::archiveTypes {

/// The key of this module's type information: the same for every class of the module, and
/// another one in every other module loaded at the same time (it is made from the address of an
/// object of the module). Never the library's own keys (1 and 2).
inline unsigned int moduleKey() {
    static const unsigned int key = [] {
        static const char anchor = 0;
        std::uint64_t x = reinterpret_cast<std::uintptr_t>(&anchor);
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        x ^= x >> 31;
        const auto folded = static_cast<unsigned int>(x >> 32);
        return folded < 16 ? folded + 16 : folded;
    }();
    return key;
}

/// This module's type information by type: what an object's true class is looked up in.
class ModuleTypeTable {
public:
    static void add(const std::type_info& type, const boost::serialization::extended_type_info* info) {
        Table& table = get();
        std::lock_guard<std::mutex> guard(table.mutex);
        table.entries.emplace(std::type_index(type), info);
    }
    static void remove(const std::type_info& type, const boost::serialization::extended_type_info* info) {
        Table& table = get();
        std::lock_guard<std::mutex> guard(table.mutex);
        auto found = table.entries.find(std::type_index(type));
        if (found != table.entries.end() && found->second == info) table.entries.erase(found);
    }
    static const boost::serialization::extended_type_info* find(const std::type_info& type) {
        Table& table = get();
        std::lock_guard<std::mutex> guard(table.mutex);
        auto found = table.entries.find(std::type_index(type));
        return found == table.entries.end() ? nullptr : found->second;
    }

private:
    struct Table {
        std::mutex mutex;
        std::unordered_map<std::type_index, const boost::serialization::extended_type_info*> entries;
    };
    // Made by the first class's type information, so it outlives every one of them.
    static Table& get() {
        static Table table;
        return table;
    }
};

/// What the type information of every class of this module shares: its type and the order.
class ModuleTypeInfoBase : public boost::serialization::extended_type_info {
public:
    const std::type_info& getTypeid() const { return *type; }
    const char* get_debug_info() const override { return type->name(); }

protected:
    ModuleTypeInfoBase(const std::type_info& type, const char* key)
        : extended_type_info(moduleKey(), key), type(&type) {}

private:
    // Only ever asked of two entries with the same key, that is of this module.
    bool is_less_than(const extended_type_info& rhs) const override {
        return type->before(static_cast<const ModuleTypeInfoBase&>(rhs).getTypeid());
    }
    bool is_equal(const extended_type_info& rhs) const override {
        return *type == static_cast<const ModuleTypeInfoBase&>(rhs).getTypeid();
    }

    const std::type_info* type;
};

/// The type information of T in this module (one instance, the library's singleton).
template <class T>
class ModuleTypeInfo : public ModuleTypeInfoBase, public boost::serialization::singleton<ModuleTypeInfo<T>> {
public:
    ModuleTypeInfo() : ModuleTypeInfoBase(typeid(T), boost::serialization::guid<T>()) {
        ModuleTypeTable::add(typeid(T), this);
        key_register();
    }
    ~ModuleTypeInfo() override {
        key_unregister();
        ModuleTypeTable::remove(typeid(T), this);
    }

    /// The type information of the true class of t, or nullptr when that class was never made
    /// known to an archive of this module (the archive then reports an unregistered class).
    const boost::serialization::extended_type_info* get_derived_extended_type_info(const T& t) const {
        return ModuleTypeTable::find(typeid(t));
    }
    const char* get_key() const { return boost::serialization::guid<T>(); }

    void* construct(unsigned int count, ...) const override {
        using Plain = typename boost::remove_const<T>::type;
        std::va_list ap;
        va_start(ap, count);
        void* made = nullptr;
        switch (count) {
            case 0: made = boost::serialization::factory<Plain, 0>(ap); break;
            case 1: made = boost::serialization::factory<Plain, 1>(ap); break;
            case 2: made = boost::serialization::factory<Plain, 2>(ap); break;
            case 3: made = boost::serialization::factory<Plain, 3>(ap); break;
            case 4: made = boost::serialization::factory<Plain, 4>(ap); break;
            default: break;
        }
        va_end(ap);
        return made;
    }
    void destroy(void const* const p) const override {
        boost::serialization::access::destroy(static_cast<T const*>(p));
    }
};

}  // namespace tarsel::com::archiveTypes

namespace boost::serialization {

template <class T>
struct extended_type_info_impl {
    using type = ::tarsel::com::archiveTypes::ModuleTypeInfo<T>;
};

}  // namespace boost::serialization
