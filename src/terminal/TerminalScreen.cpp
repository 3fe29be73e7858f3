#include "terminal/TerminalScreen.h"

#include "core/BracketedPaste.h"

#include <vterm.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <utility>

namespace quenmar {

namespace {

CellColor toCellColor(const VTermColor& color, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return {};
    if (VTERM_COLOR_IS_INDEXED(&color))
        return CellColor::index(color.indexed.idx);
    return CellColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

}  // namespace

struct TerminalScreenCallbacks {
    static TerminalScreen* self(void* user) { return static_cast<TerminalScreen*>(user); }
    static TerminalScreen::Rect rect(const VTermRect& r) { return {r.start_row, r.end_row, r.start_col, r.end_col}; }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user)
    {
        TerminalScreen* s = self(user);
        if (s->m_feedingText)
            s->m_lastTextWidth = info->width;
        s->followWrap(pos.row, pos.col, info->width);
        s->putGlyph(info->chars, info->width, pos.row, pos.col, info->protected_cell);
        return 1;
    }
    static int movecursor(VTermPos pos, VTermPos old, int, void* user)
    {
        TerminalScreen* s = self(user);
        s->damageRows(old.row, old.row);
        s->damageRows(pos.row, pos.row);
        s->cursorMoved(pos.row, pos.col);
        return 1;
    }
    static int scrollrect(VTermRect r, int downward, int rightward, void* user)
    {
        self(user)->scroll(rect(r), downward, rightward);
        return 1;
    }
    static int moverect(VTermRect dest, VTermRect src, void* user)
    {
        self(user)->moveCells(rect(dest), rect(src));
        return 1;
    }
    static int erase(VTermRect r, int selective, void* user)
    {
        self(user)->eraseByProgram(rect(r), selective != 0);
        return 1;
    }
    static int initpen(void* user)
    {
        self(user)->m_pen = Pen{};
        return 1;
    }
    static int setpenattr(VTermAttr attr, VTermValue* value, void* user)
    {
        Pen& pen = self(user)->m_pen;
        auto flag = [&](Pen::Attribute a, bool on) {
            pen.attributes = on ? (pen.attributes | a) : (pen.attributes & ~a);
        };
        switch (attr) {
        case VTERM_ATTR_BOLD: flag(Pen::bold, value->boolean); break;
        case VTERM_ATTR_ITALIC: flag(Pen::italic, value->boolean); break;
        case VTERM_ATTR_BLINK: flag(Pen::blink, value->boolean); break;
        case VTERM_ATTR_REVERSE: flag(Pen::reverse, value->boolean); break;
        case VTERM_ATTR_STRIKE: flag(Pen::strike, value->boolean); break;
        case VTERM_ATTR_UNDERLINE:
            flag(Pen::underline, value->number == VTERM_UNDERLINE_SINGLE);
            flag(Pen::doubleUnderline, value->number == VTERM_UNDERLINE_DOUBLE);
            flag(Pen::curlyUnderline, value->number == VTERM_UNDERLINE_CURLY);
            break;
        case VTERM_ATTR_FOREGROUND: pen.foreground = toCellColor(value->color, true); break;
        case VTERM_ATTR_BACKGROUND: pen.background = toCellColor(value->color, false); break;
        default: return 0;
        }
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue* value, void* user)
    {
        TerminalScreen* s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->m_cursorVisible = value->boolean;
            s->damageRows(s->m_cursorRow, s->m_cursorRow);
            break;
        case VTERM_PROP_CURSORBLINK:
            s->m_cursorBlink = value->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            s->m_cursorShape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? TerminalScreen::CursorShape::underline
                               : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? TerminalScreen::CursorShape::bar
                                                                                  : TerminalScreen::CursorShape::block;
            s->damageRows(s->m_cursorRow, s->m_cursorRow);
            break;
        case VTERM_PROP_ALTSCREEN:
            // The emulator clears the alternate screen itself after the switch.
            if (value->boolean && !s->m_altScreen)
                s->m_primaryCursor = {s->m_cursorRow, s->m_cursorColumn};
            if (!value->boolean && s->m_altScreen && std::exchange(s->m_primaryCursorMoved, false))
                s->m_restoreCursor = s->m_primaryCursor;
            s->m_altScreen = value->boolean;
            s->m_grid = s->m_altScreen ? &s->m_alternate : &s->m_primary;
            s->forgetWrap();
            s->damageRows(0, s->m_rows - 1);
            break;
        case VTERM_PROP_REVERSE:
            s->m_reverse = value->boolean;
            s->damageRows(0, s->m_rows - 1);
            break;
        case VTERM_PROP_MOUSE:
            s->m_mouseMode = static_cast<TerminalScreen::MouseMode>(std::clamp(value->number, 0, 3));
            break;
        case VTERM_PROP_TITLE:
            s->m_title = QString::fromUtf8(value->string ? value->string : "");
            if (s->onTitle)
                s->onTitle(s->m_title);
            break;
        default:
            return 0;
        }
        return 1;
    }
    static int bell(void* user)
    {
        if (self(user)->onBell)
            self(user)->onBell();
        return 1;
    }
    static int resize(int rows, int columns, VTermPos* delta, void* user)
    {
        self(user)->resizeGrid(rows, columns, delta->row, delta->col);
        return 1;
    }
    static void output(const char* bytes, size_t length, void* user)
    {
        TerminalScreen* s = self(user);
        if (s->m_capture)
            s->m_capture->append(bytes, length);
        else if (s->onOutput)
            s->onOutput(std::string_view(bytes, length));
    }
};

