#pragma once

#include "terminal/TerminalCell.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace quenmar {

// A column of a line that is laid out again, and where it lands: `row`
// counts from the line's first row, `column` is always within the new width
// (just past a full row is the start of the next one, which may be a row
// the line did not need).
struct WrapMark {
    int offset = 0;  // columns from the start of the whole line
    int row = 0;
    int column = 0;
};

// A row kept in the scrollback: its text as UTF-8 plus runs of pens, instead
// of one full cell per column. Blank cells at the end of the row that carry
// the default pen are not stored.
class CompactLine {
public:
    CompactLine() = default;
    // `continued`: automatic wrapping carried the text onto this row from
    // the row before it.
    explicit CompactLine(const std::vector<Cell>& cells, bool continued = false);

    // The row again, padded with blank cells to `columns` (cut when longer).
    std::vector<Cell> cells(int columns) const;
    int storedColumns() const { return m_columns; }
    bool continued() const { return m_continued; }
    std::size_t memoryUsed() const;

    // Lays out the line that `parts` make up (a row and the rows automatic
    // wrapping continued it on) again in rows of `width` columns, appends
    // them to `out` and moves from `parts`. The new rows after the first are
    // continued; blanks at the end of the line are left out, except up to
    // `minColumns`. Each mark gets the place of its offset.
    static void rewrap(std::span<CompactLine> parts, int width, std::vector<CompactLine>& out,
                       std::span<WrapMark> marks, int minColumns = 0);

private:
    struct Run {
        std::uint16_t start;
        Pen pen;
    };
    static_assert(std::is_trivially_copyable_v<Run>);
    class Writer;
    CompactLine(std::string_view text, const std::vector<Run>& runs, int columns, bool continued);
    Run run(std::size_t i) const;
    const char* text() const { return m_data.get() + m_runCount * sizeof(Run); }
    // The columns without the blanks at the end.
    int contentColumns() const;

    // The runs and then the text in one block: a line that scrolls away costs
    // one allocation, and one free when it is dropped.
    std::unique_ptr<char[]> m_data;
    std::uint32_t m_textSize : 31 = 0;
    std::uint32_t m_continued : 1 = 0;
    std::uint16_t m_runCount = 0;
    std::uint16_t m_columns = 0;
};

}  // namespace quenmar
