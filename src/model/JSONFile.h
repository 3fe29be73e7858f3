#pragma once

#include "core/FileText.h"
#include "model/SaveError.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace quenmar {

// Reads and writes one persistent list file. Schema 1 is a bare JSON array
// of items; from schema 2 on the file is an object {"version", "items"}.
// A damaged file is salvaged item by item and moved aside, and so is
// anything that can never be read as the file (a folder, a FIFO, a link to
// a device, far too large); a file with a newer version, or one that exists
// but cannot be read now, is read-only and never moved: a newer format is
// this version's to leave alone, even where some of its items do not
// decode here.
class JSONFile {
public:
    using ErrorCallback = std::function<void(const QString&)>;

    enum class Protection { none, newerVersion, unreadable };

    // Far beyond any real list (120,000 sessions take some 50 MB).
    static constexpr qint64 sizeLimit = 128 << 20;

    template <class Item>
    struct Loaded {
        QList<Item> items;
        Protection protection = Protection::none;
        bool readOnly() const { return protection != Protection::none; }
    };

    // Item provides `static std::optional<Item> fromJson(const QJsonValue&)`.
    template <class Item>
    static Loaded<Item> load(const QString& path, int schema, const ErrorCallback& onError = {})
    {
        auto decodes = [](const QJsonValue& value) { return Item::fromJson(value).has_value(); };
        const RawLoad raw = loadRaw(path, schema, decodes, onError);
        Loaded<Item> loaded;
        loaded.protection = raw.protection;
        for (const QJsonValue& value : raw.items)
            loaded.items.append(*Item::fromJson(value));
        return loaded;
    }

    // Item provides `QJsonObject toJson() const`. The old file stays whole
    // unless the new one was written completely; a failure is logged,
    // handed to `onError` and returned.
    template <class Item>
    static std::expected<void, SaveError> save(const QList<Item>& items, const QString& path, int schema,
                                               const ErrorCallback& onError = {})
    {
        QJsonArray array;
        for (const Item& item : items)
            array.append(item.toJson());
        return saveRaw(array, path, schema, onError);
    }

    // Moves the file aside as "<name>.corrupt-<yyyy-MM-dd>.json" (UTC date).
    // An earlier quarantine holds the user's original data and is never
    // replaced: the next one of the day is "…-2.json", then "…-3.json".
    // Returns where the file went; nothing when it was not moved.
    static std::optional<QString> quarantineCorruptFile(const QString& path);
    // The same for a file found under another name, kept as `namedAfter`'s.
    static std::optional<QString> quarantineCorruptFile(const QString& path, const QString& namedAfter);
    // The quarantine name of today with the given number (1: no number).
    static QString quarantinePath(const QString& path, int number = 1);

    static void reportError(const QString& message, const ErrorCallback& onError);

    // The content of a store's own file, at most `limit` bytes, or why
    // there is none: `missing`, or `unreadable` (no permission, a read
    // error, or a file that could not be set aside; reported): the file
    // must then stay as it is. Anything that can never be read as the file
    // (a folder, a FIFO, a link to a device, a file beyond `limit`) is set
    // aside whole and reported, and the store starts empty.
    static std::expected<QByteArray, FileRefusal> readStoreFile(const QString& path, qint64 limit,
                                                                const ErrorCallback& onError = {});

    // The message an owner logs when it refuses to write a protected file.
    static QString refusalMessage(const QString& fileName, Protection protection);

private:
    struct RawLoad {
        QJsonArray items;
        Protection protection = Protection::none;
    };
    static RawLoad loadRaw(const QString& path, int schema,
                           const std::function<bool(const QJsonValue&)>& decodes,
                           const ErrorCallback& onError);
    static RawLoad loadNewer(const QString& fileName, const QJsonValue& items,
                             const std::function<bool(const QJsonValue&)>& decodes,
                             const ErrorCallback& onError);
    static std::expected<void, SaveError> saveRaw(const QJsonArray& items, const QString& path, int schema,
                                                  const ErrorCallback& onError);
};

}  // namespace quenmar
