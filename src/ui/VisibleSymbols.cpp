/*
 * Replaces control characters one for one, so the result has the same length and positions in it
 * still match the original text.
 */
#include "ui/VisibleSymbols.h"

#include <algorithm>

namespace quenmar {

namespace {

// The bidirectional embeddings, overrides and isolates: drawn, U+202E shows
// everything after it reversed.
bool isBidiControl(char16_t code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    // Space, 0x20, is the first code left alone; 0x7F is DEL and 0x80 to 0x9F are the C1 controls.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || isBidiControl(code);
}

QChar symbolFor(QChar c)
{
    const char16_t code = c.unicode();
    // Control pictures follow the order of the C0 codes: line feed, 0x0A, becomes U+240A.
    if (code < 0x20)
        return QChar(char16_t(0x2400 + code));
    if (code == 0x7F)
        return QChar(char16_t(0x2421));
    return QChar(char16_t(0xFFFD));
}

}  // namespace

QString visibleSymbols(const QString& text)
{
    // Text without controls is returned as it is, sharing its data instead of being copied.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString shown = text;
    for (QChar& c : shown) {
        if (isControl(c))
            c = symbolFor(c);
    }
    return shown;
}

}  // namespace quenmar
