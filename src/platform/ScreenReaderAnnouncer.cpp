/*
 * Makes a text audible by giving it to an accessible element without a window. `announce` stores
 * the text and sends two events for the announcer; Qt then asks the factory for the announcer's
 * interface, and that element reads the text back through `lastText`. The factory must therefore
 * be installed before the first event, which the constructor sees to.
 */
#include "platform/ScreenReaderAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>

namespace quenmar {

namespace {

class AnnouncementElement : public QAccessibleObject {
public:
    explicit AnnouncementElement(ScreenReaderAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override
    {
        // Hung directly under the application, since the announcer is no widget with a place in a
        // window.
        return QAccessible::queryAccessibleInterface(qApp);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<ScreenReaderAnnouncer*>(object())->lastText() : QString();
    }
};

QAccessibleInterface* announcementFactory(const QString& className, QObject* object)
{
    // Qt asks with the class name from the meta-object, namespace included; null leaves other
    // classes to the other factories.
    if (className == QLatin1String("quenmar::ScreenReaderAnnouncer"))
        return new AnnouncementElement(static_cast<ScreenReaderAnnouncer*>(object));
    return nullptr;
}

}  // namespace

ScreenReaderAnnouncer::ScreenReaderAnnouncer(QObject* parent) : QObject(parent)
{
    // A static local, so that several announcers still install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(announcementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ScreenReaderAnnouncer::announce(const QString& text)
{
    // Stored before the events, because a reader answering them asks for the name and would
    // otherwise get the previous text.
    m_text = text;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    // A notification that appears is spoken whatever has the focus; a name
    // change or an alert is heard only on the focused object.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

ScreenReaderAnnouncer& ScreenReaderAnnouncer::shared()
{
    // Owned by the application object: call this only while that exists, and keep no reference
    // beyond it.
    static ScreenReaderAnnouncer* announcer = new ScreenReaderAnnouncer(qApp);
    return *announcer;
}

}  // namespace quenmar
