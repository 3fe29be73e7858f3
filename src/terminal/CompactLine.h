#pragma once

#include "terminal/TerminalCell.h"

#include <cstdint>
#include <string>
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
    std::string m_text;
    std::vector<Run> m_runs;
    std::uint16_t m_columns = 0;
};

}  // namespace quenmar
