#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace quenmar {

// A text of the status bar with its font and colour; long texts end in "…".
struct StyledText {
    QString text;
    QFont font;
    QColor color;
};

}  // namespace quenmar
