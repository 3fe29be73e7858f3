#pragma once

class QWidget;

namespace quenmar {

class InstrumentSurfaceView;

// The background of a list's highlighted row, outlined; when not shown there
// is no widget at all.
InstrumentSurfaceView* rowHighlight(bool shown, QWidget* parent = nullptr);

}  // namespace quenmar
