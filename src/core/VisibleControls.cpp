#include "core/VisibleControls.h"

#include <cstdio>

namespace quenmar {

namespace {

// U+0080 to U+009F are C2 followed by 80 to 9F, and that second byte equals the code point, so
// callers pass it on as it is. A C2 that ends the text is no match.
bool isC1Lead(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    return lead == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

// The UTF-8 form of a bidirectional embedding, override or isolate at
// `at`: its code point, else nothing.
unsigned bidiControlAt(std::string_view text, std::size_t at)
{
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    // Traced: E2 80 AE gives 0x2000 + 0 + 0x2E = U+202E, and E2 81 A6 gives 0x2000 + 0x40 + 0x26 =
    // U+2066.
    if ((second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9))
        return 0x2000u + ((second & 0x3Fu) << 6) + (third & 0x3Fu);
    return 0;
}

void appendUnicodeEscape(std::string& out, unsigned codePoint)
{
    // Room for six characters and the final null, enough for code points below 0x10000.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", codePoint);
    out += buffer;
}

std::string_view shortEscape(unsigned char c)
{
    switch (c) {
    case 0x07: return "\\a";
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0B: return "\\v";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    case 0x1B: return "\\e";
    default: return {};
    }
}

void appendEscape(std::string& out, unsigned codePoint)
{
    if (const auto named = codePoint < 0x20 ? shortEscape(static_cast<unsigned char>(codePoint)) : std::string_view();
        !named.empty()) {
        out += named;
        return;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", codePoint);
    out += buffer;
}

std::string escaped(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A carriage return is escaped even here, since it would let later text overwrite the
        // line.
        if (keepLines && (c == '\n' || c == '\t')) {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            appendEscape(out, c);
        } else if (isC1Lead(text, i)) {
            // The increment leaves the index on the second byte, and the loop's own step then
            // passes the pair.
            appendEscape(out, static_cast<unsigned char>(text[++i]));
        } else if (const unsigned bidi = bidiControlAt(text, i)) {
            appendUnicodeEscape(out, bidi);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string visibleControls(std::string_view text)
{
    return escaped(text, false);
}

std::string visibleControlsKeepingLines(std::string_view text)
{
    return escaped(text, true);
}

std::string jsonWithEscapedControls(std::string_view json)
{
    // C0 outside strings is white space between values, and stays.
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        if (c == 0x7F) {
            // JSON strings know no \x escape, so DEL needs the four-digit form.
            out += "\\u007f";
        } else if (isC1Lead(json, i)) {
            appendUnicodeEscape(out, static_cast<unsigned char>(json[++i]));
        } else if (const unsigned bidi = bidiControlAt(json, i)) {
            appendUnicodeEscape(out, bidi);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace quenmar