namespace {

// Double-width lines are refused (no line-info callback), so every row keeps
// its full width.
const VTermStateCallbacks kCallbacks = {
    &TerminalScreenCallbacks::putglyph,   &TerminalScreenCallbacks::movecursor, &TerminalScreenCallbacks::scrollrect,
    &TerminalScreenCallbacks::moverect,   &TerminalScreenCallbacks::erase,      &TerminalScreenCallbacks::initpen,
    &TerminalScreenCallbacks::setpenattr, &TerminalScreenCallbacks::settermprop, &TerminalScreenCallbacks::bell,
    &TerminalScreenCallbacks::resize,     nullptr,
};

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)), m_scrollbackLimit(std::max(scrollbackLimit, 0))
{
    m_primary.assign(static_cast<std::size_t>(m_rows), Row{std::vector<Cell>(static_cast<std::size_t>(m_columns))});
    m_alternate = m_primary;
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &TerminalScreenCallbacks::output, this);
    m_state = vterm_obtain_state(m_vterm);
    vterm_state_set_callbacks(m_state, &kCallbacks, this);
    vterm_state_reset(m_state, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vterm);
}

namespace {

// The bytes at the end that begin a UTF-8 character without finishing it.
std::size_t unfinishedCharacter(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 6); ++back) {
        const auto c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xc0) == 0x80)
            continue;
        const std::size_t length = c >= 0xfc ? 6 : c >= 0xf8 ? 5 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        return c >= 0xc0 && c < 0xfe && back < length ? back : 0;
    }
    return 0;
}

}  // namespace

void TerminalScreen::feed(std::string_view bytes)
{
    // A character cut in two by a read would reach the emulator's decoder
    // in two pieces, which it does not always join; its start waits for the
    // rest, like an escape that may begin the end of a string.
    std::string joined;
    if (!m_carry.empty()) {
        joined = std::exchange(m_carry, {});
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t unfinished = unfinishedCharacter(bytes);
    m_carry.assign(bytes.substr(bytes.size() - unfinished));
    bytes.remove_suffix(unfinished);
    while (!bytes.empty()) {
        const InputScanner::Step step = m_scanner.next(bytes, m_lastTextWidth > 0);
        if (step.hold) {
            m_carry.insert(0, bytes);
            break;
        }
        std::string_view piece = bytes.substr(0, step.length);
        bytes.remove_prefix(step.length);
        if (step.drop) {
            if (step.cancel)
                feedEmulator("\x18");
            continue;
        }
        // The last plain character always goes through the emulator, which
        // remembers it for marks and repeats that may follow.
        if (m_directText && step.plainPrefix > 1)
            piece.remove_prefix(writePlainText(piece.substr(0, step.plainPrefix - 1)));
        m_feedingText = step.text;
        feedEmulator(piece);
        m_feedingText = false;
        if (step.ask == InputScanner::Step::Ask::eraseScrollback)
            eraseScrollback();
        else if (step.ask == InputScanner::Step::Ask::setOriginMode)
            setOriginMode();
        if (m_restoreCursor)
            restorePrimaryCursor();
    }
}

void TerminalScreen::feedEmulator(std::string_view bytes)
{
    vterm_input_write(m_vterm, bytes.data(), bytes.size());
}

std::size_t TerminalScreen::writePlainText(std::string_view text)
{
    // Within two columns of the right edge the emulator may owe a line
    // wrap; it keeps those to itself.
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    if (cursor.row < 0 || cursor.row >= m_rows || cursor.col < 0 || cursor.col > m_columns - 3)
        return 0;
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(m_columns - 1 - cursor.col));
    constexpr std::size_t worthIt = 4;  // moving the emulator's cursor costs about as much
    if (count < worthIt)
        return 0;
    if (cursor.col == 0)
        startRow(cursor.row);
    std::vector<Cell>& cells = row(cursor.row).cells;
    for (std::size_t i = 0; i < count; ++i) {
        const auto column = static_cast<std::size_t>(cursor.col) + i;
        Cell& cell = cells[column];
        const auto c = static_cast<char32_t>(static_cast<unsigned char>(text[i]));
        if (cell.width != 1 || cell.chars[1] != 0) {
            const std::uint32_t chars[2] = {c, 0};
            putGlyph(chars, 1, cursor.row, static_cast<int>(column), false);
            continue;
        }
        cell.chars[0] = c;
        cell.protectedCell = false;
        cell.pen = m_pen;
    }
    damageRows(cursor.row, cursor.row);
    m_directCharacters += count;
    char move[24] = "\x1b[";
    char* end = std::to_chars(move + 2, move + sizeof move - 1, count).ptr;
    *end++ = 'C';
    feedEmulator(std::string_view(move, static_cast<std::size_t>(end - move)));
    return count;
}

