/*
 * Records accessibility events by installing an update handler that copies what matters of each
 * event into a list, which tests then filter by type and target. The handler is a plain function
 * without an object, so the list is static and shared; use one recorder at a time. A
 * QGuiApplication must exist before the recorder is built and until it is gone, since both ends
 * reach for its platform integration.
 */
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace quenmar::test {

// Switches Qt's accessibility layer on, as a screen reader does (the
// offscreen platform never does it by itself), and keeps every event sent
// while it lives. Link Qt6::GuiPrivate to use it.
class AccessibilityEvents {
public:
    // Holds plain values rather than the event itself, which need not outlive the handler call.
    struct Seen {
        QAccessible::Event type;
        QAccessible::Id id;
        QString text;  // inserted text, or the new value
        int position = -1;  // of a text change or the caret
        QAccessible::State changed;
    };

    AccessibilityEvents()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        // Drops what an earlier recorder left in the shared list.
        seen().clear();
        // The replaced handler is kept for the destructor. It gets no events meanwhile, because
        // record doesn't pass them on.
        m_previous = QAccessible::installUpdateHandler(record);
    }
    ~AccessibilityEvents()
    {
        QAccessible::installUpdateHandler(m_previous);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    static QList<Seen>& seen()
    {
        static QList<Seen> events;
        return events;
    }
    void clear() { seen().clear(); }
    // Returns a copy in order of arrival, so events that come later don't change a result already
    // taken.
    QList<Seen> of(QAccessible::Event type) const
    {
        QList<Seen> found;
        for (const Seen& event : seen())
            if (event.type == type)
                found.append(event);
        return found;
    }
    // Narrows the type filter by the id Qt gives the interface, the same id that record stores
    // from the event.
    QList<Seen> of(QAccessible::Event type, QAccessibleInterface* target) const
    {
        QList<Seen> found;
        for (const Seen& event : of(type))
            if (event.id == QAccessible::uniqueId(target))
                found.append(event);
        return found;
    }

private:
    static void record(QAccessibleEvent* event)
    {
        // An event type without a case below keeps the empty text and position -1, leaving its
        // type and id to be tested.
        Seen seenEvent{event->type(), event->uniqueId(), {}, -1, {}};
        // The type decides which event class the object has, so each cast is valid only under its
        // own case.
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
            seenEvent.text = insert->textInserted();
            seenEvent.position = insert->changePosition();
            break;
        }
        case QAccessible::TextUpdated: {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            // For a replacement just the new text is kept; the removed text is not.
            seenEvent.text = update->textInserted();
            seenEvent.position = update->changePosition();
            break;
        }
        case QAccessible::TextCaretMoved:
            seenEvent.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        case QAccessible::ValueChanged:
            seenEvent.text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
            break;
        case QAccessible::StateChanged:
            // This tells which state flags changed, not whether they are now on or off.
            seenEvent.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
            break;
        default: break;
        }
        seen().append(seenEvent);
    }

    QAccessible::UpdateHandler m_previous = nullptr;
};

}  // namespace quenmar::test
