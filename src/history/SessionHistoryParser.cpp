/*
 * Collects the session transcripts below a configuration folder and turns their JSON lines into a
 * HistorySession. Listing only stats the files; `parse` then opens a file that has unread bytes
 * and lets LineReader fetch them block by block. Complete lines go through `consumeLines` to
 * `applyLine`, where a plain byte search decides whether a line is decoded as a prompt, as a title
 * or not at all. The session itself carries the state between passes: `parsed` is the offset just
 * after the last consumed line and `size` the offset where reading stops. Timestamps are decoded
 * by hand into seconds since 1970.
 */
#include "history/SessionHistoryParser.h"

#include "core/Transcript.h"
#include "history/ParallelWork.h"

#include "core/UnicodeText.h"
#include "platform/Log.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace quenmar {

namespace {

using json = nlohmann::json;
using Parser = SessionHistoryParser;

constexpr std::size_t promptLimit = 2000;
// One read asks for at most this much, 1 MiB. LineReader's buffer can therefore grow to
// `lineLimit` plus one block, 17 MiB, and no further.
constexpr std::size_t blockSize = 1 << 20;
constexpr std::string_view relayedPrefix = "Another Claude session sent a message:";

// Every probe is this prefix and a type name, so one search for the prefix
// answers all four at once.
constexpr std::string_view typePrefix = R"("type":")";
// `continuesWith` cuts the prefix off a probe by length alone, so a probe that began differently
// would be compared from the wrong character.
static_assert(Parser::userProbe.starts_with(typePrefix) && Parser::toolResultProbe.starts_with(typePrefix) &&
              Parser::customTitleProbe.starts_with(typePrefix) && Parser::aiTitleProbe.starts_with(typePrefix));

// What a line was found to contain. The title flags may be incomplete when both `user` and
// `toolResult` are set, because the search stops there; `applyLine` does not look at them in that
// case.
struct Probes {
    bool user = false;
    bool toolResult = false;
    bool customTitle = false;
    bool aiTitle = false;
};

bool continuesWith(std::string_view rest, std::string_view probe)
{
    return rest.starts_with(probe.substr(typePrefix.size()));
}

// Jumps from one prefix to the next and compares what follows with the four type names. Matches
// count at any depth of the JSON, so a tool result nested in a user message is noticed too.
Probes probe(std::string_view line)
{
    Probes found;
    const char* at = line.data();
    const char* end = line.data() + line.size();
    while (at < end) {
        const void* hit = ::memmem(at, static_cast<std::size_t>(end - at), typePrefix.data(), typePrefix.size());
        if (!hit)
            break;
        at = static_cast<const char*>(hit);
        // May be empty when the prefix ends the line; then none of the comparisons match.
        std::string_view rest(at + typePrefix.size(), static_cast<std::size_t>(end - at) - typePrefix.size());
        found.user |= continuesWith(rest, Parser::userProbe);
        found.toolResult |= continuesWith(rest, Parser::toolResultProbe);
        found.customTitle |= continuesWith(rest, Parser::customTitleProbe);
        found.aiTitle |= continuesWith(rest, Parser::aiTitleProbe);
        // Such a line is passed over whatever else it holds, so the rest of a possibly very long
        // tool result need not be searched.
        if (found.user && found.toolResult)
            break;
        ++at;
    }
    return found;
}

// Parses without exceptions: broken JSON, like a value that is no object, comes back as null,
// which the callers recognise by `is_object`.
json decodeObject(std::string_view line)
{
    json value = json::parse(line.begin(), line.end(), nullptr, false);
    return value.is_object() ? value : json();
}

