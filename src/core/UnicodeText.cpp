/*
 * Splits, trims, counts and cuts UTF-8 text by white space and by grapheme clusters, the
 * characters a reader sees. Positions and lengths are in bytes throughout, while counts are in
 * characters. The white-space functions build on splitAtWhiteSpace. The grapheme functions try
 * cheap byte scans first and leave the full segmentation to libunistring when
 * codePointsAreCharacters cannot rule out clusters of several code points.
 */
#include "core/UnicodeText.h"

#include <unictype.h>
#include <unigbrk.h>
#include <unistr.h>

#include <algorithm>
#include <cstdint>

namespace quenmar {

namespace {

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Length in bytes of the white-space character at `at`, or 0 when there is none.
std::size_t whiteSpaceAt(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return byte == ' ' || (byte >= '\t' && byte <= '\r') ? 1 : 0;
    ucs4_t character = 0;
    int length = u8_mbtouc(&character, bytes(text) + at, text.size() - at);
    if (length <= 0 || !uc_is_property_white_space(character))
        return 0;
    return static_cast<std::size_t>(length);
}

// The result is at least 1, even where decoding reports no length, so a scan that advances by it
// cannot stall. `at` must lie inside the text.
std::size_t characterLength(std::string_view text, std::size_t at)
{
    if (static_cast<unsigned char>(text[at]) < 0x80)
        return 1;
    ucs4_t character = 0;
    int length = u8_mbtouc(&character, bytes(text) + at, text.size() - at);
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

// One flag for each byte, nonzero where a character starts. For "é", two bytes long, the flags are
// 1 and 0.
std::vector<char> graphemeBreaks(std::string_view text)
{
    std::vector<char> breaks(text.size());
    if (codePointsAreCharacters(text)) {
        for (std::size_t at = 0; at < text.size(); ++at)
            breaks[at] = !isContinuation(text[at]);
    } else if (!text.empty()) {
        u8_grapheme_breaks(bytes(text), text.size(), breaks.data());
    }
    return breaks;
}

// The pieces are views into `text` and are never empty: runs of white space, and white space at
// either end, produce none.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::size_t space = whiteSpaceAt(text, at)) {
            if (at > start)
                pieces.push_back(text.substr(start, at - start));
            at += space;
            start = at;
        } else {
            at += characterLength(text, at);
        }
    }
    if (at > start)
        pieces.push_back(text.substr(start, at - start));
    return pieces;
}

// Spans from the start of the first piece to the end of the last, so inner white space stays as it
// was. The view is only valid as long as the caller's text.
std::string_view trimWhiteSpace(std::string_view text)
{
    auto pieces = splitAtWhiteSpace(text);
    if (pieces.empty())
        return {};
    const char* begin = pieces.front().data();
    const char* end = pieces.back().data() + pieces.back().size();
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string collapseWhiteSpace(std::string_view text)
{
    std::string result;
    for (std::string_view piece : splitAtWhiteSpace(text)) {
        if (!result.empty())
            result += ' ';
        result += piece;
    }
    return result;
}

// Plain ASCII without a carriage return: every byte is one character.
bool isSimpleAscii(std::string_view text)
{
    unsigned char seen = 0;
    bool carriageReturn = false;
    for (char c : text) {
        // The high bit survives the OR if a single byte has it, so one comparison after the loop
        // covers the whole text.
        seen |= static_cast<unsigned char>(c);
        carriageReturn |= c == '\r';
    }
    return seen < 0x80 && !carriageReturn;
}

// Answers true only for ranges in which no code point joins its neighbour. Carriage return is
// refused because CR LF forms one cluster, and lead bytes above 0xCB because combining marks begin
// at U+0300, encoded 0xCC 0x80.
bool codePointsAreCharacters(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\r')
            return false;
        if (byte < 0x80)
            continue;
        // Dashes, quotation marks, bullets and "…": U+2010 to U+2027.
        if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
            static_cast<unsigned char>(text[at + 2]) >= 0x90 && static_cast<unsigned char>(text[at + 2]) <= 0xA7) {
            at += 2;
            continue;
        }
        // A two-byte sequence for U+0080 to U+02FF.
        if (byte < 0xC2 || byte > 0xCB || at + 1 == text.size() || !isContinuation(text[at + 1]))
            return false;
        ++at;
    }
    return true;
}

std::size_t graphemeCount(std::string_view text)
{
    if (isSimpleAscii(text))
        return text.size();
    if (codePointsAreCharacters(text))
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
    std::size_t count = 0;
    for (char starts : graphemeBreaks(text))
        count += starts ? 1 : 0;
    return count;
}

// Finds the byte where character number `count`, counted from zero, starts. With "añb" and a count
// of 2 that is byte 3, the "b". A text with no more than `count` characters gives its full length.
std::size_t graphemePrefixLength(std::string_view text, std::size_t count)
{
    if (isSimpleAscii(text))
        return std::min(count, text.size());
    if (codePointsAreCharacters(text)) {
        std::size_t seen = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (!isContinuation(text[at]) && seen++ == count)
                return at;
        }
        return text.size();
    }
    // Whether a character begins a new one depends only on what comes before
    // it, so a growing start of the text, cut at a character boundary,
    // answers for a long text without segmenting all of it.
    for (std::size_t window = 4 * count + 64;; window *= 2) {
        // For a count of 10 the first window is 104 bytes; it doubles until the cut is found or
        // the window covers the text.
        std::size_t end = std::min(window, text.size());
        // Backs out of a multi-byte sequence, so that the segmentation never sees half a code
        // point.
        while (end > 0 && end < text.size() && isContinuation(text[end]))
            --end;
        const auto breaks = graphemeBreaks(text.substr(0, end));
        std::size_t seen = 0;
        for (std::size_t at = 0; at < breaks.size(); ++at) {
            if (breaks[at] && seen++ == count)
                return at;
        }
        if (end == text.size())
            return text.size();
    }
}

}  // namespace quenmar
