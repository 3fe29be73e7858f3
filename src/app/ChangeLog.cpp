/*
 * Reads the carried Markdown and picks one version's notes in a single pass over its lines. A flag
 * records whether the current line lies in the wanted section, and the next "## " heading ends the
 * search.
 */
#include "app/ChangeLog.h"

#include <QFile>
#include <QStringDecoder>

namespace quenmar {
namespace {

// Spaces and tabs only: other white space belongs to the note.
QString trimBlanks(const QString& line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start);
}

}  // namespace

QString ChangeLog::text()
{
    QFile file(QString::fromLatin1(resourcePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Decoding through QStringDecoder makes invalid bytes detectable, so a damaged text is dropped
    // whole.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(file.readAll());
    return decoder.hasError() ? QString() : decoded;
}

QStringList ChangeLog::notes(const QString& version, const QString& text)
{
    const QString heading = QStringLiteral("## ") + version;
    bool inSection = false;
    QStringList notes;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(u"## ")) {
            if (inSection)
                break;
            // "### " does not count as a heading here, so subheadings leave the section open.
            inSection = line == heading || line.startsWith(heading + u' ');
        } else if (inSection) {
            const QString trimmed = trimBlanks(line);
            // Indented notes count too: "  - Faster start" yields "Faster start".
            if (trimmed.startsWith(u"- "))
                notes << trimmed.mid(2);
        }
    }
    return notes;
}

}  // namespace quenmar
