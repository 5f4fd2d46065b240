// gridwell-host: the stand-in VST host command. Loads a VST 2.x plug-in, runs a WAV file or a
// generated signal and MIDI notes through it, writes the output and reports its levels and the
// plug-in's latency (HostTool has the job; `gridwell-host --help` lists the options).
#include <iostream>
#include <string>
#include <vector>

#include "platform/host/HostTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return gridwell::host::HostTool::main(args, std::cout, std::cerr);
}
