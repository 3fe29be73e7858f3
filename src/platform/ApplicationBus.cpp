/*
 * Handles both ends of handing a second start over to the instance that is already running. The
 * running side calls own(), which exports the object and then takes the name; calls arriving there
 * pass through the adaptor and come out as activated() with the token. The second start calls
 * activateRunning(), which polls until the name has an owner and then sends one blocking Activate.
 * Both sides derive the object path from the bus name, so the name is all they must agree on.
 * m_name is set only once both registrations have succeeded, and the destructor relies on that.
 */
#include "platform/ApplicationBus.h"

#include "platform/Log.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

namespace quenmar {

namespace {

constexpr const char* applicationInterface = "org.freedesktop.Application";

// The first non-empty entry wins, so "activation-token" goes before "desktop-startup-id". A
// missing key gives an invalid variant, whose string is empty, and is skipped like an empty token.
QString tokenOf(const QVariantMap& platformData)
{
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        if (const QString token = platformData.value(QLatin1StringView(key)).toString(); !token.isEmpty())
            return token;
    }
    return {};
}

// The exported interface; every method brings the application forward.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // The bus is parent as well as target: Qt looks for adaptors among the children of the
    // registered object, and the parent deletes the adaptor, so m_bus stays valid for as long as
    // calls can arrive.
    explicit ApplicationAdaptor(ApplicationBus* bus) : QDBusAbstractAdaptor(bus), m_bus(bus) {}

public slots:
    void Activate(const QVariantMap& platformData) { emit m_bus->activated(tokenOf(platformData)); }
    // The URIs are dropped and only the token is passed on. The unnamed parameters must stay,
    // because Qt derives the D-Bus signature from the slot's parameter types and a caller's
    // message would no longer match.
    void Open(const QStringList& /*uris*/, const QVariantMap& platformData)
    {
        emit m_bus->activated(tokenOf(platformData));
    }
    void ActivateAction(const QString& /*action*/, const QVariantList& /*parameter*/, const QVariantMap& platformData)
    {
        emit m_bus->activated(tokenOf(platformData));
    }

private:
    ApplicationBus* m_bus;
};

// This process only hands over and ends, so it may simply wait.
bool hasOwnerWithin(QDBusConnection& bus, const QString& name, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Needs a connected bus, which activateRunning() checks first. The name is looked up before
    // the deadline, so even a limit of 0 gets one try. With 120 ms the tries fall at about 0, 50,
    // 100 and 150 ms, so the wait can overrun by one pause. A failed query counts as no owner.
    while (!bus.interface()->isServiceRegistered(name)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(50);
    }
    return true;
}

}  // namespace

std::optional<QString> ApplicationBus::busName(const std::optional<std::string>& profileName)
{
    if (!profileName)
        return QString::fromLatin1(baseName);
    if (*profileName == "tmp")
        return std::nullopt;
    // "work-2.old" becomes "de.ostrel.quenmar.p_work_2_old". Object paths allow no "-", and a dot
    // would start a new name element. The "p_" keeps a profile such as "2024" valid, since an
    // element of a bus name must not begin with a digit.
    QString part = QString::fromStdString(*profileName);
    part.replace(u'-', u'_').replace(u'.', u'_');
    return QString::fromLatin1(baseName) + QStringLiteral(".p_") + part;
}

QString ApplicationBus::objectPath(const QString& busName)
{
    return u'/' + QString(busName).replace(u'.', u'/');
}

QString ApplicationBus::activationToken()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (const QString token = qEnvironmentVariable(name); !token.isEmpty())
            return token;
    }
    return {};
}

std::expected<void, QString> ApplicationBus::activateRunning(const QString& name, const QString& token,
                                                             std::chrono::milliseconds ownerWait)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::unexpected(QStringLiteral("keine Sitzungs-D-Bus-Verbindung"));
    if (!hasOwnerWithin(bus, name, ownerWait))
        return std::unexpected(QStringLiteral("%1 ist auf dem Sitzungsbus nicht vergeben").arg(name));
    // The token goes out under both keys that tokenOf() reads. Without one the map stays empty,
    // and the owner emits activated() with an empty string.
    QVariantMap platformData;
    if (!token.isEmpty()) {
        platformData.insert(QStringLiteral("activation-token"), token);
        platformData.insert(QStringLiteral("desktop-startup-id"), token);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath(name), QLatin1StringView(applicationInterface),
                                                       QStringLiteral("Activate"));
    call << platformData;
    // Blocks without running the event loop, for up to 5 seconds on top of `ownerWait`. A timeout
    // also arrives as an error message, so the check below covers it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return std::unexpected(reply.errorMessage());
    return {};
}

ApplicationBus::ApplicationBus(QObject* parent) : QObject(parent)
{
    new ApplicationAdaptor(this);
}

ApplicationBus::~ApplicationBus()
{
    // An empty name means own() never succeeded, so there is nothing to take back from the bus.
    if (m_name.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath(m_name));
    bus.unregisterService(m_name);
}

bool ApplicationBus::own(const QString& name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcApp).noquote() << "Sitzungsbus nicht erreichbar, kein Name" << name;
        return false;
    }
    // The object must be exported before the name is taken: a second start waits for the name
    // alone and calls at once, and would otherwise find an owner without the object.
    if (!bus.registerObject(objectPath(name), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcApp).noquote() << "Objekt" << objectPath(name) << "nicht exportiert:" << bus.lastError().message();
        return false;
    }
    // Fails when another process already owns the name. The export is then undone and m_name left
    // unset, so the destructor does not touch the bus.
    if (!bus.registerService(name)) {
        qCWarning(lcApp).noquote() << "Name" << name << "nicht vergeben:" << bus.lastError().message();
        bus.unregisterObject(objectPath(name));
        return false;
    }
    m_name = name;
    return true;
}

}  // namespace quenmar

#include "ApplicationBus.moc"
