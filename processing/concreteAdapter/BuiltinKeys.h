// The keys under which the model factory makes the built-in processors.
#pragma once

#include <string>

namespace processing::builtinKeys {

/// The package of the built-in processors and the package of the delay-compensation test device.
inline const std::string internalPackage = "internal";
inline const std::string privatePackage = "internal-private";

/// "package.Name", the key under which the model factory makes an object.
inline std::string makeKey(const std::string& package, const std::string& name) { return package + "." + name; }

}  // namespace processing::builtinKeys
