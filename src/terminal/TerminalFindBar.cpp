/*
 * Lays a search field over the terminal's top right corner and hands its text to the terminal's
 * find(), showing a message when nothing matches. Typing clears the selection and searches
 * backwards at once, while the buttons and Return go on with the selection left in place. All of
 * these meet in search(), which keeps m_found and the message in step.
 */
#include "terminal/TerminalFindBar.h"

#include "platform/Localized.h"
#include "terminal/TerminalView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace quenmar {

TerminalFindBar::TerminalFindBar(TerminalView& terminal)
    : QWidget(&terminal), m_terminal(terminal), m_field(new QLineEdit(this)), m_state(new QLabel(this))
{
    setObjectName(QStringLiteral("terminalFindBar"));
    setAutoFillBackground(true);
    // The terminal's own colours, so the bar reads as part of it.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, terminal.backgroundColor().lighter(130));
    colors.setColor(QPalette::WindowText, terminal.foregroundColor());
    setPalette(colors);
    m_field->setPlaceholderText(localized("Im Terminal suchen"));
    m_field->setClearButtonEnabled(true);
    // The field holds the focus while the bar is open, so Escape and Return have to be caught on
    // their way to it.
    m_field->installEventFilter(this);
    auto* older = new QToolButton(this);
    older->setText(QStringLiteral("↑"));
    older->setToolTip(localized("Weitersuchen"));
    auto* newer = new QToolButton(this);
    newer->setText(QStringLiteral("↓"));
    newer->setToolTip(localized("Rückwärts suchen"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_state);
    layout->addWidget(older);
    layout->addWidget(newer);
    // textEdited stays silent on setText(), so open() can fill in a text without starting a
    // search.
    connect(m_field, &QLineEdit::textEdited, this, [this] { search(true, true); });
    connect(older, &QToolButton::clicked, this, &TerminalFindBar::findNext);
    connect(newer, &QToolButton::clicked, this, &TerminalFindBar::findPrevious);
    hide();
}

QString TerminalFindBar::text() const
{
    return m_field->text();
}

void TerminalFindBar::place()
{
    // Leaves 8 pixels on either side: a terminal 200 wide gets a bar of 184 at x 8, one 1000 wide
    // a bar of 320 at x 672.
    const int width = std::min(320, m_terminal.width() - 16);
    resize(width, sizeHint().height());
    move(m_terminal.width() - width - 8, 8);
}

void TerminalFindBar::open()
{
    place();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void TerminalFindBar::open(const QString& text)
{
    m_field->setText(text);
    // The last result belonged to another text and no search runs here to replace it.
    m_found = false;
    m_state->clear();
    open();
}

void TerminalFindBar::close()
{
    hide();
    m_terminal.setFocus(Qt::OtherFocusReason);
}

void TerminalFindBar::findNext()
{
    if (text().isEmpty()) {
        open();
        return;
    }
    // Next means further back, towards older output.
    search(true, false);
}

void TerminalFindBar::findPrevious()
{
    if (text().isEmpty()) {
        open();
        return;
    }
    search(false, false);
}

void TerminalFindBar::search(bool backwards, bool fromNewest)
{
    if (fromNewest)
        m_terminal.clearSelection();
    if (text().isEmpty()) {
        m_found = false;
        m_state->clear();
        return;
    }
    m_found = m_terminal.find(text(), backwards);
    m_state->setText(m_found ? QString() : localized("Kein Treffer"));
    // Beeps only when stepping on; while typing, each further key of an unmatched text would beep.
    if (!m_found && !fromNewest)
        QApplication::beep();
}

bool TerminalFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        close();
        // Returning true keeps the key from the field.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (key->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace quenmar
