#pragma once

#include "ui/KeyRole.h"

#include <QWidget>

namespace quenmar {

// A widget that draws one surface of the instrument look and nothing else:
// it lets every click through to what lies behind it, is hidden from screen
// readers, and repaints whenever the theme or the scale changes.
class InstrumentSurfaceView : public QWidget {
    Q_OBJECT
public:
    struct Part {
        enum class Kind { well, row, key, raised, group, hSeam };
        Kind kind = Kind::raised;
        bool focused = false;   // well
        bool outlined = false;  // row
        bool ringed = false;    // row
        bool pressed = false;   // key
        KeyRole role = KeyRole::neutral;  // key

        static Part well(bool focused) { return {Kind::well, focused}; }
        static Part row(bool outlined, bool ringed) { return {Kind::row, false, outlined, ringed}; }
        static Part key(bool pressed, KeyRole role) { return {Kind::key, false, false, false, pressed, role}; }
        static Part raised() { return {Kind::raised}; }
        static Part group() { return {Kind::group}; }
        static Part hSeam() { return {Kind::hSeam}; }
        bool operator==(const Part&) const = default;
    };

    explicit InstrumentSurfaceView(Part part, QWidget* parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);

    // Draws a part over the whole of `widgetRect` (view points), scaled by the
    // interface scale, for widgets that paint a surface behind themselves.
    static void paintPart(QPainter& painter, const Part& part, const QRectF& widgetRect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Part m_part;
};

}  // namespace quenmar
