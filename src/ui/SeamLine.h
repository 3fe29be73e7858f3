#pragma once

#include "ui/InstrumentSurfaceView.h"

namespace quenmar {

// An engraved separator two points high at every scale: one point dark, one
// light, as wide as its layout makes it.
class SeamLine : public InstrumentSurfaceView {
    Q_OBJECT
public:
    explicit SeamLine(QWidget* parent = nullptr);
};

}  // namespace quenmar
