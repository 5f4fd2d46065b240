// The toolkit's developer log: failures that the GUI loop catches (deferred calls, timer listeners,
// failed timer starts) go to standard error, one line each.
#pragma once

#include <string>

namespace tarsel::glint::components {

/// Writes "Gridwell toolkit: <what>: <text of the exception being handled>" as one line. Call it
/// only inside a catch block.
void logCaughtFailure(const std::string& what) noexcept;

/// Writes "Gridwell toolkit: <message>" as one line.
void logToolkitMessage(const std::string& message) noexcept;

}  // namespace tarsel::glint::components

namespace tarsel::glint::components {

/// As logCaughtFailure, but a failure with the same `what` and text is written only the first
/// time (a paint that fails fails again on every repaint).
void logCaughtFailureOnce(const std::string& what) noexcept;

}  // namespace tarsel::glint::components
