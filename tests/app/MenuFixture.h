#pragma once

// A delegate with one open window whose workspace is fed groups and
// sessions directly, for the menu tests. Every test runs in a process of
// its own, so each settles its own profile and language.
#include "app/AppDelegate.h"
#include "model/Group.h"
#include "model/Session.h"
#include "model/SettingsDefaults.h"
#include "ui/Localization.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quenmar::test {

class MenuFixture : public ::testing::Test {
protected:
    MenuFixture()
    {
        std::filesystem::create_directories(home.dataFolder());
        Settings::onLanguageChange = &Localization::apply;
    }
    ~MenuFixture() override { Settings::onLanguageChange = nullptr; }

    AppDelegate& delegate()
    {
        if (!m_delegate)
            m_delegate = std::make_unique<AppDelegate>();
        return *m_delegate;
    }

    // The delegate with its first window open and active.
    AppDelegate& withWindow()
    {
        delegate().restoreWindows();
        activate(*delegate().mainWindow());
        return delegate();
    }

    static bool activate(QWidget& window)
    {
        window.show();
        window.activateWindow();
        return waitWithEvents([&] { return window.isActiveWindow(); });
    }

    WorkspaceView& workspace() { return *AppDelegate::workspaceOf(*delegate().current()); }

    static Session session(const QString& key, const QString& cwd = QStringLiteral("/tmp"))
    {
        Session made;
        made.id = key;
        made.cwd = cwd;
        made.name = key;
        made.startedAt = 1.7e12;
        return made;
    }

    static Group group(const QString& id, const QString& name, const QStringList& keys, const QString& cwd = QStringLiteral("/tmp"))
    {
        Group made;
        made.id = id;
        made.name = name;
        made.color = QStringLiteral("#3584e4");
        made.cwd = cwd;
        made.sessionIds = keys;
        return made;
    }

    // The groups go to the store, the groups and sessions to the workspace.
    void feed(const QList<Group>& groups, const QList<Session>& sessions)
    {
        for (const Group& made : groups)
            delegate().store().add(made);
        workspace().updateModel(delegate().store().groups(), sessions);
    }

    // Sessions running /bin/sh in the home folder, through the services the
    // application starts; `selected` get their terminals.
    void startShells(const QStringList& keys, const QStringList& selected)
    {
        const QString folder = QString::fromStdString(home.home().string());
        QJsonArray list;
        for (const QString& key : keys)
            list.append(QJsonObject{{"id", key}, {"cwd", folder}, {"startedAt", 1.7e12}, {"sessionId", ""}, {"name", key}});
        test::writeFile(home.dataFolder() / "sessions.json", QJsonDocument(list).toJson().toStdString());
        withWindow();
        delegate().startServicesWith(ClaudeCLI(QStringLiteral("/bin/false"),
                                               {{QStringLiteral("SHELL"), QStringLiteral("/bin/sh")},
                                                {QStringLiteral("PATH"), qEnvironmentVariable("PATH")},
                                                {QStringLiteral("HOME"), folder}}));
        ASSERT_TRUE(waitWithEvents([&] { return delegate().isReady(); }));
        workspace().select(selected, false, true);
        for (const QString& key : selected)
            ASSERT_TRUE(waitWithEvents([&] { return delegate().attachManager()->terminal(key) != nullptr; }));
    }

    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "menu-test.json").string())};
    SettingsDefaults::Redirect redirect{settings};

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

// A menu as text, one line per item: the title, the key after " | ", " | off"
// for a disabled item, "[x] " before a checked one, "---" for a separator and
// a submenu's items indented under "title >". Each menu is shown as it
// would open, so enabled states and filled items are those of this moment.
inline QStringList menuLines(QMenu& menu, const QString& indent = {})
{
    emit menu.aboutToShow();
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("---");
            continue;
        }
        const QStringList parts = action->text().split(QLatin1Char('\t'));
        QString line = indent + (action->isChecked() ? QStringLiteral("[x] ") : QString()) +
                       QString(parts.first()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (action->menu()) {
            lines << line + QStringLiteral(" >");
            lines += menuLines(*action->menu(), indent + QStringLiteral("  "));
            continue;
        }
        if (parts.size() > 1)
            line += QStringLiteral(" | ") + parts.at(1);
        if (!action->isEnabled())
            line += QStringLiteral(" | off");
        lines << line;
    }
    return lines;
}

// A context menu's lines, "(none)" when there is no menu; the menu goes.
inline QStringList popupLines(QMenu* made)
{
    std::unique_ptr<QMenu> menu(made);
    return menu ? menuLines(*menu) : QStringList({"(none)"});
}

inline QMenu* barMenu(QMenuBar& bar, int index)
{
    return bar.actions().at(index)->menu();
}

}  // namespace quenmar::test
