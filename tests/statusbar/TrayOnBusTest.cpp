// The real tray item: under Xvfb, on a private session bus whose
// StatusNotifier watcher is this test's own, as a desktop's panel would be.
#include "model/GroupStore.h"
#include "support/QtPrint.h"
#include "support/BackgroundProcess.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QObject>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>

using namespace std::chrono_literals;
using quenmar::test::BackgroundProcess;

namespace {

// The panel's side of the StatusNotifier protocol, as far as an item needs it.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Tells an item that a panel is there to show it.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // "service path" of each item.
    QStringList items() const
    {
        // D-Bus calls arrive on the watcher's thread while the test reads from its own, so each
        // access to the list takes the lock.
        std::lock_guard lock(m_mutex);
        return m_registered;
    }

public slots:
    // Qt fills in the trailing message parameter itself; on the bus the method takes just the
    // string.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // An item names either its bus name or its object path.
        std::lock_guard lock(m_mutex);
        // With a path alone, the bus name has to come from the message's sender. With a name
        // alone, the path is the protocol's usual one. Either way the entry is two words split by
        // one space, which the test relies on later.
        if (service.startsWith(u'/'))
            m_registered.append(message.service() + u' ' + service);
        else
            m_registered.append(service + QStringLiteral(" /StatusNotifierItem"));
    }
    // Has to exist as part of the interface, but the test has no use for hosts.
    void RegisterStatusNotifierHost(const QString&) {}

private:
    // Mutable, because items() is const and still has to lock.
    mutable std::mutex m_mutex;
    QStringList m_registered;
};

struct MenuItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuItem> children;
};

// Reads one menu node: a structure of id, properties and an array of children. Each child comes
// wrapped in a variant that holds another such structure, hence the recursion. The reads must
// follow this order, since a D-Bus argument is consumed as it is read.
MenuItem readLayout(const QDBusArgument& argument)
{
    MenuItem item;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.append(readLayout(qvariant_cast<QDBusArgument>(child.variant())));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

// A label as a panel shows it: "_" marks the mnemonic, "__" is one "_".
QString withoutMnemonic(const QString& label)
{
    QString text;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // Skips the marker and takes the next character as it is: "_Open" gives "Open" and "a__b"
        // gives "a_b". An underscore at the very end has nothing to mark and stays.
        if (label[i] == u'_' && i + 1 < label.size())
            ++i;
        text.append(label[i]);
    }
    return text;
}

// A line of the exported menu as a user sees it.
QString shown(const MenuItem& item)
{
    // A missing type reads as an empty string, so the item counts as an ordinary line.
    if (item.properties.value(QStringLiteral("type")).toString() == u"separator")
        return QStringLiteral("—");
    QString line = withoutMnemonic(item.properties.value(QStringLiteral("label")).toString());
    // The menu protocol lets an item leave out properties that have their default value, so a
    // missing "enabled" means true.
    if (!item.properties.value(QStringLiteral("enabled"), true).toBool())
        line += QStringLiteral(" (aus)");
    return line;
}

TEST(TrayOnBusTest, RegistersWithThePanelAndExportsTheMenu)
{
    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus(home.root());
    BackgroundProcess::Options capture;
    capture.captureOutput = true;
    const quenmar::test::VirtualDisplay xvfb("800x600x24");
    ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";

    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("tray-test"));
    ASSERT_TRUE(connection.isConnected());
    // The watcher answers on a thread of its own: the test blocks while it
    // waits for the item's process.
    QThread watcherThread;
    Watcher watcher;
    // Moved before it is registered, so that its slots run on the other thread from the first call
    // on.
    watcher.moveToThread(&watcherThread);
    watcherThread.start();
    // Declared after the thread and the watcher, so it runs before either is destroyed, also when
    // a failed ASSERT returns early. Destroying a QThread that still runs would abort the process.
    const auto stopThread = qScopeGuard([&] {
        watcherThread.quit();
        watcherThread.wait();
    });
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    // The name is claimed after the object is in place, so whoever sees the name can already call
    // it.
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    const std::string groups = (home.dataFolder() / "groups.json").string();
    {
        // The inner scope ends this store before the probe opens the same file.
        quenmar::GroupStore store(QString::fromStdString(groups));
        store.add(quenmar::Group{"g1", "R&D", "#fab387", "/p", {"a", "d"}, false, std::nullopt});
    }
    // The child inherits the environment as it stands when it starts, so both variables are set
    // before that.
    setenv("DISPLAY", xvfb.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    BackgroundProcess probe({QUENMAR_BINARY_DIR "/quenmar-tray-probe", groups}, capture);
    // Puts this process's own setting back to offscreen once the probe has started.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_EQ(probe.readLine(30s), "ready 1") << "the item sees the panel";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 20'000)) << "the item registers";
    // First the bus name, then the object path.
    const QStringList where = watcher.items().first().split(u' ');

    // Get answers with a single variant, which is unwrapped here. After an error the result is an
    // invalid variant, and the failure has already been recorded.
    const auto property = [&](const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(where[0], where[1], QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = connection.call(get, QDBus::Block, 10'000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    const QString menuPath = qvariant_cast<QDBusObjectPath>(property(QStringLiteral("Menu"))).path();
    ASSERT_FALSE(menuPath.isEmpty());

    QDBusMessage layoutCall = QDBusMessage::createMethodCall(where[0], menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
    // Asks from the root item, 0, to unlimited depth, -1; the empty list requests all properties.
    layoutCall << 0 << -1 << QStringList();
    const QDBusMessage layout = connection.call(layoutCall, QDBus::Block, 10'000);
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    // The reply holds the layout's revision first and the layout itself second.
    const MenuItem root = readLayout(qvariant_cast<QDBusArgument>(layout.arguments().value(1)));
    QStringList lines;
    for (const MenuItem& item : root.children)
        lines.append(shown(item));
    // The group's name has its single "&" here: the doubling for Qt's menus does not reach the
    // panel.
    EXPECT_EQ(lines, (QStringList{"R&D › Fix · 5m", "R&D › Doku · 5m", "—", "Nächste wartende Session", "—",
                                  "Quenmar öffnen"}));

    // Choosing the waiting session's entry reaches the closure with its key.
    ASSERT_FALSE(root.children.isEmpty());
    QDBusMessage click = QDBusMessage::createMethodCall(where[0], menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("Event"));
    // The types have to match the method's signature: an integer id, a string, a variant and an
    // unsigned time stamp. The variant is wrapped explicitly so that it is sent as one and not as
    // a plain integer.
    click << root.children.first().id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    connection.call(click, QDBus::Block, 10'000);
    // The proof comes from the other process: the probe prints the key its closure received.
    EXPECT_EQ(probe.readLine(10s), "focus a");
}

}  // namespace

#include "TrayOnBusTest.moc"
