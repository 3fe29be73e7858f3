#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// Text from sessions and users (titles, names, folders) reaches the caller's
// terminal through the command-line client. Control characters in it would
// act there: set the clipboard, clear the screen, forge listing rows; a
// bidirectional override (U+202E) would show what follows it reversed.
// These functions write C0 and C1 controls and DEL as visible escapes
// instead: "\e", "\n", "\r", "\t", "\a", "\b", "\f", "\v", else "\xNN" of the
// code point (C1 as "\x9b", not as its UTF-8 bytes), and the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
// as "\u202e".

// Every control escaped: for one field of a line.
std::string visibleControls(std::string_view text);
// Line feeds and tabs kept: for output that is lines already.
std::string visibleControlsKeepingLines(std::string_view text);
// JSON text with DEL, C1 and the bidirectional controls raw inside its
// strings written as \u escapes, which mean the same to a JSON reader (a
// JSON writer escapes only C0).
std::string jsonWithEscapedControls(std::string_view json);

}  // namespace quenmar
