/*
 * Turns raw channel bytes into reader events. ingest buffers data and cuts it at line feeds, and
 * accept decodes each line and decides whether it passes, is throttled or ends the channel. Log
 * messages go through m_logs, run and secret requests skip the counting, and the other lines,
 * undecodable ones included, share the window in m_recent.
 */
#include "extensions/ProtocolLines.h"

namespace quenmar {

using namespace std::chrono_literals;

void ProtocolLines::breakLimit(ExtensionKill kill, ReaderEvents& out)
{
    m_dead = true;
    m_pending.clear();
    out.push_back({ReaderEvent::Violation{kill}});
}

void ProtocolLines::ingest(QByteArrayView data, ReaderTime now, ReaderEvents& out)
{
    if (m_dead)
        return;
    m_pending.append(data);
    qsizetype start = 0;
    // m_dead is tested before each search because accept may break a limit, which empties
    // m_pending and leaves start pointing at nothing.
    for (qsizetype end; !m_dead && (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
        accept(QByteArrayView(m_pending).sliced(start, end - start), now, out);
    if (m_dead)
        return;
    m_pending.remove(0, start);
    // An unfinished line is held to the same limit, so input without a line feed cannot grow the
    // buffer endlessly.
    if (m_pending.size() > maximumLine)
        breakLimit(ExtensionKill::longLine, out);
}

void ProtocolLines::accept(QByteArrayView line, ReaderTime now, ReaderEvents& out)
{
    if (line.size() > maximumLine) {
        breakLimit(ExtensionKill::longLine, out);
        return;
    }
    auto message = ExtensionMessage::decode(line);
    if (message) {
        // Requests the application answers are neither counted nor throttled.
        const auto& value = message->value;
        if (std::holds_alternative<ExtensionMessage::Run>(value) ||
            std::holds_alternative<ExtensionMessage::Secret>(value)) {
            out.push_back({std::move(*message)});
            return;
        }
        if (std::holds_alternative<ExtensionMessage::Log>(value)) {
            if (m_logs.admit(now, out))
                out.push_back({std::move(*message)});
            return;
        }
    }
    while (!m_recent.empty() && now - m_recent.front() >= 1s)
        m_recent.pop_front();
    // With 50 counted lines less than a second old, the next one is the violation.
    const bool flooding = m_recent.size() >= countedPerSecond;
    m_recent.push_back(now);
    if (flooding) {
        breakLimit(ExtensionKill::flood, out);
        return;
    }
    if (message)
        out.push_back({std::move(*message)});
    else
        out.push_back({ReaderEvent::Garbage{}});
}

void ProtocolLines::end(ReaderEvents& out)
{
    m_logs.flushSkipped(out);
    out.push_back({ReaderEvent::Eof{}});
}

}  // namespace quenmar
