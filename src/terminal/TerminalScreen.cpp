#include "terminal/TerminalScreen.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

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

Cell toCell(const VTermScreenCell& in)
{
    Cell out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && i < Cell::maxChars; ++i) {
        if (in.chars[i] == 0 || in.chars[i] == static_cast<uint32_t>(-1))
            break;
        out.chars[i] = in.chars[i];
    }
    out.width = static_cast<std::uint8_t>(std::max<int>(in.width, 1));
    out.pen.foreground = toCellColor(in.fg, true);
    out.pen.background = toCellColor(in.bg, false);
    std::uint16_t a = 0;
    if (in.attrs.bold)
        a |= Pen::bold;
    if (in.attrs.italic)
        a |= Pen::italic;
    if (in.attrs.underline == VTERM_UNDERLINE_SINGLE)
        a |= Pen::underline;
    if (in.attrs.underline == VTERM_UNDERLINE_DOUBLE)
        a |= Pen::doubleUnderline;
    if (in.attrs.underline == VTERM_UNDERLINE_CURLY)
        a |= Pen::curlyUnderline;
    if (in.attrs.reverse)
        a |= Pen::reverse;
    if (in.attrs.strike)
        a |= Pen::strike;
    if (in.attrs.blink)
        a |= Pen::blink;
    if (in.width == 2)
        a |= Pen::wide;
    out.pen.attributes = a;
    return out;
}

VTermColor toVTermColor(const CellColor& color, bool foreground)
{
    VTermColor out;
    switch (color.kind) {
    case CellColor::Kind::indexed:
        vterm_color_indexed(&out, color.red);
        break;
    case CellColor::Kind::rgb:
        vterm_color_rgb(&out, color.red, color.green, color.blue);
        break;
    case CellColor::Kind::standard:
        vterm_color_rgb(&out, 0, 0, 0);
        out.type |= foreground ? VTERM_COLOR_DEFAULT_FG : VTERM_COLOR_DEFAULT_BG;
        break;
    }
    return out;
}

VTermScreenCell toVTermCell(const Cell& in)
{
    VTermScreenCell out{};
    for (int i = 0; i < Cell::maxChars && i < VTERM_MAX_CHARS_PER_CELL; ++i)
        out.chars[i] = in.chars[i];
    out.width = static_cast<char>(in.width == 0 ? 1 : in.width);
    out.fg = toVTermColor(in.pen.foreground, true);
    out.bg = toVTermColor(in.pen.background, false);
    out.attrs.bold = in.pen.has(Pen::bold);
    out.attrs.italic = in.pen.has(Pen::italic);
    out.attrs.underline = in.pen.has(Pen::curlyUnderline)    ? VTERM_UNDERLINE_CURLY
                          : in.pen.has(Pen::doubleUnderline) ? VTERM_UNDERLINE_DOUBLE
                          : in.pen.has(Pen::underline)       ? VTERM_UNDERLINE_SINGLE
                                                             : VTERM_UNDERLINE_OFF;
    out.attrs.reverse = in.pen.has(Pen::reverse);
    out.attrs.strike = in.pen.has(Pen::strike);
    out.attrs.blink = in.pen.has(Pen::blink);
    return out;
}

}  // namespace

struct TerminalScreenCallbacks {
    static TerminalScreen* self(void* user) { return static_cast<TerminalScreen*>(user); }

