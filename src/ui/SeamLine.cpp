/*
 * Fixes the seam's height and lets the layout stretch its width.
 */
#include "ui/SeamLine.h"

namespace quenmar {

SeamLine::SeamLine(QWidget* parent) : InstrumentSurfaceView(Part::hSeam(), parent)
{
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace quenmar
