#pragma once

#include "stats/StatsSnapshot.h"

#include <QWidget>

#include <optional>

namespace quenmar {

class StatsModel;

// The project rows of the prompt section: swatch, name, count; the model's
// cursor highlighted; a click moves the cursor there and toggles the filter.
class ProjectList : public QWidget {
    Q_OBJECT
public:
    explicit ProjectList(StatsModel& model, QWidget* parent = nullptr);

    void setProjects(const QList<ProjectCount>& projects);
    const QList<ProjectCount>& projects() const { return m_projects; }
    double rowHeight() const;
    QRect rowRect(qsizetype row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    StatsModel& m_model;
    QList<ProjectCount> m_projects;
};

}  // namespace quenmar
