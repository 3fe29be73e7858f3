#pragma once

#include "extensions/ReaderThrottle.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

namespace quenmar {

// The protocol channel of an extension as the reader thread sees it: cuts
// lines, decodes them and keeps the limits on line length, message rate and
// log lines. Once a limit is broken the channel is dead and everything after
// is discarded.
class ProtocolLines {
public:
    static constexpr qsizetype maximumLine = 1048576;
    static constexpr int countedPerSecond = 50;

    // Bytes as read from the channel.
    void ingest(QByteArrayView data, ReaderTime now, ReaderEvents& out);
    // One complete line, without its line feed.
    void accept(QByteArrayView line, ReaderTime now, ReaderEvents& out);
    // The channel ended.
    void end(ReaderEvents& out);

    ReaderThrottle& logs() { return m_logs; }
    bool dead() const { return m_dead; }

private:
    void breakLimit(ExtensionKill kill, ReaderEvents& out);

    ReaderThrottle m_logs;
    QByteArray m_pending;
    std::deque<ReaderTime> m_recent;
    bool m_dead = false;
};

}  // namespace quenmar
