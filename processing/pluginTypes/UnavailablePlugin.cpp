/*
 * Stands in for a plug-in with silent outputs and its own copy of the chunk.
 */
#include "processing/pluginTypes/UnavailablePlugin.h"

#include <algorithm>

namespace gwl::processing {

// Negative counts become 0, so -1 outputs means none.
UnavailablePlugin::UnavailablePlugin(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location,
                                     ParameterList* parameterList, std::int32_t inputs, std::int32_t outputs,
                                     const std::string& why)
    : APluginImpl(hostInfo, location, parameterList), inputs(std::max(inputs, 0)), outputs(std::max(outputs, 0)) {
    setErrorText(why);
}

void UnavailablePlugin::process(float** /*inputs*/, float** out, std::int32_t frames) {
    if (!out || frames <= 0) return;
    for (std::int32_t c = 0; c < outputs; ++c)
        if (out[c]) std::fill_n(out[c], frames, 0.0f);
}

APluginImpl::Chunk UnavailablePlugin::getChunk() {
    // The pointer leads into kept itself, so it holds only until the next setChunk or the end of
    // this object.
    return {kept.size(), kept.empty() ? nullptr : static_cast<void*>(kept.data())};
}

void UnavailablePlugin::setChunk(std::uint64_t size, void* data) {
    // A null pointer counts as no data whatever the size, and the chunk kept before is dropped.
    if (!data) size = 0;
    const char* bytes = static_cast<const char*>(data);
    kept.assign(bytes, bytes + size);
}

}  // namespace gwl::processing
