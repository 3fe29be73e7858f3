/*
 * Paints the projects as rows of swatch, name and count, and turns clicks into changes on the
 * shared StatsModel. There are no widgets for the rows: painting and hit testing both work from
 * rowHeight(), so they must go on using the same height. setProjects() supplies the rows and fixes
 * the widget's height to fit them, while the highlighted row is read from the model at each paint.
 */
#include "stats/ProjectList.h"

#include "stats/StatsChartKit.h"
#include "stats/StatsModel.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quenmar {

ProjectList::ProjectList(StatsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        // Row height follows the font scale, so the fixed height must be set anew before
        // repainting.
        setFixedHeight(sizeHint().height());
        update();
    });
    connect(&m_model, &StatsModel::changed, this, qOverload<>(&QWidget::update));
}

void ProjectList::setProjects(const QList<ProjectCount>& projects)
{
    m_projects = projects;
    setFixedHeight(sizeHint().height());
    update();
}

// Measured with the bold font that draws the counts. The result is a whole number, so the integer
// casts in rowRect() lose nothing and rows meet without gaps.
double ProjectList::rowHeight() const
{
    const double scale = ThemeNotifier::instance().scale();
    return std::ceil(QFontMetricsF(monoFont(true, 12 * scale)).height()) + 8;
}

QRect ProjectList::rowRect(qsizetype row) const
{
    const double height = rowHeight();
    return QRect(0, static_cast<int>(row * height), width(), static_cast<int>(height));
}

QSize ProjectList::sizeHint() const
{
    return {static_cast<int>(200 * ThemeNotifier::instance().scale()),
            static_cast<int>(std::ceil(rowHeight() * m_projects.size()))};
}

void ProjectList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeNotifier& notifier = ThemeNotifier::instance();
    const ColorTheme& theme = notifier.theme();
    const double scale = notifier.scale();
    const QFont regular = monoFont(false, 12 * scale);
    const QFont bold = monoFont(true, 12 * scale);
    const QFontMetricsF regularMetrics(regular);
    const QFontMetricsF boldMetrics(bold);
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        const QRect row = rowRect(i);
        // Only rows touching the area to be repainted are drawn.
        if (!row.intersects(event->rect()))
            continue;
        const ProjectCount& project = m_projects[i];
        if (m_model.cursor() == project.name)
            InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::row(true, false), row);
        const QColor text = project.included ? theme.fg : theme.muted;
        QColor swatch = project.included ? slotColor(project.slot, theme) : theme.muted;
        if (!project.included)
            swatch.setAlphaF(0.4f);
        // QRect::center() rounds down to a whole pixel; the half brings it to the true middle for
        // odd heights, so a row from 0 with height 23 gives 11.5.
        const double middle = row.center().y() + 0.5;
        double x = row.left() + 12;
        paintSwatch(painter, QPointF(x, middle - 4 * scale), swatch, scale);
        x += 8 * scale + 6;
        const QString count = groupedNumber(project.count);
        const double countWidth = boldMetrics.horizontalAdvance(count);
        const double countLeft = row.right() - 12 - countWidth;
        // The count is always drawn in full and the name gets what is left. In a row 300 wide at
        // scale 1, with a count 20 wide, the count starts at 267 and the name has 267 - 8 - 26 =
        // 233. In very narrow rows the width stops at zero.
        const double nameWidth = std::max(0.0, countLeft - 8 - x);
        painter.setPen(text);
        painter.setFont(regular);
        const QString name = regularMetrics.elidedText(project.name, Qt::ElideMiddle, nameWidth);
        painter.drawText(QPointF(x, middle - regularMetrics.height() / 2 + regularMetrics.ascent()), name);
        painter.setFont(bold);
        painter.drawText(QPointF(countLeft, middle - boldMetrics.height() / 2 + boldMetrics.ascent()), count);
    }
}

void ProjectList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With rows 24 high, a click at y 50 gives row 2, which covers 48 to 71.
    const auto row = static_cast<qsizetype>(event->position().y() / rowHeight());
    if (row < 0 || row >= m_projects.size())
        return;
    // A copy rather than a reference, so the name lasts through both model calls even if a
    // reaction to the first one replaces m_projects.
    const QString name = m_projects[row].name;
    m_model.setCursor(name);
    m_model.toggleFilter(name);
}

}  // namespace quenmar
