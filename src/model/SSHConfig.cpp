#include "model/SSHConfig.h"

#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <glob.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quenmar {

namespace {

struct Reading {
    QString baseFolder;
    QStringList hosts;
    QSet<QString> added;
    QSet<QString> visited;
    bool toldOfFileLimit = false;
};

void skipped(const QString& path, const QString& reason)
{
    qCWarning(lcSession).noquote() << localized("SSH-Konfiguration %1 übergangen: %2").arg(path, reason);
}

std::optional<QString> readUtf8(const QString& path)
{
    const auto bytes = readRegularFile(path, SSHConfigLimits::fileSize);
    if (!bytes) {
        if (bytes.error() != FileRefusal::missing)
            skipped(path, refusalText(bytes.error(), SSHConfigLimits::fileSize));
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The files a pattern matches, sorted; nothing on no match or error.
std::vector<std::string> globbed(const std::string& pattern)
{
    glob_t found{};
    std::vector<std::string> paths;
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
    std::sort(paths.begin(), paths.end());
    return paths;
}

void readFile(const QString& path, int depth, Reading& reading);

void include(const QString& word, int depth, Reading& reading)
{
    QString pattern = word;
    if (pattern.startsWith(u'~'))
        pattern = QDir::homePath() + pattern.mid(1);
    if (!pattern.startsWith(u'/'))
        pattern = reading.baseFolder + u'/' + pattern;
    if (depth > SSHConfigLimits::includeDepth) {
        skipped(pattern, localized("mehr als %1 Include-Ebenen").arg(SSHConfigLimits::includeDepth));
        return;
    }
    for (const std::string& path : globbed(pattern.toStdString()))
        readFile(QString::fromStdString(path), depth, reading);
}

void readFile(const QString& path, int depth, Reading& reading)
{
    if (reading.visited.contains(path))
        return;
    if (reading.visited.size() >= SSHConfigLimits::files) {
        if (!std::exchange(reading.toldOfFileLimit, true))
            skipped(path, localized("mehr als %1 Dateien, der Rest bleibt ungelesen").arg(SSHConfigLimits::files));
        return;
    }
    reading.visited.insert(path);
    const auto text = readUtf8(path);
    if (!text)
        return;
    static const QRegularExpression separators(QStringLiteral("[ \\t=]+"));
    for (const QString& rawLine : text->split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        const QString keyword = words.first().toLower();
        if (keyword == u"host") {
            for (const QString& host : words.mid(1)) {
                if (host.contains(u'*') || host.contains(u'?') || host.contains(u'!') || reading.added.contains(host))
                    continue;
                reading.added.insert(host);
                reading.hosts.append(host);
            }
        } else if (keyword == u"include") {
            for (const QString& word : words.mid(1))
                include(word, depth + 1, reading);
        }
    }
}

}  // namespace

QStringList loadSSHHosts(const QString& topFile)
{
    Reading reading;
    reading.baseFolder = QFileInfo(topFile).absolutePath();
    readFile(topFile, 0, reading);
    return reading.hosts;
}

QFuture<QStringList> loadSSHHostsLater(const QString& topFile)
{
    return QtConcurrent::run([topFile] { return loadSSHHosts(topFile); });
}

}  // namespace quenmar
