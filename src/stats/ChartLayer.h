#pragma once

#include "stats/ChartScale.h"
#include "stats/StatsSnapshot.h"
#include "ui/ColorTheme.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace quenmar {

// Everything of a chart but the hover, as a copy that a pool task can draw
// while the widget goes on showing its previous picture. Texts and fonts are
// made on the main thread, since the date formatters and the font choice are
// main-thread only; drawing them is not. The fonts are made for the layer
// alone: a font shared with the main thread would share its engine cache.
struct ChartLayer {
    struct Label {
        double at = 0;  // a value for the value axis, a date otherwise
        QString text;
    };
    using Marks = std::function<void(QPainter&, const ChartScale&, const ColorTheme&)>;

    QSize pixels;
    double ratio = 1;
    ChartScale scale;
    ColorTheme theme;
    QFont font;
    QFont boldFont;
    QList<Label> valueLabels;
    QList<Label> timeLabels;
    QList<DayMark> days;
    QList<Label> dayLabels;
    bool weakUnlabeledDays = false;
    QColor dayLabelBackground;
    Marks marks;

    QImage draw() const;

private:
    void paintAxes(QPainter& painter) const;
    void paintDays(QPainter& painter) const;
    void paintDayLabels(QPainter& painter) const;
};

}  // namespace quenmar
