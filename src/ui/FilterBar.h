#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quenmar {

class InstrumentWell;
class ListFilter;

// The bar above a filtered list: "/", the query field and, while the
// filter is active, the number of matching rows. Empty and without height
// while the filter is closed.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    FilterBar(ListFilter* filter, QWidget* parent = nullptr);

    // The number of matching rows as the list counted them.
    void setHits(int hits);
    int hits() const { return m_hits; }
    QString hitText() const;

    QLineEdit* field() const { return m_field; }
    QLabel* hitLabel() const { return m_hitLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The bar outlives a change of the interface's language: its texts follow.
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void restyle();
    void showTexts();
    void takeFocus();

    QPointer<ListFilter> m_filter;
    int m_hits = 0;
    QLabel* m_slash;
    InstrumentWell* m_well;
    QLineEdit* m_field;
    QLabel* m_hitLabel;
};

}  // namespace quenmar