void TerminalScreen::resize(int rows, int columns, int* line)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == m_rows && columns == m_columns)
        return;
    m_resizeLine = line;
    vterm_set_size(m_vterm, rows, columns);
    m_resizeLine = nullptr;
    damageRows(0, m_rows - 1);
}

void TerminalScreen::eraseScrollback()
{
    // What the user cleared stays gone, and is no longer found or selected.
    const auto count = static_cast<long long>(m_scrollback.size());
    m_scrollback.clear();
    m_dropped += count;
    m_damage.droppedLines += count;
    m_primary.front().continued = false;
}

void TerminalScreen::setOriginMode()
{
    // A restored cursor brings back the origin mode saved with it, which the
    // emulator does not do itself. Setting the mode sends its cursor home,
    // so it goes back to the restored place after, counted from the top
    // margin when the mode is on.
    VTermPos restored;
    vterm_state_get_cursorpos(m_state, &restored);
    const bool on = m_scanner.originMode();
    feedEmulator(on ? "\x1b[?6h" : "\x1b[?6l");
    VTermPos home;
    vterm_state_get_cursorpos(m_state, &home);
    feedEmulator("\x1b[" + std::to_string(restored.row - home.row + 1) + ';' + std::to_string(restored.col + 1) + 'H');
}

void TerminalScreen::restorePrimaryCursor()
{
    // Leaving the alternate screen put the cursor back where it was before
    // a resize moved the main screen's lines; it goes to where its line is
    // now. In origin mode the emulator would place it within the margins.
    const Place place = *std::exchange(m_restoreCursor, std::nullopt);
    if (m_altScreen || m_scanner.originMode())
        return;
    feedEmulator("\x1b[" + std::to_string(place.row + 1) + ';' + std::to_string(place.column + 1) + 'H');
}

void TerminalScreen::setScrollbackLimit(int lines)
{
    m_scrollbackLimit = std::max(lines, 0);
    trimScrollback();
}

void TerminalScreen::trimScrollback()
{
    while (static_cast<int>(m_scrollback.size()) > m_scrollbackLimit) {
        m_scrollback.pop_front();
        ++m_dropped;
        ++m_damage.droppedLines;
    }
}

Cell TerminalScreen::blankCell() const
{
    // Erased cells take the pen's colours (so a coloured clear paints the
    // background) but none of its attributes.
    Cell cell;
    cell.pen.foreground = m_pen.foreground;
    cell.pen.background = m_pen.background;
    return cell;
}

void TerminalScreen::clearHalfOfWide(std::vector<Cell>& cells, int column)
{
    // Writing over one half of a wide character leaves no half standing.
    if (column < 0 || column >= m_columns)
        return;
    const Cell& cell = cells[static_cast<std::size_t>(column)];
    if (cell.width == 0 && column > 0 && cells[column - 1].width == 2) {
        Cell& head = cells[column - 1];
        head.chars = {};
        head.width = 1;
        head.pen.attributes &= ~Pen::wide;
    } else if (cell.width == 2 && column + 1 < m_columns && cells[column + 1].width == 0) {
        Cell& tail = cells[column + 1];
        tail.width = 1;
        tail.pen.attributes &= ~Pen::wide;
    }
}

void TerminalScreen::followWrap(int r, int c, int width)
{
    // The emulator wraps without moving the cursor in between: a character
    // at the start of the row below the last one written up to the margin,
    // with no cursor movement since, went there by wrapping.
    if (c == 0 && r >= 0 && r < m_rows) {
        if (r == m_wrapRow + 1) {
            row(r).continued = true;
            m_wrappedRow = r;
        } else {
            startRow(r);
        }
    }
    const int end = c + std::max(width, 1);
    m_wrapRow = end >= m_columns - 1 ? r : noWrap;
    m_wrapOwed = end >= m_columns;
}

void TerminalScreen::startRow(int r)
{
    // A row written from its start after the cursor came to it by a line
    // feed or a move, rather than by wrapping, begins a line of its own:
    // the program draws its rows anew (a prompt, a progress bar, a screen
    // drawn from the top). Going back to the start of a row that wrapping
    // began keeps it continued, as a shell's line editor does at the margin.
    if (r != m_wrappedRow)
        row(r).continued = false;
}

void TerminalScreen::cursorMoved(int r, int c)
{
    // The move at the end of printed text that stopped at the margin keeps
    // the wrap in view; any other move is the program's own.
    if (r != m_wrapRow || c != m_columns - 1) {
        m_wrapRow = noWrap;
        m_wrapOwed = false;
    }
    if (r != m_wrappedRow)
        m_wrappedRow = noWrap;
    m_cursorRow = r;
    m_cursorColumn = c;
}

void TerminalScreen::forgetWrap()
{
    m_wrapRow = noWrap;
    m_wrapOwed = false;
    m_wrappedRow = noWrap;
}

