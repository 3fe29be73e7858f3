#pragma once

#include "core/FileText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>

class QFile;

namespace quenmar {

// A few words for a log line or a notice: "keine gewöhnliche Datei" …
QString refusalText(FileRefusal refusal, std::int64_t limit = 0);

// Opens `file` for reading when `path` is a regular file, without waiting
// (see `openRegularFile` of core); the reading is the caller's, with
// whatever bound suits it.
std::expected<void, FileRefusal> openRegularFile(QFile& file, const QString& path);

// The whole file at `path`, opened as above, at most `limit` bytes; one
// that grows past the limit while it is read is refused too.
std::expected<QByteArray, FileRefusal> readRegularFile(const QString& path, std::int64_t limit);

}  // namespace quenmar
