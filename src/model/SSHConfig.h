#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// The host names the ssh client configuration at `topFile` declares, in the
// order of declaration, each once: the words of its Host lines without
// patterns or negations, following Include lines (relative paths against the
// top file's folder, each file read once). Unreadable files give nothing.
QStringList loadSSHHosts(const QString& topFile);

}  // namespace quenmar
