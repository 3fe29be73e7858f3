/*
 * Makes the settings pages' buttons and lets a widget take dropped files. Both button factories
 * end in withAction(), which gives the button keyboard focus, a focus ring and its click action.
 * The drop helper filters its target's drag events and leaves the verdict on a drop to the
 * handler.
 */
#include "settings/SettingsButtons.h"

#include "ui/InstrumentKeyStyle.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/PictogramKey.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quenmar {

namespace {

QAbstractButton* withAction(QAbstractButton* button, std::function<void()> action)
{
    button->setFocusPolicy(Qt::StrongFocus);
    KeyboardFocusRing::attach(button);
    // The button is the connection's context, so the action lives no longer than the button. An
    // empty action makes a click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

}  // namespace

QAbstractButton* settingsKeyButton(const QString& title, std::function<void()> action, KeyRole role)
{
    return withAction(new InstrumentKeyStyle(title, role, true), std::move(action));
}

QAbstractButton* settingsIconButton(Pictogram icon, const QString& help, std::function<void()> action)
{
    auto* button = new PictogramKey(std::move(icon));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return withAction(button, std::move(action));
}

SettingsFileDrop* SettingsFileDrop::attach(QWidget* target, Handler handler)
{
    return new SettingsFileDrop(target, std::move(handler));
}

// As a child of the target the filter is deleted with it, so callers need not keep the returned
// pointer.
SettingsFileDrop::SettingsFileDrop(QWidget* target, Handler handler) : QObject(target), m_handler(std::move(handler))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool SettingsFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        const bool taken = !urls.isEmpty() && m_handler && m_handler(urls);
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        // Consumed even when the handler refuses, so the target does not also handle the drop, as
        // a text field would by inserting the address.
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace quenmar
