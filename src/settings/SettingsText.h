#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace quenmar {

// A plain-text label of the settings overlay in the interface's mono face.
QLabel* settingsLabel(const QString& text, QWidget* parent, bool wrap = false);
// Mono at `size` × the interface scale, in `color`.
void styleSettingsText(QWidget* widget, double size, const QColor& color);

}  // namespace quenmar
