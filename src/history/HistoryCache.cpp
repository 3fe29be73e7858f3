/*
 * Stores parsed history sessions as one CBOR array of maps, written whole by save() and read back
 * by load(). Decoding takes two passes: the first finds where each record starts, from the framing
 * alone or, failing that, through Qt's reader; the second decodes the records in blocks, on a pool
 * if one is given. It is all or nothing: one bad record makes decode() give nothing and load()
 * return an empty hash. writeSession and readMember must agree on key names and value types.
 */
#include "history/HistoryCache.h"

#include "core/AtomicFile.h"
#include "core/PrivateFolder.h"
#include "core/Profile.h"
#include "history/ParallelWork.h"
#include "platform/RegularFile.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <atomic>
#include <vector>

namespace quenmar {

namespace {

// One bit per member, collected while a record is read, so that a missing key shows at the end
// whatever order the keys came in.
enum Key : unsigned {
    SessionId = 1 << 0,
    Path = 1 << 1,
    Cwd = 1 << 2,
    Prompts = 1 << 3,
    PromptTimes = 1 << 4,
    LastActive = 1 << 5,
    Size = 1 << 6,
    Parsed = 1 << 7,
    CustomTitle = 1 << 8,
    AiTitle = 1 << 9,
};
// The two titles are left out because the writer omits them when they are unset.
constexpr unsigned requiredKeys = SessionId | Path | Cwd | Prompts | PromptTimes | LastActive | Size | Parsed;

std::optional<QString> readText(QCborStreamReader& reader)
{
    if (!reader.isString())
        return std::nullopt;
    // The UTF-8 bytes go straight into the string, without the byte array
    // the reader would make of them first.
    thread_local QByteArray bytes;
    // The buffer is kept for the thread and never shrinks, so `used`, not its size, tells how much
    // belongs to this text.
    qsizetype used = 0;
    for (;;) {
        // The size is negative when there is no chunk to measure; readStringChunk below then
        // reports the end or the error.
        const qsizetype chunk = std::max<qsizetype>(reader.currentStringChunkSize(), 0);
        if (bytes.size() < used + chunk)
            bytes.resize(used + chunk);
        const auto read = reader.readStringChunk(bytes.data() + used, chunk);
        if (read.status == QCborStreamReader::Error)
            return std::nullopt;
        // Reaching the end also moves the reader to the next item, which is why no next() follows
        // as in readDouble.
        if (read.status == QCborStreamReader::EndOfString)
            break;
        used += read.data;
    }
    const QByteArrayView text(bytes.constData(), used);
    // Checked first because fromUtf8 would quietly put replacement characters in place of bad
    // bytes.
    if (!text.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<double> readDouble(QCborStreamReader& reader)
{
    if (!reader.isDouble())
        return std::nullopt;
    // The value has to be taken before next(), which moves the reader past it. A failure to move
    // on counts as a failed read.
    const double value = reader.toDouble();
    return reader.next() ? std::optional(value) : std::nullopt;
}

std::optional<quint64> readUnsigned(QCborStreamReader& reader)
{
    // Negative integers are a separate CBOR type and are refused here.
    if (!reader.isUnsignedInteger())
        return std::nullopt;
    const quint64 value = reader.toUnsignedInteger();
    return reader.next() ? std::optional(value) : std::nullopt;
}

// The elements of an array, each read by `element`; false on anything else.
template <class ReadElement>
bool readArray(QCborStreamReader& reader, ReadElement element)
{
    if (!reader.isArray() || !reader.enterContainer())
        return false;
    while (reader.hasNext()) {
        if (!element())
            return false;
    }
    // hasNext() is also false after an error, so the end of the loop alone does not prove that the
    // array was complete.
    return reader.lastError() == QCborError::NoError && reader.leaveContainer();
}

// An array whose every element `readOne` reads, appended to `list`.
template <class T, class ReadOne>
bool readList(QCborStreamReader& reader, QList<T>& list, ReadOne readOne)
{
    // Stops at the first element that cannot be read. Those before it stay in `list`, but
    // readSession then drops the whole session.
    return readArray(reader, [&] {
        auto element = readOne(reader);
        if (element)
            list.append(std::move(*element));
        return element.has_value();
    });
}

template <class T>
bool assign(std::optional<T> value, T& field)
{
    if (!value)
        return false;
    field = std::move(*value);
    return true;
}

// Expects the reader on the value that belongs to `key` and leaves it on the next key. A false
// result rejects the record.
bool readMember(QCborStreamReader& reader, const QString& key, HistorySession& session, unsigned& seen)
{
    auto text = [&](unsigned bit, QString& field) {
        seen |= bit;
        return assign(readText(reader), field);
    };
    auto optionalText = [&](unsigned bit, std::optional<QString>& field) {
        seen |= bit;
        // A key that is present must hold a text; an unset title is expressed by leaving the key
        // out, not by a null.
        field = readText(reader);
        return field.has_value();
    };
    if (key == u"sessionId")
        return text(SessionId, session.sessionId);
    if (key == u"path")
        return text(Path, session.path);
    if (key == u"cwd")
        return text(Cwd, session.cwd);
    if (key == u"customTitle")
        return optionalText(CustomTitle, session.customTitle);
    if (key == u"aiTitle")
        return optionalText(AiTitle, session.aiTitle);
    if (key == u"prompts") {
        seen |= Prompts;
        return readList(reader, session.prompts, readText);
    }
    if (key == u"promptTimes") {
        seen |= PromptTimes;
        return readList(reader, session.promptTimes, readDouble);
    }
    if (key == u"lastActive") {
        seen |= LastActive;
        return assign(readDouble(reader), session.lastActive);
    }
    if (key == u"size") {
        seen |= Size;
        return assign(readUnsigned(reader), session.size);
    }
    if (key == u"parsed") {
        seen |= Parsed;
        return assign(readUnsigned(reader), session.parsed);
    }
    // A key of a later version: passed over.
    return reader.next();
}

std::optional<HistorySession> readSession(QCborStreamReader& reader)
{
    if (!reader.isMap() || !reader.enterContainer())
        return std::nullopt;
    HistorySession session;
    unsigned seen = 0;
    while (reader.hasNext()) {
        auto key = readText(reader);
        if (!key || !readMember(reader, *key, session, seen))
            return std::nullopt;
    }
    // The map must have ended without an error, must close properly, and must have contained all
    // the required keys.
    if (reader.lastError() != QCborError::NoError || !reader.leaveContainer() ||
        (seen & requiredKeys) != requiredKeys)
        return std::nullopt;
    return session;
}

// The head of a CBOR item: its major type and its argument. Indefinite
// lengths are not expected (the writer never makes them) and give nothing.
struct Head {
    unsigned major;
    // A value, a length in bytes or a number of elements, depending on `major`.
    quint64 argument;
};

std::optional<Head> readHead(QByteArrayView data, qsizetype& at)
{
    if (at >= data.size())
        return std::nullopt;
    const auto initial = static_cast<unsigned char>(data[at++]);
    // The top three bits are the type, the lower five the argument or its width. 0x83 is type 4
    // with 3, an array of three elements.
    const unsigned major = initial >> 5;
    const unsigned info = initial & 0x1F;
    if (info < 24)
        return Head{major, info};
    // 28 to 30 are reserved and 31 marks an indefinite length.
    if (info > 27)
        return std::nullopt;
    // 24 to 27 stand for 1, 2, 4 or 8 bytes, most significant first. The bytes 79 01 2C give type
    // 3, width 2 and the argument 300.
    const qsizetype size = qsizetype(1) << (info - 24);
    if (data.size() - at < size)
        return std::nullopt;
    quint64 argument = 0;
    for (qsizetype i = 0; i < size; ++i)
        argument = argument << 8 | static_cast<unsigned char>(data[at++]);
    return Head{major, argument};
}

// Just past the item at `at`, by its framing alone: texts are not decoded
// here, so finding the records costs little beside decoding them.
std::optional<qsizetype> skipItem(QByteArrayView data, qsizetype at)
{
    // Counts the items still to be passed instead of recursing, so deep nesting costs no stack.
    // For {"a": 5} it goes from 1 to 0, up by 2 for the pair, then down to 0 after the key and the
    // value.
    quint64 pending = 1;
    while (pending > 0) {
        --pending;
        const auto head = readHead(data, at);
        if (!head)
            return std::nullopt;
        // Each item takes at least a byte, which bounds every count.
        const auto left = static_cast<quint64>(data.size() - at);
        switch (head->major) {
        case 2:
        case 3:
            // Compared with what is left before `at` moves, so the position stays within the data
            // and the cast cannot overflow.
            if (head->argument > left)
                return std::nullopt;
            at += static_cast<qsizetype>(head->argument);
            break;
        case 4:
        case 5:
            if (head->argument > left)
                return std::nullopt;
            // A map's argument counts pairs, so each one stands for two items.
            pending += head->argument * (head->major == 5 ? 2 : 1);
            break;
        case 6:
            // A tag is followed by the one item it applies to.
            ++pending;
            break;
        case 7:
            // Simple values and floats carry their bytes in the argument.
            break;
        default:
            // Integers are complete with their head.
            break;
        }
    }
    return at;
}

// The start of each record of the root array and the array's end, which
// must be the end of the data; nothing when the framing is not the writer's.
std::optional<std::vector<qint64>> recordStarts(QByteArrayView data)
{
    qsizetype at = 0;
    const auto root = readHead(data, at);
    if (!root || root->major != 4 || root->argument > static_cast<quint64>(data.size()))
        return std::nullopt;
    std::vector<qint64> starts;
    // A record takes dozens of bytes; a damaged count must not reserve more.
    starts.reserve(static_cast<std::size_t>(std::min<quint64>(root->argument, data.size() / 32)) + 1);
    for (quint64 i = 0; i < root->argument; ++i) {
        starts.push_back(at);
        // Every record is a map of at least the required keys.
        qsizetype headEnd = at;
        // Reads through a copy of the position, because skipItem below needs the record's own head
        // again. A writer's map has 8 to 10 pairs, so fewer than 8 cannot be a full record.
        const auto record = readHead(data, headEnd);
        if (!record || record->major != 5 || record->argument < static_cast<quint64>(std::popcount(requiredKeys)))
            return std::nullopt;
        auto next = skipItem(data, at);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    // With this last entry, record i spans starts[i] to starts[i + 1]. An empty array, the single
    // byte 0x80, yields just the entry 1.
    starts.push_back(at);
    if (at != data.size())
        return std::nullopt;
    return starts;
}

// The same through Qt's reader, for framings the writer does not make
// (indefinite lengths), which are still valid CBOR.
std::optional<std::vector<qint64>> recordStartsByReader(const QByteArray& data)
{
    QCborStreamReader reader(data);
    if (!reader.isArray() || !reader.enterContainer())
        return std::nullopt;
    std::vector<qint64> starts;
    while (reader.hasNext()) {
        // Taken before next() moves on, so it is the record's first byte.
        starts.push_back(reader.currentOffset());
        if (!reader.isMap() || !reader.next())
            return std::nullopt;
    }
    // Taken before the array is left, it closes the last record.
    starts.push_back(reader.currentOffset());
    // Nothing may follow the array.
    if (reader.lastError() != QCborError::NoError || !reader.leaveContainer() || reader.currentOffset() != data.size())
        return std::nullopt;
    return starts;
}

template <class T>
void writeMember(QCborStreamWriter& writer, const char* key, const T& value)
{
    writer.append(QLatin1StringView(key));
    writer.append(value);
}

// Chosen over the general form for lists. The length is written up front, as readHead requires.
template <class T>
void writeMember(QCborStreamWriter& writer, const char* key, const QList<T>& values)
{
    writer.append(QLatin1StringView(key));
    writer.startArray(static_cast<quint64>(values.size()));
    for (const T& value : values)
        writer.append(value);
    writer.endArray();
}

void writeSession(QCborStreamWriter& writer, const HistorySession& session)
{
    // The count must equal the pairs written below, so a new member needs a change here as well as
    // in readMember.
    writer.startMap(8 + (session.customTitle ? 1 : 0) + (session.aiTitle ? 1 : 0));
    writeMember(writer, "sessionId", session.sessionId);
    writeMember(writer, "path", session.path);
    writeMember(writer, "cwd", session.cwd);
    if (session.customTitle)
        writeMember(writer, "customTitle", *session.customTitle);
    if (session.aiTitle)
        writeMember(writer, "aiTitle", *session.aiTitle);
    writeMember(writer, "prompts", session.prompts);
    writeMember(writer, "promptTimes", session.promptTimes);
    writeMember(writer, "lastActive", session.lastActive);
    writeMember(writer, "size", session.size);
    writeMember(writer, "parsed", session.parsed);
    writer.endMap();
}

}  // namespace

QString HistoryCache::location(const QString& configDirectory)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' +
                           QString::fromUtf8(Profile::folderName.data(), Profile::folderName.size());
    // "/home/x" becomes "_home_x", and the file "session-history-v2_home_x.cbor"; the path's
    // leading slash supplies the separator.
    QString name = configDirectory;
    name.replace(u'/', u'_');
    return folder + QStringLiteral("/session-history-v2") + name + QStringLiteral(".cbor");
}

QByteArray HistoryCache::encode(const QList<HistorySession>& sessions)
{
    QByteArray data;
    QCborStreamWriter writer(&data);
    // Announcing the number of sessions keeps the array readable by the quick pass in
    // recordStarts.
    writer.startArray(static_cast<quint64>(sessions.size()));
    for (const HistorySession& session : sessions)
        writeSession(writer, session);
    writer.endArray();
    return data;
}

std::optional<QList<HistorySession>> HistoryCache::decode(const QByteArray& data, QThreadPool* pool)
{
    // Where each record begins, so that the records can be decoded in
    // parallel, each by a reader of its own that checks it strictly.
    auto starts = recordStarts(data);
    // Damaged data takes this second way too, and is given up only when Qt's reader refuses it as
    // well.
    if (!starts)
        starts = recordStartsByReader(data);
    if (!starts)
        return std::nullopt;

    // Both functions add the end offset, so there is at least one entry and the subtraction cannot
    // wrap.
    const std::size_t count = starts->size() - 1;
    // Given its full size beforehand, so each block fills slots of its own without a lock. The
    // list must not be copied while blocks run, or writing to it would detach.
    QList<HistorySession> sessions(static_cast<qsizetype>(count));
    // Shared by the blocks: once one record fails, the others stop at their next step.
    std::atomic<bool> failed = false;
    constexpr std::size_t chunk = 64;
    auto decodeChunk = [&](std::size_t c) {
        for (std::size_t i = c * chunk; i < std::min(count, (c + 1) * chunk) && !failed; ++i) {
            // Wraps the bytes without copying them, so `data` has to outlive the reader.
            const auto record =
                QByteArray::fromRawData(data.constData() + (*starts)[i], (*starts)[i + 1] - (*starts)[i]);
            QCborStreamReader one(record);
            auto session = readSession(one);
            // The reader must also end exactly where the first pass put the record's end, so that
            // both passes agree on its extent.
            if (session && one.currentOffset() == record.size())
                sessions[static_cast<qsizetype>(i)] = std::move(*session);
            else
                failed = true;
        }
    };
    // Rounded up: 130 records give 193 / 64 = 3 blocks, 0 to 63, 64 to 127, and 128 to 129. No
    // records give no blocks.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    if (pool) {
        // The blocks use local variables by reference and `failed` is read right after, so this
        // relies on the call returning only when all blocks are done.
        runInParallel(*pool, chunks, decodeChunk);
    } else {
        for (std::size_t c = 0; c < chunks; ++c)
            decodeChunk(c);
    }
    if (failed)
        return std::nullopt;
    return sessions;
}

QHash<QString, HistorySession> HistoryCache::load(const QString& file, QThreadPool* pool)
{
    QHash<QString, HistorySession> entries;
    const auto data = readRegularFile(file, sizeLimit);
    // An unreadable file looks the same to the caller as an empty cache, and so does one that does
    // not decode.
    if (!data)
        return entries;
    auto sessions = decode(*data, pool);
    if (!sessions)
        return entries;
    entries.reserve(sessions->size());
    // Keyed by the session's path; if two records share one, the later replaces the earlier.
    for (HistorySession& session : *sessions)
        entries.insert(session.path, std::move(session));
    return entries;
}

bool HistoryCache::save(const QString& file, const QList<HistorySession>& sessions)
{
    const std::filesystem::path path = QFile::encodeName(file).toStdString();
    // A true result means failure here, the reverse of this function's own answer.
    if (createPrivateFolders(path.parent_path()))
        return false;
    const QByteArray data = encode(sessions);
    return writeFileAtomically(path, std::string_view(data.constData(), data.size())).has_value();
}

}  // namespace quenmar
