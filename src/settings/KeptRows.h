#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace quenmar {

// The list rows of a section, kept by key from one listing to the next: a
// row that stays keeps its widgets, so a button held down, the keyboard
// focus and the hover survive a report that changes the list. Rows whose key
// is gone are left to the section's table, which deletes them.
class KeptRows {
public:
    // The row for `key` from the last listing, else a new one from `make`.
    template <class Row>
    Row* row(const QString& key, const std::function<Row*()>& make)
    {
        QPointer<QWidget> kept = m_rows.value(key);
        Row* found = kept ? static_cast<Row*>(kept.data()) : make();
        m_next.insert(key, found);
        return found;
    }
    // Ends a listing: the rows not asked for since the last end are
    // forgotten.
    void finish()
    {
        m_rows = std::move(m_next);
        m_next.clear();
    }

private:
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, QPointer<QWidget>> m_next;
};

}  // namespace quenmar
