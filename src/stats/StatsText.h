#pragma once

#include "ui/ColorTheme.h"

#include <QLabel>

namespace quenmar {

// One line of the statistics' text in the mono face at size × scale and a
// theme colour, following theme and scale changes.
class StatsText : public QLabel {
    Q_OBJECT
public:
    using Colour = QColor ColorTheme::*;

    StatsText(const QString& text, bool bold, double size, Colour colour, QWidget* parent = nullptr);
    void setColour(Colour colour);
    // A line gives way to a narrow overlay: it is cut, not the overlay widened.
    QSize minimumSizeHint() const override;
    // Figures keep their whole width.
    void setKeepsWidth(bool keeps) { m_keepsWidth = keeps; updateGeometry(); }

private:
    void applyLook();

    bool m_bold;
    double m_size;
    Colour m_colour;
    bool m_keepsWidth = false;
};

}  // namespace quenmar
