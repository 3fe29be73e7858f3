#pragma once

// The login shell of tiles that log their input: the terminal's child turns
// raw, says "ready", then writes every byte it gets into a file of its
// session's own, so a test reads exactly what reached each terminal.
#include "sessions/ClaudeCLI.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

#include <filesystem>

namespace quenmar::test {

class LoggingShell {
public:
    explicit LoggingShell(const TempHome& home) : m_script(home.home() / "rawlog"), m_logs(home.home() / "logs"), m_home(home.home())
    {
        std::filesystem::create_directories(m_logs);
        writeFile(m_script, "#!/bin/sh\nstty raw -echo\nprintf 'ready\\n'\n"
                            "exec cat > \"$KEYLOG/$QUENMAR_SESSION_KEY\"\n");
        ::chmod(m_script.c_str(), 0755);
    }

    // Sessions whose shell is the logging one; claude is not there.
    ClaudeCLI cli() const
    {
        return ClaudeCLI(QStringLiteral("/bin/false"), {{"SHELL", text(m_script)},
                                                        {"PATH", qEnvironmentVariable("PATH")},
                                                        {"HOME", text(m_home)},
                                                        {"KEYLOG", text(m_logs)}});
    }

    // What reached the session's terminal since its shell started.
    QByteArray logOf(const QString& key) const
    {
        QFile file(text(m_logs / key.toStdString()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

    std::filesystem::path m_script;
    std::filesystem::path m_logs;
    std::filesystem::path m_home;
};

}  // namespace quenmar::test