void TerminalScreen::putGlyph(const std::uint32_t* chars, int width, int r, int c, bool protectedCell)
{
    if (r < 0 || r >= m_rows || c < 0 || c >= m_columns)
        return;
    std::vector<Cell>& cells = row(r).cells;
    Cell& cell = cells[static_cast<std::size_t>(c)];
    // Nearly every glyph is one narrow character over a narrow cell without
    // marks: write it in place and skip the wide and combining cases.
    if (width == 1 && cell.width == 1 && cell.chars[1] == 0 && chars[0] != 0 && chars[1] == 0) {
        cell.chars[0] = chars[0];
        cell.protectedCell = protectedCell;
        cell.pen = m_pen;
        if (r < m_damage.firstRow || r > m_damage.lastRow)
            damageRows(r, r);
        return;
    }
    width = std::clamp(width, 1, m_columns - c);
    if (cell.width != 1)
        clearHalfOfWide(cells, c);
    if (width == 2 && cells[static_cast<std::size_t>(c) + 1].width != 1)
        clearHalfOfWide(cells, c + 1);
    // This runs for every character the program prints; a cell's marks are
    // cleared only where it had any.
    cell.chars[0] = chars[0];
    if (chars[0] != 0 && chars[1] != 0) {
        int i = 1;
        for (; i < Cell::maxChars && chars[i] != 0; ++i)
            cell.chars[i] = chars[i];
        for (; i < Cell::maxChars; ++i)
            cell.chars[i] = 0;
    } else if (cell.chars[1] != 0) {
        std::fill(cell.chars.begin() + 1, cell.chars.end(), 0);
    }
    cell.width = static_cast<std::uint8_t>(width);
    cell.protectedCell = protectedCell;
    cell.pen = m_pen;
    if (width == 2) {
        cell.pen.attributes |= Pen::wide;
        Cell& tail = cells[static_cast<std::size_t>(c) + 1];
        tail = Cell{};
        tail.width = 0;
        tail.pen = cell.pen;
        tail.protectedCell = protectedCell;
    }
    if (r < m_damage.firstRow || r > m_damage.lastRow)
        damageRows(r, r);
}

void TerminalScreen::erase(const Rect& rect, bool selective)
{
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, m_rows);
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.right, m_columns);
    if (top >= bottom || left >= right)
        return;
    const Cell blank = blankCell();
    for (int r = top; r < bottom; ++r) {
        std::vector<Cell>& cells = row(r).cells;
        clearHalfOfWide(cells, left);
        clearHalfOfWide(cells, right - 1);
        if (!selective) {
            std::fill(cells.begin() + left, cells.begin() + right, blank);
            continue;
        }
        for (int c = left; c < right; ++c)
            if (!cells[static_cast<std::size_t>(c)].protectedCell)
                cells[static_cast<std::size_t>(c)] = blank;
    }
    damageRows(top, bottom - 1);
}

void TerminalScreen::eraseByProgram(const Rect& rect, bool selective)
{
    // A cursor that owes a wrap stands behind the character in the last
    // column: an erase from the cursor on leaves that character, as the
    // common terminals do (a program fills a row to the margin, then erases
    // the rest of it).
    if (m_wrapOwed && m_wrapRow == m_cursorRow && rect.top == m_cursorRow && rect.bottom == m_cursorRow + 1 &&
        rect.left == m_columns - 1)
        return;
    erase(rect, selective);
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, m_rows);
    // Rows erased whole continue nothing, except the one the cursor wrapped
    // to: a shell's line editor erases it and goes on writing its line.
    if (rect.left <= 0 && rect.right >= m_columns)
        for (int r = top; r < bottom; ++r)
            if (r != m_wrappedRow || bottom - top > 1)
                row(r).continued = false;
    // A row erased up to the margin no longer reaches it: the row below
    // does not continue it.
    if (rect.right < m_columns || rect.left >= m_columns)
        return;
    for (int r = top; r < bottom && r + 1 < m_rows; ++r)
        if (row(r).cells.back().isEmpty())
            row(r + 1).continued = false;
}

