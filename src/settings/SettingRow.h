#pragma once

#include "ui/ElidedLabel.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quenmar {

// One row of a settings table: the title, at most two lines, and the control
// in a column of exactly the control width, which the nearest settings
// columns set for all their rows.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    // The control width of a row outside any columns; not scaled.
    static constexpr int defaultControlWidth = 300;

    SettingRow(const QString& title, QWidget* control, QWidget* parent = nullptr);

    // What the search looks at; a row without one shows only with its whole
    // section.
    std::optional<QString> searchTitle;

    ElidedLabel* titleLabel() const { return m_title; }
    QWidget* control() const { return m_control; }
    int controlWidth() const { return m_controlWidth; }
    void setControlWidth(int width);

private:
    void restyle();

    ElidedLabel* m_title;
    QWidget* m_control;
    QWidget* m_controlFrame;
    int m_controlWidth = defaultControlWidth;
};

}  // namespace quenmar
