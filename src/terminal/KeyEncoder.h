#pragma once

class QKeyEvent;

namespace quenmar {

class TerminalScreen;

// Turns a key press into what a terminal program expects (xterm conventions,
// Alt as Meta), through the screen so that the program's key modes apply.
// The bytes arrive at the screen's onOutput.
class KeyEncoder {
public:
    // False when the key means nothing to a terminal (a bare modifier, say).
    static bool encode(const QKeyEvent& event, TerminalScreen& screen);
};

}  // namespace quenmar
