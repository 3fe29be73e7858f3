#pragma once

#include <QList>
#include <QWidget>

namespace quenmar {

class SeamLine;

// The rows of a section on one grouped surface, a seam between each two
// shown rows. Which rows show is the section's choice.
class SettingsTable : public QWidget {
    Q_OBJECT
public:
    // Takes the rows, in order.
    explicit SettingsTable(QList<QWidget*> rows, QWidget* parent = nullptr);

    const QList<QWidget*>& rows() const { return m_rows; }
    // Puts `rows` in place of the current rows, all shown. A row kept keeps
    // its focus; a row left out is deleted once control returns to the loop,
    // unless its owner took it back first.
    void setRows(QList<QWidget*> rows);
    // Shows the rows at these positions, in their order, and hides the others.
    void showOnly(const QList<qsizetype>& positions);
    void showAll();
    int shownSeams() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void keepTabOrder();

    QList<QWidget*> m_rows;
    // The seam above each row; none above the first.
    QList<SeamLine*> m_seams;
};

}  // namespace quenmar
