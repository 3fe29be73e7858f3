#pragma once

#include "accounts/UsageSample.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quenmar {

// The append-only record of measured usage, `usage-history.jsonl` in the
// profile's data folder: one compact JSON line per sample. The file is never
// rewritten or shortened. Lives on the main thread.
class UsageHistory : public QObject {
public:
    static constexpr auto fileName = "usage-history.jsonl";
    // The file is read in blocks of this size.
    static constexpr qsizetype blockSize = 1 << 20;
    // A line this program writes is about a hundred bytes; a longer one is
    // passed over unread, so a damaged file cannot take the memory.
    static constexpr qsizetype lineLimit = 64 * 1024;
    static constexpr qsizetype typicalLine = 90;

    explicit UsageHistory(QString path, QObject* parent = nullptr);

    // The current profile's history, made on first use.
    static UsageHistory& shared();

    const QString& path() const { return m_path; }

    // Adds one line, unless all three percentages are missing. The line goes
    // to the end of the file in one write; a failure drops it silently.
    void append(const UsageSample& sample);
    // Every sample of the file, bad lines skipped, plus those appended since;
    // read once off the main thread, then kept. Finishes on the main thread.
    QFuture<QList<UsageSample>> load();

    // The samples of the file at `path`, in order; anything but a regular
    // file reads as empty.
    static QList<UsageSample> readFile(const QString& path);

private:
    QString m_path;
    std::optional<QList<UsageSample>> m_loaded;
};

}  // namespace quenmar
