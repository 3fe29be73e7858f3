#pragma once

#include "terminal/CompactLine.h"
#include "terminal/InputScanner.h"
#include "terminal/TerminalCell.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

struct VTerm;
struct VTermState;

namespace quenmar {

// A place in the whole buffer: lines count from the oldest line still kept
// in the scrollback, then the rows of the screen.
struct TextPlace {
    int line = 0;
    int column = 0;
    auto operator<=>(const TextPlace&) const = default;
};

// Found text, from its first cell to its last; a match in a line that
// automatic wrapping continued may end on a later row.
struct TextMatch {
    TextPlace first;
    TextPlace last;
    bool operator==(const TextMatch&) const = default;
};

// A line as the program wrote it: the rows that automatic wrapping made of
// it, joined, with the cell each UTF-16 unit of its text starts in.
struct JoinedLine {
    int firstLine = 0;
    int lastLine = 0;
    QString text;
    std::vector<TextPlace> places;
};

// The terminal's state without any widget: the emulator, its scrollback,
// the cells and text of every line, and search. What the emulator answers
// (replies to queries, encoded keys, pastes) goes to `onOutput`.
class TerminalScreen {
public:
    enum class CursorShape { block, underline, bar };
    enum class MouseMode { none, click, drag, move };

    TerminalScreen(int rows, int columns, int scrollbackLimit = 10000);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void feed(std::string_view bytes);
    // Plain text is written straight into the rows unless this is off; tests
    // compare both ways.
    void setDirectText(bool on) { m_directText = on; }
    // Characters written without the emulator so far.
    std::size_t directCharacters() const { return m_directCharacters; }
    // A new width lays the lines of the scrollback and the main screen out
    // again (the alternate screen is cut, as its program redraws it).
    // `line`, when given, is a buffer line, moved to the line that holds
    // its start afterwards.
    void resize(int rows, int columns, int* line = nullptr);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

    void setScrollbackLimit(int lines);
    int scrollbackLimit() const { return m_scrollbackLimit; }
    int scrollbackCount() const { return static_cast<int>(m_scrollback.size()); }
    // Lines dropped from the top of the scrollback since the start (an
    // erase of the scrollback, as clear sends, drops them all); a line's
    // index plus this count names it for good.
    long long droppedLines() const { return m_dropped; }
    int lineCount() const { return scrollbackCount() + m_rows; }

    std::vector<Cell> lineCells(int line) const;
    // Whether automatic wrapping carried text onto this line from the one
    // before it, and neither has been drawn anew since.
    bool isContinuation(int line) const;
    // Text of one line without the empty cells at its end (and without the
    // blanks there, unless the line goes on in the next).
    QString lineText(int line) const;
    // The same, with the column at which each UTF-16 unit of it starts.
    QString lineText(int line, std::vector<int>& columnOfUnit) const;
    // The joined line that holds `line`.
    JoinedLine joinedLine(int line) const;
    // One entry per screen row.
    QStringList visibleRows() const;
    // Scrollback and screen, a line break after each joined line.
    QString bufferText() const;
    // Counts the times the lines were laid out again for a new width.
    int layoutGeneration() const { return m_layoutGeneration; }

    // The next match after (or before) the cell `after`, searched in joined
    // lines.
    std::optional<TextMatch> find(const QString& needle, std::optional<TextPlace> after, bool backwards,
                                  bool caseSensitive = false) const;

    // Input towards the program; the encoded bytes arrive at onOutput.
    void keyboardKey(int vtermKey, int modifiers);
    void keyboardChar(char32_t c, int modifiers);
    void paste(const QString& text);
    bool bracketedPaste() const;
    void mouseMove(int row, int column, int modifiers);
    void mouseButton(int button, bool pressed, int modifiers);
    void focusChanged(bool in);