// The pointer refers into `object` and is valid only as long as that object lives unchanged. Null
// stands for a missing member as well as for one of another type.
const std::string* stringMember(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

QString qString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A prompt that no person typed: a compaction summary, a system prompt, or
// one that arrived from somewhere other than a human.
bool isSyntheticPrompt(const json& line)
{
    if (auto summary = line.find("isCompactSummary"); summary != line.end() && summary->is_boolean() &&
                                                      summary->get<bool>())
        return true;
    if (auto source = stringMember(line, "promptSource"); source && *source == "system")
        return true;
    // An origin without a textual kind is not enough to call the prompt synthetic.
    if (auto origin = line.find("origin"); origin != line.end() && origin->is_object()) {
        if (auto kind = stringMember(*origin, "kind"); kind && *kind != "human")
            return true;
    }
    return false;
}

// Takes folder, time and text from a user line. The first folder found stays for the whole
// session, while times and prompts are appended in file order.
void applyUserLine(std::string_view line, HistorySession& session)
{
    const json object = decodeObject(line);
    if (!object.is_object())
        return;
    // The folder counts even when the prompt itself is passed over.
    if (session.cwd.isEmpty()) {
        if (auto cwd = stringMember(object, "cwd"))
            session.cwd = qString(*cwd);
    }
    if (isSyntheticPrompt(object))
        return;
    auto text = Transcript::userText(object);
    if (!text || text->starts_with(relayedPrefix))
        return;
    auto cleaned = Transcript::cleanPrompt(*text, promptLimit);
    if (!cleaned)
        return;
    // Times are appended before the check for repeats, and a prompt without a readable time is
    // still kept. The two lists therefore do not pair up by index: the same prompt sent twice in a
    // row gives two times and one prompt.
    if (auto stamp = stringMember(object, "timestamp")) {
        if (auto time = Parser::parseTimestamp(*stamp))
            session.promptTimes.append(*time);
    }
    QString prompt = qString(*cleaned);
    // Only direct neighbours are merged: A, A, B, A is kept as A, B, A.
    if (session.prompts.isEmpty() || session.prompts.last() != prompt)
        session.prompts.append(std::move(prompt));
}

// The last title in the file wins, since each one overwrites its predecessor. A line without a
// string under `key` leaves the earlier title alone.
void applyTitleLine(std::string_view line, const char* key, std::optional<QString>& title)
{
    const json object = decodeObject(line);
    if (!object.is_object())
        return;
    // Cut like a prompt: a title of megabytes would be folded into the index
    // several times over.
    if (auto value = stringMember(object, key))
        title = qString(value->substr(0, graphemePrefixLength(*value, promptLimit)));
}

// Picks at most one meaning per line. A user line is never searched for a title, even when it is
// dropped for its tool result, and a custom title goes before a generated one.
void applyLine(std::string_view line, HistorySession& session)
{
    const Probes found = probe(line);
    if (found.user) {
        if (!found.toolResult)
            applyUserLine(line, session);
    } else if (found.customTitle) {
        applyTitleLine(line, "customTitle", session.customTitle);
    } else if (found.aiTitle) {
        applyTitleLine(line, "aiTitle", session.aiTitle);
    }
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Checks the shape 8-4-4-4-12 with dashes at fixed places and hex digits of either case elsewhere;
// version and variant digits are not looked at.
bool isUuid(std::string_view text)
{
    static constexpr std::size_t dashes[] = {8, 13, 18, 23};
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes);
        if (dash ? c != '-' : !isHexDigit(c))
            return false;
    }
    return true;
}

double seconds(const timespec& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

std::optional<Parser::File> transcriptFile(int folder, const QString& folderPath, const char* name)
{
    std::string_view text(name);
    static constexpr std::string_view ending = ".jsonl";
    // The name is tested before the stat, so other entries in the folder cost no further system
    // call.
    if (!text.ends_with(ending) || !isUuid(text.substr(0, text.size() - ending.size())))
        return std::nullopt;
    struct stat info {};
    // Resolved relative to the open folder, following symbolic links. Whether the target is a
    // regular file is only checked in `readNewLines`.
    if (::fstatat(folder, name, &info, 0) != 0)
        return std::nullopt;
    return Parser::File{folderPath + u'/' + QFile::decodeName(name), static_cast<quint64>(info.st_size),
                        seconds(info.st_mtim)};
}

// Names of a folder's entries, in the order the file system gives them.
template <class Visit>
void forEachEntry(int folder, Visit visit)
{
    // The stream takes over the descriptor and `closedir` closes it. Together with the explicit
    // close on failure this means `folder` is used up in either case: callers must not close it,
    // but may use it inside `visit`.
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name);
    }
    ::closedir(listing);
}

