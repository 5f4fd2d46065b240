// Values bound to the positional parameters ("?") of a statement: the only way values reach SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace tarsel::cpsqlite {

struct IParameter {
    virtual ~IParameter() = default;
    /// Binds the value to its placeholder; returns SQLite's result code.
    virtual int bind(sqlite3_stmt* statement) = 0;
};

template <class T>
struct Parameter : IParameter {
    T value;
    std::uint64_t index;  // 1-based position of the placeholder

    Parameter(std::uint64_t index, T value) : value(std::move(value)), index(index) {}
};

struct IntParameter : Parameter<int> {
    using Parameter<int>::Parameter;
    int bind(sqlite3_stmt* statement) override;
};

struct Int64Parameter : Parameter<long long> {
    using Parameter<long long>::Parameter;
    int bind(sqlite3_stmt* statement) override;
};

struct TextParameter : Parameter<std::string> {
    using Parameter<std::string>::Parameter;
    int bind(sqlite3_stmt* statement) override;
};

/// The parameters of one query in any order; each names its own index.
using ParameterList = std::list<std::shared_ptr<IParameter>>;

}  // namespace tarsel::cpsqlite
