/*
 * Packs rows of cells into UTF-8 text with pen runs, unpacks them, and lays them out again at
 * another width. No column is stored per character: cells() and rewrap() recover it by walking the
 * text from column 0, counting two for a pen with the wide flag and none for a joined mark. The
 * packing constructor therefore writes at least a space for an empty cell, or later columns and
 * run starts would shift. rewrap() feeds characters one by one to a Writer, whose text and run
 * buffers are shared per thread, so only one Writer may be in use on a thread at a time.
 */
#include "terminal/CompactLine.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace quenmar {

namespace {

// Returns the position after the last byte written; the caller must have four bytes of room.
// U+20AC, for example, becomes E2 82 AC.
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

// Decodes the character at `i` and moves `i` past it. `i` must be below `size`; continuation bytes
// are not checked, so the text has to come from writeUtf8().
char32_t nextUtf8(const char* text, std::size_t size, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    // The mask keeps the lead byte's payload: for E2, `extra` is 2 and the mask 0x0F, which leaves
    // 2; the bytes 82 and AC then complete 0x20AC.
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
    // The zero width joiner is a format character, not a mark, so the categories below would miss
    // it.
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

// Whether a blank in this pen looks different from no cell at all.
bool showsOnBlank(const Pen& pen)
{
    // A foreground colour is not considered, since a space has no ink to show it.
    constexpr int visible = Pen::reverse | Pen::underline | Pen::doubleUnderline | Pen::curlyUnderline | Pen::strike;
    return pen.background.kind != CellColor::Kind::standard || (pen.attributes & visible) != 0;
}

}  // namespace

CompactLine::CompactLine(const std::vector<Cell>& cells, bool continued)
{
    // Every line that scrolls away comes through here: one pass into scratch
    // space that is kept between lines, then one allocation of the exact size.
    int end = static_cast<int>(cells.size());
    // A blank with any other pen stops the trimming, so a coloured tail of the row survives.
    while (end > 0 && cells[end - 1].isEmpty() && cells[end - 1].pen == Pen{})
        --end;
    thread_local std::string text;
    thread_local std::vector<Run> runs;
    // The worst case, four bytes for each character a cell can hold, which is why the writes below
    // need no bounds checks.
    text.resize(static_cast<std::size_t>(end) * Cell::maxChars * 4);
    runs.clear();
    char* out = text.data();
    const Pen* pen = nullptr;
    for (int col = 0; col < end; ++col) {
        const Cell& cell = cells[static_cast<std::size_t>(col)];
        // The right half of a wide character has no text; cells() rebuilds it from the pen's wide
        // flag.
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
    // A wide character cut by the right edge still takes its two columns.
    const int columns = end > 0 && end == static_cast<int>(cells.size()) && cells[end - 1].width == 2 ? end + 1 : end;
    *this = CompactLine(std::string_view(text.data(), static_cast<std::size_t>(out - text.data())), runs, columns,
                        continued);
}

// The counts are narrowed to the bit widths of their fields, so runs and columns must fit 16 bits
// and the text size 31.
CompactLine::CompactLine(std::string_view text, const std::vector<Run>& runs, int columns, bool continued)
    : m_textSize(static_cast<std::uint32_t>(text.size())), m_continued(continued ? 1 : 0),
      m_runCount(static_cast<std::uint16_t>(runs.size())), m_columns(static_cast<std::uint16_t>(columns))
{
    const std::size_t runBytes = runs.size() * sizeof(Run);
    // An empty row keeps a null block; its zero counts keep the readers from touching it.
    if (runBytes + text.size() == 0)
        return;
    m_data.reset(new char[runBytes + text.size()]);
    std::memcpy(m_data.get(), runs.data(), runBytes);
    std::memcpy(m_data.get() + runBytes, text.data(), text.size());
}

// Copies the bytes out because the block is raw chars, not Run objects; this relies on Run being
// trivially copyable. `i` must be below m_runCount.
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
    // -1 means no character has been placed yet, so a mark that opens the row gets a cell of its
    // own.
    int col = -1;
    int charsInCell = 0;
    std::size_t i = 0;
    while (i < m_textSize) {
        const char32_t c = nextUtf8(chars, m_textSize, i);
        if (col >= 0 && joinsPrevious(c)) {
            // The last slot stays zero, as the end of the cell's characters; marks beyond that are
            // dropped.
            if (charsInCell < Cell::maxChars - 1)
                out[col].chars[charsInCell++] = c;
            continue;
        }
        // Steps over the previous character's full width: after a wide one in column 3 the next
        // goes to column 5.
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
        // A wide character in the last column gets no right half, because that cell would lie
        // outside the row.
        if (cell.width == 2 && col + 1 < columns) {
            out[col + 1].width = 0;
            out[col + 1].pen = cell.pen;
        }
    }
    return out;
}

// Finds where the blank tail starts, then lets visible pens push it right again. With "ls" and
// three spaces, firstSpace is 2: under one default pen the result is 2, but if a run with a
// background starts at column 2 it is 5.
int CompactLine::contentColumns() const
{
    // Spaces are stored as themselves, one column each; they count as blank
    // where nothing of their pen shows.
    const char* chars = text();
    std::uint32_t spaces = 0;
    while (spaces < m_textSize && chars[m_textSize - 1 - spaces] == ' ')
        ++spaces;
    const int firstSpace = m_columns - static_cast<int>(spaces);
    int end = m_columns;
    for (std::size_t i = m_runCount; i-- > 0 && end > firstSpace;) {
        const Run r = run(i);
        if (!showsOnBlank(r.pen))
            end = r.start;
        else
            break;
    }
    // A run that ends in blanks may have begun under the text, so its start can lie before the
    // first space.
    return std::max(end, firstSpace);
}

// The rows of a line laid out again, one after another.
class CompactLine::Writer {
public:
    Writer(int width, std::vector<CompactLine>& out) : m_width(width), m_out(out)
    {
        m_text.clear();
        m_runs.clear();
    }

