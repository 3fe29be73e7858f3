/*
 * Collects the host names from an ssh configuration and the files it includes. One Reading is
 * passed by reference through every step: `readFile` splits a file into lines, `readLine` hands
 * Host words to `addHost` and Include words to `include`, and that expands the pattern and calls
 * `readFile` again one level deeper. Limits on files, bytes and hosts end the whole reading
 * through `ended`, which the loops over lines, words and matches test. The hosts found up to then
 * are still returned, in the order they were met.
 */
#include "model/SSHConfig.h"

#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/WaitingPools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringTokenizer>

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quenmar {

namespace {

struct Reading {
    QString topFile;
    // Relative Include patterns start from the top file's folder, also when a nested file holds
    // them.
    QString baseFolder;
    QStringList hosts;
    // The same names as `hosts`, for quick lookup; the list keeps the order.
    QSet<QString> added;
    // Paths as they were passed to `readFile`, with links unresolved. Files that could not be read
    // count as well.
    QSet<QString> visited;
    std::int64_t bytesLeft = SSHConfigLimits::totalSize;
    int globEntriesLeft = SSHConfigLimits::globEntries;
    bool toldOfGlobEntries = false;
    // A limit of the whole reading was met: nothing more is read.
    bool ended = false;
};

void skipped(const QString& path, const QString& reason)
{
    qCWarning(lcSession).noquote() << localized("SSH-Konfiguration %1 übergangen: %2").arg(path, reason);
}

// Only logs; `end` is the one that also stops the reading.
void cut(const Reading& reading, const QString& reason)
{
    qCWarning(lcSession).noquote()
        << localized("SSH-Hosts aus %1 gekürzt: %2, der Rest bleibt ungelesen").arg(reading.topFile, reason);
}

void end(Reading& reading, const QString& reason)
{
    cut(reading, reason);
    reading.ended = true;
}

std::optional<QString> readUtf8(const QString& path, Reading& reading)
{
    const auto bytes = readRegularFile(path, SSHConfigLimits::fileSize);
    if (!bytes) {
        // A missing file is no cause for a warning, unlike other refusals.
        if (bytes.error() != FileRefusal::missing)
            skipped(path, refusalText(bytes.error(), SSHConfigLimits::fileSize));
        return std::nullopt;
    }
    // A file that exceeds what is left of the total is not read in part: none of its hosts count,
    // and the reading ends.
    if (bytes->size() > reading.bytesLeft) {
        end(reading, localized("mehr als %1 MiB in allen Dateien zusammen").arg(SSHConfigLimits::totalSize >> 20));
        return std::nullopt;
    }
    reading.bytesLeft -= bytes->size();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    // Text that is not valid UTF-8 drops the whole file, while its size stays charged to the
    // total.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// glob(3) asks these for the folders it walks; they stop handing out
// entries once the reading's share is used up, so a pattern over the whole
// disk ends after that many.
thread_local int* globEntriesLeft = nullptr;

struct GlobFolder {
    DIR* folder;
};

void* openGlobFolder(const char* path)
{
    DIR* folder = ::opendir(path);
    return folder ? new GlobFolder{folder} : nullptr;
}

dirent* readGlobFolder(void* opened)
{
    // Returning null looks like the end of the folder to glob, so it finishes normally with the
    // matches it has. Entries that do not match the pattern use up the share too.
    if (*globEntriesLeft <= 0)
        return nullptr;
    dirent* entry = ::readdir(static_cast<GlobFolder*>(opened)->folder);
    if (entry)
        --*globEntriesLeft;
    return entry;
}

void closeGlobFolder(void* opened)
{
    auto* folder = static_cast<GlobFolder*>(opened);
    ::closedir(folder->folder);
    delete folder;
}

int globLevels(const std::string& pattern)
{
    int levels = 0;
    bool magic = false;
    for (const char c : pattern + '/') {
        if (c == '/') {
            levels += magic ? 1 : 0;
            magic = false;
        } else if (c == '*' || c == '?' || c == '[') {
            magic = true;
        }
    }
    return levels;
}

// The files a pattern matches, sorted; nothing on no match or error.
std::vector<std::string> globbed(const std::string& pattern, Reading& reading)
{
    glob_t found{};
    found.gl_opendir = openGlobFolder;
    found.gl_readdir = readGlobFolder;
    found.gl_closedir = closeGlobFolder;
    found.gl_lstat = ::lstat;
    found.gl_stat = ::stat;
    // glob passes no context of the caller's to its callbacks, so the counter reaches them through
    // this pointer. It must be set before the call, and being thread-local it keeps readings on
    // different threads apart.
    globEntriesLeft = &reading.globEntriesLeft;
    // The paths are copied because globfree releases glob's own.
    std::vector<std::string> paths;
    if (::glob(pattern.c_str(), GLOB_ALTDIRFUNC, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
    globEntriesLeft = nullptr;
    // Reported once per reading. `ended` stays unset, so the matches found so far are still read.
    if (reading.globEntriesLeft <= 0 && !std::exchange(reading.toldOfGlobEntries, true))
        cut(reading, localized("die Include-Muster durchsuchen mehr als %1 Ordnereinträge")
                         .arg(SSHConfigLimits::globEntries));
    // glob sorts by the locale; this makes the order bytewise and thus the same everywhere.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Declared early because `include` and `readFile` call each other.
void readFile(const QString& path, int depth, Reading& reading);

void include(QStringView word, int depth, Reading& reading)
{
    QString pattern = word.toString();
    // "~/x" keeps its slash and becomes home followed by "/x".
    if (pattern.startsWith(u'~'))
        pattern = QDir::homePath() + pattern.mid(1);
    if (!pattern.startsWith(u'/'))
        pattern = reading.baseFolder + u'/' + pattern;
    // The top file has depth 0 and the files it includes have 1. Going too deep skips this pattern
    // only, and the reading goes on.
    if (depth > SSHConfigLimits::includeDepth) {
        skipped(pattern, localized("mehr als %1 Include-Ebenen").arg(SSHConfigLimits::includeDepth));
        return;
    }
    const std::string native = QFile::encodeName(pattern).toStdString();
    // Each wildcard level multiplies the folders to walk, so this is checked before glob starts.
    if (globLevels(native) > SSHConfigLimits::globLevels) {
        skipped(pattern, localized("mehr als %1 Ebenen mit Platzhaltern").arg(SSHConfigLimits::globLevels));
        return;
    }
    for (const std::string& path : globbed(native, reading)) {
        if (reading.ended)
            return;
        readFile(QFile::decodeName(path.c_str()), depth, reading);
    }
}

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'=';
}

// The words of a line, split at every blank, tab and "=", empty ones dropped.
QList<QStringView> wordsOf(QStringView line)
{
    // The words are views into the line, valid only while the text held by `readFile` lives.
    QList<QStringView> words;
    qsizetype at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSeparator(line[at]))
            ++at;
        qsizetype end = at;
        while (end < line.size() && !isSeparator(line[end]))
            ++end;
        if (end > at)
            words.append(line.mid(at, end - at));
        at = end;
    }
    return words;
}

void addHost(QStringView word, Reading& reading)
{
    // Wildcards and negations are patterns, not names one could connect to.
    if (word.contains(u'*') || word.contains(u'?') || word.contains(u'!'))
        return;
    const QString host = word.toString();
    // Tested before the limit, so a repeated host does not end a reading whose list is just full.
    if (reading.added.contains(host))
        return;
    if (reading.hosts.size() >= SSHConfigLimits::hosts) {
        end(reading, localized("mehr als %1 Hosts").arg(SSHConfigLimits::hosts));
        return;
    }
    reading.added.insert(host);
    reading.hosts.append(host);
}

void readLine(QStringView line, int depth, Reading& reading)
{
    // Trimming also removes the carriage return of a line with Windows endings.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
        return;
    const QList<QStringView> words = wordsOf(line);
    if (words.size() < 2)
        return;
    const QStringView keyword = words.first();
    // "Host a b*" adds only "a". Blocks are not tracked, so an Include inside a Host or Match
    // block is followed like one outside.
    if (keyword.compare(u"host", Qt::CaseInsensitive) == 0) {
        for (qsizetype i = 1; i < words.size() && !reading.ended; ++i)
            addHost(words[i], reading);
    } else if (keyword.compare(u"include", Qt::CaseInsensitive) == 0) {
        for (qsizetype i = 1; i < words.size() && !reading.ended; ++i)
            include(words[i], depth + 1, reading);
    }
}

void readFile(const QString& path, int depth, Reading& reading)
{
    if (reading.ended || reading.visited.contains(path))
        return;
    if (reading.visited.size() >= SSHConfigLimits::files) {
        end(reading, localized("mehr als %1 Dateien").arg(SSHConfigLimits::files));
        return;
    }
    // Marked before its lines are read, so a file that includes itself, directly or through
    // others, is not entered again.
    reading.visited.insert(path);
    const auto text = readUtf8(path, reading);
    if (!text)
        return;
    for (const QStringView line : QStringTokenizer(*text, u'\n')) {
        if (reading.ended)
            return;
        readLine(line, depth, reading);
    }
}

}  // namespace

QStringList loadSSHHosts(const QString& topFile)
{
    Reading reading;
    reading.topFile = topFile;
    // Made absolute, so that the patterns built on it start with a slash.
    reading.baseFolder = QFileInfo(topFile).absolutePath();
    readFile(topFile, 0, reading);
    return reading.hosts;
}

std::optional<QFuture<QStringList>> loadSSHHostsLater(const QString& topFile)
{
    // The path is captured by copy because the task may run after this call has returned.
    return readUserFileLater([topFile] { return loadSSHHosts(topFile); });
}

}  // namespace quenmar
