/*
 * Turns a session's first prompt into a title through a chain of asynchronous steps.
 * titleSession() filters the session and either warms the model or queues request(), which fetches
 * the README off the main thread; askForTitle() then sends the message and hands a usable title to
 * the onTitle hook. m_warmed and m_attempted hold session ids and are not emptied here, so a
 * session whose request failed is not asked about again. Continuations return to the main thread,
 * where both sets are used.
 */
#include "localmodels/SessionTitler.h"

#include "core/UnicodeText.h"
#include "localmodels/LocalRequest.h"
#include "platform/MainThreadContinuation.h"
#include "platform/WaitingPools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

namespace {

// Both limits count user-perceived characters, not bytes or QChars, as they are applied by
// firstCharacters().
constexpr int promptLimit = 500;
constexpr int titleLimit = 60;

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, std::size_t count)
{
    // graphemePrefixLength() measures in UTF-8 bytes, so the cut is made on the bytes and not on
    // the QString, whose indexes differ.
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return QString::fromUtf8(bytes.constData(), static_cast<qsizetype>(graphemePrefixLength(view, count)));
}

bool isTrimmed(QChar c)
{
    static const QString quotes = QStringLiteral("\"'`\u201E\u201C\u201D\u201A\u2018\u2019\u00AB\u00BB");
    // The category test also catches the no-break space, which a comparison with a plain space
    // would miss.
    return c == u'\t' || c.category() == QChar::Separator_Space || quotes.contains(c);
}

QString trimSet(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start]))
        ++start;
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

SessionTitler::SessionTitler(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

QString SessionTitler::systemPrompt()
{
    return QStringLiteral(
        "You name a coding session. Reply with JSON only: {\"title\": \"<title>\"}\n"
        "The title has 2 to 5 words and says WHAT the session is about (topic only), like a commit subject.\n"
        "The project is already shown next to the title: never start with or repeat the project or folder name.\n"
        "Never copy the prompt. Never write \"check\", \"look\", \"work on\" or the folder path. Use the language of "
        "the prompt.\n"
        "Examples: \"Login timeout fix\", \"Newsletter-Versand\", \"CSV import\".");
}

const QByteArray& SessionTitler::titleSchema()
{
    // Being static, the array outlives the call, which the returned reference depends on.
    static const QByteArray schema = QJsonDocument(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("title"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}}},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("title")}},
    }).toJson(QJsonDocument::Compact);
    return schema;
}

bool SessionTitler::eligible(const Session& session) const
{
    // A session that already has a custom name or a local title keeps it. The hook is asked last,
    // after the cheap checks on the session itself.
    if (session.id.startsWith(QLatin1StringView("shell-")) || session.host ||
        session.id.startsWith(QLatin1StringView("pi-")) || session.customName || session.localTitle)
        return false;
    return m_hooks.isActive();
}

void SessionTitler::titleSession(const Session& session)
{
    if (!eligible(session))
        return;
    if (!session.firstPrompt) {
        if (m_warmed.contains(session.id))
            return;
        // Noted before the service is up, so that further calls during a slow start do not warm
        // the model again.
        m_warmed.insert(session.id);
        QPointer<SessionTitler> self(this);
        // The titler may be destroyed while the service starts; the QPointer is then null and
        // nothing is called.
        m_hooks.ensureRunning().then(mainThreadContext(), [self] {
            if (self)
                self->m_hooks.prewarm();
        });
        return;
    }
    // The session is copied because the caller's reference may be gone by the time the event loop
    // runs this. Qt drops the queued call if the titler is destroyed first.
    QMetaObject::invokeMethod(this, [this, session] { request(session); }, Qt::QueuedConnection);
}

