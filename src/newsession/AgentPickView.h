#pragma once

#include "newsession/AgentPickModel.h"
#include "ui/ElidedLabel.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

class QLabel;

namespace quenmar {

class PathField;
class SheetPresenter;

// The agent choice: caption, the folder, a filter field, one row per agent
// left by the filter and the footer. A click on a row starts it.
class AgentPickView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 440;
    static constexpr double rowHeight = 36;

    // One drawn line of the list, in the list's view points: a row (with
    // its index) or the "nothing found" message (index -1).
    struct Line {
        QString label;
        QString detail;
        QRectF rect;
        int row = -1;
    };

    // Takes the model as its child.
    explicit AgentPickView(AgentPickModel* model, QWidget* parent = nullptr);

    // Shows the choice through the presenter: Esc dismisses, Return (plain
    // too) confirms.
    static AgentPickView* present(SheetPresenter& presenter, AgentPickModel* model);

    AgentPickModel& model() const { return *m_model; }
    PathField* field() const { return m_field; }
    ElidedLabel* folderLabel() const { return m_folder; }
    const QList<Line>& lines() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restyle();

    AgentPickModel* m_model;
    ElidedLabel* m_folder;
    PathField* m_field;
    QWidget* m_list;
};

}  // namespace quenmar
