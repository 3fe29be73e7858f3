#pragma once

#include "newsession/NewSessionModel.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace quenmar {

class DropOutline;
class PathField;
class SheetPresenter;

// The new-session sheet: caption, the path field, the list of candidates
// with its messages, the line naming what starts and the footer. It draws
// the model and forwards keys, clicks and drops to it; files dropped
// anywhere on the sheet start a session in their folder.
class NewSessionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double logicalWidth = 640;
    static constexpr double listHeight = 368;
    // Two rows: what the list keeps in a window too low for all of it.
    static constexpr double minimumListHeight = 92;
    static constexpr double rowHeight = 46;

    // One drawn line of the list, in view points of the list: a message
    // above the rows or a row (with its index into the candidates).
    struct Line {
        enum class Kind { scanning, error, message, row };
        Kind kind = Kind::row;
        QString text;
        QString detail;
        QString trailing;
        QColor color;
        QRectF rect;
        int row = -1;
    };

    // Takes the model as its child. Without `onOpenSettings` the start line
    // has no link.
    explicit NewSessionView(NewSessionModel* model, std::function<void()> onOpenSettings = {},
                            QWidget* parent = nullptr);

    // Shows the sheet through the presenter: Esc closes it, Return (plain
    // too) submits. The model's `onStart` stays the caller's.
    static NewSessionView* present(SheetPresenter& presenter, NewSessionModel* model,
                                   std::function<void()> onOpenSettings);

    // A row's title and the text at its right.
    static QString rowTitle(const NewSessionModel::Candidate& candidate, const std::optional<QString>& confirmPath);
    static QString rowTrailing(const NewSessionModel::Candidate& candidate, const QHash<QString, int>& counts);
    // The footer's key hint.
    static QString hint();

    NewSessionModel& model() const { return *m_model; }
    PathField* field() const { return m_field; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* startLine() const { return m_startLine; }
    // Absent without `onOpenSettings`.
    QAbstractButton* settingsLink() const { return m_settingsLink; }
    const QList<Line>& lines() const;
    bool dropping() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restyle();
    void followSelection();

    NewSessionModel* m_model;
    PathField* m_field;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QLabel* m_startLine;
    QAbstractButton* m_settingsLink = nullptr;
    DropOutline* m_drop;
    int m_shownSelection = -1;
};

}  // namespace quenmar