    static int damage(VTermRect rect, void* user)
    {
        self(user)->damageRows(rect.start_row, rect.end_row - 1);
        return 1;
    }
    static int moverect(VTermRect dest, VTermRect src, void* user)
    {
        self(user)->damageRows(std::min(dest.start_row, src.start_row), std::max(dest.end_row, src.end_row) - 1);
        return 1;
    }
    static int movecursor(VTermPos pos, VTermPos old, int visible, void* user)
    {
        TerminalScreen* s = self(user);
        s->damageRows(old.row, old.row);
        s->damageRows(pos.row, pos.row);
        s->m_cursorRow = pos.row;
        s->m_cursorColumn = pos.col;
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
            s->m_altScreen = value->boolean;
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
    static int pushline(int cols, const VTermScreenCell* cells, void* user)
    {
        self(user)->pushLine(cols, cells);
        return 1;
    }
    static int popline(int cols, VTermScreenCell* cells, void* user)
    {
        return self(user)->popLine(cols, cells) ? 1 : 0;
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

const VTermScreenCallbacks kCallbacks = {
    &TerminalScreenCallbacks::damage,     &TerminalScreenCallbacks::moverect, &TerminalScreenCallbacks::movecursor,
    &TerminalScreenCallbacks::settermprop, &TerminalScreenCallbacks::bell,    nullptr,
    &TerminalScreenCallbacks::pushline,   &TerminalScreenCallbacks::popline,
};

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, int scrollbackLimit)
    : m_rows(std::max(rows, 1)), m_columns(std::max(columns, 1)), m_scrollbackLimit(std::max(scrollbackLimit, 0))
{
    m_vterm = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &TerminalScreenCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vterm);
    m_state = vterm_obtain_state(m_vterm);
    vterm_screen_set_callbacks(m_screen, &kCallbacks, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vterm);
}

void TerminalScreen::feed(std::string_view bytes)
{
    vterm_input_write(m_vterm, bytes.data(), bytes.size());
    vterm_screen_flush_damage(m_screen);
}

void TerminalScreen::resize(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    vterm_set_size(m_vterm, rows, columns);
    vterm_screen_flush_damage(m_screen);
    damageRows(0, rows - 1);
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

void TerminalScreen::pushLine(int columns, const void* cells)
{
    if (m_scrollbackLimit == 0)
        return;
    const auto* in = static_cast<const VTermScreenCell*>(cells);
    // Straight from the emulator's cells: this runs for every line that
    // scrolls away.
    auto blank = [](const VTermScreenCell& c) {
        return c.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) &&
               !c.attrs.bold && !c.attrs.underline && !c.attrs.italic && !c.attrs.blink && !c.attrs.reverse &&
               !c.attrs.strike;
    };
    int end = columns;
    while (end > 0 && blank(in[end - 1]))
        --end;
    CompactLine line;
    Pen previous;
    VTermColor previousFg{};
    VTermColor previousBg{};
    VTermScreenCellAttrs previousAttrs{};
    bool havePrevious = false;
    char32_t chars[VTERM_MAX_CHARS_PER_CELL];
    for (int col = 0; col < end; ++col) {
        const VTermScreenCell& cell = in[col];
        if (!havePrevious || std::memcmp(&cell.attrs, &previousAttrs, sizeof previousAttrs) != 0 ||
            std::memcmp(&cell.fg, &previousFg, sizeof previousFg) != 0 ||
            std::memcmp(&cell.bg, &previousBg, sizeof previousBg) != 0 || cell.width == 2 ||
            previous.has(Pen::wide)) {
            previous = toCell(cell).pen;
            previousFg = cell.fg;
            previousBg = cell.bg;
            previousAttrs = cell.attrs;
            havePrevious = true;
        }
        int count = 0;
        while (count < VTERM_MAX_CHARS_PER_CELL && cell.chars[count] != 0 &&
               cell.chars[count] != static_cast<uint32_t>(-1)) {
            chars[count] = cell.chars[count];
            ++count;
        }
        line.appendCell(col, previous, chars, count);
        if (cell.width == 2)
            ++col;
    }
    line.finish(end);
    m_scrollback.push_back(std::move(line));
    ++m_damage.pushedLines;
    trimScrollback();
}

bool TerminalScreen::popLine(int columns, void* cells)
{
    if (m_scrollback.empty())
        return false;
    const std::vector<Cell> row = m_scrollback.back().cells(columns);
    m_scrollback.pop_back();
    auto* out = static_cast<VTermScreenCell*>(cells);
    for (int col = 0; col < columns; ++col)
        out[col] = toVTermCell(row[col]);
    return true;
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
    const int row = line - scrollback;
    std::vector<Cell> out(static_cast<std::size_t>(m_columns));
    VTermScreenCell cell;
    for (int col = 0; col < m_columns; ++col) {
        vterm_screen_get_cell(m_screen, VTermPos{row, col}, &cell);
        out[col] = toCell(cell);
        if (cell.width == 2 && col + 1 < m_columns) {
            out[col + 1] = Cell{};
            out[col + 1].width = 0;
            out[col + 1].pen = out[col].pen;
            ++col;
        }
    }
    return out;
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
    int end = static_cast<int>(cells.size());
    while (end > 0 && (cells[end - 1].isEmpty() || cells[end - 1].chars[0] == U' ') && cells[end - 1].width != 0)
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
        text.append(u'\n');
    }
    return text;
}

std::optional<TextMatch> TerminalScreen::find(const QString& needle, std::optional<TextMatch> after, bool backwards,
                                              bool caseSensitive) const
{
    if (needle.isEmpty())
        return std::nullopt;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int count = lineCount();
    int line = after ? after->line : (backwards ? count - 1 : 0);
    std::vector<int> columns;
    for (bool first = true; line >= 0 && line < count; line += backwards ? -1 : 1, first = false) {
        const QString text = lineText(line, columns);
        qsizetype index = -1;
        if (backwards) {
            qsizetype from = -1;
            if (first && after) {
                // Start left of the previous match.
                from = -1;
                for (qsizetype u = 0; u < static_cast<qsizetype>(columns.size()); ++u)
                    if (columns[u] < after->column)
                        from = u;
                if (from < 0)
                    continue;
            }
            index = text.lastIndexOf(needle, from, cs);
        } else {
            qsizetype from = 0;
            if (first && after) {
                from = static_cast<qsizetype>(columns.size());
                for (qsizetype u = 0; u < static_cast<qsizetype>(columns.size()); ++u)
                    if (columns[u] > after->column) {
                        from = u;
                        break;
                    }
            }
            index = text.indexOf(needle, from, cs);
        }
        if (index < 0)
            continue;
        const int startColumn = columns[index];
        const qsizetype lastUnit = index + needle.size() - 1;
        const std::vector<Cell> cells = lineCells(line);
        const int lastColumn = columns[lastUnit];
        const int endColumn = lastColumn + std::max<int>(cells[lastColumn].width, 1);
        return TextMatch{line, startColumn, endColumn - startColumn};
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
    if (bracketed) {
        // A pasted end marker would let the rest of the text run as typed
        // commands.
        body.remove(u"\x1b[201~"_qs);
        vterm_keyboard_start_paste(m_vterm);
    }
    const QByteArray bytes = body.toUtf8();
    if (onOutput)
        onOutput(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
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
