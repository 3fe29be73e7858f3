/*
 * Makes a line edit whose text holds no line breaks and whose Tab, Return and vertical arrows go
 * to callbacks. User input is filtered by a validator and text from `setPathText` before it is
 * set, both through the same function. Tab is caught in `event`, because Qt moves the focus there
 * before a key press handler would see it. Focus changes update a flag, then the well if there is
 * one, then `onFocus`.
 */
#include "ui/PathField.h"

#include "ui/InstrumentWell.h"
#include "ui/SheetField.h"
#include "ui/ThemeNotifier.h"

#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace quenmar {
namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Takes the line breaks out of the text before the field shows it or tells
// anyone, whichever way the text came in: typed, pasted by key, by the
// context menu, the menu bar or a middle click, dropped or composed.
class LineBreakFilter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& cursor) const override
    {
        const QString clean = PathField::withoutLineBreaks(text);
        // The filter only removes characters, so an equal size means an unchanged text.
        if (clean.size() != text.size()) {
            // The cursor moves back by the breaks removed before it: with "ab", a break and "cd",
            // position 4 becomes 3, still between "c" and "d".
            cursor = int(PathField::withoutLineBreaks(text.left(cursor)).size());
            text = clean;
        }
        // Nothing is refused: the text is repaired in place, so a paste with line breaks still
        // goes in.
        return Acceptable;
    }
};

}  // namespace

PathField::PathField(const QString& placeholder, double size, bool autofocus, QWidget* parent)
    : ElidingLineEdit(parent), m_size(size), m_autofocus(autofocus)
{
    setFrame(false);
    setPlaceholderText(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setValidator(new LineBreakFilter(this));
    restyle();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &PathField::restyle);
}

QString PathField::withoutLineBreaks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!isLineBreak(c))
            result.append(c);
    return result;
}

void PathField::setPathText(const QString& text)
{
    const QString clean = withoutLineBreaks(text);
    // Compared after filtering, so a text that differs only by line breaks leaves the cursor alone
    // too.
    if (clean == this->text())
        return;
    setText(clean);
    setCursorPosition(int(clean.size()));
}

InstrumentWell* PathField::inWell()
{
    // Made on the first call and reused later; it starts with the present focus, as the field may
    // have gained it before.
    if (!m_well)
        m_well = new InstrumentWell(this, m_focused);
    return m_well;
}

bool PathField::event(QEvent* event)
{
    // In a sheet Tab never leaves the field: it belongs to the sheet. A
    // field among others keeps it only for what it completes.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With a modifier held, the key goes on to the base class. `onTab`, when set, wins and
        // `completeOnTab` is not asked.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && key->modifiers() == Qt::NoModifier) {
            if (onTab) {
                onTab();
                return true;
            }
            if (completeOnTab && completeOnTab())
                return true;
        }
    }
    return ElidingLineEdit::event(event);
}

void PathField::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is dropped so that Enter and the arrows on the keypad act like the main
    // keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (onSubmit)
                onSubmit();
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (onMove)
                onMove(event->key() == Qt::Key_Up ? -1 : 1);
            event->accept();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void PathField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    reportFocus(true);
}

void PathField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    reportFocus(false);
}

void PathField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // The flag is cleared as it is read, so only the first show takes the focus.
    if (!std::exchange(m_autofocus, false))
        return;
    // Waits for the event loop, so the focus is set after the show event has been dealt with. The
    // window may be hidden again by then, hence the check; with `this` as context, the call is
    // dropped if the field is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!window()->isVisible())
            return;
        setFocus(Qt::OtherFocusReason);
        setCursorPosition(int(text().size()));
    });
}

void PathField::reportFocus(bool focused)
{
    // Set before the callback, so `focused()` already gives the new state inside it.
    m_focused = focused;
    if (m_well)
        m_well->setFocused(focused);
    if (onFocus)
        onFocus(focused);
}

void PathField::restyle()
{
    styleSheetField(*this, m_size);
}

}  // namespace quenmar
