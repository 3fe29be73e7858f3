#include "core/UnicodeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(UnicodeText, UserPerceivedCharacters)
{
    const struct {
        const char* text;
        std::size_t count;
        std::size_t prefixOfTwo;  // bytes of the first two characters
    } cases[] = {
        {"abc", 3, 2},
        {"äöü", 3, 4},                    // precomposed: one code point each
        {"e\xCC\x81x", 2, 4},             // e and a combining acute accent are one
        {"a\r\nb", 3, 3},                 // CR LF is one
        {"ÿĀſ…x", 5, 4},                  // the quick path's whole range
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2, 9},  // a thumb and its skin tone are one
        {"\xE2\x80\x8D" "a", 2, 4},       // a joiner alone, then a letter
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quenmar::graphemeCount(c.text), c.count);
        EXPECT_EQ(quenmar::graphemePrefixLength(c.text, 2), c.prefixOfTwo);
        const auto breaks = quenmar::graphemeBreaks(c.text);
        EXPECT_EQ(static_cast<std::size_t>(std::count(breaks.begin(), breaks.end(), 1)), c.count);
    }
    // A long text cut near its start is segmented only as far as needed, and alike.
    std::string accented;
    for (int i = 0; i < 500; ++i)
        accented += "e\xCC\x81";
    EXPECT_EQ(quenmar::graphemePrefixLength(accented, 300), 900u);
    EXPECT_EQ(quenmar::graphemeCount(accented), 500u);
}

}  // namespace
