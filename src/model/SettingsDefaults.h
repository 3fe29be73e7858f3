#pragma once

#include "core/Profile.h"
#include "model/SaveError.h"
#include "model/SettingsFile.h"
#include "platform/RegularFile.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quenmar {

// One settings domain: a JSON file, so a value keeps its kind (a Boolean
// stays a Boolean, a number a number, a list a list). The values live in
// memory; a change is there at once and goes to the file with the others
// of its burst: a writer thread of the store's own writes the whole file
// once the changes pause for `gatheringPause`, so one gesture (a divider
// dragged, a session started) is one write and neither the caller nor the
// main thread waits for the disk. A change that changes no value is none.
// A write that fails keeps its changes due: they go out with the next
// write, at `retrySave` and at `flush`, and `saveError` says why meanwhile. The user, or a
// tool of theirs, may edit the file while the application runs: before each
// write the file is read and compared with what was last read or written
// (its identity, size, modification and change time, and its content), and
// a file changed outside is taken with this store's unwritten changes laid
// over it. The file is replaced only if it is still the one read, and the
// file the replacement takes away is looked at again for a while, so an
// edit that lands in it at the last moment is taken too. A file that cannot
// be taken (damaged, not a regular file, larger than `sizeLimit`) is set
// aside under another name, never overwritten, with a notice; one that
// cannot be read is never written. Safe to use from any thread.
class SettingsDefaults {
public:
    // Far beyond any real settings file; the reading stops here.
    static constexpr qint64 sizeLimit = 4 << 20;
    // The changes of one user action come over a few hundred milliseconds
    // (a new session's counters, then its place in the workspace): they are
    // written together. A stream that never pauses is written at the
    // latest `longestGathering` pauses after its first unwritten change.
    static constexpr std::chrono::milliseconds gatheringPause{500};
    static constexpr int longestGathering = 4;

    explicit SettingsDefaults(const QString& filePath);
    // Writes what is still unwritten.
    ~SettingsDefaults();
    SettingsDefaults(const SettingsDefaults&) = delete;
    SettingsDefaults& operator=(const SettingsDefaults&) = delete;

    // The stored value, or an invalid QVariant when nothing is stored.
    QVariant value(const QString& key) const;
    // In memory at once, in the file with the burst.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;
    QString filePath() const;

    // Writes every change made so far and waits until it is written (or
    // could not be), and looks at the files the last writes took away.
    void flush();
    // The same, waiting at most `limit`: false when the writer did not get
    // through in time, held by a file whose reading does not return (a
    // stalled mount). A store found held so once does not wait again until
    // the writer is back.
    bool flushWithin(std::chrono::milliseconds limit);
    // Why the last write failed, while its changes are still due.
    std::optional<SaveError> saveError() const;
    // The keys changed in memory and not yet in the file.
    QStringList unsavedKeys() const;
    // Writes again what a failed write left due, without waiting for it.
    void retrySave();
    // The file goes away with its profile: nothing is written from now on,
    // and a write under way ends before this returns, unless the writer is
    // held (see `flushWithin`).
    void forget();
    // How many times the file was written so far. Each write also says so
    // on the debug channel of the profile category, with the keys it took.
    quint64 writes() const;
    // The gathering pause of this store, for tests that need a burst to
    // stay together however slow the machine.
    void setGatheringPause(std::chrono::milliseconds pause);

