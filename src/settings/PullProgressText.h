#pragma once

#include <QString>

#include <cstdint>

namespace quenmar {

// The line of a running download: the server's status while the size is
// unknown, else "42 % · 1,2 GB / 2,9 GB" in decimal units.
// A byte count in decimal units as file sizes read, without trailing zeros:
// "999 bytes", "1.5 GB", "3 GB", in the interface's language.
QString decimalFileSize(std::int64_t bytes);

QString pullProgressText(const QString& status, std::int64_t completed, std::int64_t total);

}  // namespace quenmar
