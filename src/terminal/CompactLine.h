#pragma once

#include "terminal/TerminalCell.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace quenmar {

// A row kept in the scrollback: its text as UTF-8 plus runs of pens, instead
// of one full cell per column. Blank cells at the end of the row that carry
// the default pen are not stored.
class CompactLine {
public:
    CompactLine() = default;
    explicit CompactLine(const std::vector<Cell>& cells);

    // The row again, padded with blank cells to `columns` (cut when longer).
    std::vector<Cell> cells(int columns) const;
    int storedColumns() const { return m_columns; }
    std::size_t memoryUsed() const;

private:
    struct Run {
        std::uint16_t start;
        Pen pen;
    };
    static_assert(std::is_trivially_copyable_v<Run>);
    Run run(std::size_t i) const;
    const char* text() const { return m_data.get() + m_runCount * sizeof(Run); }

    // The runs and then the text in one block: a line that scrolls away costs
    // one allocation, and one free when it is dropped.
    std::unique_ptr<char[]> m_data;
    std::uint32_t m_textSize = 0;
    std::uint16_t m_runCount = 0;
    std::uint16_t m_columns = 0;
};

}  // namespace quenmar