    // What the user must learn about the file (German): it was set aside,
    // or it cannot be written. `onNotice` gets the notices so far at once,
    // later ones on the store's writer thread.
    void setOnNotice(std::function<void(const QString&)> onNotice);
    // Told whenever `saveError` comes or goes, on the store's writer thread.
    void setOnSaveErrorChanged(std::function<void()> onChanged);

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
    using Clock = std::chrono::steady_clock;
    // What one write takes from memory: the values and, for each unwritten
    // key, the number of its latest change.
    struct Batch {
        QVariantMap values;
        QHash<QString, quint64> unsaved;
        quint64 upTo = 0;
    };
    // How a write went, and what is in the file after it.
    struct Outcome {
        enum class Kind { written, notWritten, tooLarge } kind = Kind::notWritten;
        // Why the file could not be written (an `errno` value), when it could not.
        int error = 0;
        // What the file holds after the write, memory's changes laid over.
        QVariantMap merged;
        // What it held before.
        QVariantMap base;
        // The file was gone or set aside: memory is the only copy.
        bool fileLost = false;
    };
    // A file a write took away from the path: whoever opened it before may
    // still write into it. Every file at the path belongs to the generation
    // of the write that put it there (one another program put there, to the
    // write before). A program that writes one edit after the other writes
    // each into the file then at the path, so an edit found in an older
    // generation than one already taken is an older edit.
    struct Displaced {
        SettingsFile::Found found;
        quint64 generation = 0;
        Clock::time_point since;
        int looks = 0;
    };
    struct LateEdit {
        QByteArray bytes;
        quint64 generation = 0;
    };

    void loadAtStart();
    void change(const QString& key, const std::optional<QVariant>& value);
    void schedule(std::unique_lock<std::mutex>& lock);
    // Starts a burst unless one runs; whether it did.
    bool beginBurst();
    bool pending() const;
    std::optional<Clock::time_point> writeDue() const;

    // The writer thread and its steps; `lock` is released while the disk works.
    void runWriter();
    void writeBatch(std::unique_lock<std::mutex>& lock);
    void settleFlush(std::unique_lock<std::mutex>& lock);
    void lookAtDisplaced(std::unique_lock<std::mutex>& lock, bool all);
    void lookAtDisplaced(bool all);
    std::optional<Clock::time_point> nextDeadline() const;
    Outcome write(const Batch& batch);
    std::optional<QVariantMap> takeOutside(SettingsFile::Found& found);
    std::optional<QVariantMap> takeLateEdit(const QByteArray& bytes);
    void holdDisplaced(const SettingsFile::Found& displaced, const SettingsFile::Found& basis);
    void offerLateEdit(const QByteArray& bytes, quint64 generation);
    void keepOutcome(const Batch& batch, const Outcome& outcome);
    // Whether `saveError` changed.
    bool keepSaveError(const Outcome& outcome, bool notToBeWritten);

    void refuse(std::optional<FileRefusal> refusal, const QString& reason, bool atStart);
    // Moves what cannot be read out of the way; where that fails, nothing
    // is written from now on.
    void setAside(const QString& reason, bool atStart);
    void notifySetAside(const QString& reason, const QString& aside, bool atStart);
    void notify(const QString& notice);
    void deliverNotices();

    QString m_path;
    SettingsFile m_file;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    QVariantMap m_values;
    // Changed in memory, not yet on disk: laid over the file when it is
    // read again. Each key with the number of its latest change.
    QHash<QString, quint64> m_unsaved;
    quint64 m_changes = 0;
    quint64 m_handled = 0;
    // The first and the last change not yet written.
    std::optional<Clock::time_point> m_burstBegan;
    Clock::time_point m_lastChange;
    std::chrono::milliseconds m_pause = gatheringPause;
    // A write asked for without a change: after a failed one, or for an
    // edit found in a file taken away.
    bool m_retry = false;
    std::optional<SaveError> m_saveError;
    std::function<void()> m_onSaveErrorChanged;
    quint64 m_flushRequests = 0;
    quint64 m_flushesDone = 0;
    // A flush that was not done in time: the writer is held.
    bool m_held = false;
    bool m_stopping = false;
    bool m_forgotten = false;
    quint64 m_writes = 0;
    QStringList m_notices;
    std::function<void(const QString&)> m_onNotice;
    std::thread m_writer;

    // The writer thread's own (and the constructor's): the file as last read
    // or written, the files writes took away, and what an edit in one of
    // them held.
    SettingsFile::Found m_known;
    // A file that could be neither read nor set aside is never written.
    bool m_protected = false;
    std::vector<Displaced> m_displaced;
    std::optional<LateEdit> m_lateEdit;
    quint64 m_generation = 0;
    quint64 m_takenGeneration = 0;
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