void SessionTitler::request(const Session& session)
{
    // Checked a second time, as the feature may have been switched off between queueing and
    // running.
    if (!eligible(session) || !session.firstPrompt)
        return;
    if (m_attempted.contains(session.id))
        return;
    // Marked before any waiting, so that two calls queued for the same id lead to one request.
    m_attempted.insert(session.id);
    // The README lies in the session's folder, on whatever mount that is.
    auto readme = readUserFileLater([read = m_hooks.readme, folder = session.cwd] { return read(folder); });
    // With no read under way the title is still asked for, just without the README.
    if (!readme) {
        askForTitle(session, std::nullopt);
        return;
    }
    readme->then(mainThreadContext(), whileAlive(this, [this, session](const std::optional<QString>& start) {
                     askForTitle(session, start);
                 }));
}

void SessionTitler::askForTitle(const Session& session, const std::optional<QString>& readme)
{
    // The prompt can be dereferenced because request() has turned away sessions without one.
    const QString user = userMessage(session.cwd, *session.firstPrompt, readme, QDir::homePath());
    QPointer<SessionTitler> self(this);
    m_hooks.ask(systemPrompt(), user).then(mainThreadContext(), [self, key = session.id](const LocalResult<QString>& reply) {
        // A failed reply ends quietly: onTitle is not called, and the session keeps its mark in
        // m_attempted.
        if (!self || !reply)
            return;
        if (const std::optional<QString> title = parseTitle(*reply))
            self->m_hooks.onTitle(key, *title);
    });
}

std::optional<QString> SessionTitler::readmeStart(const QString& folder, int limit)
{
    // Opened without blocking and read only as a regular file: a FIFO or a
    // device named README.md would hold the reading thread for good.
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/README.md"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray bytes;
    // The open descriptor is checked, not the path, so the file that was tested is the one that is
    // read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A UTF-8 code point takes at most 4 bytes, so a limit of 500 reads up to 2000 bytes.
        // Characters made of several code points can leave the result shorter than the limit.
        bytes.resize(4 * qsizetype(limit));
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the file and keeps what was read; an error discards it, so a
            // half-read README is not used.
            if (got <= 0) {
                if (got < 0)
                    filled = 0;
                break;
            }
            filled += got;
        }
        bytes.truncate(filled);
    }
    ::close(fd);
    if (bytes.isEmpty())
        return std::nullopt;
    return firstCharacters(QString::fromUtf8(bytes), static_cast<std::size_t>(limit));
}

QString SessionTitler::userMessage(const QString& folder, const QString& firstPrompt,
                                   const std::optional<QString>& readme, const QString& home)
{
    // With home "/home/al" the folder "/home/al/web" is shown as "~/web"; a folder outside home
    // stays in full.
    QString path = folder;
    // Only the home folder itself or a path inside it: "/home/alice" is not
    // below "/home/al".
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/')))
        path = u'~' + folder.mid(home.size());
    QString text = QStringLiteral("Project folder: ") + QFileInfo(folder).fileName() + QStringLiteral("\nPath: ") +
                   path + QStringLiteral("\nPrompt: ") + firstCharacters(firstPrompt, promptLimit);
    if (readme && !readme->isEmpty())
        text += QStringLiteral("\n\nREADME start:\n") + *readme;
    return text;
}

std::optional<QString> SessionTitler::parseTitle(const QString& reply)
{
    const std::optional<QJsonObject> object = extractJSONObject(reply);
    if (!object)
        return std::nullopt;
    const QJsonValue title = object->value(QLatin1StringView("title"));
    if (!title.isString())
        return std::nullopt;
    // A string alone is not enough: cleanTitle() still refuses one that holds nothing but quotes,
    // spaces or dots.
    return cleanTitle(title.toString());
}

std::optional<QString> SessionTitler::cleanTitle(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    // value(0) gives an empty string when the text had no non-empty line, which ends as nullopt
    // below.
    QString title = trimSet(lines.value(0));
    // Trimming runs on both sides of this loop because a full stop can hide a quote: "Login fix".
    // with its quotes first loses the opening one, then the stop, and the second trim removes the
    // closing quote.
    while (title.endsWith(u'.'))
        title.chop(1);
    title = trimSet(title);
    if (title.isEmpty())
        return std::nullopt;
    return firstCharacters(title, titleLimit);
}

}  // namespace quenmar
