#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace quenmar {

// Claude Code's login on Linux: `.credentials.json` in its configuration
// folder. Reads and writes run as pool tasks; continue on the caller's thread
// with `.then(contextObject, ...)`. The text is a secret: nothing here logs it.
class ClaudeLoginFile {
public:
    static constexpr auto fileName = ".credentials.json";
    // A login is a few kilobytes; anything larger is not one.
    static constexpr qint64 sizeLimit = 1 << 20;

    explicit ClaudeLoginFile(QString folder);

    const QString& folder() const { return m_folder; }
    QString path() const;

    // The file's text; nothing when it is missing, unreadable or blank, and
    // (logged) when it is not a regular file or larger than `sizeLimit`.
    QFuture<std::optional<QString>> read() const;
    // Replaces the file as a whole: a new 0600 file in the same folder,
    // written and flushed, renamed over the old one, the folder flushed. A
    // crash leaves the old or the new text, never a mix. A missing folder is
    // made 0700. True when the new text is in place.
    QFuture<bool> write(const QString& text) const;

    // The same, blocking: for code already on a pool thread.
    std::optional<QString> readNow() const;
    bool writeNow(const QString& text) const;

private:
    QString m_folder;
};

}  // namespace quenmar
