#include "model/SSHConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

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
};

std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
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

void readFile(const QString& path, Reading& reading);

void include(const QString& word, Reading& reading)
{
    QString pattern = word;
    if (pattern.startsWith(u'~'))
        pattern = QDir::homePath() + pattern.mid(1);
    if (!pattern.startsWith(u'/'))
        pattern = reading.baseFolder + u'/' + pattern;
    for (const std::string& path : globbed(pattern.toStdString()))
        readFile(QString::fromStdString(path), reading);
}

void readFile(const QString& path, Reading& reading)
{
    if (reading.visited.contains(path))
        return;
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
                include(word, reading);
        }
    }
}

}  // namespace

QStringList loadSSHHosts(const QString& topFile)
{
    Reading reading;
    reading.baseFolder = QFileInfo(topFile).absolutePath();
    readFile(topFile, reading);
    return reading.hosts;
}

}  // namespace quenmar
