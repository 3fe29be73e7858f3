#include "core/Transcript.h"

#include "core/FileText.h"
#include "core/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <mutex>

namespace quenmar {

namespace {

using json = nlohmann::json;

constexpr std::size_t toolCandidateLimit = 20;
constexpr std::uint64_t tailLimit = 1024 * 1024;
constexpr std::size_t blockSize = 1 << 20;
// Far beyond any line but one that carries pictures.
constexpr std::size_t lineLimit = 16 << 20;
constexpr auto retryDelay = std::chrono::seconds(30);

// Conversation id → the moment before which a transcript that was not found
// is not searched for again. Shared by every refresh in the process.
struct RetryTable {
    std::mutex lock;
    std::map<std::string, std::chrono::system_clock::time_point> notBefore;
};

RetryTable& retryTable()
{
    static RetryTable table;
    return table;
}

class File {
public:
    // Never waits on a FIFO in a transcript's place, and reads only a regular file.
    explicit File(const std::string& path) : m_fd(openRegularFile(path).value_or(-1)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    std::uint64_t endOffset() const
    {
        struct stat info {};
        return ::fstat(m_fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    }

    // The bytes from `from` up to `to` or the end of the file, whichever
    // comes first; nothing on a read error.
    std::optional<std::string> read(std::uint64_t from, std::uint64_t to) const
    {
        std::string data;
        std::uint64_t at = from;
        while (at < to) {
            char buffer[65536];
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, to - at));
            ssize_t got = ::pread(m_fd, buffer, want, static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return std::nullopt;
            }
            if (got == 0)
                break;
            data.append(buffer, static_cast<std::size_t>(got));
            at += static_cast<std::uint64_t>(got);
        }
        return data;
    }

    // Hands every complete line from `from` up to `to` to `visit`, reading
    // a block at a time, so that however far the file grew the reading holds
    // one block and the longest line. A line beyond `lineLimit`, or one that
    // cannot be a JSON object, is passed over without being held. Returns
    // where the last complete line ends: a line still being written is read
    // again once it is complete.
    template <class Visit>
    std::uint64_t forEachLine(std::uint64_t from, std::uint64_t to, Visit visit) const
    {
        std::string block(blockSize, '\0');
        std::string pending;
        bool skipping = false;
        std::uint64_t consumed = from;
        std::uint64_t at = from;
        while (at < to) {
            if (skipping)
                at = std::min(nextData(at), to);
            if (at >= to)
                break;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, to - at));
            const ssize_t got = ::pread(m_fd, block.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            const std::string_view fresh(block.data(), static_cast<std::size_t>(got));
            std::size_t start = 0;
            for (std::size_t feed; (feed = fresh.find('\n', start)) != std::string_view::npos; start = feed + 1) {
                const std::string_view piece = fresh.substr(start, feed - start);
                if (skipping) {
                    skipping = false;
                } else if (pending.empty()) {
                    visit(piece);
                } else if (pending.size() + piece.size() <= lineLimit) {
                    pending.append(piece);
                    visit(std::string_view(pending));
                }
                pending.clear();
                consumed = at + feed + 1;
            }
            if (!skipping && start < fresh.size()) {
                const std::string_view rest = fresh.substr(start);
                if (pending.size() + rest.size() > lineLimit || (pending.empty() && !mayBeObject(rest))) {
                    skipping = true;
                    std::string().swap(pending);
                } else {
                    pending.append(rest);
                }
            }
            at += static_cast<std::uint64_t>(got);
        }
        // What a passed-over line held is not read twice.
        return skipping ? std::max(consumed, at) : consumed;
    }

private:
    // Whether a line beginning so can be a JSON object; one that cannot is
    // not kept while it goes on.
    static bool mayBeObject(std::string_view start)
    {
        const std::size_t first = start.find_first_not_of(" \t\r");
        return first == std::string_view::npos || start[first] == '{';
    }

