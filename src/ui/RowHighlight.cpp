/*
 * Creates a new surface at each call with shown set, otherwise returns null, so callers must
 * check.
 */
#include "ui/RowHighlight.h"

#include "ui/InstrumentSurfaceView.h"

namespace quenmar {

InstrumentSurfaceView* rowHighlight(bool shown, QWidget* parent)
{
    if (!shown)
        return nullptr;
    return new InstrumentSurfaceView(InstrumentSurfaceView::Part::row(true, false), parent);
}

}  // namespace quenmar
