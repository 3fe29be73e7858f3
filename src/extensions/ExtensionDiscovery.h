#pragma once

#include "extensions/FoundExtension.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// Far beyond any manifest; a larger one keeps its extension from running.
inline constexpr qint64 manifestSizeLimit = 1 << 20;

// Every non-hidden sub-folder of `folder`, sorted by the Unicode scalar
// values of the names' composed forms; empty when the folder cannot be listed.
QList<FoundExtension> discoverExtensions(const QString& folder);

// What keeps the extension in `dir` from running, checked in a fixed order
// (manifest, name, interface version, init.lua, ownership), or nothing.
std::optional<DeferredText> validateExtension(const QString& name, const QString& dir,
                                         const std::optional<ExtensionManifest>& manifest);

// Every "*.lua" below `dir`, hidden files and folders left out, depth first
// in the order the file system lists them.
QStringList extensionLuaFiles(const QString& dir);

}  // namespace quenmar
