// Feeds the reader of an extension's output random bytes in random chunks on
// a clock that moves forward by random steps, on both of its channels. It may
// not crash, deliver anything once a limit is broken, deliver a message from
// a line over the limit, or let more than 50 counted messages through in any
// second.
#include "extensions/ProtocolLines.h"
#include "extensions/StderrLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

namespace {

using namespace std::chrono_literals;

bool counted(const quenmar::ReaderEvent& event)
{
    using quenmar::ExtensionMessage;
    if (std::holds_alternative<quenmar::ReaderEvent::Garbage>(event.value))
        return true;
    const auto* message = std::get_if<ExtensionMessage>(&event.value);
    return message && !std::holds_alternative<ExtensionMessage::Run>(message->value) &&
           !std::holds_alternative<ExtensionMessage::Secret>(message->value) &&
           !std::holds_alternative<ExtensionMessage::Log>(message->value);
}

bool delivers(const quenmar::ReaderEvent& event)
{
    return std::holds_alternative<quenmar::ExtensionMessage>(event.value) ||
           std::holds_alternative<quenmar::ReaderEvent::Garbage>(event.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quenmar::ProtocolLines protocol;
    quenmar::StderrLines diagnostics;
    quenmar::ReaderTime now{std::chrono::hours(1)};
    std::deque<quenmar::ReaderTime> recent;
    bool violated = false;
    long long completeLines = 0;  // lines within the limit, counted by the harness itself
    long long delivered = 0;
    qsizetype lineLength = 0;

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t length = data[at];
        const std::uint8_t step = data[at + 1];
        const std::uint8_t control = data[at + 2];
        at += 3;
        const std::size_t take = std::min<std::size_t>(length, size - at);
        QByteArray chunk(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(take));
        at += take;
        // Now and then a chunk repeated many times, to reach the line limit.
        if (control & 0x80)
            chunk = chunk.repeated(1 + (control & 0x3f) * 128);
        now += std::chrono::milliseconds(step * ((control & 0x40) ? 10 : 1));

        quenmar::ReaderEvents events;
        if (control & 0x01) {
            diagnostics.throttle().roll(now, events);
            diagnostics.ingest(chunk, now, events);
        } else {
            protocol.logs().roll(now, events);
            for (char byte : chunk) {
                if (byte == '\n') {
                    if (lineLength <= quenmar::ProtocolLines::maximumLine)
                        ++completeLines;
                    lineLength = 0;
                } else {
                    ++lineLength;
                }
            }
            protocol.ingest(chunk, now, events);
        }
        for (const quenmar::ReaderEvent& event : events) {
            if (std::holds_alternative<quenmar::ReaderEvent::Violation>(event.value))
                violated = true;
            else if (violated && delivers(event))
                std::abort();
            if (delivers(event))
                ++delivered;
            if (counted(event)) {
                while (!recent.empty() && now - recent.front() >= 1s)
                    recent.pop_front();
                recent.push_back(now);
                if (recent.size() > 50)
                    std::abort();
            }
        }
        if (delivered > completeLines)
            std::abort();
    }
    quenmar::ReaderEvents last;
    protocol.end(last);
    diagnostics.flush(now, last);
    return 0;
}