    int row() const { return m_row; }
    int column() const { return m_column; }
    // An empty row takes any character, even a wide one in rows of one column; otherwise an empty
    // row would be left before it.
    bool fits(int width) const { return m_column == 0 || m_column + width <= m_width; }

    void add(std::string_view bytes, const Pen& pen, int width)
    {
        // endRow() clears the runs, so each new row opens with a run at column 0 even when the pen
        // has not changed. `width` must agree with the pen's wide flag, from which readers take
        // it.
        if (m_runs.empty() || !(m_runs.back().pen == pen))
            m_runs.push_back({static_cast<std::uint16_t>(m_column), pen});
        m_text.append(bytes);
        m_column += width;
    }
    // Marks that belong to the character before.
    void join(std::string_view bytes) { m_text.append(bytes); }

    void endRow()
    {
        m_out.push_back(CompactLine(m_text, m_runs, m_column, m_row > 0));
        m_text.clear();
        m_runs.clear();
        m_column = 0;
        ++m_row;
    }

    // Where a column `extra` past the current one lands.
    void place(WrapMark& mark, int extra) const
    {
        // With rows of 10, column 8 and `extra` 5 give 13: the next row, column 3. The width must
        // not be zero, which rewrap() ensures.
        const int column = m_column + extra;
        mark.row = m_row + column / m_width;
        mark.column = column % m_width;
    }

private:
    int m_width;
    std::vector<CompactLine>& m_out;
    int m_row = 0;
    int m_column = 0;
    // Kept between lines, so a line costs no allocation but its own.
    static thread_local std::string m_text;
    static thread_local std::vector<Run> m_runs;
};

thread_local std::string CompactLine::Writer::m_text;
thread_local std::vector<CompactLine::Run> CompactLine::Writer::m_runs;

void CompactLine::rewrap(std::span<CompactLine> parts, int width, std::vector<CompactLine>& out,
                         std::span<WrapMark> marks, int minColumns)
{
    if (parts.empty())
        return;
    width = std::max(width, 1);
    Writer writer(width, out);
    // The row is moved, not copied, and keeps its stored blanks; it only loses the continued flag,
    // as it now starts the line.
    if (parts.size() == 1 && std::max<int>(parts.front().m_columns, minColumns) <= width) {
        // Most lines fit as they are.
        for (WrapMark& mark : marks)
            writer.place(mark, mark.offset);
        CompactLine& line = parts.front();
        line.m_continued = 0;
        out.push_back(std::move(line));
        return;
    }
    // Only the last part is trimmed: blanks at the end of an earlier part lie inside the line.
    const int lastEnd = parts.back().contentColumns();
    int offset = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const CompactLine& part = parts[p];
        const int end = p + 1 == parts.size() ? lastEnd : part.m_columns;
        const char* chars = part.text();
        std::size_t i = 0;
        std::size_t runIndex = 0;
        Pen pen = part.m_runCount > 0 ? part.run(0).pen : Pen{};
        for (int column = 0; i < part.m_textSize && column < end;) {
            std::size_t next = i + 1;
            if (static_cast<unsigned char>(chars[i]) >= 0x80) {
                next = i;
                const char32_t c = nextUtf8(chars, part.m_textSize, next);
                // Tests the offset in the whole line, not in the part, so a mark that opens a
                // later part joins the character that ended the part before. Joining moves neither
                // `column` nor `offset`.
                if (offset > 0 && joinsPrevious(c)) {
                    writer.join(std::string_view(chars + i, next - i));
                    i = next;
                    continue;
                }
            }
            while (runIndex + 1 < part.m_runCount && part.run(runIndex + 1).start <= column)
                pen = part.run(++runIndex).pen;
            const int cellWidth = pen.has(Pen::wide) ? 2 : 1;
            // Must come before the marks are placed, so that they follow the character to its new
            // row. In rows of 5, a wide character at column 4 needs 6 and moves down whole.
            if (!writer.fits(cellWidth))
                writer.endRow();
            // A mark on the second column of a wide character keeps its distance: for one at
            // offset 4, offset 5 lands one column after its start.
            for (WrapMark& mark : marks)
                if (mark.offset >= offset && mark.offset < offset + cellWidth)
                    writer.place(mark, mark.offset - offset);
            writer.add(std::string_view(chars + i, next - i), pen, cellWidth);
            i = next;
            column += cellWidth;
            offset += cellWidth;
        }
    }
    for (; offset < minColumns; ++offset) {
        if (!writer.fits(1))
            writer.endRow();
        for (WrapMark& mark : marks)
            if (mark.offset == offset)
                writer.place(mark, 0);
        writer.add(" ", Pen{}, 1);
    }
    // Offsets past the end are counted on from the last column written, so this has to run before
    // endRow() resets it.
    for (WrapMark& mark : marks)
        if (mark.offset >= offset)
            writer.place(mark, mark.offset - offset);
    // Also writes a row when nothing was added, so a blank line still takes up one row.
    writer.endRow();
}

// Counts the object and its block, without the allocator's own overhead.
std::size_t CompactLine::memoryUsed() const
{
    return sizeof(*this) + m_runCount * sizeof(Run) + m_textSize;
}

}  // namespace quenmar
