/*
 * Prepares the command and environment for a Pi session and reads the default model from Pi's
 * settings. startPiSession joins the steps: it finds the executable, installs the bundled
 * extension, builds the arguments and then adds variables to the caller's environment. It starts
 * nothing itself, so the returned command has to be used together with that changed environment.
 * When Pi is not found, the command is a shell that prints a message, and the environment stays
 * untouched.
 */
#include "sessions/PiLaunch.h"

#include "core/AtomicFile.h"
#include "core/SystemErrorText.h"
#include "model/LocalModelRef.h"
#include "model/LocalModelAddresses.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/WaitingPools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

namespace {

QString extensionFolder(const QString& home)
{
    return home + QStringLiteral("/.pi/agent/extensions");
}

}  // namespace

std::optional<QString> PiLaunch::findPiExecutable(const ProcessEnvironment& environment, const QString& home)
{
    QStringList folders;
    if (environment.contains(QStringLiteral("PATH")))
        folders = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    // Comes last, so a `pi` found through PATH wins. Without PATH this is the one folder searched.
    folders.append(home + QStringLiteral("/.local/bin"));
    for (const QString& folder : folders) {
        const QFileInfo candidate(folder + QStringLiteral("/pi"));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return std::nullopt;
}

// Provider "p" and model "m" give "p/m", a model alone gives "m". Without a usable model the
// result is empty, whatever the provider says.
std::optional<QString> PiLaunch::readPiSettings(const QString& home)
{
    const QString path = home + QStringLiteral("/.pi/agent/settings.json");
    const auto bytes = readRegularFile(path, fileLimit);
    if (!bytes) {
        // A user without a settings file is normal and not worth a warning; other reasons for
        // refusing the file are logged.
        if (bytes.error() != FileRefusal::missing)
            qCWarning(lcPi).noquote() << localized("%1 übergangen: %2").arg(path, refusalText(bytes.error(), fileLimit));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    // Text that is not valid JSON gives a null document, so this test covers broken files as well
    // as arrays.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject settings = document.object();
    const QJsonValue model = settings.value(QStringLiteral("defaultModel"));
    if (!model.isString() || model.toString().isEmpty())
        return std::nullopt;
    const QJsonValue provider = settings.value(QStringLiteral("defaultProvider"));
    if (provider.isString())
        return provider.toString() + u'/' + model.toString();
    return model.toString();
}

std::optional<QFuture<std::optional<QString>>> PiLaunch::readPiSettingsLater(const QString& home)
{
    // The folder is captured by value, since the read may run after this call has returned.
    return readUserFileLater([home] { return readPiSettings(home); });
}

// True when the file already holds this text or has just been written. Comparing first spares a
// write at each session start.
bool PiLaunch::installPiExtension(const std::optional<QString>& text, const QString& home)
{
    if (!text) {
        qCCritical(lcPi, "quenmar.ts fehlt im Bundle");
        return false;
    }
    const QString folder = extensionFolder(home);
    const QString path = folder + QStringLiteral("/quenmar.ts");
    // Whatever else is there (a FIFO, a link to a device, another text) is
    // replaced: the file is this application's.
    if (const auto existing = readRegularFile(path, fileLimit); existing && QString::fromUtf8(*existing) == *text)
        return true;

    // Stays empty on success. Both kinds of failure put their text here and share the log line
    // below.
    QString problem;
    if (!QDir().mkpath(folder)) {
        problem = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder);
    } else {
        // Kept in a local because the view passed to the writer points into it.
        const QByteArray bytes = text->toUtf8();
        // Pi reads it like any other of its extensions.
        if (auto written = writeFileAtomically(QFile::encodeName(path).toStdString(),
                                               std::string_view(bytes.constData(), bytes.size()), 0644);
            !written)
            problem = QString::fromStdString(systemErrorText(written.error().value()));
    }
    if (!problem.isEmpty()) {
        qCCritical(lcPi, "Pi-Extension nicht geschrieben: %s", qUtf8Printable(problem));
        return false;
    }
    qCInfo(lcPi, "Pi-Extension nach <privat> geschrieben");
    return true;
}

// Makes sure the folder of `pi` is on the path, as it may have been found outside it.
// /opt/tools/pi with /usr/bin gives /opt/tools:/usr/bin; a path that already lists the folder is
// returned unchanged, order included.
QString PiLaunch::piPathVariable(const QString& piPath, const std::optional<QString>& path)
{
    const QString folder = QFileInfo(piPath).path();
    if (!path || path->isEmpty())
        return folder;
    if (path->split(u':', Qt::SkipEmptyParts).contains(folder))
        return *path;
    return folder + u':' + *path;
}

const std::optional<QString>& PiLaunch::piExtensionSource()
{
    // Read once, on the first call, and kept for the life of the process. A failed read is kept
    // too, and installPiExtension then reports it for each session.
    static const std::optional<QString> source = []() -> std::optional<QString> {
        QFile file(QStringLiteral(":/pi/quenmar.ts"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// The conversation file is named after `key` without its first three characters: "abc42" leads to
// 42.jsonl. The same session must therefore come with the same key to continue its conversation.
LaunchCommand PiLaunch::startPiSession(const Session& session, const QString& key, ProcessEnvironment& environment,
                                       const std::optional<QString>& firstPrompt, const QString& home)
{
    const std::optional<QString> pi = findPiExecutable(environment, home);
    if (!pi) {
        // The message travels as $1 instead of inside the script, so its characters need no
        // quoting; the "sh" before it becomes $0. After printing, a login shell takes over and the
        // session stays usable.
        return {QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$1\"; exec \"${SHELL:-/bin/zsh}\" -l"),
                 QStringLiteral("sh"), localized("Pi ist nicht installiert (pi im PATH oder unter ~/.local/bin)")},
                QStringLiteral("sh")};
    }
    // The result is not checked: Pi is started even when the extension could not be written, and
    // the reason is in the log.
    installPiExtension(piExtensionSource(), home);

    QStringList arguments;
    std::optional<LocalModelRef> model;
    std::optional<QUrl> baseURL;
    // A model that does not parse as a local one adds no provider or model arguments and no
    // QUENMAR_PI_MODEL.
    if (session.model)
        model = LocalModelRef::parse(*session.model);
    if (model) {
        arguments << QStringLiteral("--provider") << QStringLiteral("quenmar") << QStringLiteral("--model")
                  << model->name;
        baseURL = LocalModelAddresses::shared().baseURL(model->provider);
    }
    // Pi names a new conversation only by its file: it takes no id of ours,
    // but creates the file it is given, and continues it when it exists.
    arguments << QStringLiteral("--session") << home + QStringLiteral("/.pi/agent/sessions/quenmar/") + key.mid(3) +
                                                   QStringLiteral(".jsonl");
    qCInfo(lcAttach, "pi <privat> in <privat>");
    if (firstPrompt && !firstPrompt->isEmpty()) {
        // Pi would not take such a prompt as plain text. A space in front prevents that: "-v" is
        // passed as " -v".
        const bool looksLikeOption = firstPrompt->startsWith(u'-') || firstPrompt->startsWith(u'@');
        arguments << (looksLikeOption ? u' ' + *firstPrompt : *firstPrompt);
    }

    environment.insert(QStringLiteral("QUENMAR_PI"), QStringLiteral("1"));
    if (model)
        environment.insert(QStringLiteral("QUENMAR_PI_MODEL"), model->name);
    // Set only for a local model whose provider has a known address.
    if (baseURL) {
        QUrl v1 = *baseURL;
        QString path = v1.path();
        // Avoids both a missing and a doubled slash: an empty path becomes /v1, and /api and /api/
        // both become /api/v1.
        if (!path.endsWith(u'/'))
            path += u'/';
        v1.setPath(path + QStringLiteral("v1"));
        environment.insert(QStringLiteral("QUENMAR_PI_BASE_URL"), v1.toString());
    }
    const std::optional<QString> currentPath = environment.contains(QStringLiteral("PATH"))
                                                   ? std::optional(environment.value(QStringLiteral("PATH")))
                                                   : std::nullopt;
    // Follows the search above, which needed the caller's original PATH.
    environment.insert(QStringLiteral("PATH"), piPathVariable(*pi, currentPath));
    return {*pi, arguments, QStringLiteral("pi")};
}

}  // namespace quenmar