void TerminalScreen::scroll(const Rect& rect, int downward, int rightward)
{
    const int top = std::max(rect.top, 0);
    const int bottom = std::min(rect.bottom, m_rows);
    if (top >= bottom || (downward == 0 && rightward == 0))
        return;
    const int height = bottom - top;
    const bool wholeRows = rect.left <= 0 && rect.right >= m_columns && rightward == 0;
    if (!wholeRows) {
        const int width = std::min(rect.right, m_columns) - std::max(rect.left, 0);
        downward = std::clamp(downward, -height, height);
        rightward = std::clamp(rightward, -width, width);
        Rect dest{top, bottom, std::max(rect.left, 0), std::min(rect.right, m_columns)};
        Rect src = dest;
        (downward >= 0 ? dest.bottom : dest.top) -= downward;
        (downward >= 0 ? src.top : src.bottom) += downward;
        (rightward >= 0 ? dest.right : dest.left) -= rightward;
        (rightward >= 0 ? src.left : src.right) += rightward;
        moveCells(dest, src);
        Rect exposed{top, bottom, std::max(rect.left, 0), std::min(rect.right, m_columns)};
        if (downward > 0)
            exposed.top = exposed.bottom - downward;
        else if (downward < 0)
            exposed.bottom = exposed.top - downward;
        if (rightward > 0)
            exposed.left = exposed.right - rightward;
        else if (rightward < 0)
            exposed.right = exposed.left - rightward;
        erase(exposed, false);
        return;
    }
    // Whole rows: rows change places, and the ones leaving the top of the
    // main screen go to the scrollback as they are.
    const int count = std::min(std::abs(downward), height);
    std::vector<Row>& grid = *m_grid;
    const auto first = grid.begin() + top;
    const auto last = grid.begin() + bottom;
    const Cell blank = blankCell();
    const auto clear = [&](Row& r) {
        std::fill(r.cells.begin(), r.cells.end(), blank);
        r.continued = false;
    };
    const bool intoScrollback = top == 0 && m_grid == &m_primary;
    if (downward > 0) {
        if (intoScrollback)
            for (int r = 0; r < count; ++r)
                pushRow(grid[static_cast<std::size_t>(r)]);
        std::rotate(first, first + count, last);
        std::for_each(last - count, last, clear);
    } else {
        std::rotate(first, last - count, last);
        std::for_each(first, first + count, clear);
    }
    // The row a wrap would continue moves with its text; a row that left
    // the top of the main screen is continued from the scrollback. The
    // cursor stays, on another row.
    if (m_wrapRow >= top && m_wrapRow < bottom) {
        m_wrapRow += downward > 0 ? -count : count;
        if (m_wrapRow >= bottom || m_wrapRow < top - (intoScrollback ? 1 : 0))
            m_wrapRow = noWrap;
    }
    if (m_wrappedRow >= top && m_wrappedRow < bottom)
        m_wrappedRow = noWrap;
    damageRows(top, bottom - 1);
}

void TerminalScreen::moveCells(const Rect& dest, const Rect& src)
{
    const int height = std::min(dest.bottom - dest.top, src.bottom - src.top);
    const int width = std::min(dest.right - dest.left, src.right - src.left);
    if (height <= 0 || width <= 0)
        return;
    // Rows in the order that does not overwrite a source before it is read.
    const bool up = dest.top <= src.top;
    std::vector<Cell> line;
    for (int i = 0; i < height; ++i) {
        const int k = up ? i : height - 1 - i;
        const std::vector<Cell>& from = row(src.top + k).cells;
        line.assign(from.begin() + src.left, from.begin() + src.left + width);
        std::vector<Cell>& to = row(dest.top + k).cells;
        std::copy(line.begin(), line.end(), to.begin() + dest.left);
        // A wide character cut at either edge of the moved block loses both halves.
        if (line.front().width == 0)
            clearHalfOfWide(to, dest.left);
        if (line.back().width == 2)
            clearHalfOfWide(to, dest.left + width - 1);
    }
    damageRows(std::min(dest.top, src.top), std::max(dest.bottom, src.bottom) - 1);
}

void TerminalScreen::pushRow(const Row& row)
{
    if (m_scrollbackLimit == 0)
        return;
    m_scrollback.emplace_back(row.cells, row.continued);
    ++m_damage.pushedLines;
    trimScrollback();
}

void TerminalScreen::resizeGrid(int rows, int columns, int& rowDelta, int& columnDelta)
{
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    const bool primaryShown = !m_altScreen;
    const Place before = primaryShown ? Place{cursor.row, cursor.col} : m_primaryCursor;
    // After a character in the last column the cursor stays on it, owing
    // the wrap: it stands behind that character. Without automatic
    // wrapping it stands there as well, but the emulator does not move it on.
    const bool owed = primaryShown && m_wrapOwed && m_wrapRow == cursor.row && cursor.col == m_columns - 1;
    const bool movedOn = owed && m_scanner.autowrap();
    const int scrollbackBefore = scrollbackCount();
    Place after;
    if (columns != m_columns) {
        after = rewrapPrimary(rows, columns, before, owed);
        ++m_layoutGeneration;
    } else {
        after = resizePrimaryRows(rows, before);
        if (m_resizeLine && *m_resizeLine >= scrollbackBefore && !primaryShown)
            *m_resizeLine += scrollbackCount() - scrollbackBefore;
    }
    resizeAlternate(rows, columns);
    if (primaryShown) {
        rowDelta = after.row - cursor.row;
        // The emulator itself moves a cursor that owes a wrap on by one
        // when the row gets longer.
        columnDelta = after.column - (movedOn && cursor.col < columns - 1 ? cursor.col + 1 : cursor.col);
    } else {
        m_primaryCursor = after;
        m_primaryCursorMoved = true;
    }
    m_rows = rows;
    m_columns = columns;
    forgetWrap();
    // A cursor the new layout put on a row its line continues on stands
    // where wrapping would have taken it.
    if (primaryShown && after.row >= 0 && after.row < rows && m_primary[static_cast<std::size_t>(after.row)].continued)
        m_wrappedRow = after.row;
    damageRows(0, rows - 1);
}

