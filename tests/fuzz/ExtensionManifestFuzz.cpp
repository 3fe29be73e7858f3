// Feeds arbitrary file contents to the manifest decoder. It may refuse a
// manifest but never crash, and a manifest it accepts writes out to JSON
// that reads back to the same manifest.
#include "extensions/ExtensionManifest.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quenmar::ExtensionManifest;
    const auto manifest =
        ExtensionManifest::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!manifest)
        return 0;
    const QByteArray written = QJsonDocument(manifest->toJson()).toJson(QJsonDocument::Compact);
    if (ExtensionManifest::decode(written) != manifest)
        std::abort();
    return 0;
}
