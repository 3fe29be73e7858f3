#pragma once

#include "core/Profile.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace quenmar {

// One settings domain: a QSettings file in JSON, so a value keeps its kind
// (a Boolean stays a Boolean, a number a number, a list a list). Safe to use
// from any thread.
class SettingsDefaults {
public:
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

    // The JSON format registered with QSettings.
    static QSettings::Format format();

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
    void syncAndReport();

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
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