    // Cursor, modes and title as the program set them.
    int cursorRow() const { return m_cursorRow; }
    int cursorColumn() const { return m_cursorColumn; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinks() const { return m_cursorBlink; }
    CursorShape cursorShape() const { return m_cursorShape; }
    MouseMode mouseMode() const { return m_mouseMode; }
    bool alternateScreen() const { return m_altScreen; }
    bool reverseVideo() const { return m_reverse; }
    const QString& title() const { return m_title; }

    // Rows changed since the last call, as [first, last] screen rows, or
    // nothing; `scrolled` tells that lines went into the scrollback.
    struct Damage {
        int firstRow = -1;
        int lastRow = -1;
        int pushedLines = 0;
        long long droppedLines = 0;
        bool any() const { return firstRow >= 0 || pushedLines > 0 || droppedLines > 0; }
    };
    Damage takeDamage();

    std::size_t scrollbackMemory() const;

    std::function<void(std::string_view)> onOutput;
    std::function<void(const QString&)> onTitle;
    std::function<void()> onBell;

private:
    friend struct TerminalScreenCallbacks;
    struct Row {
        std::vector<Cell> cells;
        bool continued = false;  // see isContinuation
    };
    struct Rect {
        int top, bottom, left, right;  // bottom and right exclusive
    };
    struct Place {
        int row = 0;
        int column = 0;
    };
    static constexpr int noWrap = -2;

    void feedEmulator(std::string_view bytes);
    std::size_t writePlainText(std::string_view text);
    void damageRows(int first, int last);
    void trimScrollback();
    Row& row(int r) { return (*m_grid)[static_cast<std::size_t>(r)]; }
    Cell blankCell() const;
    void putGlyph(const std::uint32_t* chars, int width, int r, int c, bool protectedCell);
    void followWrap(int r, int c, int width);
    void startRow(int r);
    void cursorMoved(int r, int c);
    void forgetWrap();
    void erase(const Rect& rect, bool selective);
    void eraseByProgram(const Rect& rect, bool selective);
    void eraseScrollback();
    void setOriginMode();
    void scroll(const Rect& rect, int downward, int rightward);
    void moveCells(const Rect& dest, const Rect& src);
    void pushRow(const Row& row);
    void resizeGrid(int rows, int columns, int& rowDelta, int& columnDelta);
    Place resizePrimaryRows(int rows, Place cursor);
    Place rewrapPrimary(int rows, int columns, Place cursor, bool pastLastColumn);
    void resizeAlternate(int rows, int columns);
    void restorePrimaryCursor();
    void clearHalfOfWide(std::vector<Cell>& cells, int column);

    VTerm* m_vterm = nullptr;
    VTermState* m_state = nullptr;
    int m_rows;
    int m_columns;
    int m_scrollbackLimit;
    // Rows are separate vectors, so a scroll moves row handles instead of cells.
    std::vector<Row> m_primary;
    std::vector<Row> m_alternate;
    std::vector<Row>* m_grid = &m_primary;
    Pen m_pen;
    std::deque<CompactLine> m_scrollback;
    long long m_dropped = 0;
    Damage m_damage;
    int m_layoutGeneration = 0;
    // A buffer line the running resize follows (see resize).
    int* m_resizeLine = nullptr;

    // The row of the last character written up to the right margin while
    // the cursor stayed behind it: the next character the emulator wraps
    // goes to the row below (noWrap when there is none).
    int m_wrapRow = noWrap;
    // That character took the last column: the emulator owes a wrap.
    bool m_wrapOwed = false;
    // The row the cursor came to by wrapping and has not left since.
    int m_wrappedRow = noWrap;
    // The main screen's cursor while the alternate screen is shown, and the
    // place it must go back to when a resize moved the main screen's lines.
    Place m_primaryCursor;
    bool m_primaryCursorMoved = false;
    std::optional<Place> m_restoreCursor;

    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    bool m_cursorVisible = true;
    bool m_cursorBlink = false;
    CursorShape m_cursorShape = CursorShape::block;
    MouseMode m_mouseMode = MouseMode::none;
    bool m_altScreen = false;
    bool m_reverse = false;
    QString m_title;
    mutable std::string* m_capture = nullptr;
    InputScanner m_scanner;
    // Input held back until more comes: the start of an unfinished
    // character, or an escape inside a string.
    std::string m_carry;
    bool m_directText = true;
    bool m_feedingText = false;
    int m_lastTextWidth = 0;  // of the last character the emulator printed as text
    std::size_t m_directCharacters = 0;
};

}  // namespace quenmar
