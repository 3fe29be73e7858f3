#pragma once

#include "sessions/AttachManager.h"
#include "sidebar/SidebarView.h"

#include "AnimationFixture.h"

#include "support/Fixtures.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <memory>

namespace quenmar::test {

inline Session makeSession(const QString& id, const QString& title, double startedAt,
                           std::optional<QString> status = std::nullopt)
{
    Session s;
    s.id = id;
    s.cwd = QStringLiteral("/tmp");
    s.startedAt = startedAt;
    s.sessionId = id;
    s.customName = title;
    s.rawStatus = std::move(status);
    return s;
}

inline Group makeGroup(const QString& id, const QString& name, const QStringList& sessionIds,
                       const QString& color = QStringLiteral("#89b4fa"))
{
    return Group{id, name, color, QStringLiteral("/tmp"), sessionIds, false, std::nullopt};
}

// Counts the paint events a widget gets and keeps the region of the last.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region = static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    // Lets pending repaints happen, then forgets them.
    void settle()
    {
        QApplication::processEvents();
        reset();
    }
    void reset()
    {
        count = 0;
        region = {};
    }
    int count = 0;
    QRegion region;
};

// Terminals for some sessions, so the tree sees them attached: a stand-in
// for claude that only sleeps, and the user's shell for "shell-" keys.
class Terminals {
public:
    explicit Terminals(const std::filesystem::path& folder)
    {
        const auto program = folder / "claude";
        writeFile(program, "#!/bin/sh\nexec sleep 600\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const QString path = QString::fromStdString(program.string());
        manager = std::make_unique<AttachManager>(
            ClaudeCLI(path, {{"PATH", "/usr/bin:/bin"}, {"SHELL", "/bin/sh"}, {"HOME", u"/tmp"_qs}}));
    }
    ~Terminals()
    {
        for (const QString& key : manager->terminalKeys())
            ::kill(-manager->terminal(key)->processId(), SIGKILL);
    }
    void attach(const Session& session) { manager->startAgentSession(session); }

    std::unique_ptr<AttachManager> manager;
};

// A tree in a window of its own, on the test's clock and theme.
class SidebarFixture : public AnimationFixture {
protected:
    SidebarFixture() { view.resize(260, 400); }

    // Shows the tree and lets the first paint happen.
    void showView()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        paints.settle();
    }

    SidebarView view;
    PaintCounter paints{&view};
};

}  // namespace quenmar::test
