#pragma once

#include <functional>

namespace quenmar {

// One part of the status bar's right-hand row. `draw` gets the free right
// edge and leaves it at its own left edge minus its gap, so `width` is exactly
// how far it moves x.
struct BarPart {
    double width = 0;
    std::function<void(double& x)> draw;
};

}  // namespace quenmar
