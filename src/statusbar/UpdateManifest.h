#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// The newest release as the product's web host describes it.
struct UpdateManifest {
    QString version;  // its first major.minor.patch triple is compared
    QString url;      // opened in the browser by the offer
    QString sha256;   // only compared
    QStringList notes;

    bool operator==(const UpdateManifest&) const = default;
};

}  // namespace quenmar
