// The messages of the bridge's sessions come from another process: any bytes, at any buffer size,
// must read without reading past the buffer, a message read must write back into its own form,
// and a block layout must never claim more room than its buffers have.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "processing/interprocess/SessionMessages.h"

namespace {

using namespace gwl::processing::interprocess;

/// Reads the message from the input at the input's size; when it reads, writing it and reading
/// it again gives the same bytes.
template <class Message>
void readWriteRead(const std::uint8_t* data, std::uint32_t size) {
    // An exact copy on the heap: a read past its end is seen by the sanitizer.
    std::vector<std::uint8_t> buffer(data, data + size);
    Message message;
    const bool read = wire::read(message, buffer.data(), size);
    if (read != (size >= Message::bytes || Message::bytes == 0)) std::abort();
    if (!read) return;
    std::vector<std::uint8_t> first(Message::bytes + 1), second(Message::bytes + 1);
    try {
        if (!wire::write(message, first.data(), Message::bytes)) std::abort();
    } catch (...) {
        return;  // a path that fills its field without a zero cannot be written back: refused
    }
    Message again;
    if (!wire::read(again, first.data(), Message::bytes)) std::abort();
    if (!wire::write(again, second.data(), Message::bytes)) std::abort();
    if (first != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t which = data[0];
    const std::uint8_t* body = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1 > (1u << 20) ? (1u << 20) : size - 1);
    namespace ps = pluginSession;
    namespace bs = bridgeSession;
    switch (which % 16) {
        case 0: readWriteRead<bs::CreateSession>(body, length); break;
        case 1: readWriteRead<bs::SessionCreated>(body, length); break;
        case 2: readWriteRead<bs::CloseSession>(body, length); break;
        case 3: readWriteRead<ps::Identity>(body, length); break;
        case 4: readWriteRead<ps::Count>(body, length); break;
        case 5: readWriteRead<ps::YesNo>(body, length); break;
        case 6: readWriteRead<ps::TextAnswer>(body, length); break;
        case 7: readWriteRead<ps::ParameterInfo>(body, length); break;
        case 8: readWriteRead<ps::ParameterValue>(body, length); break;
        case 9: readWriteRead<ps::BlockHeader>(body, length); break;
        case 10: readWriteRead<ps::ParameterChanges>(body, length); break;
        case 11: readWriteRead<ps::ParameterDisplays>(body, length); break;
        case 12: readWriteRead<ps::EditorSize>(body, length); break;
        case 13: readWriteRead<ps::HostTime>(body, length); break;
        case 14: readWriteRead<ps::BlockTime>(body, length); break;
        default: {
            // Buffer sizes and a block as another process may state them.
            if (length < 16) return 0;
            std::uint32_t sizes[2];
            std::int32_t counts[2];
            std::memcpy(sizes, body, 8);
            std::memcpy(counts, body + 8, 8);
            const ps::BlockLayout layout{sizes[0], sizes[1]};
            const std::int32_t frames = counts[0], channels = counts[1];
            if (layout.fits(frames, channels, channels)) {
                const std::uint64_t bytes = std::uint64_t(frames) * 4 * std::uint64_t(channels);
                if (!layout.sound() || ps::BlockLayout::inputsAt + bytes > layout.changesAt() ||
                    ps::BlockLayout::outputsAt + bytes > layout.displaysAt() || layout.delayAt() + 4 != sizes[1] ||
                    layout.timeAt() + ps::BlockTime::bytes != sizes[0] ||
                    layout.changesAt() + ps::ParameterChanges::bytes > layout.timeAt())
                    std::abort();
            }
            break;
        }
    }
    return 0;
}
