#include "ui/ListFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quenmar {
namespace {

bool isEditingText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Keyboard focus to the next widget after the focused one that takes it
// from the keyboard, within `window`.
void focusNextKeyView(QWidget* window)
{
    QWidget* from = QApplication::focusWidget();
    if (!from || !window->isAncestorOf(from))
        from = window;
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (next != window && !window->isAncestorOf(next))
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace

ListFilter::ListFilter(QObject* parent) : QObject(parent) {}

void ListFilter::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
}

void ListFilter::setOpen(bool open)
{
    if (open == m_isOpen)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

bool ListFilter::isActive() const
{
    return m_isOpen && !m_query.trimmed().isEmpty();
}

void ListFilter::open()
{
    setOpen(true);
    ++m_focusTick;
    emit focusTickChanged();
}

void ListFilter::close()
{
    setOpen(false);
    setQuery(QString());
    fieldFocused = false;
}

bool ListFilter::handleKey(QKeyEvent* event, QWidget* window)
{
    // Ctrl+Shift is command here, so Ctrl alone already covers it.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Return) {
        if (!m_isOpen || !fieldFocused)
            return false;
        fieldFocused = false;
        if (window)
            focusNextKeyView(window);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        if (!m_isOpen)
            return false;
        const bool inField = fieldFocused;
        close();
        // The keyboard stays on the row a hit led to. From the field, which
        // goes, it goes to the overlay, so a second Escape still reaches it.
        const QWidget* focus = QApplication::focusWidget();
        if (window && (inField || !focus || !window->isAncestorOf(focus)))
            window->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (event->text() != QLatin1String("/"))
        return false;
    if (isEditingText(QApplication::focusWidget()))
        return false;
    open();
    return true;
}

}  // namespace quenmar
