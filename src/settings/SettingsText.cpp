/*
 * Makes and styles the overlay's text; size and color are fixed at the call, so a new scale or
 * theme needs another call.
 */
#include "settings/SettingsText.h"

#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"

#include <QLabel>

namespace quenmar {

QLabel* settingsLabel(const QString& text, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    // Markup in `text` stays literal; QLabel would otherwise guess the format.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

void styleSettingsText(QWidget* widget, double size, const QColor& color)
{
    widget->setFont(monoFont(false, size * currentUIScale()));
    // Labels draw with WindowText, text fields with Text.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace quenmar
