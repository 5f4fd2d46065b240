// The VST 2.x plug-ins that Debian's packages install, as the tests that run real plug-ins take
// them: from each package's own file list (dpkg), so that an installed package is covered whole and
// a package that is missing is simply not there. A shared library that a package installs beside
// its plug-ins (a core library the plug-ins load) exports no plug-in entry and is no plug-in.
#pragma once

#include <string>
#include <vector>

namespace gridwell::host {

/// The packages of real plug-ins the tests run, in the order they are listed.
const std::vector<std::string>& debianPluginPackages();

/// The plug-ins of `package` below /usr/lib/vst and /usr/lib/lxvst: regular files ending in ".so"
/// that export "VSTPluginMain" or "main", sorted. Empty when the package is not installed.
std::vector<std::string> packagePlugins(const std::string& package);

/// The plug-ins of every package of `debianPluginPackages` that is installed.
std::vector<std::string> installedDebianPlugins();

/// Whether the shared object at `path` exports a VST 2.x entry ("VSTPluginMain" or "main"),
/// read from its dynamic symbol table without loading it.
bool exportsPluginEntry(const std::string& path);

}  // namespace gridwell::host