namespace {

bool isBlankRow(const std::vector<Cell>& cells)
{
    return std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.chars[0] == 0; });
}

}  // namespace

TerminalScreen::Place TerminalScreen::resizePrimaryRows(int rows, Place cursor)
{
    const int oldRows = static_cast<int>(m_primary.size());
    if (rows < oldRows) {
        // Rows that no longer fit go to the scrollback, but never the blank
        // ones below the cursor, nor the cursor's own.
        int firstBlank = oldRows;
        while (firstBlank > rows && firstBlank - 1 > cursor.row && isBlankRow(m_primary[firstBlank - 1].cells))
            --firstBlank;
        const int pushed = std::clamp(firstBlank - rows, 0, cursor.row);
        for (int r = 0; r < pushed; ++r)
            pushRow(m_primary[static_cast<std::size_t>(r)]);
        m_primary.erase(m_primary.begin(), m_primary.begin() + pushed);
        cursor.row -= pushed;
    }
    m_primary.resize(static_cast<std::size_t>(rows), Row{std::vector<Cell>(static_cast<std::size_t>(m_columns))});
    for (int added = rows - oldRows; added > 0 && !m_scrollback.empty(); --added) {
        std::rotate(m_primary.begin(), m_primary.end() - 1, m_primary.end());
        const CompactLine& line = m_scrollback.back();
        m_primary.front() = Row{line.cells(m_columns), line.continued()};
        m_scrollback.pop_back();
        ++cursor.row;
    }
    return cursor;
}

TerminalScreen::Place TerminalScreen::rewrapPrimary(int rows, int columns, Place cursor, bool pastLastColumn)
{
    // Everything the main screen holds, oldest first, as compact rows; the
    // blank rows below the cursor and below the last written row are left out.
    std::vector<CompactLine> source;
    source.reserve(m_scrollback.size() + m_primary.size());
    std::move(m_scrollback.begin(), m_scrollback.end(), std::back_inserter(source));
    m_scrollback.clear();
    const int screenStart = static_cast<int>(source.size());
    for (const Row& r : m_primary)
        source.emplace_back(r.cells, r.continued);
    int used = static_cast<int>(source.size());
    while (used > screenStart + cursor.row + 1 && source[static_cast<std::size_t>(used) - 1].storedColumns() == 0)
        --used;
    source.resize(static_cast<std::size_t>(used));

    // A line the program wrote starts at every row that wrapping did not
    // continue.
    std::vector<int> starts;
    for (int i = 0; i < used; ++i)
        if (i == 0 || !source[static_cast<std::size_t>(i)].continued())
            starts.push_back(i);
    starts.push_back(used);

    // The cursor, the old top of the screen and the followed line, each
    // placed as a row counted from the end of what is laid out: the newest
    // lines are laid out first, and the older ones only as far as the
    // scrollback keeps them.
    struct Mark {
        int index;        // the source row
        int column;       // within that row, and after the layout
        int fromEnd = 0;  // rows from the end, its own included
    };
    const int followed = m_resizeLine && (!m_altScreen || *m_resizeLine < screenStart)
                             ? std::clamp(*m_resizeLine, 0, used - 1)
                             : -1;
    Mark marks[] = {{screenStart + cursor.row, cursor.column + (pastLastColumn ? 1 : 0)}, {screenStart, 0}, {followed, 0}};
    Mark& cursorMark = marks[0];
    std::vector<CompactLine> laid;
    laid.reserve(source.size() + static_cast<std::size_t>(rows));
    std::vector<std::pair<int, int>> lines;  // first row in `laid` and count, newest first
    int laidRows = 0;
    const auto layOut = [&](int line) {
        const int begin = starts[static_cast<std::size_t>(line)];
        const int end = starts[static_cast<std::size_t>(line) + 1];
        WrapMark wraps[std::size(marks)];
        int offset = 0;
        for (int i = begin; i < end; ++i) {
            const int stored = source[static_cast<std::size_t>(i)].storedColumns();
            for (std::size_t m = 0; m < std::size(marks); ++m)
                if (marks[m].index == i)
                    wraps[m].offset = offset + (i + 1 == end ? marks[m].column : std::min(marks[m].column, stored));
            offset += stored;
        }
        // The cursor's line keeps its blanks up to the cursor, which may
        // stand on rows the line itself does not need.
        const bool holdsCursor = cursorMark.index >= begin && cursorMark.index < end;
        const int first = static_cast<int>(laid.size());
        CompactLine::rewrap(std::span(source).subspan(static_cast<std::size_t>(begin),
                                                       static_cast<std::size_t>(end - begin)),
                            columns, laid, wraps, holdsCursor ? wraps[0].offset : 0);
        int count = static_cast<int>(laid.size()) - first;
        for (; holdsCursor && count <= wraps[0].row; ++count)
            laid.push_back(CompactLine({}, true));
        for (std::size_t m = 0; m < std::size(marks); ++m)
            if (marks[m].index >= begin && marks[m].index < end) {
                marks[m].fromEnd = laidRows + count - std::min(wraps[m].row, count - 1);
                marks[m].column = wraps[m].column;
            }
        lines.emplace_back(first, count);
        laidRows += count;
    };
    int line = static_cast<int>(starts.size()) - 2;
    for (; line >= 0 && starts[static_cast<std::size_t>(line) + 1] > screenStart; --line)
        layOut(line);
    // The screen's top row among the lines that held screen rows: where
    // the old top went, less the rows it grew by, as far down as the
    // cursor's row allows and the last row needs.
    const int screenRows = laidRows;
    const int grown = std::max(0, rows - static_cast<int>(m_primary.size()));
    const int top = std::min(std::max(screenRows - marks[1].fromEnd - grown, screenRows - rows),
                             screenRows - cursorMark.fromEnd);
    for (; line >= 0 && laidRows - screenRows < m_scrollbackLimit - top; --line)
        layOut(line);

    // The rows in order again: the scrollback up to the new top, the
    // screen from there.
    const int topRow = std::max(0, laidRows - screenRows + top);
    const int keptFrom = std::max(0, topRow - m_scrollbackLimit);
    std::vector<Row> screen;
    screen.reserve(static_cast<std::size_t>(rows));
    int index = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        for (int k = 0; k < it->second; ++k, ++index) {
            CompactLine& row = laid[static_cast<std::size_t>(it->first + k)];
            if (index >= keptFrom && index < topRow)
                m_scrollback.push_back(std::move(row));
            else if (index >= topRow && index < topRow + rows)
                screen.push_back(Row{row.cells(columns), row.continued()});
        }
    screen.resize(static_cast<std::size_t>(rows), Row{std::vector<Cell>(static_cast<std::size_t>(columns))});
    m_primary = std::move(screen);

    const long long dropped = (line >= 0 ? starts[static_cast<std::size_t>(line) + 1] : 0) + keptFrom;
    m_dropped += dropped;
    m_damage.droppedLines += dropped;
    if (m_resizeLine)
        // A followed line the scrollback no longer keeps leaves the top.
        *m_resizeLine = followed < 0             ? *m_resizeLine + scrollbackCount() - screenStart
                        : marks[2].fromEnd > 0 ? std::max(0, laidRows - marks[2].fromEnd - keptFrom)
                                               : 0;
    return {laidRows - cursorMark.fromEnd - topRow, cursorMark.column};
}

