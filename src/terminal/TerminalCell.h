#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quenmar {

// A colour as the program chose it: the terminal's default, one of the 256
// indexed colours, or a true colour.
struct CellColor {
    enum class Kind : std::uint8_t { standard, indexed, rgb };
    Kind kind = Kind::standard;
    std::uint8_t red = 0;  // the index for an indexed colour
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static CellColor index(std::uint8_t i) { return {Kind::indexed, i, 0, 0}; }
    static CellColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::rgb, r, g, b}; }
    bool operator==(const CellColor&) const = default;
};

struct Pen {
    enum Attribute : std::uint16_t {
        bold = 1 << 0,
        italic = 1 << 1,
        underline = 1 << 2,
        doubleUnderline = 1 << 3,
        curlyUnderline = 1 << 4,
        reverse = 1 << 5,
        strike = 1 << 6,
        blink = 1 << 7,
        wide = 1 << 8,  // the cell takes two columns
    };
    CellColor foreground;
    CellColor background;
    std::uint16_t attributes = 0;

    bool has(Attribute a) const { return (attributes & a) != 0; }
    // Compared for every cell of every line that scrolls away: as bytes,
    // which the layout without padding allows.
    bool operator==(const Pen& other) const { return std::memcmp(this, &other, sizeof(Pen)) == 0; }
};
static_assert(std::has_unique_object_representations_v<Pen>);

// One column of a row. A wide character's cell has width 2 and the column
// after it is a continuation of width 0; an empty cell has no characters.
struct Cell {
    static constexpr int maxChars = 6;
    std::array<char32_t, maxChars> chars{};  // base character and combining marks, 0-terminated
    std::uint8_t width = 1;
    bool protectedCell = false;  // kept by a selective erase
    Pen pen;

    bool isEmpty() const { return chars[0] == 0; }
};

}  // namespace quenmar
