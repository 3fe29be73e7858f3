/*
 * Ties a text field to a ListFilter in both directions: typing sets the filter's query, and the
 * filter's signals run follow, which brings the field, the bar's visibility and the hit label in
 * line with it. The filter holds the query and the open state; the bar itself keeps only the hit
 * count it was given. Focus travels both ways too: takeFocus moves the keyboard here, and the
 * event filter reports back whether the field has it.
 */
#include "ui/FilterBar.h"

#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"
#include "ui/ListFilter.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace quenmar {
namespace {

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace

FilterBar::FilterBar(ListFilter* filter, QWidget* parent)
    : QWidget(parent), m_filter(filter), m_slash(new QLabel(localized("/"), this)), m_field(new QLineEdit),
      m_hitLabel(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 0);
    row->setSpacing(8);
    row->addWidget(m_slash, 0, Qt::AlignVCenter);

    m_field->setFrame(false);
    m_field->installEventFilter(this);
    m_well = new InstrumentWell(m_field, false, this);
    row->addWidget(m_well, 1, Qt::AlignVCenter);

    row->addWidget(m_hitLabel, 0, Qt::AlignVCenter);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filter)
            m_filter->setQuery(text);
    });
    if (m_filter) {
        connect(m_filter, &ListFilter::queryChanged, this, &FilterBar::follow);
        // follow comes first, so the bar is visible before takeFocus gives it the keyboard and
        // scrolls to it.
        connect(m_filter, &ListFilter::isOpenChanged, this, [this] {
            follow();
            if (m_filter && m_filter->isOpen())
                takeFocus();
        });
        connect(m_filter, &ListFilter::focusTickChanged, this, &FilterBar::takeFocus);
    }
    restyle();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &FilterBar::restyle);
    // Ends in follow, which also sets the bar's first visibility from the filter's state.
    showTexts();
}

void FilterBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QWidget::changeEvent(event);
}

void FilterBar::showTexts()
{
    m_slash->setText(localized("/"));
    m_field->setPlaceholderText(localized("Filtern …"));
    follow();
}

void FilterBar::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    m_slash->setFont(monoFont(true, 12 * s));
    paint(m_slash, QPalette::WindowText, theme.accentText);
    QPalette field = m_field->palette();
    field.setColor(QPalette::Text, theme.fg);
    field.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(field);
    paint(m_hitLabel, QPalette::WindowText, theme.muted);
}

void FilterBar::setHits(int hits)
{
    m_hits = hits;
    follow();
}

QString FilterBar::hitText() const
{
    return m_hits != 0 ? localizedCount(QT_TR_N_NOOP("%n Treffer"), m_hits) : localized("Keine Treffer");
}

void FilterBar::follow()
{
    const bool open = m_filter && m_filter->isOpen();
    setVisible(open);
    if (!m_filter)
        return;
    // Typing comes back here through queryChanged with the text already equal. Setting it again
    // would move the cursor to the end, which would disrupt editing in the middle of the query.
    if (m_field->text() != m_filter->query())
        m_field->setText(m_filter->query());
    m_hitLabel->setVisible(m_filter->isActive());
    m_hitLabel->setText(hitText());
}

// Does nothing while the filter is closed, so a focus request cannot send the keyboard to a hidden
// field.
void FilterBar::takeFocus()
{
    if (!m_filter || !m_filter->isOpen())
        return;
    m_field->setFocus(Qt::OtherFocusReason);
    // A list scrolled down has the bar out of view; it comes into view with
    // the height it just took.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->activate();
    // Walks up the ancestors and scrolls only the nearest scroll area; without one, nothing
    // scrolls.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(widget)) {
            area->ensureWidgetVisible(this);
            return;
        }
    }
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && m_filter) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Only records the focus change and passes it to the well; the event is not consumed
            // here, so the field still handles it.
            m_filter->fieldFocused = event->type() == QEvent::FocusIn;
            m_well->setFocused(m_filter->fieldFocused);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quenmar