void TerminalScreen::resizeAlternate(int rows, int columns)
{
    // Its program draws it again for the new size: it is cut, not wrapped.
    const bool narrower = columns != m_columns;
    m_alternate.resize(static_cast<std::size_t>(rows), Row{std::vector<Cell>(static_cast<std::size_t>(columns))});
    for (Row& r : m_alternate) {
        if (narrower)
            r.continued = false;
        r.cells.resize(static_cast<std::size_t>(columns));
        Cell& last = r.cells.back();
        if (last.width == 2) {
            last.width = 1;
            last.chars = {};
            last.pen.attributes &= ~Pen::wide;
        }
    }
}

void TerminalScreen::damageRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_rows - 1);
    if (first > last)
        return;
    m_damage.firstRow = m_damage.firstRow < 0 ? first : std::min(m_damage.firstRow, first);
    m_damage.lastRow = std::max(m_damage.lastRow, last);
}

TerminalScreen::Damage TerminalScreen::takeDamage()
{
    return std::exchange(m_damage, Damage{});
}

std::vector<Cell> TerminalScreen::lineCells(int line) const
{
    const int scrollback = scrollbackCount();
    if (line < 0 || line >= lineCount())
        return {};
    if (line < scrollback)
        return m_scrollback[static_cast<std::size_t>(line)].cells(m_columns);
    return m_grid->at(static_cast<std::size_t>(line - scrollback)).cells;
}

bool TerminalScreen::isContinuation(int line) const
{
    const int scrollback = scrollbackCount();
    if (line <= 0 || line >= lineCount())
        return false;
    if (line < scrollback)
        return m_scrollback[static_cast<std::size_t>(line)].continued();
    // The alternate screen goes on from nothing in the scrollback.
    if (line == scrollback && m_grid != &m_primary)
        return false;
    return (*m_grid)[static_cast<std::size_t>(line - scrollback)].continued;
}

QString TerminalScreen::lineText(int line) const
{
    std::vector<int> ignored;
    return lineText(line, ignored);
}

QString TerminalScreen::lineText(int line, std::vector<int>& columnOfUnit) const
{
    columnOfUnit.clear();
    const std::vector<Cell> cells = lineCells(line);
    // Blanks the program wrote before its text wrapped are part of the text.
    const bool wraps = isContinuation(line + 1);
    int end = static_cast<int>(cells.size());
    while (end > 0 && (cells[end - 1].isEmpty() || (!wraps && cells[end - 1].chars[0] == U' ')) &&
           cells[end - 1].width != 0)
        --end;
    QString text;
    text.reserve(end);
    for (int col = 0; col < end; ++col) {
        const Cell& cell = cells[col];
        if (cell.width == 0)
            continue;
        if (cell.isEmpty()) {
            text.append(u' ');
            columnOfUnit.push_back(col);
            continue;
        }
        for (char32_t c : cell.chars) {
            if (c == 0)
                break;
            const int before = static_cast<int>(text.size());
            text.append(QString::fromUcs4(&c, 1));
            for (int k = before; k < text.size(); ++k)
                columnOfUnit.push_back(col);
        }
    }
    return text;
}

