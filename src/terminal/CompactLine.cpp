#include "terminal/CompactLine.h"

#include <QChar>

#include <cstring>

namespace quenmar {

namespace {

char* writeUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char32_t nextUtf8(const char* text, std::size_t size, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < size; --extra, ++i)
        c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

// Characters the emulator stores in the cell before them rather than in a
// cell of their own.
bool joinsPrevious(char32_t c)
{
    if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

}  // namespace

CompactLine::CompactLine(const std::vector<Cell>& cells)
{
    // Every line that scrolls away comes through here: one pass into scratch
    // space that is kept between lines, then one allocation of the exact size.
    int end = static_cast<int>(cells.size());
    while (end > 0 && cells[end - 1].isEmpty() && cells[end - 1].pen == Pen{})
        --end;
    thread_local std::string text;
    thread_local std::vector<Run> runs;
    text.resize(static_cast<std::size_t>(end) * Cell::maxChars * 4);
    runs.clear();
    char* out = text.data();
    const Pen* pen = nullptr;
    for (int col = 0; col < end; ++col) {
        const Cell& cell = cells[static_cast<std::size_t>(col)];
        if (cell.width == 0)
            continue;
        if (!pen || !(*pen == cell.pen))
            runs.push_back({static_cast<std::uint16_t>(col), cell.pen});
        pen = &cell.pen;
        const char32_t first = cell.chars[0];
        if (first < 0x80 && cell.chars[1] == 0) {
            *out++ = first == 0 ? ' ' : static_cast<char>(first);
            continue;
        }
        for (char32_t c : cell.chars) {
            if (c == 0)
                break;
            out = writeUtf8(out, c);
        }
    }
    const std::size_t runBytes = runs.size() * sizeof(Run);
    m_textSize = static_cast<std::uint32_t>(out - text.data());
    m_runCount = static_cast<std::uint16_t>(runs.size());
    m_columns = static_cast<std::uint16_t>(end);
    if (runBytes + m_textSize == 0)
        return;
    m_data.reset(new char[runBytes + m_textSize]);
    std::memcpy(m_data.get(), runs.data(), runBytes);
    std::memcpy(m_data.get() + runBytes, text.data(), m_textSize);
}

CompactLine::Run CompactLine::run(std::size_t i) const
{
    Run r;
    std::memcpy(&r, m_data.get() + i * sizeof(Run), sizeof(Run));
    return r;
}

std::vector<Cell> CompactLine::cells(int columns) const
{
    std::vector<Cell> out(static_cast<std::size_t>(std::max(columns, 0)));
    const char* chars = text();
    std::size_t runIndex = 0;
    Pen pen = m_runCount > 0 ? run(0).pen : Pen{};
    int col = -1;
    int charsInCell = 0;
    std::size_t i = 0;
    while (i < m_textSize) {
        const char32_t c = nextUtf8(chars, m_textSize, i);
        if (col >= 0 && joinsPrevious(c)) {
            if (charsInCell < Cell::maxChars - 1)
                out[col].chars[charsInCell++] = c;
            continue;
        }
        col = col < 0 ? 0 : col + std::max<int>(out[col].width, 1);
        if (col >= columns)
            break;
        while (runIndex + 1 < m_runCount && run(runIndex + 1).start <= col)
            pen = run(++runIndex).pen;
        Cell& cell = out[col];
        cell.pen = pen;
        cell.width = cell.pen.has(Pen::wide) ? 2 : 1;
        charsInCell = 0;
        cell.chars[charsInCell++] = c;
        if (cell.width == 2 && col + 1 < columns) {
            out[col + 1].width = 0;
            out[col + 1].pen = cell.pen;
        }
    }
    return out;
}

std::size_t CompactLine::memoryUsed() const
{
    return sizeof(*this) + m_runCount * sizeof(Run) + m_textSize;
}

}  // namespace quenmar
