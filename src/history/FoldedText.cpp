/*
 * Folds text so that a plain byte search ignores case and accents. Runs of ASCII are lowered
 * directly; every other code point goes through foldedCharacter, which remembers what
 * foldCharacter worked out. The UTF-8 path (fold) and the UTF-16 path (appendFolded) share that
 * function, so terms and texts folded by either can be compared. The constructor and findCharacter
 * add the boundaries of user-perceived characters on top.
 */
#include "history/FoldedText.h"

#include "core/UnicodeText.h"

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace quenmar {

namespace {

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool isAscii(std::string_view text)
{
    // All bytes are merged and the top bit is tested once at the end; an empty text counts as
    // ASCII.
    unsigned char seen = 0;
    for (char c : text)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

void appendLowered(std::string& to, std::string_view ascii)
{
    // Lowering begins here, so what `to` already held stays as it was.
    const std::size_t start = to.size();
    to.append(ascii);
    for (std::size_t i = start; i < to.size(); ++i)
        to[i] = (to[i] >= 'A' && to[i] <= 'Z') ? static_cast<char>(to[i] + ('a' - 'A')) : to[i];
}

std::string lowerAscii(std::string_view text)
{
    std::string lowered;
    appendLowered(lowered, text);
    return lowered;
}

// One code point above ASCII: decomposed, case folded, marks dropped.
// Folding goes code point by code point: decomposition and full case
// folding map each one on its own, and the marks whose order a whole-text
// normalization would fix are dropped anyway.
std::string foldCharacter(ucs4_t character)
{
    std::uint8_t encoded[6];
    const int size = u8_uctomb(encoded, character, sizeof encoded);
    // A value without a UTF-8 form, such as a lone surrogate, folds to nothing.
    if (size <= 0)
        return {};
    std::size_t length = 0;
    // With no buffer passed in, the library allocates the result with malloc, hence the free as
    // deleter.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> folded(
        u8_casefold(encoded, static_cast<std::size_t>(size), nullptr, UNINORM_NFD, nullptr, &length), &std::free);
    if (!folded)
        return {};
    std::string result;
    // "É" arrives here as "e" and U+0301; the second is a mark and is dropped, leaving "e". "ß"
    // arrives as "ss" and keeps both letters.
    for (std::size_t at = 0; at < length;) {
        ucs4_t part = 0;
        const int partSize = u8_mbtouc(&part, folded.get() + at, length - at);
        if (!uc_is_general_category(part, UC_CATEGORY_M))
            result.append(reinterpret_cast<const char*>(folded.get() + at), static_cast<std::size_t>(partSize));
        at += static_cast<std::size_t>(partSize);
    }
    return result;
}

// Latin, Greek, Cyrillic and the other two-byte scripts from a table made
// once; everything above from a cache of each thread.
const std::string& foldedCharacter(ucs4_t character)
{
    static constexpr ucs4_t tableEnd = 0x800;
    // Entries below 0x80 stay empty, so callers must handle ASCII themselves; passing 'a' here
    // would lose it.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> folded(tableEnd);
        for (ucs4_t c = 0x80; c < tableEnd; ++c)
            folded[c] = foldCharacter(c);
        return folded;
    }();
    if (character < tableEnd)
        return table[character];
    // Bounded, so text made of every code point cannot grow it for good.
    static constexpr std::size_t cacheLimit = 1 << 16;
    // References into the map survive later insertions, but one to `uncached` holds only until
    // this thread's next call. Callers therefore append the result at once.
    thread_local std::unordered_map<ucs4_t, std::string> cache;
    thread_local std::string uncached;
    if (auto known = cache.find(character); known != cache.end())
        return known->second;
    if (cache.size() >= cacheLimit) {
        uncached = foldCharacter(character);
        return uncached;
    }
    return cache.emplace(character, foldCharacter(character)).first->second;
}

std::string foldUnicode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t ascii = at;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        if (ascii > at) {
            appendLowered(result, text.substr(at, ascii - at));
            at = ascii;
            continue;
        }
        ucs4_t character = 0;
        const int size = u8_mbtouc(&character, bytes(text) + at, text.size() - at);
        result += foldedCharacter(character);
        // Moves on by at least one byte, so malformed input cannot stall the loop.
        at += static_cast<std::size_t>(std::max(size, 1));
    }
    return result;
}

}  // namespace

