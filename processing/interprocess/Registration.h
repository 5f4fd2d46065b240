// The registration of the bridge's processors with the model factory: the remote-channel
// receiver under "interprocess.RemoteChReceiver" (a text creator: the type name's text is the
// sender id) with its archive functions. Called at start, any number of times, from any thread.
#pragma once

namespace gwl::processing::interprocess {

void registerInterprocessProcessors();

}  // namespace gwl::processing::interprocess
