// Feeds arbitrary lines to the decoder of extension messages, as the
// application's reader thread does with whatever an extension writes. It may
// refuse a line but never crash, and what it accepts keeps the protocol's
// rules: ids are whole numbers below 1e15.
#include "extensions/ExtensionMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkId(std::int64_t id)
{
    if (id >= 1000000000000000 || id <= -1000000000000000)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenmar::ExtensionMessage;
    const auto message = ExtensionMessage::decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!message)
        return 0;
    if (const auto* pong = std::get_if<ExtensionMessage::Pong>(&message->value))
        checkId(pong->id);
    else if (const auto* run = std::get_if<ExtensionMessage::Run>(&message->value))
        checkId(run->id);
    else if (const auto* secret = std::get_if<ExtensionMessage::Secret>(&message->value))
        checkId(secret->id);
    // Decoding has no state: the same line gives the same message.
    if (ExtensionMessage::decode(QByteArrayView(data, static_cast<qsizetype>(size))) != message)
        std::abort();
    return 0;
}
