// Type names: the dotted texts ("gwl.gui.io.Input", "gwl.processing.internal.Volume(2, 3)") by
// which factories, views and scripts name the kinds of objects, and their parsed form.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace tarsel::com {

/// A parsed type name: "gwl." namespace "." package "." name, optionally followed by a text
/// argument "('text')" or two indices "(x, y)". Absent indices are -1, an absent text is empty.
struct TypeName {
    std::string nameSpace;  // "gui", "lua", "processing", ...
    std::string package;    // "io", "connection", "internal", ...
    std::string name;       // "Input", "IO", "Volume", ...
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::string text;

    /// The empty type name (all texts empty, both indices -1).
    TypeName() = default;
    /// `parse`(typeName).
    explicit TypeName(const std::string& typeName);

    /// Reads the first type name found in `typeName` (text before it is skipped; it must end the
    /// input or its line). Anything that is not a type name, also an index too large for 32 bits,
    /// gives the empty type name; never throws for bad input.
    static TypeName parse(const std::string& typeName);

    /// The one empty type name of the process.
    static const TypeName& empty();

    /// The text form; the empty type name gives "".
    std::string toString() const;

    bool operator==(const TypeName& other) const = default;
};

/// Writes the text form of `typeName` (nothing for the empty type name).
std::ostream& operator<<(std::ostream& out, const TypeName& typeName);

/// `name` unchanged when `n` is 0, otherwise `name`, "@" and n in decimal.
std::string makeIndexedName(const std::string& name, int n);

/// Reads a location written by makeIndexedName back: when `location` ends in "@" and a run of
/// decimal digits that fits 32 bits, the text before that "@" and the number; otherwise the whole
/// text and 0 (also for a trailing "@" without digits).
std::pair<std::string, int> splitIndexedName(const std::string& location);

}  // namespace tarsel::com
