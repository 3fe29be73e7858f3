/*
 * A label that sets its own font and text colour from the current theme and scale, once when built
 * and again at each ThemeNotifier change.
 */
#include "ui/CapsLabel.h"

#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

namespace quenmar {

CapsLabel::CapsLabel(const QString& text, bool bold, bool accent, QWidget* parent)
    : QLabel(text, parent), m_bold(bold), m_accent(accent)
{
    applyLook();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &CapsLabel::applyLook);
}

void CapsLabel::applyLook()
{
    const double scale = currentUIScale();
    QFont font = monoFont(m_bold, 11 * scale);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8 * scale);
    setFont(font);
    const ColorTheme theme = ColorTheme::current();
    // Starts from the label's present palette so that roles other than WindowText keep their
    // colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_accent ? theme.accentText : theme.muted);
    setPalette(palette);
}

}  // namespace quenmar
