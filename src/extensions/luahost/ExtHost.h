#pragma once

#include <string>

namespace quenmar {

// The extension host, `quenmar ext-host <folder>`: one capped Lua state that
// runs the prelude beside the executable, hands it every input line, serves
// the host operations it sends (exec, http, timer, system) and writes every
// other text as one line to the application. Never returns: exits 0 at the
// end of input and 1 when it cannot start.
[[noreturn]] void extHostMain();

// Where the prelude lies: the resources folder beside the executable in the
// build tree, the installed data folder once installed.
std::string preludePath();

}  // namespace quenmar
