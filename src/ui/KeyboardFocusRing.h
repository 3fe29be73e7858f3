#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

class InstrumentKeyStyle;

// The accent ring of a focusable control while it has the keyboard, drawn
// just inside the control's own bounds by a see-through child laid over it:
// a ring outside the control would be cut by whatever frame holds it.
class KeyboardFocusRing : public QWidget {
    Q_OBJECT
public:
    // The ring of `control`; it lives as long as the control.
    static KeyboardFocusRing* attach(QWidget* control);

    QWidget* control() const { return m_control; }
    bool focused() const;
    // The accent, or on a filled key the colour that stands out against it.
    QColor color() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit KeyboardFocusRing(QWidget* control);
    void follow();
    // The control when it is a key filled with its role's colour.
    const InstrumentKeyStyle* filledKey() const;

    QPointer<QWidget> m_control;
};

}  // namespace quenmar
