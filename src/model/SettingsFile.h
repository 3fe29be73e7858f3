#pragma once

#include "core/FileText.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QFile;

namespace quenmar {

// The settings file on disk, for the one thread that writes it. It is read
// through the regular-file opener, without waiting and under a size limit.
// A write replaces it whole, and only the file it was based on: whatever
// another program put at the path, or wrote into the file, in the meantime
// comes back to the caller instead of being lost.
class SettingsFile {
public:
    // Which file, and whether it changed: identity, size, modification and
    // change time. The system sets the change time at every write and no tool
    // can set it back, so a copy that restores the modification time shows.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp&) const = default;
        bool sameFile(const Stamp& other) const { return device == other.device && inode == other.inode; }
    };

    // One look at a file. It stays open, so the same file can be read again
    // after another one took its place at the path.
    struct Found {
        // Nothing when the file was read.
        std::optional<FileRefusal> refusal;
        QByteArray bytes;
        std::optional<Stamp> stamp;
        std::shared_ptr<QFile> file;

        bool missing() const { return refusal == FileRefusal::missing; }
        // The same file with the same content.
        bool sameAs(const Found& other) const;
        // The same, and untouched since: no write, no copy over it.
        bool untouchedSince(const Found& other) const
        {
            return sameAs(other) && stamp == other.stamp;
        }
    };

    // What a replacement did.
    struct Replaced {
        enum class Outcome {
            written,
            // Another file is at the path now than the one the text was
            // based on: read it and try again.
            moved,
            failed,
        };
        Outcome outcome = Outcome::failed;
        // Why it failed, as the system said (an `errno` value).
        int error = 0;
        // The written file, taken from the file itself.
        std::optional<Stamp> stamp;
        // The file the write took away from the path, open and without a
        // name: when it is not the one the text was based on, another
        // program put it there just before.
        std::optional<Found> displaced;
        // Where a displaced file that could not be taken went instead, and why.
        std::optional<QString> displacedAside;
        FileRefusal displacedRefusal = FileRefusal::notRegular;
    };

    SettingsFile(QString path, qint64 sizeLimit);

    const QString& path() const { return m_path; }
    Found read() const;
    // The file of `found` again, through its open descriptor.
    Found readAgain(const Found& found) const;
    // Puts `text` at the path in place of `basis`, the file it was made from
    // (one that is `missing` when there was none), with the same permissions.
    Replaced replace(const QByteArray& text, const Found& basis) const;

    // Moves what is at the path aside (see `JSONFile::quarantineCorruptFile`);
    // where it went.
    std::optional<QString> setAside() const;
    // Keeps `bytes` under the next free quarantine name, for a file that has
    // no name any more.
    std::optional<QString> setAsideCopy(const QByteArray& bytes) const;

private:
    Found readOpened(std::shared_ptr<QFile> file) const;
    Replaced exchange(const QString& temporary, const QString& target) const;

    QString m_path;
    qint64 m_sizeLimit;
};

}  // namespace quenmar
