#pragma once

#include "core/Clock.h"
#include "core/Error.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalSnapshot.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRawFont>
#include <QRgba64>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace quenmar {

class Pty;
class TerminalFindBar;

// A terminal: a child process in a pseudo-terminal, its screen as the
// emulator keeps it, painted with QPainter and fed with the user's keys,
// pastes and mouse.
class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Options {
        int scrollbackLimit = 10000;
        static Options defaults() { return {}; }
    };

    explicit TerminalView(QWidget* parent = nullptr);
    TerminalView(const QRect& frame, const QFont& font, const Options& options, QWidget* parent = nullptr);
    ~TerminalView() override;

    // The terminal font: "JetBrainsMonoNF-Regular" where installed, else
    // JetBrains Mono, else the system's fixed font.
    static QFont defaultFont(qreal pointSize = 12);

    Result<void> startProcess(const QString& executable, const QStringList& arguments, const QStringList& environment,
                              const QString& processName, const QString& workingFolder);
    pid_t processId() const;
    bool isProcessRunning() const;

    // As if typed: the bytes go to the program unchanged.
    void send(std::string_view bytes);
    // As if the program wrote it: the screen takes the output and its frame
    // shows it, whether or not a program runs.
    void showOutput(std::string_view bytes);
    void sendText(const QString& text);
    void pasteText(const QString& text);

    QStringList visibleRows() const;
    QString bufferText() const;
    TerminalSnapshot snapshot() const;
    QString title() const;
    int columns() const;
    int rows() const;

    QString selectedText() const;
    bool hasSelection() const { return m_selection.has_value(); }
    void clearSelection();
    void selectAll();
    // Finds the text in screen and scrollback, selects it and scrolls to it.
    bool find(const QString& text, bool backwards = true, bool caseSensitive = false);
    // Selects occurrence `index` (0 the first) of the text, counted from the
    // oldest line on without overlaps and case ignored, and scrolls to it;
    // whether there is one.
    bool findOccurrence(const QString& text, int index);
    // The find bar: shown with the keyboard in it, then stepping to older
    // ("next") or newer ("previous") matches of its text.
    void showFindBar();
    // The find bar on `text`, searching nothing yet.
    void showFindBar(const QString& text);
    void findNext();
    void findPrevious();
    TerminalFindBar* findBar() const { return m_findBar; }

    void setTerminalFont(const QFont& font);
    QFont terminalFont() const { return m_font; }
    void setLineSpacing(qreal factor);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setForegroundColor(const QColor& color);
    QColor foregroundColor() const { return m_foreground; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setCursorColor(const QColor& color);
    QColor cursorColor() const { return m_cursorColor; }
    // The 16 ANSI colours, with 16-bit components.
    void setAnsiPalette(const QList<QRgba64>& colors);
    QList<QRgba64> ansiPalette() const;
    void setScrollbackLimit(int lines);
    int scrollbackLimit() const;
    void setPadding(qreal padding);
    qreal padding() const { return m_padding; }
    // There is no separate GPU renderer here: the switch is accepted and
    // painting stays the same.
    bool setGpuRenderer(bool on);
    bool gpuRenderer() const { return false; }

    QSizeF cellSize() const { return {m_cellWidth, m_cellHeight}; }
    using FrameTime = std::chrono::steady_clock::time_point;
    // Frames and echoes of every terminal are timed on this clock; tests move
    // it by hand. nullptr goes back to the real one.
    static void setFrameClock(const Clock* clock);
    // Output within this interval of the last painted frame waits for the
    // next one; output after a quiet spell, and the echo of input, is painted
    // at once.
    void setFrameInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds frameInterval() const { return m_frameInterval; }
    // The paint events of the screen so far and the area of the last one.
    int paintCount() const { return m_paintCount; }
    QRect lastPaintRect() const { return m_lastPaintRect; }
    TerminalScreen& screen() { return *m_screen; }
    const TerminalScreen& screen() const { return *m_screen; }

public slots:
    void copy();
    void paste();

signals:
    void titleChanged(const QString& title);
    void bell();
    // The child ended: its exit status, or 128 + the signal that killed it.
    void processExited(std::optional<int> status);

protected:
    // Called once when the child has ended; tells processExited.
    virtual void processEnded(std::optional<int> status);
    // Called with the text under a Ctrl+click; opens it as an address.
    virtual void linkActivated(const QString& text);
    virtual void openLink(const QString& text);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TerminalAccessible;
    // Selects a found text and scrolls to it.
    void showMatch(const TextMatch& match);
    struct Point {
        long long line;  // stable: dropped lines plus the index
        int column;
        auto operator<=>(const Point&) const = default;
    };
    enum class SelectionUnit { character, word, line };
    struct Selection {
        Point start;
        Point end;  // inclusive
        bool operator==(const Selection&) const = default;
    };
    // The selection a search made, and the text under it then.
    struct ShownMatch {
        Selection at;
        QString text;
    };
    struct GlyphStyle {
        QRawFont raw;
        QFont font;
        QHash<char32_t, quint32> glyphs;
    };

    void setUpFont();
    void updateGrid();
    QSize gridArea() const;
    void received(std::string_view bytes);
    // Everything written to the child goes through here: what it answers
    // soon after is an echo.
    void writeToChild(std::string_view bytes);
    // Whether output now would be the first since input, soon after it.
    bool echoDue() const;
    void scheduleFrame();
    void paintFrame();
    // Takes the screen's damage and brings scroll bar and selection in line.
    TerminalScreen::Damage settleDamage();
    // Whether painting now would reach the screen; else the frame is owed
    // until the view is shown or its window exposed again.
    bool onScreen();
    void paintOwedFrame();
    void syncScrollBar();
    int topLine() const;
    void scrollToBottom();
    void scrollToLine(int line);

    std::optional<Point> pointAt(const QPointF& position) const;
    std::pair<int, int> cellAt(const QPointF& position) const;
    void selectUnit(const Point& anchor, const Point& at);
    // The joined line through a point, and the unit of its text at it (-1
    // when none starts there).
    JoinedLine joinedLineAt(const Point& at, qsizetype& unit) const;
    Point pointOf(const TextPlace& place) const;
    std::pair<Point, Point> wordAround(const Point& at) const;
    QString tokenAt(const Point& at) const;
    bool isSelected(long long line, int column) const;
    bool mouseReporting(const QMouseEvent* event) const;
    int vtermModifiers(Qt::KeyboardModifiers modifiers) const;

    QColor resolve(const CellColor& color, bool foreground) const;
    // Where the row differs from what was painted last, as a rectangle.
    QRect changedPart(int viewRow, int line) const;
    QRect cellsRect(int viewRow, int firstColumn, int lastColumn) const;
    qreal rowTop(int viewRow) const;
    QRect cursorRect() const;
    // A painted row's cells, by its row on screen.
    using RowCells = std::function<const std::vector<Cell>&(int viewRow)>;
    void paintRow(QPainter& painter, const QRect& dirty, int viewRow, int line, const std::vector<Cell>& cells,
                  int firstColumn, int lastColumn);
    // Whether the painter draws the window's picture on the display, not a
    // grab of the terminal.
    bool paintsWindow(const QPainter& painter) const;
    void recordShown(const QRegion& painted, const RowCells& cellsOf);
    void paintCursor(QPainter& painter);
    quint32 glyphFor(GlyphStyle& style, char32_t c);

    std::unique_ptr<TerminalScreen> m_screen;
    Pty* m_pty = nullptr;
    QTimer m_frameTimer;
    std::chrono::milliseconds m_frameInterval{16};
    std::optional<FrameTime> m_lastFrame;
    std::optional<FrameTime> m_echoUntil;
    bool m_frameOwed = false;
    // A top-level terminal's own window handle goes while it is destroyed.
    QPointer<QWindow> m_watchedHandle;
    int m_paintCount = 0;
    QRect m_lastPaintRect;
    // The cells each row shows on screen, so a spinner's change repaints
    // its cell and not the row; empty for a row never painted, and a cell
    // no row holds where a paint reached only part of it.
    std::vector<std::vector<Cell>> m_shownRows;
    QRegion m_shownCursor;
    TerminalScreen::CursorShape m_shownCursorShape = TerminalScreen::CursorShape::block;
    bool m_shownReverse = false;

    QFont m_font;
    TerminalFindBar* m_findBar = nullptr;
    std::array<GlyphStyle, 4> m_styles;  // regular, bold, italic, bold italic
    qreal m_lineSpacing = 1.0;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_baseline = 12;
    qreal m_padding = 0;

    QColor m_foreground{0xd0, 0xd0, 0xd0};
    QColor m_background{0x1e, 0x1e, 0x1e};
    QColor m_cursorColor{0xd0, 0xd0, 0xd0};
    std::array<QColor, 16> m_palette;

    bool m_follow = true;
    long long m_topStable = 0;
    bool m_syncing = false;

    std::optional<Selection> m_selection;
    std::optional<ShownMatch> m_shownMatch;
    Point m_anchor{0, 0};
    SelectionUnit m_unit = SelectionUnit::character;
    bool m_selecting = false;
    QElapsedTimer m_lastDoubleClick;
    QPointF m_lastDoubleClickAt;
    bool m_gpuRequested = false;
};

}  // namespace quenmar
