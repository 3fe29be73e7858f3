#include "core/UnicodeText.h"

#include <unictype.h>
#include <unigbrk.h>
#include <unistr.h>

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
    ucs4_t character = 0;
    int length = u8_mbtouc(&character, bytes(text) + at, text.size() - at);
    if (length <= 0 || !uc_is_property_white_space(character))
        return 0;
    return static_cast<std::size_t>(length);
}

std::size_t characterLength(std::string_view text, std::size_t at)
{
    ucs4_t character = 0;
    int length = u8_mbtouc(&character, bytes(text) + at, text.size() - at);
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

}  // namespace

std::vector<char> graphemeBreaks(std::string_view text)
{
    std::vector<char> breaks(text.size());
    if (!text.empty())
        u8_grapheme_breaks(bytes(text), text.size(), breaks.data());
    return breaks;
}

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

std::size_t graphemeCount(std::string_view text)
{
    std::size_t count = 0;
    for (char starts : graphemeBreaks(text))
        count += starts ? 1 : 0;
    return count;
}

std::size_t graphemePrefixLength(std::string_view text, std::size_t count)
{
    auto breaks = graphemeBreaks(text);
    std::size_t seen = 0;
    for (std::size_t at = 0; at < breaks.size(); ++at) {
        if (breaks[at] && seen++ == count)
            return at;
    }
    return text.size();
}

}  // namespace quenmar
