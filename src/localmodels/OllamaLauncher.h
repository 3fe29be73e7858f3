#pragma once

#include "platform/ProcessRunner.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quenmar {

// Starts a stopped Ollama service on this machine: its systemd user unit
// when there is one, else "ollama serve" from the search path.
class OllamaLauncher {
public:
    // True when a start was set going. A system unit alone gives false: it
    // needs root, and a user's "ollama serve" would use another model folder.
    static bool open(const ProcessEnvironment& environment, const QUrl& base);

    // "localhost", "127.0.0.1" or "::1", exactly.
    static bool isLoopbackHost(const QString& host);

    // Where systemd looks for user units and for system units.
    static QStringList userUnitFolders(const ProcessEnvironment& environment);
    static QStringList systemUnitFolders();
};

}  // namespace quenmar
