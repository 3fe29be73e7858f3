#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QWidget;

namespace quenmar {

// Filtering a long overlay list by typing: "/" opens the bar and puts the
// cursor in its field, Return moves from the field into the list, Escape
// closes the bar and clears the query, leaving the keyboard on the row a
// hit led to. Matching rows is the list's own
// business. Setters signal only on a real change.
class ListFilter : public QObject {
    Q_OBJECT
public:
    explicit ListFilter(QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open);
    int focusTick() const { return m_focusTick; }
    // Mirrors whether the bar's field has the keyboard; not signalled.
    bool fieldFocused = false;

    // Open, with a query that is more than blanks.
    bool isActive() const;
    // Opens the bar and asks it to take the keyboard.
    void open();
    // Closes the bar and clears the query.
    void close();
    // True when the key was consumed. `window` is the overlay the key
    // arrived in, if any.
    bool handleKey(QKeyEvent* event, QWidget* window);

signals:
    void queryChanged();
    void isOpenChanged();
    void focusTickChanged();

private:
    QString m_query;
    bool m_isOpen = false;
    int m_focusTick = 0;
};

}  // namespace quenmar
