// Where the plug-in lives: the folder of the plug-in's own file, the root of every file it reads
// or writes.
#pragma once

#include <string>

namespace gwl::processing {

/// The folder of the shared object this code is in, without a trailing separator.
std::string getPluginFolder();
/// The same for a given file path: its parent when it names a regular file, else the path itself.
std::string pluginFolderOf(const std::string& modulePath);
/// The address at which the plug-in's file is mapped (what stands for the module handle).
void* getModuleHandle();
/// Keeps the plug-in's file mapped until the process ends, whatever unloads it meanwhile: a thread
/// of its code still runs. False when this code is no shared object loaded by name.
bool keepModuleLoaded();

}  // namespace gwl::processing
