/*
 * Starts Ollama by one of two routes, as a detached process whose later fate is not watched.
 * open() looks for the unit file in the user folders first, then in the system folders, and turns
 * to the plain binary when neither holds one. A user unit therefore wins even where a system unit
 * exists as well. Both programs are looked up on the PATH of the environment handed in, not on
 * this process's own, and the child runs in that environment.
 */
#include "localmodels/OllamaLauncher.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace quenmar {

namespace {

const QString unitName = QStringLiteral("ollama.service");

bool unitIn(const QStringList& folders)
{
    // exists() follows symbolic links: a unit linked to /dev/null counts as present, a dangling
    // link does not.
    return std::ranges::any_of(folders, [](const QString& folder) { return QFileInfo::exists(folder + u'/' + unitName); });
}

QProcessEnvironment processEnvironment(const ProcessEnvironment& environment)
{
    QProcessEnvironment result;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

bool startDetached(const QString& program, const QStringList& arguments, const ProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(processEnvironment(environment));
    // The child outlives this call, so it must not hold on to this program's terminal or pipes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace

bool OllamaLauncher::isLoopbackHost(const QString& host)
{
    return host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1") ||
           host == QLatin1StringView("::1");
}

QStringList OllamaLauncher::userUnitFolders(const ProcessEnvironment& environment)
{
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    const QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    const QString data = environment.value(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return {config + QStringLiteral("/systemd/user"), QStringLiteral("/etc/systemd/user"),
            data + QStringLiteral("/systemd/user"), QStringLiteral("/usr/local/lib/systemd/user"),
            QStringLiteral("/usr/lib/systemd/user"), QStringLiteral("/lib/systemd/user")};
}

QStringList OllamaLauncher::systemUnitFolders()
{
    return {QStringLiteral("/etc/systemd/system"), QStringLiteral("/usr/local/lib/systemd/system"),
            QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/lib/systemd/system")};
}

bool OllamaLauncher::open(const ProcessEnvironment& environment, const QUrl& base)
{
    const QStringList path = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    if (unitIn(userUnitFolders(environment))) {
        const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"), path);
        // No fall-through to "ollama serve" here: the machine has a unit, and a loose server would
        // run beside it.
        if (systemctl.isEmpty())
            return false;
        qCInfo(lcLocalModels) << "Ollama wird über systemd gestartet";
        return startDetached(systemctl, {QStringLiteral("--user"), QStringLiteral("start"), unitName}, environment);
    }
    if (unitIn(systemUnitFolders()))
        return false;
    const QString ollama = QStandardPaths::findExecutable(QStringLiteral("ollama"), path);
    if (ollama.isEmpty())
        return false;
    ProcessEnvironment served = environment;
    const QString host = base.host().contains(u':') ? u'[' + base.host() + u']' : base.host();
    served.insert(QStringLiteral("OLLAMA_HOST"), host + u':' + QString::number(base.port(11434)));
    qCInfo(lcLocalModels) << "ollama serve gestartet für" << host;
    return startDetached(ollama, {QStringLiteral("serve")}, served);
}

}  // namespace quenmar
