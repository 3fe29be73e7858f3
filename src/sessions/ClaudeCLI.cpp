#include "sessions/ClaudeCLI.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

namespace quenmar {

namespace {

constexpr double shellTimeLimit = 10;

QString trimmed(const QString& text)
{
    return text.trimmed();
}

ProcessEnvironment applicationEnvironment()
{
    ProcessEnvironment environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString& name : own.keys())
        environment.insert(name, own.value(name));
    return environment;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ClaudeCLI", text);
}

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

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString CLIError::description() const
{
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
    text = trimmed(text);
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
    static const QRegularExpression dotted(QStringLiteral("\\d+\\.\\d+\\.\\d+"));
    const auto match = dotted.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QList<int> numbers;
    for (const QString& piece : match.captured().split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    return Version{numbers[0], numbers[1], numbers[2]};
}

ClaudeCLI::ClaudeCLI(QString binary, ProcessEnvironment environment)
    : m_binary(std::move(binary)), m_environment(std::move(environment))
{
    for (const char* name : removedVariables)
        m_environment.remove(QLatin1String(name));
    m_environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    m_environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (!m_environment.contains(QStringLiteral("LANG")))
        m_environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
}

QString ClaudeCLI::configDirectory() const
{
    const auto found = m_environment.constFind(QStringLiteral("CLAUDE_CONFIG_DIR"));
    if (found != m_environment.constEnd())
        return *found;
    return QDir::homePath() + QStringLiteral("/.claude");
}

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
    if (!result)
        return std::unexpected(CLIError{command, -1, QString(), QString::fromStdString(result.error().message)});
    if (result->status != 0)
        return std::unexpected(CLIError{command, result->status, result->output, std::nullopt});
    return result->output;
}

QFuture<std::expected<QString, ClaudeFailure>> ClaudeCLI::run(const QStringList& arguments,
                                                             const std::optional<QString>& workingFolder) const
{
    return QtConcurrent::run([self = *this, arguments, workingFolder] { return self.runNow(arguments, workingFolder); });
}

std::optional<VersionProblem> ClaudeCLI::checkVersionNow() const
{
    const auto output = runNow({QStringLiteral("--version")});
    if (!output)
        return VersionProblem{tr("%1: claude --version fehlgeschlagen: %2").arg(m_binary, errorSummary(output.error())),
                              true};
    const auto version = parseVersion(*output);
    if (!version)
        return VersionProblem{
            tr("%1: claude --version liefert kein erkennbares Versionsformat: %2").arg(m_binary, trimmed(*output)),
            true};
    if (*version < testedVersion)
        return VersionProblem{tr("claude %1: älter als die von Quenmar getestete Version %2, bitte mit „claude "
                                 "update“ aktualisieren")
                                  .arg(version->text(), testedVersion.text()),
                              false};
    return std::nullopt;
}

QFuture<std::optional<VersionProblem>> ClaudeCLI::checkVersion() const
{
    return QtConcurrent::run([self = *this] { return self.checkVersionNow(); });
}

std::expected<QList<Agent>, ClaudeFailure> ClaudeCLI::decodeAgents(const QString& output)
{
    const qsizetype start = output.indexOf(u'[');
    if (start < 0)
        return QList<Agent>();
    const nlohmann::json document =
        nlohmann::json::parse(output.mid(start).toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_array())
        return std::unexpected(Error{"Die Agentenliste von claude ist kein JSON-Array"});
    QList<Agent> agents;
    for (const auto& element : document) {
        auto agent = Agent::fromJson(element);
        if (!agent)
            return std::unexpected(Error{"Die Agentenliste von claude enthält einen unlesbaren Eintrag"});
        agents.append(*agent);
    }
    return agents;
}

std::expected<QList<Agent>, ClaudeFailure> ClaudeCLI::listAgentsNow() const
{
    const auto output = runNow({QStringLiteral("agents"), QStringLiteral("--json"), QStringLiteral("--all")});
    if (!output)
        return std::unexpected(output.error());
    return decodeAgents(*output);
}

QFuture<std::expected<QList<Agent>, ClaudeFailure>> ClaudeCLI::listAgents() const
{
    return QtConcurrent::run([self = *this] { return self.listAgentsNow(); });
}

ProcessEnvironment parseLoginEnvironment(const QString& output, const ProcessEnvironment& base)
{
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList pieces = output.split(QChar(u'\0'));
    if (pieces.size() < 2)
        return base;
    ProcessEnvironment environment = base;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype equals = pieces[i].indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = pieces[i].left(equals);
        if (!validName.match(name).hasMatch())
            continue;
        environment.insert(name, pieces[i].mid(equals + 1));
    }
    return environment;
}

QString loginShell()
{
    if (isExecutableFile(QStringLiteral("/bin/zsh")))
        return QStringLiteral("/bin/zsh");
    const QString shell = qEnvironmentVariable("SHELL");
    if (shell.startsWith(u'/') && isExecutableFile(shell))
        return shell;
    return QStringLiteral("/bin/sh");
}

ClaudeCLI locateClaudeBinaryNow()
{
    const ProcessEnvironment base = applicationEnvironment();
    ProcessEnvironment login = base;
    if (const auto output = runShell({QStringLiteral("-lc"), QStringLiteral("printf '\\0'; exec env -0")}, std::nullopt))
        login = parseLoginEnvironment(*output, base);

    const QString fallback = QDir::homePath() + QStringLiteral("/.local/bin/claude");
    QString binary = fallback;
    if (!isExecutableFile(fallback)) {
        const auto answer = runShell({QStringLiteral("-lc"), QStringLiteral("command -v claude")}, login);
        if (answer && trimmed(*answer).startsWith(u'/'))
            binary = trimmed(*answer);
    }
    qCInfo(lcCli).noquote() << "claude binary:" << binary;
    return ClaudeCLI(binary, login);
}

QFuture<ClaudeCLI> locateClaudeBinary()
{
    return QtConcurrent::run(&locateClaudeBinaryNow);
}

}  // namespace quenmar
