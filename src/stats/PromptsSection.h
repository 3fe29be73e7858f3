#pragma once

#include "stats/StatsSnapshot.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace quenmar {

class OverlayLimit;
class ProjectList;
class PromptChart;
class StatsModel;
class StatsText;

// The lower section of the statistics: prompts per bucket stacked by
// project, beside (from 720 points) or above the filtering project list.
class PromptsSection : public QWidget {
    Q_OBJECT
public:
    explicit PromptsSection(StatsModel& model, QWidget* parent = nullptr);

    void setSnapshot(const StatsSnapshot& snapshot, bool reading);

    PromptChart* chart() const { return m_chart; }
    ProjectList* projectList() const { return m_list; }
    QScrollArea* listScroll() const { return m_scroll; }
    bool sideBySide() const { return m_sideBySide; }
    // The text shown in place of the chart, empty while the chart shows.
    QString emptyText() const;
    QString listHeader() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void arrange();
    void scrollTo(const QString& project);
    double maxWidth() const;

    StatsModel& m_model;
    StatsSnapshot m_snapshot;
    StatsText* m_total;
    StatsText* m_empty;
    PromptChart* m_chart;
    QWidget* m_column;
    StatsText* m_sortLine;
    StatsText* m_chosen;
    QScrollArea* m_scroll;
    ProjectList* m_list;
    QBoxLayout* m_body;
    bool m_sideBySide = true;
    QPointer<OverlayLimit> m_limit;
};

}  // namespace quenmar
