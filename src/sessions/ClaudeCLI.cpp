/*
 * Finds the `claude` executable, runs it and turns its exit codes and text output into typed
 * results. locateClaudeBinaryNow builds a ClaudeCLI from the login shell's environment; runNow
 * then does the launching, and checkVersionNow and listAgentsNow give it fixed arguments and parse
 * what it printed. The variants that return a future run the same blocking calls on programPool().
 * A failure travels as a ClaudeFailure, which errorSummary reduces to one line for messages.
 */
#include "sessions/ClaudeCLI.h"

#include "core/ClaudeEnvironment.h"
#include "core/ClaudeOutput.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/WaitingPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace quenmar {

namespace {

// In seconds, per shell call. locateClaudeBinaryNow makes at most two such calls, so both together
// are given 20 s.
constexpr double shellTimeLimit = 10;

QString trimmed(const QString& text)
{
    return text.trimmed();
}

// Nullopt means the runner reported an error. The exit status is dropped, so a shell that ended
// with a non-zero status still yields its output and the caller has to judge the text.
std::optional<QString> runShell(const QStringList& arguments, const std::optional<ProcessEnvironment>& environment)
{
    ProcessRequest request;
    request.executable = loginShell();
    request.arguments = arguments;
    request.environment = environment;
    request.timeLimit = shellTimeLimit;
    auto result = runProcessWithTimeout(request);
    if (!result)
        return std::nullopt;
    return result->output;
}

// The core functions work on std::map, so an environment goes out through here and comes back
// through fromStd.
std::map<std::string, std::string> toStd(const ProcessEnvironment& environment)
{
    std::map<std::string, std::string> out;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        out.emplace(it.key().toStdString(), it.value().toStdString());
    return out;
}

ProcessEnvironment fromStd(const std::map<std::string, std::string>& environment)
{
    ProcessEnvironment out;
    for (const auto& [name, value] : environment)
        out.insert(QString::fromStdString(name), QString::fromStdString(value));
    return out;
}

// A directory can carry the execute bit too, hence the isFile() test. Both tests follow symbolic
// links, so a link to an executable passes.
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString CLIError::description() const
{
    // The launch error wins over the output, because runNow leaves the output empty when it sets
    // one.
    return command + QStringLiteral(" → exit ") + QString::number(status) + QStringLiteral(": ") +
           trimmed(launchError.value_or(output));
}

QString errorSummary(const ClaudeFailure& failure)
{
    QString text;
    if (const auto* cli = std::get_if<CLIError>(&failure))
        text = cli->launchError.value_or(cli->output);
    else
        text = QString::fromStdString(std::get<Error>(failure).message);
    // Trimming before the split drops leading blank lines: "\n\n  no access\nmore" becomes "no
    // access\nmore", and the summary is "no access".
    text = trimmed(text);
    // The loop returns on its first pass and so takes the first part without an index check. Empty
    // text gives no parts and falls through to the empty result.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        return line.trimmed();
    return text;
}

QString Version::text() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

std::optional<Version> parseVersion(const QString& text)
{
    // The string_view argument selects the core parser over the QString overload defined here. The
    // std::string it views lives until the end of the statement.
    const auto numbers = quenmar::parseVersion(std::string_view(text.toStdString()));
    if (!numbers)
        return std::nullopt;
    return Version{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
}

// The environment rules are applied once, here. runNow and configDirectory read the stored result,
// so later changes to the caller's environment have no effect on this object.
ClaudeCLI::ClaudeCLI(QString binary, const ProcessEnvironment& environment)
    : m_binary(std::move(binary)), m_environment(fromStd(agentEnvironment(toStd(environment))))
{
}

// Looks in the stored environment, not in that of this process, so the folder matches what the
// started `claude` is told.
QString ClaudeCLI::configDirectory() const
{
    const auto found = m_environment.constFind(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (found != m_environment.constEnd())
        return *found;
    return QDir::homePath() + QStringLiteral("/.claude");
}

// Blocks until the runner returns. The error keeps the whole command line, arguments included, so
// whoever shows description() also shows a prompt passed as an argument.
std::expected<QString, ClaudeFailure> ClaudeCLI::runNow(const QStringList& arguments,
                                                        const std::optional<QString>& workingFolder) const
{
    const QString command = QStringLiteral("claude ") + arguments.join(u' ');
    // The arguments may carry a prompt: they stay out of the log.
    if (arguments.value(0) != u"agents")
        qCInfo(lcCli) << "claude <privat>";
    ProcessRequest request;
    request.executable = m_binary;
    request.arguments = arguments;
    request.environment = m_environment;
    request.workingFolder = workingFolder;
    request.timeLimit = commandTimeLimit;
    auto result = runProcessWithTimeout(request);
    // No exit status exists in this case, so -1 stands in for it and the runner's message goes
    // into launchError.
    if (!result)
        return std::unexpected(CLIError{command, -1, QString(), QString::fromStdString(result.error().message)});
    // launchError stays empty here, which makes errorSummary and description() fall back to what
    // the command printed.
    if (result->status != 0)
        return std::unexpected(CLIError{command, result->status, result->output, std::nullopt});
    return result->output;
}

QFuture<std::expected<QString, ClaudeFailure>> ClaudeCLI::run(const QStringList& arguments,
                                                             const std::optional<QString>& workingFolder) const
{
    // The lambda holds copies of the object, the arguments and the folder, because the caller may
    // have dropped them by the time a pool thread gets to the work.
    return QtConcurrent::run(&programPool(), [self = *this, arguments, workingFolder] { return self.runNow(arguments, workingFolder); });
}

// Nullopt means the version is recent enough. A command that failed or printed no version is an
// error; an old version is only a warning.
std::optional<VersionProblem> ClaudeCLI::checkVersionNow() const
{
    const auto output = runNow({QStringLiteral("--version")});
    if (!output)
        return VersionProblem{localized("%1: claude --version fehlgeschlagen: %2").arg(m_binary, errorSummary(output.error())),
                              true};
    const auto version = parseVersion(*output);
    if (!version)
        return VersionProblem{
            localized("%1: claude --version liefert kein erkennbares Versionsformat: %2").arg(m_binary, trimmed(*output)),
            true};
    // Compares major, then minor, then patch as numbers: 2.1.99 is older than 2.1.273, although a
    // text comparison would say the opposite. An equal or newer version passes without a message.
    if (*version < testedVersion)
        return VersionProblem{localized("claude %1: älter als die von Quenmar getestete Version %2, bitte mit „claude "
                                 "update“ aktualisieren")
                                  .arg(version->text(), testedVersion.text()),
                              false};
    return std::nullopt;
}

QFuture<std::optional<VersionProblem>> ClaudeCLI::checkVersion() const
{
    return QtConcurrent::run(&programPool(), [self = *this] { return self.checkVersionNow(); });
}

std::expected<QList<Agent>, ClaudeFailure> ClaudeCLI::decodeAgents(const QString& output)
{
    auto agents = decodeAgentList(output.toStdString());
    if (!agents)
        return std::unexpected(agents.error());
    return QList<Agent>(agents->begin(), agents->end());
}

std::expected<QList<Agent>, ClaudeFailure> ClaudeCLI::listAgentsNow() const
{
    // `agents` as the first argument is what keeps runNow from writing its log line for this call.
    const auto output = runNow({QStringLiteral("agents"), QStringLiteral("--json"), QStringLiteral("--all")});
    if (!output)
        return std::unexpected(output.error());
    return decodeAgents(*output);
}

QFuture<std::expected<QList<Agent>, ClaudeFailure>> ClaudeCLI::listAgents() const
{
    return QtConcurrent::run(&programPool(), [self = *this] { return self.listAgentsNow(); });
}

ProcessEnvironment parseLoginEnvironment(const QString& output, const ProcessEnvironment& base)
{
    // The local keeps the bytes alive while the parser reads them through a view. String and view
    // both carry a length, so the NUL bytes that separate the entries don't cut the text short.
    const std::string bytes = output.toStdString();
    return fromStd(quenmar::parseLoginEnvironment(std::string_view(bytes), toStd(base)));
}

QString loginShell()
{
    if (isExecutableFile(QStringLiteral("/bin/zsh")))
        return QStringLiteral("/bin/zsh");
    // A relative SHELL would depend on the current folder, so an absolute path is required.
    // /bin/sh is the last resort and is returned without a check.
    const QString shell = qEnvironmentVariable("SHELL");
    if (shell.startsWith(u'/') && isExecutableFile(shell))
        return shell;
    return QStringLiteral("/bin/sh");
}

ClaudeCLI locateClaudeBinaryNow()
{
    const ProcessEnvironment base = applicationEnvironment();
    // Starts as the application's own environment and stays that way when the shell call below
    // gives no result.
    ProcessEnvironment login = base;
    // The printed NUL marks where the environment begins, after whatever the profile scripts
    // wrote. `env -0` ends entries with NUL instead of a newline, so values that span several
    // lines stay whole.
    if (const auto output = runShell({QStringLiteral("-lc"), QStringLiteral("printf '\\0'; exec env -0")}, std::nullopt))
        login = parseLoginEnvironment(*output, base);

    // A copy named by the one who starts the application comes first, so a
    // freshly built checkout can use the Claude Code its setup installed.
    const QString named = qEnvironmentVariable(claudeBinaryVariable);
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/bin/claude");
    QString binary = fallback;
    // The order is the named copy, then ~/.local/bin/claude, then the shell's answer. The second
    // shell call is made only when the first two are not executable.
    if (named.startsWith(u'/') && isExecutableFile(named)) {
        binary = named;
    } else if (!isExecutableFile(fallback)) {
        // Runs with the login environment, so the search uses that PATH. `command -v` can also
        // answer with an alias or a bare name; such an answer lacks the leading slash and is
        // passed over. `binary` then keeps the fallback path, and the failure shows when a command
        // is first run.
        const auto answer = runShell({QStringLiteral("-lc"), QStringLiteral("command -v claude")}, login);
        if (answer && trimmed(*answer).startsWith(u'/'))
            binary = trimmed(*answer);
    }
    qCInfo(lcCli).noquote() << "claude binary:" << binary;
    return ClaudeCLI(binary, login);
}

QFuture<ClaudeCLI> locateClaudeBinary()
{
    return QtConcurrent::run(&programPool(), &locateClaudeBinaryNow);
}

}  // namespace quenmar
