// The tray item in a process of its own, for the test that reads it over a
// private session bus: two sessions of the groups file named by the first
// argument, one waiting and one finished and unseen. Prints "ready" once the
// item is set up, and a line for each closure the menu calls.
#include "model/GroupStore.h"
#include "model/Session.h"
#include "statusbar/StatusItemController.h"

#include <QApplication>
#include <QDateTime>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

quenmar::Session session(const char* key, const char* status, const char* name)
{
    quenmar::Session s;
    s.id = QString::fromLatin1(key);
    s.cwd = QStringLiteral("/p");
    s.name = QString::fromUtf8(name);
    s.rawStatus = QString::fromLatin1(status);
    s.startedAt = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    quenmar::GroupStore store(QString::fromLocal8Bit(argv[1]));
    quenmar::StatusItemController tray(store);
    tray.onFocus = [](const QString& key) { say(QStringLiteral("focus ") + key); };
    tray.onNextWaiting = [] { say(QStringLiteral("next")); };
    tray.onOpen = [] { say(QStringLiteral("open")); };
    tray.applyDisplay({session("a", "waiting", "Fix"), session("d", "idle", "Doku")}, {"d"});
    say(QStringLiteral("ready %1").arg(QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0));
    return application.exec();
}
