/*
 * A label that derives its font and text colour from the current theme and scale, at construction,
 * on a new colour and on every ThemeNotifier change.
 */
#include "stats/StatsText.h"

#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

namespace quenmar {

StatsText::StatsText(const QString& text, bool bold, double size, Colour colour, QWidget* parent)
    : QLabel(text, parent), m_bold(bold), m_size(size), m_colour(colour)
{
    // QLabel's default format guesses at rich text; plain text shows characters such as "<" as
    // typed.
    setTextFormat(Qt::PlainText);
    applyLook();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &StatsText::applyLook);
}

void StatsText::setColour(Colour colour)
{
    m_colour = colour;
    applyLook();
}

QSize StatsText::minimumSizeHint() const
{
    const QSize natural = QLabel::minimumSizeHint();
    return m_keepsWidth ? natural : QSize(0, natural.height());
}

void StatsText::applyLook()
{
    const ThemeNotifier& notifier = ThemeNotifier::instance();
    setFont(monoFont(m_bold, m_size * notifier.scale()));
    QPalette look = palette();
    // m_colour points to a member of ColorTheme, so the same choice gives the new theme's colour
    // after a switch.
    look.setColor(QPalette::WindowText, notifier.theme().*m_colour);
    setPalette(look);
}

}  // namespace quenmar