    // A hole reads as zeros and holds no line feed: a line passed over goes
    // on to the next data, or to the end of the file.
    std::uint64_t nextData(std::uint64_t at) const
    {
        const off_t data = ::lseek(m_fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? std::numeric_limits<std::uint64_t>::max() : at;
        return std::max(at, static_cast<std::uint64_t>(data));
    }

    int m_fd;
};

std::uint64_t fileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Every line of `data` that is a JSON object. A piece cut off at either end
// simply fails to parse and is left out.
std::vector<json> objectLines(std::string_view data)
{
    std::vector<json> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos)
            end = data.size();
        if (end > start) {
            json line = json::parse(data.substr(start, end - start), nullptr, false);
            if (line.is_object())
                lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

bool isTrue(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool isString(const json& object, const char* key, std::string_view value)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

// The content items of an answer line of the main conversation, or null.
const json* assistantItems(const json& line)
{
    if (!isString(line, "type", "assistant") || isTrue(line, "isSidechain"))
        return nullptr;
    auto message = line.find("message");
    if (message == line.end() || !message->is_object())
        return nullptr;
    auto content = message->find("content");
    if (content == message->end() || !content->is_array())
        return nullptr;
    if (!std::all_of(content->begin(), content->end(), [](const json& item) { return item.is_object(); }))
        return nullptr;
    return &*content;
}

// The tool calls' paths and commands of one answer's items, newest first,
// added until `candidates` holds `limit`; false once it does.
bool addToolCandidates(const json& items, std::vector<std::string>& candidates, std::size_t limit)
{
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (!isString(*item, "type", "tool_use"))
            continue;
        auto input = item->find("input");
        if (input == item->end() || !input->is_object())
            continue;
        for (const char* key : {"file_path", "path", "notebook_path"}) {
            auto value = input->find(key);
            if (value != input->end() && value->is_string() && value->get_ref<const std::string&>().starts_with('/'))
                candidates.push_back(value->get<std::string>());
        }
        auto command = input->find("command");
        if (command != input->end() && command->is_string())
            candidates.push_back(command->get<std::string>());
        if (candidates.size() >= limit)
            return false;
    }
    return true;
}

std::vector<std::string> collectToolCandidates(const std::vector<json>& lines, std::size_t limit)
{
    std::vector<std::string> candidates;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const json* items = assistantItems(*line);
        if (items && !addToolCandidates(*items, candidates, limit))
            break;
    }
    return candidates;
}

// The last text item of one answer, flattened.
std::optional<std::string> answerText(const json& items)
{
    std::string text;
    for (const json& item : items) {
        auto value = item.find("text");
        if (isString(item, "type", "text") && value != item.end() && value->is_string())
            text = value->get<std::string>();
    }
    return Transcript::flattenMarkdown(text);
}

std::optional<std::string> lastAssistantText(const std::vector<json>& lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const json* items = assistantItems(*line);
        if (!items)
            continue;
        if (auto flat = answerText(*items))
            return flat;
    }
    return std::nullopt;
}

// The last `limit` bytes before `end` (or the file's end when that comes first).
std::optional<std::string> readTail(const std::string& path, std::uint64_t limit, std::uint64_t end)
{
    File file(path);
    if (!file.isOpen())
        return std::nullopt;
    end = std::min(end, file.endOffset());
    auto data = file.read(end > limit ? end - limit : 0, end);
    if (!data || data->empty())
        return std::nullopt;
    return data;
}

Transcript::Entry readWhole(const std::string& path, std::uint64_t size, bool wantText)
{
    Transcript::Entry entry{path, size, std::nullopt, {}};
    if (auto data = readTail(path, tailLimit, size)) {
        auto lines = objectLines(*data);
        if (wantText)
            entry.text = lastAssistantText(lines);
        entry.toolCandidates = collectToolCandidates(lines, toolCandidateLimit);
    }
    return entry;
}

Transcript::Entry readAppended(const Transcript::Entry& previous, std::uint64_t size, bool wantText,
                               const Transcript::UserMessageCounter& countUserMessagesFound)
{
    File file(previous.path);
    if (!file.isOpen())
        return readWhole(previous.path, size, wantText);
    Transcript::Entry entry{previous.path, size, previous.text, previous.toolCandidates};
    // Only up to the size just taken: what is written meanwhile is read, and
    // counted, by the next refresh and not twice. One line at a time, so a
    // transcript that grows by a gigabyte costs no more than its longest line.
    std::int64_t prompts = 0;
    std::optional<std::string> lastText;
    std::vector<std::string> candidates;
    entry.size = file.forEachLine(previous.size, size, [&](std::string_view text) {
        const json line = json::parse(text, nullptr, false);
        if (!line.is_object())
            return;
        if (Transcript::userText(line))
            ++prompts;
        const json* items = assistantItems(line);
        if (!items)
            return;
        if (wantText)
            if (auto found = answerText(*items))
                lastText = std::move(found);
        std::vector<std::string> found;
        addToolCandidates(*items, found, toolCandidateLimit);
        if (!found.empty()) {
            found.insert(found.end(), std::make_move_iterator(candidates.begin()),
                         std::make_move_iterator(candidates.end()));
            found.resize(std::min(found.size(), toolCandidateLimit));
            candidates = std::move(found);
        }
    });
    if (prompts > 0 && countUserMessagesFound)
        countUserMessagesFound(prompts);
    if (lastText)
        entry.text = std::move(lastText);
    if (!candidates.empty()) {
        candidates.insert(candidates.end(), previous.toolCandidates.begin(), previous.toolCandidates.end());
        candidates.resize(std::min(candidates.size(), toolCandidateLimit));
        entry.toolCandidates = std::move(candidates);
    }
    return entry;
}

// Removes every "[Image #<digits>]".
std::string withoutImageMarkers(std::string_view text)
{
    static constexpr std::string_view opening = "[Image #";
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t found = text.find(opening, at);
        if (found == std::string_view::npos)
            break;
        std::size_t digits = found + opening.size();
        std::size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end > digits && end < text.size() && text[end] == ']') {
            result.append(text.substr(at, found - at));
            at = end + 1;
        } else {
            result.append(text.substr(at, found + 1 - at));
            at = found + 1;
        }
    }
    result.append(text.substr(at));
    return result;
}

}  // namespace

