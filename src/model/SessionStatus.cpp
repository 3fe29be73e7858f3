/*
 * Maps free status words onto the four statuses and converts those to and from text. A word is
 * tried against exact lists, then against fragments, and otherwise counts as idle. Words that fall
 * through are kept in one process-wide set, which the mapping fills and unknownStatusWords reads
 * under the same lock.
 */
#include "model/SessionStatus.h"

#include "platform/Log.h"

#include <QMutex>

namespace quenmar {

namespace {

QMutex unknownWordsLock;
// Takes no lock itself: hold unknownWordsLock for as long as the returned reference is in use.
QSet<QString>& unknownWords()
{
    static QSet<QString> words;
    return words;
}

// True when the word was not yet known as unknown.
bool rememberUnknown(const QString& word)
{
    QMutexLocker locker(&unknownWordsLock);
    auto& words = unknownWords();
    if (words.contains(word))
        return false;
    words.insert(word);
    return true;
}

}  // namespace

QString sessionStatusText(SessionStatus status)
{
    switch (status) {
    case SessionStatus::running: return QStringLiteral("running");
    case SessionStatus::waiting: return QStringLiteral("waiting");
    case SessionStatus::idle: return QStringLiteral("idle");
    case SessionStatus::error: return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

std::optional<SessionStatus> sessionStatusFromText(const QString& text)
{
    // Searches by the text sessionStatusText gives, so a new status must also be in
    // allSessionStatuses to be read back.
    for (auto status : allSessionStatuses)
        if (sessionStatusText(status) == text)
            return status;
    return std::nullopt;
}

SessionStatus mapStatusWord(const std::optional<QString>& word)
{
    if (!word)
        return SessionStatus::idle;
    const QString lower = word->toLower();
    static const QStringList running{"busy", "working", "running", "active", "starting"};
    static const QStringList waiting{"waiting", "blocked"};
    static const QStringList idle{"idle", "done", "stopped"};
    if (running.contains(lower))
        return SessionStatus::running;
    if (waiting.contains(lower))
        return SessionStatus::waiting;
    if (idle.contains(lower))
        return SessionStatus::idle;
    // Failure is tested before activity: "work failed" holds both "fail" and "work" and must read
    // as error.
    if (lower.contains(u"error") || lower.contains(u"fail"))
        return SessionStatus::error;
    if (lower.contains(u"run") || lower.contains(u"work") || lower.contains(u"active"))
        return SessionStatus::running;
    // The lock is already released when the line is logged.
    if (rememberUnknown(lower))
        qCCritical(lcSession).noquote() << QStringLiteral("Unbekannter Session-Wert '%1', behandle als idle").arg(lower);
    return SessionStatus::idle;
}

QSet<QString> unknownStatusWords()
{
    // The copy is made before the lock is released, so the caller can read it freely.
    QMutexLocker locker(&unknownWordsLock);
    return unknownWords();
}

}  // namespace quenmar
