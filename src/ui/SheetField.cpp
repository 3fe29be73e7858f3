/*
 * Prepares a line edit for a sheet in three independent steps: font and colours, spoken name, and
 * the well around it.
 */
#include "ui/SheetField.h"

#include "ui/ColorTheme.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace quenmar {

void styleSheetField(QLineEdit& field, double size)
{
    const ColorTheme theme = ColorTheme::current();
    field.setFont(monoFont(false, size * currentUIScale()));
    QPalette colors = field.palette();
    colors.setColor(QPalette::Text, theme.fg);
    colors.setColor(QPalette::PlaceholderText, theme.muted);
    colors.setColor(QPalette::Base, Qt::transparent);
    field.setPalette(colors);
}

void labelSheetField(QLineEdit& field, const QLabel& caption)
{
    // The text is copied once; a caption changed later needs another call.
    field.setAccessibleName(caption.text());
}

InstrumentWell* wellShowingFocus(QLineEdit* field, QWidget* parent)
{
    field->setFrame(false);
    auto* well = new InstrumentWell(field, field->hasFocus(), parent);
    // The signal is application-wide, so the well asks the field again at each focus change. With
    // the well as context, the connection ends when the well is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, well, [well, field] { well->setFocused(field->hasFocus()); });
    return well;
}

}  // namespace quenmar
