#pragma once

#include "extensions/ReaderThrottle.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quenmar {

// The diagnostic channel of an extension: lines of at most 500 characters,
// at most 50 a second; an unfinished line over 4,096 bytes counts as a line.
class StderrLines {
public:
    static constexpr qsizetype maximumPending = 4096;
    static constexpr std::size_t maximumCharacters = 500;

    void ingest(QByteArrayView data, ReaderTime now, ReaderEvents& out);
    // The channel ended: the unfinished line and any skipped count go out.
    void flush(ReaderTime now, ReaderEvents& out);

    ReaderThrottle& throttle() { return m_throttle; }

private:
    void pass(const QList<QByteArray>& lines, ReaderTime now, ReaderEvents& out);

    ReaderThrottle m_throttle;
    QByteArray m_pending;
};

// The text cut to its first `count` user-perceived characters, invalid UTF-8
// replaced.
QString firstCharacters(QByteArrayView bytes, std::size_t count);

}  // namespace quenmar
