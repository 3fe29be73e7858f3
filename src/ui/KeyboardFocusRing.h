#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

// The accent ring two points outside a focusable control while it has the
// keyboard. Drawn by a see-through sibling laid over the control, since a
// widget cannot draw outside itself.
class KeyboardFocusRing : public QWidget {
    Q_OBJECT
public:
    // The ring around `control`; it lives as long as the control.
    static KeyboardFocusRing* attach(QWidget* control);

    QWidget* control() const { return m_control; }
    bool focused() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit KeyboardFocusRing(QWidget* control);
    void follow();

    // Room for the ring: two points out and its two-point stroke.
    static constexpr int margin = 4;
    QPointer<QWidget> m_control;
};

}  // namespace quenmar
