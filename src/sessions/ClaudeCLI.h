#pragma once

#include "core/Agent.h"
#include "core/Error.h"
#include "platform/ProcessRunner.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

namespace quenmar {

// A `claude` command that exited with a non-zero status, or could not start.
struct CLIError {
    QString command;  // "claude " + the arguments
    int status = 0;
    QString output;
    std::optional<QString> launchError;  // set when claude did not start at all

    // "<command> → exit <status>: <output trimmed>"
    QString description() const;
};

// A failed `claude` command, or output that did not decode.
using ClaudeFailure = std::variant<CLIError, Error>;

// The first non-empty line of the failure's output or message.
QString errorSummary(const ClaudeFailure& failure);

struct Version {
    int major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
    QString text() const;
};
std::optional<Version> parseVersion(const QString& text);

// A problem the version check found: an error (the check failed) or a
// warning (an older version than the one we test with).
struct VersionProblem {
    QString message;
    bool isError = false;
    bool operator==(const VersionProblem&) const = default;
};

// The resolved `claude` executable and the environment every agent process
// receives. Immutable; usable from any thread.
class ClaudeCLI {
public:
    static constexpr Version testedVersion{2, 1, 273};
    static constexpr double commandTimeLimit = 60;

    // Applies the environment rules: Claude's own markers removed, TERM and
    // COLORTERM set, LANG defaulted.
    ClaudeCLI(QString binary, const ProcessEnvironment& environment);

    const QString& binary() const { return m_binary; }
    const ProcessEnvironment& environment() const { return m_environment; }
    // CLAUDE_CONFIG_DIR of the environment, else ~/.claude.
    QString configDirectory() const;

    // Runs `claude` with the arguments (60 s limit); the output on success.
    QFuture<std::expected<QString, ClaudeFailure>> run(const QStringList& arguments,
                                                      const std::optional<QString>& workingFolder = {}) const;
    QFuture<std::optional<VersionProblem>> checkVersion() const;
    QFuture<std::expected<QList<Agent>, ClaudeFailure>> listAgents() const;

    // The same, blocking: for code already on a pool thread.
    std::expected<QString, ClaudeFailure> runNow(const QStringList& arguments,
                                                 const std::optional<QString>& workingFolder = {}) const;
    std::optional<VersionProblem> checkVersionNow() const;
    std::expected<QList<Agent>, ClaudeFailure> listAgentsNow() const;

    // The agents list: the JSON array after whatever the command printed first.
    static std::expected<QList<Agent>, ClaudeFailure> decodeAgents(const QString& output);

private:
    QString m_binary;
    ProcessEnvironment m_environment;
};

// The environment variable naming the `claude` to run before any other.
inline constexpr const char* claudeBinaryVariable = "QUENMAR_CLAUDE";

// Asks the login shell for the environment a terminal would have and for
// the location of `claude`, unless QUENMAR_CLAUDE names an executable; never
// fails.
QFuture<ClaudeCLI> locateClaudeBinary();
ClaudeCLI locateClaudeBinaryNow();

// The login environment from `env -0` output behind a NUL marker, laid over
// `base`; anything before the marker is the shell's own chatter.
ProcessEnvironment parseLoginEnvironment(const QString& output, const ProcessEnvironment& base);

// The shell that answers like a login terminal: /bin/zsh where it exists,
// else the user's SHELL, else /bin/sh.
QString loginShell();

}  // namespace quenmar
