#pragma once

#include "extensions/ExtensionManifest.h"
#include "platform/DeferredText.h"

#include <QString>

#include <optional>

namespace quenmar {

// One sub-folder of the extensions folder, with what keeps it from running.
struct FoundExtension {
    QString name;  // the folder's own name
    QString dir;   // the folder's absolute path
    std::optional<ExtensionManifest> manifest;  // nothing: quenmar.json missing or unreadable
    std::optional<DeferredText> problem;        // nothing: the extension may run

    bool operator==(const FoundExtension&) const = default;
};

}  // namespace quenmar
