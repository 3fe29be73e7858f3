/*
 * Works out where the extensions live. The lambda in extensionsFolder collects the process
 * environment and hands it with the arguments to extensionsFolderOverride, which picks the text,
 * trims it and makes it absolute. The result is kept for the whole process, so the first call must
 * come after the QCoreApplication exists, whose arguments it reads.
 */
#include "extensions/ExtensionsFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

namespace quenmar {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString expandTilde(const QString& path)
{
    // "~/x" becomes the home folder plus "/x", whereas "~name/x" stays as it is and is later taken
    // as relative to the current folder.
    if (path == u"~" || path.startsWith(u"~/"))
        return QDir::homePath() + path.sliced(1);
    return path;
}

}  // namespace

std::optional<QString> extensionsFolderOverride(const QStringList& arguments,
                                                const QMap<QString, QString>& environment)
{
    std::optional<QString> candidate;
    const qsizetype flag = arguments.indexOf(QStringLiteral("--extensions-dir"));
    // A flag without a following argument falls back to the environment, but a blank value after
    // the flag does not: it ends in no override.
    if (flag >= 0 && flag + 1 < arguments.size())
        candidate = arguments[flag + 1];
    else if (environment.contains(QStringLiteral("QUENMAR_EXTENSIONS_DIR")))
        candidate = environment.value(QStringLiteral("QUENMAR_EXTENSIONS_DIR"));
    if (!candidate)
        return std::nullopt;
    const QString path = trimBlanks(*candidate);
    if (path.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QDir::current().absoluteFilePath(expandTilde(path)));
}

QString extensionsFolder()
{
    static const QString folder = [] {
        QMap<QString, QString> environment;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys())
            environment.insert(key, system.value(key));
        return extensionsFolderOverride(QCoreApplication::arguments(), environment)
            .value_or(QDir::homePath() + QStringLiteral("/.config/quenmar/extensions"));
    }();
    return folder;
}

}  // namespace quenmar
