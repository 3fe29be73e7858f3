// Notifications, the launcher badge and announcements against a private
// D-Bus session bus with a notification server of the test's own.
#include "platform/LauncherBadge.h"
#include "platform/ScreenReaderAnnouncer.h"
#include "sessions/Notifications.h"
#include "support/AccessibilityEvents.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using quenmar::Notifications;

namespace {

// A notification server that records every Notify call.
class RecordingServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call carried; replacesId 0 stands for a new notification.
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // Incremented before use, so the first notification gets id 42, the number the tests expect.
    uint nextId = 41;

public slots:
    // The name and the parameter types form the D-Bus signature of the call. A changed type would
    // keep the client's message from reaching this slot, so unused parameters stay, unnamed.
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        calls.append({replacesId, summary, body, actions, hints});
        // A replaced notification keeps its id, as the protocol requires; only a new one gets the
        // next number.
        return replacesId ? replacesId : ++nextId;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

// Sets up two connections to one private bus, one for the server and one for Notifications, so
// that calls and replies really travel over the bus. Both are served by this thread, so nothing
// arrives unless the event loop runs.
class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "server");
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &recorder, QDBusConnection::ExportAllSlots));
        // The service is registered before the client is handed over, so the first post already
        // finds a server.
        ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "client");
        Notifications::useBus(client);
    }
    void TearDown() override
    {
        // The callback may capture locals of a test that has ended.
        Notifications::setOnOpen({});
        // connectToBus returns an existing connection when the name is taken. Without this the
        // next test would get the connection to this test's bus.
        QDBusConnection::disconnectFromBus("server");
        QDBusConnection::disconnectFromBus("client");
    }
    bool waitForCalls(qsizetype n)
    {
        // Processes events while waiting, which is what lets Notify run at all; gives up after
        // five seconds.
        return QTest::qWaitFor([&] { return recorder.calls.size() >= n; }, 5000);
    }

    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    RecordingServer recorder;
    // Both start out unconnected and receive their real connection in SetUp, once the bus has an
    // address.
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
};

TEST(NotificationLevels, AllowsTable)
{
    using L = Notifications::Level;
    // The level "waiting" lets a notification through only if the second argument is true, "all"
    // does so even for false, and "off" blocks even true.
    EXPECT_TRUE(Notifications::allows(L::waiting, true));
    EXPECT_FALSE(Notifications::allows(L::waiting, false));
    EXPECT_TRUE(Notifications::allows(L::all, false));
    EXPECT_FALSE(Notifications::allows(L::off, true));
}

TEST_F(NotificationsTest, PostsTitleBodyAndReplacesPerSession)
{
    // Without a text of its own the body depends on the fourth argument: true gives "wartet auf
    // dich", false "ist fertig".
    Notifications::post("shop", "Bug hunt", std::nullopt, true, "key-1");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(recorder.calls[0].summary, "shop \u203A Bug hunt");
    EXPECT_EQ(recorder.calls[0].body, "wartet auf dich");
    EXPECT_EQ(recorder.calls[0].replacesId, 0u);
    EXPECT_TRUE(recorder.calls[0].actions.contains("default"));

    QTest::qWait(50);  // the reply with the id arrives
    // The server answered the first post with 42, so this one for the same key replaces it. The
    // post for "key-2" has no earlier id and sends 0.
    Notifications::post("shop", "Bug hunt", QString("Alles erledigt"), false, "key-1");
    Notifications::post("", "Other", std::nullopt, false, "key-2");
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(recorder.calls[1].replacesId, 42u);
    EXPECT_EQ(recorder.calls[1].body, "Alles erledigt");
    // An empty group is not treated specially: the separator stays, with a blank in front.
    EXPECT_EQ(recorder.calls[2].summary, " \u203A Other");
    EXPECT_EQ(recorder.calls[2].body, "ist fertig");
    EXPECT_EQ(recorder.calls[2].replacesId, 0u);
}

TEST_F(NotificationsTest, ClickReachesOnOpenWithTheKey)
{
    QStringList opened;
    Notifications::setOnOpen([&](const QString& key) { opened.append(key); });
    Notifications::post("g", "t", std::nullopt, true, "session-key");
    ASSERT_TRUE(waitForCalls(1));
    QTest::qWait(50);
    // Plays the server's part when the user clicks: the signal carries the notification id and the
    // action's name.
    auto emitSignal = [&](uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        server.send(signal);
    };
    emitSignal(999, "default");        // not ours
    emitSignal(42, "something-else");  // not a click
    // Signals from one connection arrive in order, so once this one has been handled the two
    // before it have been as well. A single entry in opened therefore proves that they were
    // ignored.
    emitSignal(42, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    // Gives a surplus call time to show up before the list is compared.
    QTest::qWait(50);
    EXPECT_EQ(opened, QStringList{"session-key"});
}

// Collects the launcher signals. The slot's parameter types have to match the SLOT text in the
// connect call, which is resolved at run time.
class BadgeReceiver : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QStringList uris;
public slots:
    void onUpdate(const QString& uri, const QVariantMap& properties)
    {
        uris.append(uri);
        updates.append(properties);
    }
};

TEST_F(NotificationsTest, LauncherBadgeSignalsTheCount)
{
    BadgeReceiver receiver;
    // The empty service and path match any sender and any object, so the test does not depend on
    // where the badge sends from.
    ASSERT_TRUE(server.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &receiver,
                               SLOT(onUpdate(QString, QVariantMap))));
    // A blocking call on the same connection: the bus has the match rule
    // before the first signal goes out.
    ASSERT_TRUE(server.interface()->isServiceRegistered("org.freedesktop.DBus").value());
    quenmar::LauncherBadge badge(client);
    badge.setCount(3);
    // A count of zero hides the badge through "count-visible" and does not show a 0.
    badge.setCount(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.updates.size() == 2; }, 5000));
    EXPECT_EQ(receiver.uris[0], "application://de.ostrel.quenmar.desktop");
    EXPECT_EQ(receiver.updates[0].value("count").toLongLong(), 3);
    EXPECT_TRUE(receiver.updates[0].value("count-visible").toBool());
    EXPECT_FALSE(receiver.updates[1].value("count-visible").toBool());
}

// Offscreen there is no accessibility bridge; this checks what the bridge
// would read and pass on: a notification named by the text that shows itself
// for every text, the same one twice included.
TEST(ScreenReaderAnnouncer, EachTextIsANotificationShownAnew)
{
    quenmar::ScreenReaderAnnouncer announcer;
    // Listens before the first announcement, so all three are counted: one for the first text and
    // two for the repeated one.
    quenmar::test::AccessibilityEvents events;
    announcer.announce("Bug hunt wartet");
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&announcer);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Notification);
    EXPECT_EQ(element->text(QAccessible::Name), "Bug hunt wartet");
    announcer.announce("Shop fertig");
    announcer.announce("Shop fertig");
    EXPECT_EQ(element->text(QAccessible::Name), "Shop fertig");
    EXPECT_EQ(events.of(QAccessible::ObjectShow, element).size(), 3);
}

}  // namespace

#include "NotificationsTest.moc"
