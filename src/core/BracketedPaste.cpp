#include "core/BracketedPaste.h"

namespace quenmar {

std::string withoutPasteEnd(std::string_view text)
{
    // The kept text never holds a marker, so one can only form at its end.
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        kept += c;
        if (c == pasteEnd.back() && kept.ends_with(pasteEnd))
            kept.resize(kept.size() - pasteEnd.size());
    }
    return kept;
}

}  // namespace quenmar