JoinedLine TerminalScreen::joinedLine(int line) const
{
    JoinedLine joined;
    const int count = lineCount();
    if (line < 0 || line >= count)
        return joined;
    joined.firstLine = line;
    while (isContinuation(joined.firstLine))
        --joined.firstLine;
    joined.lastLine = line;
    while (isContinuation(joined.lastLine + 1))
        ++joined.lastLine;
    std::vector<int> columns;
    for (int l = joined.firstLine; l <= joined.lastLine; ++l) {
        joined.text.append(lineText(l, columns));
        for (int column : columns)
            joined.places.push_back({l, column});
    }
    return joined;
}

QStringList TerminalScreen::visibleRows() const
{
    QStringList rows;
    rows.reserve(m_rows);
    for (int row = 0; row < m_rows; ++row)
        rows.append(lineText(scrollbackCount() + row));
    return rows;
}

QString TerminalScreen::bufferText() const
{
    QString text;
    const int count = lineCount();
    for (int line = 0; line < count; ++line) {
        text.append(lineText(line));
        if (!isContinuation(line + 1))
            text.append(u'\n');
    }
    return text;
}

std::optional<TextMatch> TerminalScreen::find(const QString& needle, std::optional<TextPlace> after, bool backwards,
                                              bool caseSensitive) const
{
    const int count = lineCount();
    if (needle.isEmpty() || count == 0)
        return std::nullopt;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int line = after ? std::clamp(after->line, 0, count - 1) : (backwards ? count - 1 : 0);
    for (bool first = true; line >= 0 && line < count; first = false) {
        const JoinedLine joined = joinedLine(line);
        line = backwards ? joined.firstLine - 1 : joined.lastLine + 1;
        const auto units = static_cast<qsizetype>(joined.places.size());
        qsizetype index = -1;
        if (backwards) {
            // A match that starts before the previous one.
            qsizetype from = units - 1;
            if (first && after)
                from = std::lower_bound(joined.places.begin(), joined.places.end(), *after) - joined.places.begin() - 1;
            if (from >= 0)
                index = joined.text.lastIndexOf(needle, from, cs);
        } else {
            qsizetype from = 0;
            if (first && after)
                from = std::upper_bound(joined.places.begin(), joined.places.end(), *after) - joined.places.begin();
            index = joined.text.indexOf(needle, from, cs);
        }
        if (index < 0)
            continue;
        TextPlace last = joined.places[static_cast<std::size_t>(index + needle.size() - 1)];
        const std::vector<Cell> cells = lineCells(last.line);
        last.column += std::max<int>(cells[static_cast<std::size_t>(last.column)].width, 1) - 1;
        return TextMatch{joined.places[static_cast<std::size_t>(index)], last};
    }
    return std::nullopt;
}

void TerminalScreen::keyboardKey(int vtermKey, int modifiers)
{
    vterm_keyboard_key(m_vterm, static_cast<VTermKey>(vtermKey), static_cast<VTermModifier>(modifiers));
}

void TerminalScreen::keyboardChar(char32_t c, int modifiers)
{
    vterm_keyboard_unichar(m_vterm, c, static_cast<VTermModifier>(modifiers));
}

bool TerminalScreen::bracketedPaste() const
{
    // The emulator keeps the mode to itself; it shows in whether the start of
    // a paste produces the bracket.
    std::string probe;
    m_capture = &probe;
    vterm_keyboard_start_paste(m_vterm);
    m_capture = nullptr;
    return !probe.empty();
}

void TerminalScreen::paste(const QString& text)
{
    QString body = text;
    body.replace(u"\r\n"_qs, u"\r"_qs);
    body.replace(u'\n', u'\r');
    const bool bracketed = bracketedPaste();
    std::string bytes = body.toStdString();
    if (bracketed) {
        // A pasted end marker would let the rest of the text run as typed
        // commands.
        bytes = withoutPasteEnd(bytes);
        vterm_keyboard_start_paste(m_vterm);
    }
    if (onOutput)
        onOutput(bytes);
    if (bracketed)
        vterm_keyboard_end_paste(m_vterm);
}

void TerminalScreen::mouseMove(int row, int column, int modifiers)
{
    vterm_mouse_move(m_vterm, row, column, static_cast<VTermModifier>(modifiers));
}

void TerminalScreen::mouseButton(int button, bool pressed, int modifiers)
{
    vterm_mouse_button(m_vterm, button, pressed, static_cast<VTermModifier>(modifiers));
}

void TerminalScreen::focusChanged(bool in)
{
    if (in)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
}

std::size_t TerminalScreen::scrollbackMemory() const
{
    std::size_t total = 0;
    for (const CompactLine& line : m_scrollback)
        total += line.memoryUsed();
    return total;
}

}  // namespace quenmar
