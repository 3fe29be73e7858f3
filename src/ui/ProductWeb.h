#pragma once

#include <QString>

namespace quenmar {

// The product's web host and the addresses the application links to or
// fetches from it. Each address is a setting of the profile, so a test or a
// mirror points elsewhere; the defaults all lie on the one host.
struct ProductWeb {
    static constexpr auto host = "quenmar.ostrel.de";
    static constexpr auto updateManifestKey = "update.manifestURL";
    static constexpr auto makerNameKey = "about.makerName";
    static constexpr auto makerURLKey = "about.makerURL";
    static constexpr auto extensionsPageKey = "about.extensionsURL";

    // "https://<host>/download/latest.json" unless the setting holds a text.
    static QString updateManifestURL();
    // "https://<host>/extensions"; the about overlay and the extensions panel link to it.
    static QString extensionsPageURL();
    static QString makerName();
    static QString makerURL();
    // An address without its scheme and trailing "/", as a link's label.
    static QString label(const QString& url);
};

}  // namespace quenmar
