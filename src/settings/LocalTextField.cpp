/*
 * Wraps a frameless line edit in a well and passes its text changes on as the field's own signal.
 * The edit's focus events are watched to light the well, and the focus proxy sends focus given to
 * the wrapper to the edit.
 */
#include "settings/LocalTextField.h"

#include "settings/SettingsText.h"
#include "ui/ColorTheme.h"
#include "ui/ElidingLineEdit.h"
#include "ui/InstrumentWell.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QHBoxLayout>

namespace quenmar {

LocalTextField::LocalTextField(const QString& placeholder, const QString& text, QWidget* parent)
    : QWidget(parent), m_edit(new ElidingLineEdit(text))
{
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    m_well = new InstrumentWell(m_edit, false, this);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_well);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &LocalTextField::textChanged);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &LocalTextField::restyle);
    restyle();
}

bool LocalTextField::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the edit, which needs it for its cursor and
    // selection.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_well->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void LocalTextField::restyle()
{
    const ColorTheme& theme = ColorTheme::current();
    styleSettingsText(m_edit, 12, theme.fg);
    // Taken after the styling, so these two colours are laid over the palette it leaves.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, theme.muted);
    m_edit->setPalette(palette);
}

}  // namespace quenmar
