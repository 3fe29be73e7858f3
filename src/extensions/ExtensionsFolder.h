#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// The folder given by "--extensions-dir <path>" (the first such argument,
// the program path included in `arguments`), else by QUENMAR_EXTENSIONS_DIR,
// as a clean absolute path with a leading "~" expanded; nothing when neither
// is given or the given text is blank.
std::optional<QString> extensionsFolderOverride(const QStringList& arguments,
                                                const QMap<QString, QString>& environment);

// The extensions folder of this process: the override, else
// ~/.config/quenmar/extensions. Resolved once, at first use.
QString extensionsFolder();

}  // namespace quenmar
