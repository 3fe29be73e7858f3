/*
 * Cuts diagnostic bytes into lines, passes them through the throttle and reports those admitted
 * from one call as a single Stderr event. Unfinished text waits in m_pending until its line feed,
 * the size limit or flush.
 */
#include "extensions/StderrLines.h"

#include "core/UnicodeText.h"

namespace quenmar {

QString firstCharacters(QByteArrayView bytes, std::size_t count)
{
    // The round trip replaces invalid bytes first, so the prefix length is measured on valid
    // UTF-8.
    const QByteArray repaired = QString::fromUtf8(bytes).toUtf8();
    const std::string_view text(repaired.constData(), static_cast<std::size_t>(repaired.size()));
    return QString::fromUtf8(text.substr(0, graphemePrefixLength(text, count)));
}

void StderrLines::ingest(QByteArrayView data, ReaderTime now, ReaderEvents& out)
{
    m_pending.append(data);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
        lines.append(m_pending.sliced(start, end - start));
    m_pending.remove(0, start);
    // The overlong piece goes out as a line of its own, and what follows it starts a new one.
    if (m_pending.size() > maximumPending) {
        lines.append(m_pending);
        m_pending.clear();
    }
    pass(lines, now, out);
}

void StderrLines::flush(ReaderTime now, ReaderEvents& out)
{
    if (!m_pending.isEmpty()) {
        const QByteArray last = m_pending;
        m_pending.clear();
        pass({last}, now, out);
    }
    m_throttle.flushSkipped(out);
}

void StderrLines::pass(const QList<QByteArray>& lines, ReaderTime now, ReaderEvents& out)
{
    QStringList kept;
    for (const QByteArray& line : lines) {
        // admit may append a Skipped event itself, which then precedes the Stderr event holding
        // this batch.
        if (m_throttle.admit(now, out))
            kept.append(firstCharacters(line, maximumCharacters));
    }
    if (!kept.isEmpty())
        out.push_back({ReaderEvent::Stderr{kept}});
}

}  // namespace quenmar
