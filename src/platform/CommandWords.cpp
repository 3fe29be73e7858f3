/*
 * Splits a typed command line into words with GLib's shell parser and finds the executable file
 * that a program word stands for.
 */
#include "platform/CommandWords.h"

#include "platform/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>

namespace quenmar {

Result<QStringList> CommandWords::split(const QString& line)
{
    // GLib reports an empty line as an error, so blanks must be answered before it is asked.
    if (line.trimmed().isEmpty())
        return QStringList();
    const QByteArray bytes = line.toUtf8();
    gchar** words = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(bytes.constData(), nullptr, &words, &error)) {
        g_clear_error(&error);
        return failure(localized("Der Befehl „%1“ hat ein offenes Anführungszeichen.").arg(line).toStdString());
    }
    QStringList result;
    // The array ends with a null pointer and belongs to this function, which frees it once the
    // words are copied.
    for (gchar** word = words; *word; ++word)
        result << QString::fromUtf8(*word);
    g_strfreev(words);
    return result;
}

std::optional<QString> CommandWords::locate(const QString& program, const ProcessEnvironment& environment,
                                            const QString& folder)
{
    if (program.isEmpty())
        return std::nullopt;
    if (program.contains(u'/')) {
        // An absolute `program` ignores the folder. "bin/ed" with the folder "/opt" is looked for
        // at "/opt/bin/ed", without consulting PATH.
        const QFileInfo file(QDir(folder.isEmpty() ? QDir::currentPath() : folder), program);
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    // Empty entries, which a shell reads as the current folder, are dropped.
    const QStringList path = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    // An empty list would make Qt search its own PATH instead.
    if (path.isEmpty())
        return std::nullopt;
    const QString found = QStandardPaths::findExecutable(program, path);
    return found.isEmpty() ? std::nullopt : std::optional(found);
}

}  // namespace quenmar
