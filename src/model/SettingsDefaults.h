#pragma once

#include "core/Profile.h"
#include "platform/RegularFile.h"

#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace quenmar {

// One settings domain: a JSON file, so a value keeps its kind (a Boolean
// stays a Boolean, a number a number, a list a list). The values live in
// memory and every change is written at once, the whole file replaced.
// The user, or a tool of theirs, may edit the file while the application
// runs: before each write the file is compared with what was last read or
// written (its identity, size and modification time), and a file changed
// outside is read again and the change laid over it. A file that cannot be
// taken (damaged, not a regular file, larger than `sizeLimit`) is set aside
// under another name, never overwritten, with a notice. Safe to use from
// any thread.
class SettingsDefaults {
public:
    // Far beyond any real settings file; the reading stops here.
    static constexpr qint64 sizeLimit = 4 << 20;

    explicit SettingsDefaults(const QString& filePath);
    ~SettingsDefaults();
    SettingsDefaults(const SettingsDefaults&) = delete;
    SettingsDefaults& operator=(const SettingsDefaults&) = delete;

    // The stored value, or an invalid QVariant when nothing is stored.
    QVariant value(const QString& key) const;
    // Writes at once.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;
    QString filePath() const;

    // What the user must learn about the file (German): it was set aside,
    // or it cannot be written. `onNotice` gets the notices so far at once,
    // later ones on the thread that met the problem.
    void setOnNotice(std::function<void(const QString&)> onNotice);

    // Whether a key goes along when a named profile's settings are first
    // filled from the default profile's.
    static bool keptWhenSeeding(const QString& key);
    // The settings of `profile`; a profile's own domain that holds nothing
    // yet is first filled from the standard domain.
    static std::unique_ptr<SettingsDefaults> open(const Profile& profile);

    // The current profile's settings (opened on first use), or the store a
    // `Redirect` points to while it lives.
    static SettingsDefaults& current();

    // Points `current()` at another store, for tools and tests.
    class Redirect {
    public:
        explicit Redirect(SettingsDefaults& store);
        ~Redirect();
        Redirect(const Redirect&) = delete;
        Redirect& operator=(const Redirect&) = delete;

    private:
        SettingsDefaults* m_previous;
    };

private:
    // Which file is at the path: its identity, size and modification time.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Written { yes, no, tooLarge };

    std::optional<Stamp> stampNow() const;
    void loadAtStart();
    void takeOutsideChanges();
    void refuse(std::optional<FileRefusal> refusal, const QString& reason, bool atStart);
    // Moves what cannot be read out of the way; where that fails, nothing
    // is written from now on.
    void setAside(const QString& reason, bool atStart);
    Written writeOut();
    void change(const QString& key, const std::optional<QVariant>& value);
    void notify(const QString& notice);
    void deliverNotices();

    QString m_path;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
    // Changed in memory, not yet on disk: laid over the file when it is
    // read again.
    QSet<QString> m_unsaved;
    std::optional<Stamp> m_stamp;
    // A file that could be neither read nor set aside is never written.
    bool m_protected = false;
    QStringList m_notices;
    std::function<void(const QString&)> m_onNotice;
};

inline SettingsDefaults& quenmarSettingsDefaults()
{
    return SettingsDefaults::current();
}

// Reads an enumeration stored as the raw string of its case; nothing
// stored, a value that is no string, or a string naming no case gives
// `fallback`. Never writes.
template <class Enum, std::size_t N>
Enum readStoredEnum(const QString& key, Enum fallback,
                    const std::array<std::pair<Enum, std::string_view>, N>& cases)
{
    const QVariant stored = quenmarSettingsDefaults().value(key);
    if (stored.typeId() != QMetaType::QString)
        return fallback;
    const QString text = stored.toString();
    for (const auto& [value, raw] : cases) {
        if (text == QLatin1StringView(raw.data(), static_cast<qsizetype>(raw.size())))
            return value;
    }
    return fallback;
}

template <class Enum, std::size_t N>
QString storedEnumText(Enum value, const std::array<std::pair<Enum, std::string_view>, N>& cases)
{
    for (const auto& [candidate, raw] : cases) {
        if (candidate == value)
            return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    return {};
}

}  // namespace quenmar
