#pragma once

#include "ui/KeyRole.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;

namespace quenmar {

// A row of a local-model list: the row font, padded 10 left and right and
// 5 top and bottom, its items side by side, centred, 10 apart.
class LocalListRow : public QWidget {
    Q_OBJECT
public:
    explicit LocalListRow(QWidget* parent = nullptr);

    QHBoxLayout* line() const { return m_line; }
    // A one-line plain-text label in `color` at `size` × the interface scale.
    QLabel* addText(const QString& text, const QColor& color, double size = 12,
                    Qt::TextElideMode elide = Qt::ElideNone);
    // The same label, not yet placed.
    static QLabel* text(const QString& text, const QColor& color, double size = 12,
                        Qt::TextElideMode elide = Qt::ElideNone);
    void addSpacer(int minimum = 12);
    QAbstractButton* addButton(const QString& title, std::function<void()> action, KeyRole role = KeyRole::neutral);

protected:
    // A row stacked vertically, for rows of more than one line.
    LocalListRow(QWidget* parent, bool stacked);
    QBoxLayout* outer() const { return m_outer; }

private:
    QBoxLayout* m_outer;
    QHBoxLayout* m_line;
};

// A tool tip that shows `text` as it stands, markup and all.
QString plainToolTip(const QString& text);

}  // namespace quenmar
