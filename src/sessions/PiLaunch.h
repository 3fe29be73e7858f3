#pragma once

#include "model/Session.h"
#include "platform/ProcessRunner.h"
#include "sessions/LaunchCommand.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <optional>

namespace quenmar {

// Starting the Pi agent in a session, and the files of Pi's own that the
// application reads or writes below the home folder.
struct PiLaunch {
    // Far beyond Pi's settings and the extension file; a larger one (or
    // anything but a regular file) is not read.
    static constexpr qint64 fileLimit = 1 << 20;

    // The first folder of PATH, then ~/.local/bin, that holds an executable "pi".
    static std::optional<QString> findPiExecutable(const ProcessEnvironment& environment, const QString& home);

    // Pi's default model as "<provider>/<model>", or the model alone. A
    // settings file that is not read is logged by name.
    static std::optional<QString> readPiSettings(const QString& home);
    // The same, read on the pool of the user's files: the file may lie on a
    // mount that stalls. Nothing when that pool is full.
    static std::optional<QFuture<std::optional<QString>>> readPiSettingsLater(const QString& home);

    // Writes the extension file when it differs from `text`; true when the
    // file is current afterwards.
    static bool installPiExtension(const std::optional<QString>& text, const QString& home);

    // PATH with pi's folder in front, unless it is in there already.
    static QString piPathVariable(const QString& piPath, const std::optional<QString>& path);

    // The extension carried inside the application; read once.
    static const std::optional<QString>& piExtensionSource();

    // The command of a Pi session; adds Pi's variables to `environment`.
    // `firstPrompt` was taken out of the manager's waiting prompts.
    static LaunchCommand startPiSession(const Session& session, const QString& key, ProcessEnvironment& environment,
                                        const std::optional<QString>& firstPrompt, const QString& home);
};

}  // namespace quenmar
