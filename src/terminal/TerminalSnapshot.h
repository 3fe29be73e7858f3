#pragma once

#include <QStringList>

namespace quenmar {

// What a terminal shows at one moment, for readers that must not touch the
// live view: the text of the visible rows, and whether the program asked for
// bracketed pastes.
struct TerminalSnapshot {
    QStringList rows;
    bool bracketedPaste = false;
};

}  // namespace quenmar
