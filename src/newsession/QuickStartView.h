#pragma once

#include "newsession/QuickStartModel.h"

#include "ui/DialogFootData.h"
#include "ui/ElidedLabel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;

namespace quenmar {

class DialogFoot;
class PathField;
class SheetPresenter;

// The quick-start overlay: the idea field with its status line while the
// project is found, then the first prompt, a filter field, the origin line
// and the list of projects. It draws the model and forwards keys and clicks
// to it. The list paints only the rows in view, however many there are.
class QuickStartView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 640;
    static constexpr double listHeight = 276;
    static constexpr double rowHeight = 46;

    // Takes the model as its child.
    explicit QuickStartView(QuickStartModel* model, QWidget* parent = nullptr);

    // Shows the overlay through the presenter: Esc goes back a phase or
    // closes, Return (plain too) does the phase's step.
    static QuickStartView* present(SheetPresenter& presenter, QuickStartModel* model);

    // The line under the idea field in the idea phase.
    static QString statusText(const QuickStartModel& model);
    static QString sourceLabel(const QuickStartCandidate& candidate);
    static DialogFootData footer(QuickStartModel::Phase phase);
    // Return and Esc by phase.
    static void primary(QuickStartModel& model);
    static void cancel(QuickStartModel& model);

    QuickStartModel& model() const { return *m_model; }
    PathField* ideaField() const { return m_idea; }
    PathField* filterField() const { return m_filter; }
    ElidedLabel* statusLabel() const { return m_status; }
    ElidedLabel* originLabel() const { return m_origin; }
    ElidedLabel* promptLabel() const { return m_prompt; }
    QLabel* cleanedLabel() const { return m_cleanedHint; }
    QListView* listView() const { return m_list; }
    // "Kein Projekt gefunden." over the empty list.
    QLabel* emptyLabel() const { return m_empty; }
    // A row's right column: its source label and, when known, its last use.
    QStringList rowTrailing(int row) const;

    // For the rows' dates; tests set it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restyle();
    void focusPhaseField();

    QuickStartModel* m_model;
    QWidget* m_ideaBox;
    PathField* m_idea;
    QWidget* m_spinner;
    ElidedLabel* m_status;
    QWidget* m_pickBox;
    QLabel* m_promptCaption;
    QLabel* m_cleanedHint;
    ElidedLabel* m_prompt;
    PathField* m_filter;
    ElidedLabel* m_origin;
    QListView* m_list;
    QLabel* m_empty;
    DialogFoot* m_foot;
    QuickStartModel::Phase m_shownPhase = QuickStartModel::Phase::idea;
    int m_shownSelection = -1;
};

}  // namespace quenmar
