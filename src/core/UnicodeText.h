#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// UTF-8 text helpers shared by the prompt and answer cleaners.

// The pieces of `text` between runs of Unicode white space (line breaks
// included), without empty pieces.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view text);
// `text` without white space at either end.
std::string_view trimWhiteSpace(std::string_view text);
// Pieces joined by single spaces.
std::string collapseWhiteSpace(std::string_view text);
// How many user-perceived characters (extended grapheme clusters) `text` has,
// and the byte length of its first `count` of them.
std::size_t graphemeCount(std::string_view text);
std::size_t graphemePrefixLength(std::string_view text, std::size_t count);
// Whether `text` is ASCII without a carriage return, so that every byte is
// one user-perceived character.
bool isSimpleAscii(std::string_view text);
// Whether every code point of `text` is a user-perceived character of its
// own: valid UTF-8 below U+0300 or among the punctuation U+2010 to U+2027,
// where nothing combines, and no carriage return.
bool codePointsAreCharacters(std::string_view text);
// One flag a byte: whether a user-perceived character begins there.
std::vector<char> graphemeBreaks(std::string_view text);

}  // namespace quenmar
