// The base of a plug-in object that lives inside a VST wrapper: it keeps the wrapper's host
// interface, which the wrapper hands over before anything else runs.
#pragma once

#include "tarsel/dsp/IHost.h"

namespace tarsel::dsp {

class PluginProcessorBase {
public:
    void setHost(IHost* wrapperHost) { host = wrapperHost; }
    IHost* getHost() const { return host; }

protected:
    IHost* host = nullptr;
};

}  // namespace tarsel::dsp
