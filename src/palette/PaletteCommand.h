#pragma once

#include <QString>

#include <functional>

namespace quenmar {

// A row of the palette's command list: the title alone, already in the
// user's language; whatever it depends on is decided when it runs.
struct PaletteCommand {
    QString title;
    std::function<void()> action;
};

}  // namespace quenmar