void FoldedText::appendFolded(std::string& to, QStringView text)
{
    to.reserve(to.size() + static_cast<std::size_t>(text.size()));
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        qsizetype ascii = i;
        while (ascii < size && units[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            const std::size_t length = static_cast<std::size_t>(ascii - i);
            // Writes into the grown string without zeroing it first. With 5 bytes present and a
            // run of 3, `total` is 8 and the run lands at 5 to 7.
            to.resize_and_overwrite(to.size() + length, [&](char* out, std::size_t total) {
                for (qsizetype k = i; k < ascii; ++k) {
                    const char16_t unit = units[k];
                    out[total - length + static_cast<std::size_t>(k - i)] =
                        static_cast<char>((unit >= 'A' && unit <= 'Z') ? unit + ('a' - 'A') : unit);
                }
                return total;
            });
            i = ascii;
            continue;
        }
        // A high surrogate followed by a low one is joined and both units are consumed; a
        // surrogate on its own becomes U+FFFD and consumes one.
        const char16_t unit = units[i++];
        char32_t character = unit;
        if (QChar::isHighSurrogate(unit) && i < size && QChar::isLowSurrogate(units[i]))
            character = QChar::surrogateToUcs4(unit, units[i++]);
        else if (QChar::isSurrogate(unit))
            character = 0xFFFD;
        to += foldedCharacter(character);
    }
}

FoldedText::FoldedText(std::string_view utf8) : m_bytes(fold(utf8))
{
    // `m_starts` stays empty here, which makes size() and character() count bytes.
    if (isSimpleAscii(m_bytes))
        return;
    const auto breaks = graphemeBreaks(m_bytes);
    for (std::size_t at = 0; at < breaks.size(); ++at) {
        if (breaks[at])
            m_starts.push_back(static_cast<std::uint32_t>(at));
    }
    // The closing offset lets character() subtract neighbours for the last character too: "日本" has
    // the starts 0, 3 and 6, and size() gives 2.
    m_starts.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

std::string FoldedText::fold(std::string_view utf8)
{
    return isAscii(utf8) ? lowerAscii(utf8) : foldUnicode(utf8);
}

// `foldedTerm` must already be folded; only `utf8` is folded here.
std::optional<std::size_t> FoldedText::findCharacter(std::string_view utf8, std::string_view foldedTerm)
{
    if (isSimpleAscii(utf8)) {
        const std::size_t at = lowerAscii(utf8).find(foldedTerm);
        return at == std::string::npos ? std::nullopt : std::optional(at);
    }
    // Folded character by character, so each folded byte knows the
    // character of the text it came from.
    std::string folded;
    std::vector<std::size_t> characterOf;
    const auto breaks = graphemeBreaks(utf8);
    std::size_t start = 0;
    std::size_t character = 0;
    // Runs one step past the last byte so that the final character is folded as well.
    for (std::size_t at = 1; at <= utf8.size(); ++at) {
        if (at < utf8.size() && !breaks[at])
            continue;
        folded += fold(utf8.substr(start, at - start));
        // Gives the bytes just added the number of their character. "Straße" folds to "strasse",
        // so a search for "e" hits byte 6, which maps back to character 5. A character that folds
        // to nothing still takes a number.
        characterOf.resize(folded.size(), character++);
        start = at;
    }
    const std::size_t at = folded.find(foldedTerm);
    return at == std::string::npos ? std::nullopt : std::optional(characterOf[at]);
}

}  // namespace quenmar
