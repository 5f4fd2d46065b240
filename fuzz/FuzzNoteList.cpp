// Note lists come from users: any text must parse or be refused with a HostToolError, and every
// note that was read must be within the ranges the list allows.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/host/HostToolError.h"
#include "platform/host/NoteList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridwell::host;
    try {
        const auto notes = NoteList::parse(std::string_view(reinterpret_cast<const char*>(data), size), "input");
        for (const Note& n : notes)
            if (!(n.start >= 0.0 && n.length > 0.0 && n.key >= 0 && n.key <= 127 && n.velocity >= 1 &&
                  n.velocity <= 127 && n.channel >= 1 && n.channel <= 16))
                std::abort();
        const auto schedule = NoteList::schedule(notes, 44100.0);
        if (schedule.size() != notes.size() * 2) std::abort();
        for (std::size_t i = 1; i < schedule.size(); ++i)
            if (schedule[i].frame < schedule[i - 1].frame) std::abort();
    } catch (const HostToolError&) {
    }
    return 0;
}
