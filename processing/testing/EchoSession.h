// A session type for the tests: both the test program and its peer program speak it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "processing/interprocess/Session.h"
#include "processing/interprocess/ShmCom.h"

namespace processing::testkit {

using gwl::processing::interprocess::cpystr;
using gwl::processing::interprocess::hashBytes;
using gwl::processing::interprocess::readField;
using gwl::processing::interprocess::Session;

/// Opcodes of the echo session.
enum EchoOp : std::int32_t {
    opEcho = 1,      // request: int32 x, then text; result: int32 x + 1, then the text
    opSleep = 2,     // request: int32 milliseconds; sleeps that long, result: int32 42
    opThrow = 3,     // the handler throws
    opSendBack = 4,  // request: int32 n; the handler sends n pattern bytes back as transfer tag 77
    opDigest = 5,    // request: int32 tag; result: int32 size and uint32 hash of the last transfer
    opQuit = 9,      // the serving program ends
};

constexpr std::int32_t sendBackTag = 77;
constexpr Session::Sizes echoSizesA{64, 64};  // the creating side's incoming channel
constexpr Session::Sizes echoSizesB{64, 64};

/// Byte i of the pattern used by transfers in the tests.
inline std::uint8_t patternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 31 + 7) & 0xFF); }

inline std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = patternByte(i);
    return bytes;
}

class EchoSession : public Session {
public:
    EchoSession(const std::string& name, Sizes a, Sizes b) : Session(name, a, b) {}
    explicit EchoSession(const std::string& name) : Session(name) {}
    ~EchoSession() override { stopWorker(); }

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override {
        ++served;
        const std::uint32_t in = getIncomingRequestSize();
        const std::uint32_t out = getIncomingResultSize();
        if (in < 4 || out < 8) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "buffers too small");
        std::int32_t x = 0;
        std::memcpy(&x, request, 4);
        switch (opcode) {
            case opEcho: {
                const std::int32_t y = x + 1;
                std::memcpy(result, &y, 4);
                cpystr(reinterpret_cast<char*>(result + 4), readField(reinterpret_cast<char*>(request + 4), in - 4),
                       out - 4);
                break;
            }
            case opSleep: {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(x);
                while (std::chrono::steady_clock::now() < until && !quit.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const std::int32_t answer = 42;
                std::memcpy(result, &answer, 4);
                break;
            }
            case opThrow: TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "handler failed");
            case opSendBack: {
                auto bytes = pattern(static_cast<std::size_t>(x < 0 ? 0 : x));
                transferData(sendBackTag, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                             beginDataTransfer(20000));
                break;
            }
            case opDigest: {
                const std::int32_t size = getDataSize(x);
                auto data = getData(x);
                const std::uint32_t hash = data ? hashBytes(data.get(), static_cast<std::size_t>(size)) : 0;
                std::memcpy(result, &size, 4);
                std::memcpy(result + 4, &hash, 4);
                break;
            }
            case opQuit: quit.store(true); break;
            default: TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "unsupported opc");
        }
    }

    std::atomic<bool> quit{false};
    std::atomic<int> served{0};
};

/// Sends one echo request and returns x + 1 as the peer answered it.
inline std::int32_t echo(Session& session, std::int32_t x, const std::string& text, int timeoutMs,
                         std::string* answerText = nullptr) {
    auto guard = session.getRequestMemory(timeoutMs);
    std::memcpy(guard->getRequest(), &x, 4);
    cpystr(reinterpret_cast<char*>(guard->getRequest() + 4), text, guard->getRequestSize() - 4);
    session.request(opEcho, guard, timeoutMs);
    std::int32_t y = 0;
    std::memcpy(&y, guard->getResult(), 4);
    if (answerText)
        *answerText = readField(reinterpret_cast<char*>(guard->getResult() + 4), guard->getResultSize() - 4);
    return y;
}

/// Sends a request of opcode `op` carrying the int32 `x`; returns the result's first int32.
inline std::int32_t call(Session& session, std::int32_t op, std::int32_t x, int timeoutMs) {
    auto guard = session.getRequestMemory(timeoutMs);
    std::memcpy(guard->getRequest(), &x, 4);
    session.request(op, guard, timeoutMs);
    std::int32_t y = 0;
    std::memcpy(&y, guard->getResult(), 4);
    return y;
}

}  // namespace processing::testkit
