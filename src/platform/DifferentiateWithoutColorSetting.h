#pragma once

#include <QString>

#include <functional>

namespace quenmar {

// The desktop's wish that states be told apart by shape, not colour alone.
// GNOME's "show-status-shapes" where the installed schema has it, else its
// "high-contrast"; without either the wish is never set. Drawn views read it
// while they paint, so a change shows at the next repaint.
class DifferentiateWithoutColorSetting {
public:
    static bool enabled();

    // The key read from the desktop, or empty when there is none.
    static QString desktopKey();

    // For tests: answer from this source instead of the desktop; an empty
    // function goes back to the desktop.
    static void setSource(std::function<bool()> source);
};

}  // namespace quenmar
