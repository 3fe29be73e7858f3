#include "settings/SettingsTable.h"

#include "ui/InstrumentSurfaceView.h"
#include "ui/SeamLine.h"
#include "ui/ThemeNotifier.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quenmar {

SettingsTable::SettingsTable(QList<QWidget*> rows, QWidget* parent) : QWidget(parent), m_rows(std::move(rows))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget* row : m_rows) {
        auto* seam = new SeamLine(this);
        m_seams.append(seam);
        stack->addWidget(seam);
        row->setParent(this);
        stack->addWidget(row);
    }
    showAll();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void SettingsTable::showOnly(const QList<qsizetype>& positions)
{
    bool first = true;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool shown = positions.contains(i);
        m_rows[i]->setHidden(!shown);
        m_seams[i]->setHidden(!shown || first);
        if (shown)
            first = false;
    }
}

void SettingsTable::showAll()
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        all.append(i);
    showOnly(all);
}

int SettingsTable::shownSeams() const
{
    return static_cast<int>(std::count_if(m_seams.begin(), m_seams.end(), [](const SeamLine* seam) { return !seam->isHidden(); }));
}

void SettingsTable::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::group(), rect());
}

}  // namespace quenmar
