/*
 * Registers the remote channel receiver with the model factory under one key, both for creation
 * from a text argument and from the key alone. The argument is a sender id in escaped form:
 * senderIdToArgument writes it, and the text creator undoes it with senderIdFromArgument before
 * creating the receiver. The two conversions must change together, or an id no longer survives the
 * round trip.
 */
#include "processing/interprocess/Registration.h"

#include <mutex>

#include "processing/ModelFactory.h"
#include "processing/interprocess/RemoteChReceiver.h"

namespace gwl::processing::interprocess {

void registerInterprocessProcessors() {
    static std::once_flag once;
    // Later or concurrent calls register nothing more; if a registration throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] {
        ModelFactory::instance().registerType<RemoteChReceiver>(
            RemoteChReceiver::typeKey, ModelFactory::TextCreator([](ModelFactory::HostInfoPtr host,
                                                                    std::string id) -> ModelFactory::ProcessAdapterPtr {
                return RemoteChReceiver::create(std::move(host), senderIdFromArgument(id));
            }));
        // Made by its name alone (as every other kind is), the receiver waits for a sender without
        // a name: silent, "[sender not available]", one stereo output.
        ModelFactory::instance().registerCreator(
            RemoteChReceiver::typeKey,
            ModelFactory::Creator([](ModelFactory::HostInfoPtr host) -> ModelFactory::ProcessAdapterPtr {
                auto receiver = ::processing::makePObject<RemoteChReceiver>(host, std::string(), 1);
                receiver->tryConnect();
                return receiver;
            }));
    });
}

namespace {

// The percent sign must be in this set, or an id that itself contains "%28" would come back as
// "(". Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is.
bool escaped(unsigned char c) { return c == '%' || c == '\'' || c == '(' || c == ')' || c < 0x20 || c == 0x7f; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string senderIdToArgument(const std::string& senderId) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string argument;
    argument.reserve(senderId.size());
    for (const char c : senderId) {
        // Where char is signed, a byte such as 0xC3 would be negative, count as a control
        // character and index the digits below zero.
        const auto byte = static_cast<unsigned char>(c);
        if (!escaped(byte)) {
            argument += c;
            continue;
        }
        argument += '%';
        // High nibble first: "(" is 0x28 and becomes "%28".
        argument += digits[byte >> 4];
        argument += digits[byte & 0x0f];
    }
    return argument;
}

std::string senderIdFromArgument(const std::string& argument) {
    std::string id;
    id.reserve(argument.size());
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // A percent sign without two hex digits after it is kept literally, so "100%" stays
        // "100%". Lower-case digits are accepted too, though the writer emits upper case.
        if (argument[i] == '%' && i + 2 < argument.size() && hexValue(argument[i + 1]) >= 0 &&
            hexValue(argument[i + 2]) >= 0) {
            id += static_cast<char>(hexValue(argument[i + 1]) * 16 + hexValue(argument[i + 2]));
            // With the loop's own increment this passes all three characters, so a decoded "%"
            // never starts another escape: "%2528" gives "%28".
            i += 2;
            continue;
        }
        id += argument[i];
    }
    return id;
}

}  // namespace gwl::processing::interprocess
