#pragma once

#include <QWidget>

namespace quenmar {

// A small progress indicator in the theme's muted colour, turning on the
// animation clock only while it is shown.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
