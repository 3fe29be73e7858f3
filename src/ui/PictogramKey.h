#pragma once

#include "ui/InstrumentKeyStyle.h"

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace quenmar {

// A compact neutral key cap with a pictogram (one of `ui/Icons`) in place of
// a label: a frame 22 × 16 × the interface scale, the pictogram a square in
// its middle, in the label's colour.
class PictogramKey : public InstrumentKeyStyle {
    Q_OBJECT
public:
    using Pictogram = std::function<void(QPainter&, const QColor&, const QRectF&)>;

    explicit PictogramKey(Pictogram pictogram, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Pictogram m_pictogram;
};

}  // namespace quenmar
