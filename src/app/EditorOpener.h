#pragma once

#include "platform/ProcessRunner.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class SheetPresenter;

// Opens paths and folders in the editor the user named in the settings. The
// command is taken apart into words as a shell would and started directly,
// without a shell, so nothing in it or in the path is run as shell syntax;
// the editor is looked up on the PATH of the login environment and does not
// become our child. Main thread only.
class EditorOpener {
public:
    // The login environment of the Claude driver, or nothing while it does
    // not exist yet (then the application's own environment holds).
    using EnvironmentSource = std::function<std::optional<ProcessEnvironment>()>;

    EditorOpener(SheetPresenter& sheets, EnvironmentSource environment, std::function<void()> beep = {});

    // A path opened from a terminal: text files and folders go to the
    // editor when one is set, everything else to its default application.
    void openPath(const QString& path, bool isDirectory);
    // The editor started in `folder` on "."; without an editor or a folder
    // only the beep sounds.
    void openFolderInEditor(const QString& folder);

    static constexpr const char* errorTitle = "Claude CLI meldet einen Fehler";

private:
    void start(const QStringList& words, const QString& last, const std::optional<QString>& folder);

    SheetPresenter& m_sheets;
    EnvironmentSource m_environment;
    std::function<void()> m_beep;
};

}  // namespace quenmar
