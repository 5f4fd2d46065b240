// The registration of the bridge's processors with the model factory: the remote-channel
// receiver under "interprocess.RemoteChReceiver" (a text creator: the type name's text is the
// sender id) with its archive functions. Called at start, any number of times, from any thread.
//
// A sender id comes from another program and may hold anything, also the quotes and parentheses
// that end a type name's text argument; in the argument it is therefore written escaped: "%",
// "'", "(", ")" and the control characters as "%" and two upper-case hex digits. An id without
// those characters (every id that the senders make) reads the same either way.
#pragma once

#include <string>

namespace gwl::processing::interprocess {

void registerInterprocessProcessors();

/// The text argument of a receiver's type name for the sender id.
std::string senderIdToArgument(const std::string& senderId);
/// The sender id of a receiver's text argument; a "%" not followed by two hex digits stays.
std::string senderIdFromArgument(const std::string& argument);

}  // namespace gwl::processing::interprocess
