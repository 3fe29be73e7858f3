#pragma once

#include <QAbstractButton>

namespace quenmar {

// An on/off switch without a label, in the small size of form rows: a
// capsule filled with the theme's accent while on, a round knob at the end
// that is on. Disabled, it is drawn faded and takes no clicks. The space key
// flips it like a click.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

}  // namespace quenmar
