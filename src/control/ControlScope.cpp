/*
 * Decides what a request may name and touch. Both permission checks first resolve the word against
 * the scope and then compare the result with the caller, reading the user's setting afresh on each
 * call. They hand back copies from the scope, so changes have to go through the store.
 */
#include "control/ControlScope.h"

#include "control/TargetResolution.h"
#include "core/ControlParser.h"
#include "model/Settings.h"

#include <QFileInfo>

namespace quenmar {

namespace {

// Ends both refusals, so the user learns which setting would allow the command.
const QString settingName = QStringLiteral("(Einstellung „Sessions dürfen andere Sessions steuern“)");

}  // namespace

ControlResult<Session> checkControlPermission(const ControlScope& scope, const std::optional<QString>& target)
{
    auto session = resolveSessionTarget(target, scope.sessions, scope.caller, scope.focused);
    // The failed lookup is tested first, because the later conditions read the session; its own
    // error is returned unchanged.
    if (!session || !scope.caller || Settings::controlOtherSessions() || session->id == *scope.caller)
        return session;
    // One common group is enough. With groups {a, b} and {c}, caller a reaches b but not c.
    for (const Group& group : scope.groups)
        if (group.sessionIds.contains(*scope.caller) && group.sessionIds.contains(session->id))
            return session;
    return controlFailure((QStringLiteral("„") + session->title() + QStringLiteral("“ gehört nicht zur Gruppe dieser Session ")
                           + settingName)
                              .toStdString());
}

ControlResult<Group> checkControlPermission(const ControlScope& scope, const std::optional<QString>& target,
                                            bool check)
{
    auto group = resolveGroupTarget(target, scope.groups, scope.sessions, scope.caller, scope.focused);
    // With check false only the lookup counts.
    if (!group || !check || !scope.caller || Settings::controlOtherSessions()
        || group->sessionIds.contains(*scope.caller))
        return group;
    return controlFailure(
        (QStringLiteral("Gruppe „") + group->name + QStringLiteral("“ ist nicht die dieser Session ") + settingName)
            .toStdString());
}

std::optional<QString> optionalText(const std::optional<std::string>& text)
{
    // An empty string stays a present value; only a missing word becomes nullopt.
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

namespace {

// The kernel's own trees: a session started there would work in a process's
// or a device's folder, never in a project.
bool isBelowSystemTree(const QString& path)
{
    // Matches the tree itself or a path below it: "/proc/1" is caught, "/process" is not.
    for (const QLatin1StringView tree : {QLatin1StringView("/proc"), QLatin1StringView("/sys"), QLatin1StringView("/dev")}) {
        if (path == tree || path.startsWith(tree + u'/'))
            return true;
    }
    return false;
}

}  // namespace

ControlResult<QString> controlFolder(const QString& word, const QString& cwd)
{
    const QString path =
        QString::fromStdString(resolveFolderArgument(word.toStdString(), cwd.toStdString()));
    const QFileInfo info(path);
    // Tested as named and with links resolved, so a link that leads into /proc is refused too.
    if (!info.isDir() || isBelowSystemTree(path) || isBelowSystemTree(info.canonicalFilePath()))
        return controlFailure("kein Ordner: " + path.toStdString());
    // The path keeps its links; the resolved form serves only the test.
    return path;
}

}  // namespace quenmar
