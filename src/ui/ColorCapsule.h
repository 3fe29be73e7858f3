#pragma once

#include <QColor>
#include <QWidget>

namespace quenmar {

// A filled capsule in one colour, round at both ends (a circle when square);
// it takes no clicks.
class ColorCapsule : public QWidget {
    Q_OBJECT
public:
    explicit ColorCapsule(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

}  // namespace quenmar
