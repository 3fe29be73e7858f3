/*
 * Gives the workspace tests an isolated world: settings go to a file in a temporary home, and each
 * workspace sits in a window the fixture owns. A test first fills `sessions` and `groups`, then
 * builds a workspace, which gets that model once; later changes to the lists reach it only through
 * another `updateModel`. Tests that want shells start the manager before the workspace, since its
 * pointer is handed over at creation.
 */
#pragma once

#include "model/Group.h"
#include "model/Session.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/ClaudeCLI.h"
#include "ui/ThemeNotifier.h"
#include "workspace/CellView.h"
#include "workspace/WorkspaceView.h"

#include "support/TempHome.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

namespace quenmar::test {

inline QString qpath(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// A temporary home and settings store, the dark theme at scale 1, a project
// folder, and sessions "a" … in one group in tree order. `startShells` adds
// a real attach manager whose "shell-" sessions run /bin/sh in ptys.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest()
    {
        ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
        std::filesystem::create_directories(project());
    }
    ~WorkspaceTest() override
    {
        // The views go first: each is a child of its window and holds a raw pointer to the
        // manager, which must not dangle.
        windows.clear();
        if (manager) {
            // The negative pid signals the whole process group, so children started by a shell die
            // with it.
            for (const QString& key : manager->terminalKeys())
                ::kill(-manager->terminal(key)->processId(), SIGKILL);
            manager.reset();
        }
        // The notifier is a process-wide singleton, so a theme or scale set by one test would
        // otherwise carry over into the next.
        ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    }

    std::filesystem::path project() const { return home.home() / "project"; }

    Session session(const QString& key) const
    {
        Session s;
        s.id = key;
        s.sessionId = key;
        s.cwd = qpath(project());
        s.name = key;
        // Milliseconds since the epoch, 300 000 before now.
        s.startedAt = double(QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000);
        return s;
    }
    // Sessions of the given keys, all in one group in this order.
    void useSessions(const QStringList& keys)
    {
        sessions.clear();
        for (const QString& key : keys)
            sessions << session(key);
        Group group;
        group.id = u"g"_qs;
        group.name = u"projekt"_qs;
        group.color = u"#89b4fa"_qs;
        group.sessionIds = keys;
        groups = {group};
    }

    // A workspace of 1000 × 600 in a window of its own, shown.
    WorkspaceView& makeWorkspace(const QString& suffix = {}, bool shown = true,
                                 const Clock& clock = Clock::system())
    {
        auto window = std::make_unique<QWidget>();
        window->resize(1000, 600);
        // The window owns the workspace as its parent, so the returned reference is valid until
        // `windows` is cleared.
        auto* workspace = new WorkspaceView(suffix, window.get(), clock);
        workspace->setGeometry(0, 0, 1000, 600);
        workspace->attach = manager.get();
        if (shown)
            window->show();
        workspace->updateModel(groups, sessions);
        windows.push_back(std::move(window));
        return *workspace;
    }

    void startShells()
    {
        manager = std::make_unique<AttachManager>(ClaudeCLI(u"/bin/false"_qs, {{u"PATH"_qs, u"/usr/bin:/bin"_qs},
                                                                               {u"HOME"_qs, qpath(home.home())},
                                                                               {u"SHELL"_qs, u"/bin/sh"_qs},
                                                                               {u"PS1"_qs, u"$ "_qs}}));
    }

    // Declaration order matters: the store's path comes from `home` and the redirect refers to
    // `store`, and destruction runs the other way round.
    TempHome home;
    SettingsDefaults store{qpath(home.configHome() / "test.json")};
    SettingsDefaults::Redirect redirect{store};
    QList<Session> sessions;
    QList<Group> groups;
    std::unique_ptr<AttachManager> manager;
    std::vector<std::unique_ptr<QWidget>> windows;
};

}  // namespace quenmar::test