// O_DIRECTORY makes the open fail for anything but a folder, which is how stray files among the
// projects are passed over.
int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Reads a file in blocks from one offset up to another, handing over every
// complete line and keeping the unfinished one for the next block. Unlike a
// mapping it cannot fault when the file is cut short under it. A line that
// outgrows the limit is skipped without being held: the reader drops what it
// has and discards up to the next line feed, so a file's parse holds at most
// one block and the longest kept line.
class LineReader {
public:
    // Takes ownership of `fd`. Copying is ruled out because two readers would close the same
    // descriptor.
    LineReader(int fd, const QString& path) : m_fd(fd), m_path(path) {}
    ~LineReader() { ::close(m_fd); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // `from` must equal `session.parsed`. Outside a skipped line, `session.parsed + m_used == at`
    // holds after every round: the buffer starts at the first unconsumed byte. While a line is
    // being skipped, `parsed` stays at that line's start, so if its end is not reached by `to`,
    // the next pass begins there again.
    void read(quint64 from, quint64 to, HistorySession& session)
    {
        quint64 at = from;
        while (at < to) {
            if (m_skipping)
                at = std::min(skipHole(at), to);
            if (at >= to)
                return;
            const std::size_t want = static_cast<std::size_t>(std::min<quint64>(blockSize, to - at));
            reserve(want);
            // Reads at an explicit offset, so the file position that `skipHole` moves with its
            // seek does not matter here.
            const ssize_t got = ::pread(m_fd, m_data.get() + m_used, want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            // An error or a file that shrank: what was complete stays applied.
            if (got <= 0)
                return;
            // Taken after `reserve`, which may have moved the buffer.
            const char* fresh = m_data.get() + m_used;
            m_used += static_cast<std::size_t>(got);
            at += static_cast<quint64>(got);
            bool feedSeen = false;
            if (m_skipping) {
                // With no line feed in the block the buffer is empty again and the next block
                // follows. Otherwise the remainder belongs to later lines and is searched from its
                // start.
                if (!leaveSkippedLine(at, session))
                    continue;
                feedSeen = std::memchr(m_data.get(), '\n', m_used);
            } else {
                // A long line that goes on: only its new bytes are searched.
                feedSeen = std::memchr(fresh, '\n', static_cast<std::size_t>(got));
            }
            if (feedSeen) {
                // An overlong line can also end inside the buffer: 16 MiB pending plus a line feed
                // late in the next block. `consumeLines` then steps over it, and the count lets it
                // be logged here.
                std::size_t skipped = 0;
                const std::size_t consumed =
                    Parser::consumeLines(std::string_view(m_data.get(), m_used), session, &skipped);
                if (skipped)
                    logSkipped();
                session.parsed += consumed;
                // Moves the unfinished line to the front; the ranges may overlap, which memcpy
                // would not allow.
                std::memmove(m_data.get(), m_data.get() + consumed, m_used - consumed);
                m_used -= consumed;
            }
            // What is left is a single unfinished line. Exactly 16 MiB is still held, matching the
            // comparison in `consumeLines`; one byte more starts the skipping.
            if (m_used > Parser::lineLimit)
                beginSkipping();
        }
    }

private:
    void beginSkipping()
    {
        logSkipped();
        m_skipping = true;
        m_used = 0;
    }

    // Warns once per reader, however many lines of the file are too long.
    void logSkipped()
    {
        if (!std::exchange(m_logged, true))
            qCWarning(lcHistory, "Verlauf: Zeile über %zu Bytes in %s übersprungen", Parser::lineLimit,
                      qUtf8Printable(m_path));
    }

    // The buffer holds only bytes of the skipped line, the last of them just
    // before `end`. Drops them up to its line feed; false when there is none.
    bool leaveSkippedLine(quint64 end, HistorySession& session)
    {
        const void* feed = std::memchr(m_data.get(), '\n', m_used);
        if (!feed) {
            m_used = 0;
            return false;
        }
        const std::size_t through = static_cast<std::size_t>(static_cast<const char*>(feed) - m_data.get()) + 1;
        // `end - m_used` is the file offset of the buffer's first byte. With `end` at 18,000,000,
        // 1,000 bytes held and the line feed as the 400th, `parsed` becomes 17,999,400 and 600
        // bytes remain.
        session.parsed = end - m_used + through;
        std::memmove(m_data.get(), m_data.get() + through, m_used - through);
        m_used -= through;
        m_skipping = false;
        return true;
    }

    // A hole reads as zeros and so holds no line feed: a skipped line goes
    // on to the next data, or to the end of the file.
    quint64 skipHole(quint64 at) const
    {
        const off_t data = ::lseek(m_fd, static_cast<off_t>(at), SEEK_DATA);
        // ENXIO means no data follows, and the huge result is clamped to `to` by the caller. On
        // any other error, such as a file system without SEEK_DATA, reading simply goes on at
        // `at`.
        if (data < 0)
            return errno == ENXIO ? std::numeric_limits<quint64>::max() : at;
        return std::max(at, static_cast<quint64>(data));
    }

    void reserve(std::size_t more)
    {
        if (m_used + more <= m_capacity)
            return;
        // Doubling keeps the copying low for a long line: 1, 2, 4, 8, 16 MiB, then the cap of 17.
        // The cap still has room for the request, because at most `lineLimit` bytes are held
        // before a read of at most one block.
        const std::size_t capacity = std::min(std::max(m_used + more, m_capacity * 2), Parser::lineLimit + blockSize);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_used)
            std::memcpy(data.get(), m_data.get(), m_used);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    int m_fd;
    QString m_path;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    bool m_skipping = false;
    bool m_logged = false;
};

void readNewLines(const QString& path, HistorySession& session)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe; the check
    // for a regular file then turns it away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // From here the reader owns the descriptor. Both bounds are passed by value, so advancing
    // `session.parsed` during the read does not shift them.
    LineReader(fd, path).read(session.parsed, session.size, session);
}

HistorySession freshSession(const Parser::File& file)
{
    HistorySession session;
    const QString name = file.path.mid(file.path.lastIndexOf(u'/') + 1);
    // Drops the six characters of ".jsonl"; the minimum keeps `chopped` within a shorter name.
    session.sessionId = name.chopped(std::min<qsizetype>(6, name.size()));
    session.path = file.path;
    return session;
}

// Reads exactly `count` decimal digits, or gives -1 if the text is too short or holds anything
// else. Signs and blanks are refused, so -1 cannot be a parsed value.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Seconds east of UTC of a designator that ends the text, or nothing.
std::optional<int> zoneOffset(std::string_view zone)
{
    if (zone == "Z")
        return 0;
    if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-'))
        return std::nullopt;
    const int hours = digits(zone, 1, 2);
    const int minutes = digits(zone, 3, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    // "+0130" gives 5400 and "-0500" gives -18000. The form with a colon, "+01:00", has already
    // failed the length check.
    return (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

}  // namespace

QList<Parser::File> SessionHistoryParser::listTranscripts(const QString& configDirectory, QThreadPool* pool)
{
    const QString projects = configDirectory + QStringLiteral("/projects");
    const int projectsFolder = openFolder(projects);
    if (projectsFolder < 0)
        return {};
    QStringList folders;
    forEachEntry(projectsFolder, [&](const char* project) { folders.append(projects + u'/' + QFile::decodeName(project)); });

    // One slot per project, sized beforehand: parallel calls each append to their own list without
    // a lock, and the result keeps the folder order whichever finishes first.
    std::vector<QList<File>> found(static_cast<std::size_t>(folders.size()));
    auto listProject = [&](std::size_t i) {
        const QString& folderPath = folders[static_cast<qsizetype>(i)];
        const int folder = openFolder(folderPath);
        if (folder < 0)
            return;
        forEachEntry(folder, [&](const char* name) {
            if (auto file = transcriptFile(folder, folderPath, name))
                found[i].append(std::move(*file));
        });
    };
    if (pool) {
        runInParallel(*pool, found.size(), listProject);
    } else {
        for (std::size_t i = 0; i < found.size(); ++i)
            listProject(i);
    }
    QList<File> files;
    for (QList<File>& project : found)
        files.append(std::move(project));
    return files;
}

HistorySession SessionHistoryParser::parse(const File& file, const std::optional<HistorySession>& previous)
{
    // A file that shrank below what was consumed was replaced: read it anew.
    HistorySession session = previous && file.size >= previous->parsed ? *previous : freshSession(file);
    // Set before reading, because `readNewLines` takes it as its upper bound. If the file cannot
    // be opened, `parsed` stays put and a later pass tries the same bytes again.
    session.size = file.size;
    session.lastActive = file.mtime;
    if (session.parsed < session.size)
        readNewLines(file.path, session);
    return session;
}

std::size_t SessionHistoryParser::consumeLines(std::string_view bytes, HistorySession& session, std::size_t* skipped)
{
    std::size_t start = 0;
    // For "a\nb\nc" the lines "a" and "b" are applied and 4 is returned; "c" stays with the caller
    // until its line feed arrives.
    while (start < bytes.size()) {
        const void* feed = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
        if (!feed)
            break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data());
        if (end - start <= lineLimit)
            applyLine(bytes.substr(start, end - start), session);
        else if (skipped)
            ++*skipped;
        // Overlong lines count as consumed too, otherwise the caller would meet them again on each
        // pass.
        start = end + 1;
    }
    return start;
}

std::optional<double> SessionHistoryParser::parseTimestamp(std::string_view text)
{
    // yyyy-MM-ddTHH:mm:ss.f…Z
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // The order matters: a valid `second` proves at least 19 characters before the separators are
    // indexed, and the length check precedes the access to `text[19]`.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || text[4] != '-' ||
        text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text.size() < 21 ||
        text[19] != '.')
        return std::nullopt;
    // The fraction is gathered as a ratio of integers, ".25" as 25/100, and stops growing after
    // nine digits, so neither part can overflow. Further digits are still stepped over to reach
    // the zone.
    std::size_t zone = 20;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    for (; zone < text.size() && text[zone] >= '0' && text[zone] <= '9'; ++zone) {
        // Digits beyond nanoseconds change nothing a double could hold.
        if (denominator < 1'000'000'000) {
            numerator = numerator * 10 + (text[zone] - '0');
            denominator *= 10;
        }
    }
    if (zone == 20)
        return std::nullopt;
    const auto offset = zoneOffset(text.substr(zone));
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // `ok` refuses dates such as 30 February; a leap second written as 60 is refused as well.
    if (!offset || !date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // The offset is subtracted to get back to UTC: 1970-01-02T01:00:00.5+0100 is 86400 + 3600 -
    // 3600, plus 0.5, so 86400.5.
    const double wholeSeconds = static_cast<double>(days) * 86400 + hour * 3600 + minute * 60 + second - *offset;
    return wholeSeconds + static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace quenmar
