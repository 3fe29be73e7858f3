#pragma once

#include <QString>
#include <QUrl>

namespace quenmar {

// Where a user without the claude executable finds it: the set-up page of
// its documentation, and the command that installs it. The command is only
// ever copied for the user, never run.
const QUrl& claudeSetupDocsURL();
QString claudeInstallCommand();

}  // namespace quenmar