bool Transcript::isValidConversationId(std::string_view id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

std::optional<std::string> Transcript::locate(const std::string& id, const std::string& configDirectory)
{
    if (!isValidConversationId(id))
        return std::nullopt;
    const std::string projects = configDirectory + "/projects";
    std::error_code error;
    std::filesystem::directory_iterator folders(projects, error);
    if (error)
        return std::nullopt;
    for (auto it = folders; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        std::string candidate = projects + "/" + it->path().filename().string() + "/" + id + ".jsonl";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return std::nullopt;
}

Transcript::Entries Transcript::refresh(const std::vector<std::string>& ids, const std::string& configDirectory,
                                        const Entries& previous, bool wantText,
                                        const UserMessageCounter& countUserMessagesFound, const Clock& clock)
{
    const auto now = clock.now();
    Entries result;
    for (const std::string& id : ids) {
        auto known = previous.find(id);
        // Looked for before and not there: whatever it holds once it appears
        // was written since, the first prompt of a new conversation among it.
        const bool appeared = known != previous.end() && known->second.path.empty();
        std::string path;
        if (known != previous.end() && !appeared) {
            path = known->second.path;
        } else {
            RetryTable& table = retryTable();
            {
                std::lock_guard guard(table.lock);
                auto retry = table.notBefore.find(id);
                if (retry != table.notBefore.end() && retry->second > now) {
                    result[id] = Entry{};
                    continue;
                }
            }
            auto found = locate(id, configDirectory);
            std::lock_guard guard(table.lock);
            if (!found) {
                table.notBefore[id] = now + retryDelay;
                result[id] = Entry{};
                continue;
            }
            table.notBefore.erase(id);
            path = std::move(*found);
        }

        const std::uint64_t size = fileSize(path);
        if (appeared)
            result[id] = readAppended(Entry{path, 0, std::nullopt, {}}, size, wantText, countUserMessagesFound);
        else if (known == previous.end() || size < known->second.size)
            result[id] = readWhole(path, size, wantText);
        else if (size == known->second.size)
            result[id] = known->second;
        else
            result[id] = readAppended(known->second, size, wantText, countUserMessagesFound);
    }
    return result;
}

void Transcript::lookForAgain(const std::string& id)
{
    RetryTable& table = retryTable();
    std::lock_guard guard(table.lock);
    table.notBefore.erase(id);
}

std::optional<std::string> Transcript::firstPrompt(const std::string& path, std::size_t byteLimit,
                                                   std::size_t characterLimit)
{
    File file(path);
    if (!file.isOpen())
        return std::nullopt;
    auto data = file.read(0, byteLimit);
    if (!data)
        return std::nullopt;
    for (const json& line : objectLines(*data)) {
        if (auto text = userText(line)) {
            if (auto prompt = cleanPrompt(*text, characterLimit))
                return prompt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Transcript::userText(const json& line)
{
    if (!line.is_object() || !isString(line, "type", "user") || isTrue(line, "isMeta") ||
        isTrue(line, "isSidechain"))
        return std::nullopt;
    auto message = line.find("message");
    if (message == line.end() || !message->is_object() || !message->contains("content"))
        return std::nullopt;
    const json& content = (*message)["content"];
    std::string text;
    if (content.is_string()) {
        text = content.get<std::string>();
    } else if (content.is_array() &&
               std::all_of(content.begin(), content.end(), [](const json& item) { return item.is_object(); })) {
        for (const json& item : content) {
            auto value = item.find("text");
            if (!isString(item, "type", "text") || value == item.end() || !value->is_string())
                continue;
            if (!text.empty())
                text += ' ';
            text += value->get_ref<const std::string&>();
        }
    }
    std::string_view trimmed = trimWhiteSpace(text);
    if (trimmed.empty() || trimmed.starts_with('<'))
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> Transcript::cleanPrompt(std::string_view text, std::size_t characterLimit)
{
    std::string cleaned = collapseWhiteSpace(withoutImageMarkers(text));
    if (cleaned.empty() || cleaned.starts_with('<'))
        return std::nullopt;
    const std::size_t cut = graphemePrefixLength(cleaned, characterLimit);
    if (cut == cleaned.size())
        return cleaned;
    cleaned.resize(cut);
    cleaned.resize(trimWhiteSpace(cleaned).size());
    return cleaned + "…";
}

std::optional<std::string> Transcript::flattenMarkdown(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        if (c != '`' && c != '*' && c != '#')
            plain += c;
    }
    std::string flat = collapseWhiteSpace(plain);
    if (flat.empty())
        return std::nullopt;
    return flat;
}

}  // namespace quenmar
