/*
 * Turns a clicked path or a folder into a started editor process. Both public methods first split
 * the editor setting into words, report a malformed setting in a sheet and hand usable words to
 * one shared start step. That step picks the environment, locates the program, builds the argument
 * list and starts it, with an error sheet for either failure.
 */
#include "app/EditorOpener.h"

#include "core/Relaunch.h"
#include "model/Settings.h"
#include "platform/ClickedPath.h"
#include "platform/CommandWords.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/Opener.h"
#include "ui/SheetPresenter.h"

#include <QApplication>

#include <string>
#include <vector>

namespace quenmar {
namespace {

// Flattens the map into the "NAME=value" form a process start takes: the key LANG with the value C
// becomes "LANG=C".
std::vector<std::string> environmentLines(const ProcessEnvironment& environment)
{
    std::vector<std::string> lines;
    for (auto it = environment.begin(); it != environment.end(); ++it)
        lines.push_back((it.key() + u'=' + it.value()).toStdString());
    return lines;
}

// The editor's words; none when no editor is set or it is malformed.
Result<QStringList> editorWords()
{
    return CommandWords::split(Settings::editorCommand().trimmed());
}

}  // namespace

// An empty beep is replaced by the application's own, so later calls need no check.
EditorOpener::EditorOpener(SheetPresenter& sheets, EnvironmentSource environment, std::function<void()> beep)
    : m_sheets(sheets), m_environment(std::move(environment)), m_beep(beep ? std::move(beep) : [] { QApplication::beep(); })
{
}

void EditorOpener::openPath(const QString& path, bool isDirectory)
{
    const Result<QStringList> words = editorWords();
    if (!words) {
        m_sheets.showError(QString::fromStdString(words.error().message), localized(errorTitle));
        return;
    }
    // No words means no editor is set. The test also guards start, which takes words.first()
    // unconditionally.
    if (!words->isEmpty() && isTextFile(path, isDirectory)) {
        start(*words, path, std::nullopt);
        return;
    }
    if (const auto opened = Opener::open(path); !opened)
        qCWarning(lcApp).noquote() << QString::fromStdString(opened.error().message);
}

void EditorOpener::openFolderInEditor(const QString& folder)
{
    const Result<QStringList> words = editorWords();
    if (!words) {
        m_sheets.showError(QString::fromStdString(words.error().message), localized(errorTitle));
        return;
    }
    if (words->isEmpty() || folder.isEmpty()) {
        m_beep();
        return;
    }
    // The argument is "." because the folder itself travels as the start place.
    start(*words, QStringLiteral("."), folder);
}

void EditorOpener::start(const QStringList& words, const QString& last, const std::optional<QString>& folder)
{
    // Asked on each start, so a login environment that appears later is picked up.
    const std::optional<ProcessEnvironment> login = m_environment ? m_environment() : std::nullopt;
    const ProcessEnvironment environment = login ? *login : applicationEnvironment();
    const std::optional<QString> program = CommandWords::locate(words.first(), environment, folder.value_or(QString()));
    if (!program) {
        m_sheets.showError(localized("Der Editor „%1“ wurde nicht gefunden.").arg(words.first()), localized(errorTitle));
        return;
    }
    // Only the first word is replaced by the located program. The setting "edit -n" with /a/b.txt
    // gives the located edit, then "-n", then "/a/b.txt".
    std::vector<std::string> argv{program->toStdString()};
    for (qsizetype i = 1; i < words.size(); ++i)
        argv.push_back(words[i].toStdString());
    argv.push_back(last.toStdString());
    StartPlace place{environmentLines(environment), folder ? std::optional(folder->toStdString()) : std::nullopt};
    if (!handOff(argv, false, place))
        m_sheets.showError(localized("Der Editor „%1“ konnte nicht gestartet werden.").arg(*program), localized(errorTitle));
}

}  // namespace quenmar
