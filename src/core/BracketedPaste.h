#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// The markers a terminal program in bracketed-paste mode expects around
// pasted text, so that it takes the text as text, not as typed keys.
inline constexpr std::string_view pasteStart = "\x1b[200~";
inline constexpr std::string_view pasteEnd = "\x1b[201~";

// `text` with every end marker taken out, also the ones that only form once
// an inner one is gone ("\e[20\e[201~1~"): otherwise the paste would end
// early and the rest would run as typed keys. One pass, linear in the text.
std::string withoutPasteEnd(std::string_view text);

}  // namespace quenmar
