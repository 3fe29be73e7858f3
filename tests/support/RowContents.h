#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace quenmar::test {

// What one row of a list or table shows: its labels' texts and its buttons,
// in the order they were made.
inline QStringList labelTexts(const QWidget* row)
{
    QStringList result;
    if (row) {
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                result << label->text();
    }
    return result;
}

inline QStringList buttonTexts(const QWidget* row)
{
    QStringList result;
    for (const QAbstractButton* button : row->findChildren<QAbstractButton*>())
        result << button->text();
    return result;
}

inline QAbstractButton* buttonTitled(const QWidget* row, const QString& text)
{
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace quenmar::test
