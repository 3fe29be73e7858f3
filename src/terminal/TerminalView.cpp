/*
 * Shows an emulated terminal in a scrollable widget and carries input the other way. Bytes from
 * the child process or a caller go into the TerminalScreen; the view then takes the screen's
 * damage, works out which pixels differ from a record of what the window shows, and repaints just
 * those when a frame is due. Keys, pastes and mouse events are encoded by the screen, whose output
 * callback writes them to the child. Places that outlive a scroll are kept as stable line numbers,
 * a buffer index plus the count of dropped lines, and must be turned back into an index before the
 * screen is asked about them.
 */
#include "terminal/TerminalView.h"

#include "platform/ClickedPath.h"
#include "platform/Localized.h"
#include "terminal/TerminalAccessible.h"

#include "terminal/TerminalFindBar.h"

#include "terminal/BackingStoreSync.h"
#include "terminal/BoxDrawing.h"
#include "terminal/KeyEncoder.h"
#include "terminal/Pty.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextLayout>
#include <QUrl>
#include <QWindow>

#include <vterm_keycodes.h>

#include <cmath>
#include <optional>

namespace quenmar {

namespace {

constexpr std::array<QRgb, 16> kDefaultPalette = {
    0xff000000, 0xffcd3131, 0xff0dbc79, 0xffe5e510, 0xff2472c8, 0xffbc3fbc, 0xff11a8cd, 0xffe5e5e5,
    0xff666666, 0xfff14c4c, 0xff23d18b, 0xfff5f543, 0xff3b8eea, 0xffd670d6, 0xff29b8db, 0xffffffff,
};

// Text missing from the terminal font, laid out once with the fonts Qt
// falls back to: shaping it again at every paint costs more than the rest of
// the row, and a spinner repaints the same few characters all the time.
struct FallbackText {
    QList<QGlyphRun> runs;
    // The runs are positioned from the top of the layout, so a painter that wants them on a
    // baseline has to start this much higher.
    qreal ascent = 0;
};

// The result refers into the cache: the next call may insert or clear, so it must be used up
// before another text is asked for. Fonts are part of the key, so bold and regular forms of one
// text are separate entries.
const FallbackText& fallbackText(const QFont& font, const QString& text)
{
    static QHash<QString, FallbackText> cache;
    // The null character keeps the font's key and the text apart, so two different pairs cannot
    // run together into one key.
    const QString key = font.key() + QChar(0) + text;
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // A full cache is emptied in one go instead of tracking which entries are old; the texts still
    // in use are laid out again at their next paint.
    if (cache.size() >= 4096)
        cache.clear();
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return *cache.insert(key, {layout.glyphRuns(), line.isValid() ? line.ascent() : 0});
}

// Output this soon after input to the same terminal is its echo.
constexpr std::chrono::milliseconds kEchoWindow{250};

// Returns the pointer itself by reference, so that setFrameClock can exchange it. One clock serves
// every terminal, which keeps the times in windowFrames comparable between views.
const Clock*& frameClock()
{
    static const Clock* clock = &Clock::system();
    return clock;
}

TerminalView::FrameTime frameClockNow()
{
    return frameClock()->monotonic();
}

// When terminal output was last painted in each window. The terminals of a
// window share its frames: twenty busy ones cost a paint and a flush a
// frame, not one each.
QHash<const QWidget*, TerminalView::FrameTime>& windowFrames()
{
    // Keyed by the top-level widget, which is not owned here. paintFrame adds the entry and also
    // arranges its removal when that widget is destroyed.
    static QHash<const QWidget*, TerminalView::FrameTime> frames;
    return frames;
}

// The punctuation keeps paths, addresses and options in one piece: in "src/main.cpp:12" a double
// click takes everything, where letters and digits alone would stop at the slash. It is asked per
// UTF-16 unit, so half of a surrogate pair counts as no word character.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || QStringView(u"_-./~:@%+#=&?").contains(c);
}

}  // namespace

TerminalView::TerminalView(QWidget* parent) : TerminalView(QRect(0, 0, 960, 600), defaultFont(), Options::defaults(), parent) {}

// The screen starts at a provisional 24 by 80; updateGrid at the end gives it the real size. The
// steps before it are in a needed order, as the grid is computed from the cell size, which comes
// from the font.
TerminalView::TerminalView(const QRect& frame, const QFont& font, const Options& options, QWidget* parent)
    : QAbstractScrollArea(parent), m_screen(std::make_unique<TerminalScreen>(24, 80, options.scrollbackLimit))
{
    for (std::size_t i = 0; i < m_palette.size(); ++i)
        m_palette[i] = QColor::fromRgb(kDefaultPalette[i]);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent lays the background down itself, possibly translucent; a fill by Qt underneath
    // would hide what should show through.
    viewport()->setAutoFillBackground(false);
    // The screen fills every pixel it paints while its background is
    // opaque; setBackgroundColor keeps this in step.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_background.alpha() == 255);
    verticalScrollBar()->setSingleStep(1);

    m_frameTimer.setSingleShot(true);
    // The terminals of a window wait for the same moment; a precise timer
    // lets their frames fall into one paint.
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    const QScreen* display = QGuiApplication::primaryScreen();
    const qreal rate = display && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    // Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6. The lower bound of 1
    // keeps the interval from reaching zero on a very fast display. An unknown rate counts as 60
    // Hz.
    m_frameInterval = std::chrono::milliseconds(std::max(1, static_cast<int>(1000.0 / rate)));
    connect(&m_frameTimer, &QTimer::timeout, this, &TerminalView::paintFrame);

    // These callbacks capture this view, so the destructor takes them off the screen again.
    m_screen->onTitle = [this](const QString& title) { emit titleChanged(title); };
    m_screen->onBell = [this] { emit bell(); };
    m_screen->onOutput = [this](std::string_view bytes) { writeToChild(bytes); };

    TerminalAccessible::install();
    m_font = font;
    setUpFont();
    // A hidden widget gets its resize event only when it is shown, so the grid is computed
    // explicitly afterwards and a process can be started with a sensible size before that.
    setGeometry(frame);
    updateGrid();
}

TerminalView::~TerminalView()
{
    // The screen is a member and still exists while the view is being taken down; without its
    // callbacks it can no longer emit signals or write through a half-destroyed view.
    m_screen->onOutput = nullptr;
    m_screen->onTitle = nullptr;
    m_screen->onBell = nullptr;
}

QFont TerminalView::defaultFont(qreal pointSize)
{
    // Listing the installed families costs more than a whole row of drawing, and drawn views ask for this
    // font at every paint; the families do not change while Quenmar runs.
    static const std::optional<QString> preferred = [] () -> std::optional<QString> {
        const QStringList families = QFontDatabase::families();
        // The order is the preference: the first installed family wins. When none is installed,
        // the system's fixed font is used below.
        for (const QString& family : {u"JetBrainsMono Nerd Font Mono"_qs, u"JetBrainsMono Nerd Font"_qs,
                                      u"JetBrainsMono NF"_qs, u"JetBrains Mono"_qs}) {
            if (families.contains(family))
                return family;
        }
        return std::nullopt;
    }();
    if (preferred) {
        QFont font(*preferred);
        font.setPointSizeF(pointSize);
        font.setStyleHint(QFont::TypeWriter);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    return font;
}

// ---- the child ----

Result<void> TerminalView::startProcess(const QString& executable, const QStringList& arguments,
                                        const QStringList& environment, const QString& processName,
                                        const QString& workingFolder)
{
    if (m_pty)
        return failure(localized("Im Terminal läuft schon ein Prozess.").toStdString());
    auto* pty = new Pty(this);
    // The Pty is a child of this view and so does not outlive it, which is what lets its callbacks
    // capture the view.
    pty->onData = [this](std::string_view bytes) { received(bytes); };
    pty->onFinished = [this](std::optional<int> status) {
        // Reported from the event loop, so whoever answers may drop this view.
        QMetaObject::invokeMethod(
            this,
            [this, status] {
                // Output still waiting for the frame timer is taken in first, so that whoever
                // hears of the exit finds the view up to date with the last thing the process
                // wrote. Since the call is queued on this view, it is dropped if the view goes
                // first.
                paintFrame();
                processEnded(status);
            },
            Qt::QueuedConnection);
    };
    // The child is told its size at the start, so the grid has to be current. m_pty is still null
    // here, so this call resizes the screen alone.
    updateGrid();
    auto started = pty->start({executable, arguments, environment, processName, workingFolder}, m_screen->rows(),
                              m_screen->columns());
    if (!started) {
        // m_pty is set only after a successful start. A failed one therefore leaves the view as it
        // was, and another attempt is possible.
        delete pty;
        return std::unexpected(started.error());
    }
    m_pty = pty;
    return {};
}

pid_t TerminalView::processId() const
{
    return m_pty ? m_pty->pid() : 0;
}

bool TerminalView::isProcessRunning() const
{
    return m_pty && m_pty->isRunning();
}

void TerminalView::processEnded(std::optional<int> status)
{
    emit processExited(status);
}

void TerminalView::send(std::string_view bytes)
{
    writeToChild(bytes);
}

void TerminalView::showOutput(std::string_view bytes)
{
    received(bytes);
}

// The single way to the child, for typed and pasted input as well as for the emulator's own
// replies to queries. Each non-empty write opens the echo window anew, so what the program prints
// next is painted without waiting for a frame. Without a process the bytes are dropped.
void TerminalView::writeToChild(std::string_view bytes)
{
    if (!m_pty || bytes.empty())
        return;
    m_echoUntil = frameClockNow() + kEchoWindow;
    m_pty->write(bytes);
}

bool TerminalView::echoDue() const
{
    return m_echoUntil && frameClockNow() < *m_echoUntil;
}

// Sends the text as plain UTF-8, without the paste markers a program may have asked for; pasteText
// is the way that honours them.
void TerminalView::sendText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    send(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TerminalView::pasteText(const QString& text)
{
    if (text.isEmpty())
        return;
    // The screen encodes the paste and hands the bytes back through onOutput, which ends in
    // writeToChild.
    m_screen->paste(text);
    scrollToBottom();
}

// Feeding changes the screen's state at once while painting may come later, so readers such as
// visibleRows and snapshot can be ahead of the pixels.
void TerminalView::received(std::string_view bytes)
{
    m_screen->feed(bytes);
    scheduleFrame();
    if (QAccessible::isActive())
        TerminalAccessible::noteOutput(this);
}

// ---- text ----

QStringList TerminalView::visibleRows() const
{
    return m_screen->visibleRows();
}

QString TerminalView::bufferText() const
{
    return m_screen->bufferText();
}

TerminalSnapshot TerminalView::snapshot() const
{
    return {m_screen->visibleRows(), m_screen->bracketedPaste()};
}

QString TerminalView::title() const
{
    return m_screen->title();
}

int TerminalView::columns() const
{
    return m_screen->columns();
}

int TerminalView::rows() const
{
    return m_screen->rows();
}

// ---- appearance ----

void TerminalView::setUpFont()
{
    // The index is made of two bits: 1 for bold and 2 for italic, so 3 is bold italic. paintRow
    // and paintCursor build the same index from a cell's pen and must stay in step with this.
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        QFont font = m_font;
        font.setBold(i & 1);
        font.setItalic(i & 2);
        // Each glyph is placed at its cell's left edge, so spacing adjusted between pairs has no
        // place here.
        font.setKerning(false);
        m_styles[i].font = font;
        m_styles[i].raw = QRawFont::fromFont(font);
        // Glyph indexes mean something only within the font they came from; keeping the old ones
        // would draw wrong characters after a font change.
        m_styles[i].glyphs.clear();
    }
    const QFontMetricsF metrics(m_font);
    // Cells are whole pixels wide, so that columns do not drift to fractional positions along a
    // row. An advance of 8.4 gives cells of 8.
    m_cellWidth = std::max<qreal>(1, std::round(metrics.horizontalAdvance(u'M')));
    // Extra line spacing is split above and below the text. With an ascent of 12.3 and a descent
    // of 3.2 the natural height is 13 + 4 = 17; a factor of 1.2 makes the cell 20 high, and the
    // baseline lies at round(1.5) + 13 = 15.
    const qreal natural = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
    m_cellHeight = std::max<qreal>(1, std::round(natural * m_lineSpacing));
    m_baseline = std::round((m_cellHeight - natural) / 2) + std::ceil(metrics.ascent());
}

void TerminalView::setTerminalFont(const QFont& font)
{
    TerminalAccessible::install();
    m_font = font;
    setUpFont();
    updateGrid();
    // updateGrid returns early when the new font leaves the same number of rows and columns, so
    // the repaint has to be asked for here too.
    viewport()->update();
}

void TerminalView::setLineSpacing(qreal factor)
{
    // Zero and negative factors, and one that is not a number, fall back to normal spacing.
    m_lineSpacing = factor > 0 ? factor : 1.0;
    setUpFont();
    updateGrid();
    viewport()->update();
}

// Colours are looked up at paint time and are not part of the cells, so the comparison that finds
// changed cells cannot notice a new one. A colour setter therefore has to repaint the whole
// viewport.
void TerminalView::setForegroundColor(const QColor& color)
{
    m_foreground = color;
    viewport()->update();
}

void TerminalView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    // An opaque terminal covers what lies behind it, so its output does not
    // make the tile around it paint again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    viewport()->update();
}

void TerminalView::setCursorColor(const QColor& color)
{
    m_cursorColor = color;
    viewport()->update();
}

void TerminalView::setAnsiPalette(const QList<QRgba64>& colors)
{
    // A shorter list leaves the remaining entries as they are, and colours beyond the palette's
    // size are ignored.
    for (qsizetype i = 0; i < colors.size() && i < static_cast<qsizetype>(m_palette.size()); ++i)
        m_palette[static_cast<std::size_t>(i)] = QColor::fromRgba64(colors[i]);
    viewport()->update();
}

QList<QRgba64> TerminalView::ansiPalette() const
{
    QList<QRgba64> colors;
    for (const QColor& c : m_palette)
        colors.append(c.rgba64());
    return colors;
}

void TerminalView::setScrollbackLimit(int lines)
{
    m_screen->setScrollbackLimit(lines);
    // The damage is thrown away because the scroll bar and the whole viewport are brought up to
    // date right here; left in place, it would cause one more paint with the next output.
    m_screen->takeDamage();
    syncScrollBar();
    viewport()->update();
}

int TerminalView::scrollbackLimit() const
{
    return m_screen->scrollbackLimit();
}

void TerminalView::setPadding(qreal padding)
{
    m_padding = std::max<qreal>(0, padding);
    updateGrid();
    viewport()->update();
}

bool TerminalView::setGpuRenderer(bool on)
{
    m_gpuRequested = on;
    return true;
}

// ---- grid and scrolling ----

QSize TerminalView::gridArea() const
{
    // A visible viewport has already given up the scroll bar's share of the width, so its own size
    // is the answer.
    if (viewport()->isVisible())
        return viewport()->size();
    // Not laid out yet: the viewport will get the frame less the scroll bar,
    // unless the bar lies over the text.
    const bool overlay = style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, verticalScrollBar());
    const int bar = overlay ? 0 : verticalScrollBar()->sizeHint().width();
    return QSize(std::max(0, contentsRect().width() - bar), contentsRect().height());
}

void TerminalView::updateGrid()
{
    const QSize area = gridArea();
    // A part of a cell at the right or bottom edge is left unused: 946 pixels less a padding of 8
    // on both sides, with cells 8 wide, hold 116 columns. At least one row and one column remain
    // however small the widget gets.
    const int cols = std::max(1, static_cast<int>((area.width() - 2 * m_padding) / m_cellWidth));
    const int rowCount = std::max(1, static_cast<int>((area.height() - 2 * m_padding) / m_cellHeight));
    if (cols == m_screen->columns() && rowCount == m_screen->rows())
        return;
    // A new width lays the lines out again: what was shown at the top stays
    // there, and the selection's cells are no longer where they were.
    int top = topLine();
    const bool rewrapped = cols != m_screen->columns();
    // The screen moves top along with the text it pointed at. Only a new width joins and splits
    // lines, so only then are the selection and the stable top stale.
    m_screen->resize(rowCount, cols, &top);
    if (rewrapped) {
        clearSelection();
        // Both values must be read after the resize, as laying the lines out again can drop some
        // from the scrollback.
        m_topStable = m_screen->droppedLines() + top;
    }
    m_screen->takeDamage();
    // The child hears of the size after the screen has it, so what it redraws in answer meets a
    // grid of the right shape.
    if (m_pty)
        m_pty->resize(rowCount, cols);
    syncScrollBar();
    viewport()->update();
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGrid();
    if (m_findBar)
        m_findBar->place();
}

int TerminalView::topLine() const
{
    const int bottom = m_screen->scrollbackCount();
    if (m_follow)
        return bottom;
    return static_cast<int>(std::clamp<long long>(m_topStable - m_screen->droppedLines(), 0, bottom));
}

// Setting the range or value makes Qt call scrollContentsBy, which takes a movement for the user's
// own. m_syncing prevents that; otherwise growing scrollback would end following. The range is set
// before the value, since the bar clamps a value to its range.
void TerminalView::syncScrollBar()
{
    m_syncing = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, m_screen->scrollbackCount());
    bar->setPageStep(m_screen->rows());
    bar->setValue(topLine());
    m_syncing = false;
}

// Reached for each movement of the bar. Scrolling down to the end resumes following, and scrolling
// away from it pins the view to a stable line. Nothing is shifted on the viewport, because every
// row now shows another line and is painted again.
void TerminalView::scrollContentsBy(int, int)
{
    if (!m_syncing) {
        const int value = verticalScrollBar()->value();
        m_follow = value >= m_screen->scrollbackCount();
        m_topStable = m_screen->droppedLines() + value;
    }
    viewport()->update();
}

void TerminalView::scrollToBottom()
{
    if (m_follow)
        return;
    m_follow = true;
    syncScrollBar();
    viewport()->update();
}

void TerminalView::scrollToLine(int line)
{
    const int bottom = m_screen->scrollbackCount();
    const int rowsShown = m_screen->rows();
    int top = topLine();
    if (line >= top && line < top + rowsShown)
        return;
    top = std::clamp(line - rowsShown / 2, 0, bottom);
    m_follow = top >= bottom;
    m_topStable = m_screen->droppedLines() + top;
    syncScrollBar();
    viewport()->update();
}

void TerminalView::setFrameInterval(std::chrono::milliseconds interval)
{
    m_frameInterval = std::max(interval, std::chrono::milliseconds(1));
}

// A null pointer brings back the system clock. Only the pointer is kept, so the clock must live as
// long as it is set, and the change applies to all terminals.
void TerminalView::setFrameClock(const Clock* clock)
{
    frameClock() = clock ? clock : &Clock::system();
}

// Output after a quiet spell is painted at once, and so is the echo of
// input whatever the other terminals of the window do: typing into one
// session while others stream must feel as quick as typing alone. Other
// output within a frame interval of the last painted frame, this
// terminal's or another in its window, waits for the next frame, so busy
// programs cost one paint a frame however often they write.
void TerminalView::scheduleFrame()
{
    const bool echo = echoDue();
    // The frame already waited for will take this output too, as the damage gathers in the screen
    // until then. An echo does not wait for it.
    if (m_frameTimer.isActive() && !echo)
        return;
    if (!onScreen()) {
        // Nothing is painted for a terminal nobody sees; the scroll bar and
        // selection still follow the output.
        settleDamage();
        // settleDamage has used up the record of which rows changed, so this flag has to stand in
        // for it: once the window is seen again, everything is painted.
        m_frameOwed = true;
        return;
    }
    const auto interval = m_frameInterval;
    const FrameTime now = frameClockNow();
    // A terminal that has not painted yet counts as having waited a full interval, so its first
    // output depends only on the other terminals of the window.
    auto since = m_lastFrame ? now - *m_lastFrame : FrameTime::duration(interval);
    const auto windowFrame = windowFrames().constFind(window());
    if (windowFrame != windowFrames().constEnd())
        since = std::min(since, now - *windowFrame);
    // With an interval of 16 ms and another terminal painted 5 ms ago, output here waits 11 ms;
    // after 16 ms or more it is painted at once.
    if (echo || since >= interval) {
        // The echo is painted once; what follows it keeps the frames.
        m_echoUntil.reset();
        paintFrame();
        // Qt would paint it after every other waiting event; an echo should
        // not wait for them.
        QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    } else {
        // Rounded up, so the timer is not set for a moment before the interval is over: 10.2 ms
        // left becomes 11.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(interval - since);
        m_frameTimer.start(std::max<int>(1, static_cast<int>(left.count())));
    }
}

// Besides answering, this keeps the event filter on the current native window. The handle does not
// exist before the window is created and differs after the view moves to another window, so it is
// compared at every call; its Expose events tell when an owed frame can be painted.
bool TerminalView::onScreen()
{
    if (!isVisible())
        return false;
    QWindow* handle = window()->windowHandle();
    if (!handle)
        return false;
    if (handle != m_watchedHandle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        handle->installEventFilter(this);
    }
    return handle->isExposed();
}

// Both the show event and the expose filter lead here, possibly for the same appearance. The flag
// is cleared before painting, so the second call does nothing.
void TerminalView::paintOwedFrame()
{
    if (!m_frameOwed || !onScreen())
        return;
    m_frameOwed = false;
    settleDamage();
    viewport()->update();
}

void TerminalView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    paintOwedFrame();
}

bool TerminalView::eventFilter(QObject* watched, QEvent* event)
{
    // An Expose event is also sent when a window stops being visible, so it proves nothing by
    // itself; paintOwedFrame asks again once the event has been dealt with.
    if (watched == m_watchedHandle.data() && event->type() == QEvent::Expose && m_frameOwed)
        QMetaObject::invokeMethod(this, &TerminalView::paintOwedFrame, Qt::QueuedConnection);
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Taking the damage resets it in the screen, so the caller must use the returned value or repaint
// everything. What hangs on the buffer's lines, the scroll bar and the selection, is brought in
// step here even when nothing gets painted.
TerminalScreen::Damage TerminalView::settleDamage()
{
    const TerminalScreen::Damage damage = m_screen->takeDamage();
    if (!damage.any())
        return damage;
    syncScrollBar();
    if (damage.droppedLines > 0 && m_selection) {
        // The dropped count is also the stable number of the oldest line still kept. A selection
        // that begins before it has lost part of its text and is cleared whole, not shortened.
        const long long first = m_screen->droppedLines();
        if (m_selection->start.line < first)
            clearSelection();
    }
    // A find highlight goes once the text under it changes (a clear, say).
    if (m_shownMatch && m_selection && *m_selection == m_shownMatch->at && selectedText() != m_shownMatch->text)
        clearSelection();
    return damage;
}

void TerminalView::paintFrame()
{
    // An echo or the end of the process comes here without the timer; stopping it avoids a second
    // frame for damage that is taken now.
    m_frameTimer.stop();
    const TerminalScreen::Damage damage = settleDamage();
    // The frame times stay untouched when nothing changed, so output without visible effect does
    // not delay the next that has one.
    if (!damage.any())
        return;
    const FrameTime now = frameClockNow();
    m_lastFrame = now;
    const QWidget* shown = window();
    if (!windowFrames().contains(shown))
        // A later window may get the same address; it starts quiet.
        connect(shown, &QObject::destroyed, [shown] { windowFrames().remove(shown); });
    windowFrames().insert(shown, now);
    // Reverse video changes how every cell looks, not what it holds.
    if (!m_follow || damage.pushedLines > 0 || damage.droppedLines > 0 || m_screen->reverseVideo() != m_shownReverse) {
        m_shownReverse = m_screen->reverseVideo();
        viewport()->update();
        return;
    }
    QRegion changed;
    if (damage.firstRow >= 0) {
        const int top = topLine();
        // The view is at the bottom here, so top is the scrollback's length and top + row is the
        // buffer line of that screen row. Damaged rows that look as before add nothing to the
        // region.
        for (int row = damage.firstRow; row <= damage.lastRow; ++row)
            changed += changedPart(row, top + row);
    }
    const QRect cursor = cursorRect();
    // A cursor can move without any cell changing. Both its old place and its new one need paint,
    // the old one to bring back the cell underneath.
    if (m_shownCursor != QRegion(cursor) || m_screen->cursorShape() != m_shownCursorShape) {
        m_shownCursorShape = m_screen->cursorShape();
        changed += m_shownCursor + cursor;
    }
    if (!changed.isEmpty())
        viewport()->update(changed);
}

namespace {

bool looksSame(const Cell& a, const Cell& b)
{
    return a.chars == b.chars && a.width == b.width && a.pen == b.pen;
}

// Stands in a row's record for a cell whose pixels are not known: it looks
// like no cell a row holds.
Cell unknownCell()
{
    Cell cell;
    cell.width = 0xff;
    return cell;
}

}  // namespace

// Compares a line with the record of what the row shows and returns one span from the first
// differing cell to the last. If columns 3 and 7 differ, 4 to 6 are painted along with them. A row
// without a usable record is painted whole, and one without differences gives an empty rectangle.
QRect TerminalView::changedPart(int viewRow, int line) const
{
    const std::vector<Cell> cells = m_screen->lineCells(line);
    const int count = static_cast<int>(cells.size());
    if (viewRow >= static_cast<int>(m_shownRows.size()) || m_shownRows[viewRow].size() != cells.size())
        return cellsRect(viewRow, 0, count - 1);
    const std::vector<Cell>& shown = m_shownRows[viewRow];
    int first = 0;
    while (first < count && looksSame(cells[first], shown[first]))
        ++first;
    if (first == count)
        return {};
    int last = count - 1;
    while (last > first && looksSame(cells[last], shown[last]))
        --last;
    return cellsRect(viewRow, first, last);
}

// One cell more on each side: a glyph may reach into its neighbours.
QRect TerminalView::cellsRect(int viewRow, int firstColumn, int lastColumn) const
{
    // With a padding of 8 and cells 10 wide, column 3 alone gives 28 to 58, which is columns 2 to
    // 4. The result is widened to whole pixels and then cut to the viewport.
    const qreal left = m_padding + (firstColumn - 1) * m_cellWidth;
    const qreal right = m_padding + (lastColumn + 2) * m_cellWidth;
    return QRectF(left, rowTop(viewRow), right - left, m_cellHeight).toAlignedRect() & viewport()->rect();
}

qreal TerminalView::rowTop(int viewRow) const
{
    return m_padding + viewRow * m_cellHeight;
}

// The cell the cursor is drawn in, empty while it is not drawn.
QRect TerminalView::cursorRect() const
{
    if (!m_screen->cursorVisible())
        return {};
    // Scrolling up moves the cursor down in the view by as many rows, until it leaves the view and
    // is not drawn at all. paintCursor makes the same computation, and both must agree or a stale
    // cursor would stay behind.
    const int viewRow = m_screen->scrollbackCount() + m_screen->cursorRow() - topLine();
    if (viewRow < 0 || viewRow >= m_screen->rows())
        return {};
    // A cursor reported behind the last column is drawn on it.
    const int column = std::min(m_screen->cursorColumn(), m_screen->columns() - 1);
    return cellsRect(viewRow, column, column);
}

// ---- painting ----

QColor TerminalView::resolve(const CellColor& color, bool foreground) const
{
    switch (color.kind) {
    case CellColor::Kind::standard: {
        const bool swap = m_screen->reverseVideo();
        // Reverse video exchanges only the two default colours: a foreground while swapped gives
        // the background and the other way round. Colours a program chose from the palette or as
        // RGB stay.
        return foreground != swap ? m_foreground : m_background;
    }
    case CellColor::Kind::rgb:
        return QColor(color.red, color.green, color.blue);
    case CellColor::Kind::indexed:
        break;
    }
    // An indexed colour keeps its palette index in the red field.
    const int index = color.red;
    if (index < 16)
        return m_palette[static_cast<std::size_t>(index)];
    if (index < 232) {
        static constexpr int kLevels[] = {0, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
        // Indexes 16 to 231 form a cube of six levels per channel. For 208, i is 192: 192 / 36 = 5
        // gives 0xff red, 32 % 6 = 2 gives 0x87 green, and 192 % 6 = 0 gives no blue.
        const int i = index - 16;
        return QColor(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
    }
    // The last 24 indexes are a grey ramp in steps of 10, from 8 at index 232 to 238 at 255.
    const int grey = 8 + (index - 232) * 10;
    return QColor(grey, grey, grey);
}

// Zero means that the font has no single glyph for the character and the caller must use the
// fallback. That answer is cached as well, so a missing character is looked up once per style and
// font.
quint32 TerminalView::glyphFor(GlyphStyle& style, char32_t c)
{
    auto found = style.glyphs.constFind(c);
    if (found != style.glyphs.cend())
        return *found;
    quint32 glyph = 0;
    const QList<quint32> indexes = style.raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    if (indexes.size() == 1)
        glyph = indexes.front();
    style.glyphs.insert(c, glyph);
    return glyph;
}

// Takes a stable line number, not a buffer index. Both ends of the selection belong to it, so a
// selection whose start equals its end covers one cell.
bool TerminalView::isSelected(long long line, int column) const
{
    if (!m_selection)
        return false;
    const Point p{line, column};
    return !(p < m_selection->start) && !(m_selection->end < p);
}

// Works in passes over the row: colours first, then backgrounds, glyphs, and the lines under or
// through the text. Backgrounds come before all glyphs because a glyph may reach into the next
// cell, whose fill would otherwise cut it off. The last column is inclusive, and both limits may
// lie outside the row.
void TerminalView::paintRow(QPainter& painter, const QRect& dirty, int viewRow, int line, const std::vector<Cell>& cells,
                            int firstColumn, int lastColumn)
{
    const qreal y = rowTop(viewRow);
    // What a row draws stays within it, descenders and tall fallback glyphs
    // too: the pixels of a row then depend on no other row, and painting
    // it alone shows what painting every row shows.
    painter.setClipRect(QRectF(dirty) & QRectF(0, y, viewport()->width(), m_cellHeight));
    const long long stable = m_screen->droppedLines() + line;
    const int begin = std::max(firstColumn, 0);
    const int count = std::min(static_cast<int>(cells.size()), lastColumn + 1);

    struct Resolved {
        QColor fg;
        QColor bg;
    };
    // Sized for the whole row so that it can be indexed by column; only the columns about to be
    // painted are filled in.
    std::vector<Resolved> colors(cells.size());
    for (int col = begin; col < count; ++col) {
        const Cell& cell = cells[col];
        QColor fg = resolve(cell.pen.foreground, true);
        QColor bg = resolve(cell.pen.background, false);
        // Bold text in one of the first eight palette colours takes its bright partner, eight
        // entries further on: colour 1 becomes 9. Default and RGB colours are left alone.
        if (cell.pen.has(Pen::bold) && cell.pen.foreground.kind == CellColor::Kind::indexed &&
            cell.pen.foreground.red < 8)
            fg = m_palette[cell.pen.foreground.red + 8u];
        if (cell.pen.has(Pen::reverse))
            std::swap(fg, bg);
        // A second exchange after the one for reverse, so a reversed cell that is selected looks
        // like a plain one and still stands out from its reversed neighbours.
        if (isSelected(stable, col))
            std::swap(fg, bg);
        colors[col] = {fg, bg};
    }

    // Backgrounds in runs, the default one left to the fill below the row.
    for (int col = begin; col < count;) {
        int end = col + 1;
        while (end < count && colors[end].bg == colors[col].bg)
            ++end;
        // paintEvent has filled the rectangle with this colour already; drawing it again would
        // make a translucent background denser under the text.
        if (colors[col].bg != m_background)
            painter.fillRect(QRectF(m_padding + col * m_cellWidth, y, (end - col) * m_cellWidth, m_cellHeight),
                             colors[col].bg);
        col = end;
    }

    // Glyphs in runs of one style and colour, placed on the grid.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    // No style has this number, so the first glyph starts a run. The flush it causes finds an
    // empty list and returns before the number is used as an index.
    int runStyle = -1;
    QColor runColor;
    auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_styles[static_cast<std::size_t>(runStyle)].raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.setPen(runColor);
        painter.drawGlyphRun(QPointF(0, 0), run);
        glyphs.clear();
        positions.clear();
    };
    const qreal baseline = y + m_baseline;
    for (int col = begin; col < count; ++col) {
        const Cell& cell = cells[col];
        // These cells need no glyph, but their background and lines are still drawn in the other
        // passes. Skipping them does not break a run, since every glyph carries its own position.
        if (cell.width == 0 || cell.isEmpty() || cell.chars[0] == U' ')
            continue;
        const qreal x = m_padding + col * m_cellWidth;
        const QColor& fg = colors[col].fg;
        const char32_t c = cell.chars[0];
        if (BoxDrawing::covers(c)) {
            // Drawn from the cell's rectangle instead of the font, so the shape follows the cell's
            // size, line spacing included.
            BoxDrawing::draw(painter, QRectF(x, y, m_cellWidth, m_cellHeight), c, fg);
            continue;
        }
        const int style = (cell.pen.has(Pen::bold) ? 1 : 0) | (cell.pen.has(Pen::italic) ? 2 : 0);
        GlyphStyle& glyphStyle = m_styles[static_cast<std::size_t>(style)];
        // A second character in the cell is a combining mark. One glyph index cannot stand for
        // both, so the text takes the fallback way, where Qt shapes it.
        const quint32 glyph = cell.chars[1] == 0 ? glyphFor(glyphStyle, c) : 0;
        if (glyph == 0) {
            // Missing from the font, or with combining marks: Qt finds a
            // font that has it.
            flush();
            QString text;
            for (char32_t ch : cell.chars) {
                if (ch == 0)
                    break;
                text.append(QString::fromUcs4(&ch, 1));
            }
            // The reference is used within this step only, before another call can change the
            // cache.
            const FallbackText& fallback = fallbackText(glyphStyle.font, text);
            painter.setPen(fg);
            for (const QGlyphRun& run : fallback.runs)
                painter.drawGlyphRun(QPointF(x, baseline - fallback.ascent), run);
            continue;
        }
        if (style != runStyle || fg != runColor) {
            flush();
            runStyle = style;
            runColor = fg;
        }
        glyphs.append(glyph);
        positions.append(QPointF(x, baseline));
    }
    // A run is otherwise drawn only when a different one begins, so the last is still waiting
    // here.
    flush();

    // Lines under and through the text.
    for (int col = begin; col < count; ++col) {
        const Pen& pen = cells[col].pen;
        if (!(pen.attributes & (Pen::underline | Pen::doubleUnderline | Pen::curlyUnderline | Pen::strike)))
            continue;
        const qreal x = m_padding + col * m_cellWidth;
        // The line under a wide character spans both of its cells; a cell of width 0 counts as
        // one, so the product is never empty.
        const qreal w = m_cellWidth * std::max<int>(cells[col].width, 1);
        // Grows with the cell: a height of 20 gives 1 pixel and one of 40 gives 3. The second line
        // of a double underline lies two thicknesses below the first, which leaves a gap as thick
        // as the lines. A curly underline is drawn straight.
        const qreal thickness = std::max<qreal>(1, std::round(m_cellHeight / 16));
        if (pen.attributes & (Pen::underline | Pen::curlyUnderline | Pen::doubleUnderline))
            painter.fillRect(QRectF(x, baseline + thickness, w, thickness), colors[col].fg);
        if (pen.has(Pen::doubleUnderline))
            painter.fillRect(QRectF(x, baseline + 3 * thickness, w, thickness), colors[col].fg);
        if (pen.has(Pen::strike))
            painter.fillRect(QRectF(x, y + m_cellHeight / 2, w, thickness), colors[col].fg);
    }
}

// Runs after the rows, as the cursor covers the cell below it. Without focus it is an outline
// whatever shape the program set.
void TerminalView::paintCursor(QPainter& painter)
{
    if (!m_screen->cursorVisible())
        return;
    const int viewRow = m_screen->scrollbackCount() + m_screen->cursorRow() - topLine();
    if (viewRow < 0 || viewRow >= m_screen->rows())
        return;
    const int column = std::min(m_screen->cursorColumn(), m_screen->columns() - 1);
    const QRectF cell(m_padding + column * m_cellWidth, rowTop(viewRow), m_cellWidth, m_cellHeight);
    // Within its row, as the row's own glyphs.
    painter.setClipRect(QRectF(0, cell.top(), viewport()->width(), cell.height()), Qt::IntersectClip);
    if (!hasFocus()) {
        painter.setPen(QPen(m_cursorColor, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of one pixel is centred on its path; moving the path in by half a pixel keeps the
        // outline inside the cell.
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (m_screen->cursorShape()) {
    case TerminalScreen::CursorShape::underline:
        painter.fillRect(QRectF(cell.left(), cell.bottom() - 2, cell.width(), 2), m_cursorColor);
        return;
    case TerminalScreen::CursorShape::bar:
        painter.fillRect(QRectF(cell.left(), cell.top(), 2, cell.height()), m_cursorColor);
        return;
    case TerminalScreen::CursorShape::block:
        break;
    }
    painter.fillRect(cell, m_cursorColor);
    // The block has covered the character, so it is drawn once more in the background colour, with
    // the font style of its pen.
    const std::vector<Cell> cells = m_screen->lineCells(m_screen->scrollbackCount() + m_screen->cursorRow());
    if (column < static_cast<int>(cells.size()) && !cells[column].isEmpty()) {
        QString text;
        for (char32_t ch : cells[column].chars) {
            if (ch == 0)
                break;
            text.append(QString::fromUcs4(&ch, 1));
        }
        const Pen& pen = cells[column].pen;
        painter.setFont(m_styles[(pen.has(Pen::bold) ? 1 : 0) | (pen.has(Pen::italic) ? 2 : 0)].font);
        painter.setPen(m_background);
        painter.drawText(QPointF(cell.left(), cell.top() + m_baseline), text);
    }
}

// Rows are painted for each rectangle of the region and the cursor once over all of them. Then the
// record of shown cells is updated, on which the next paintFrame relies to leave unchanged pixels
// alone.
void TerminalView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    ++m_paintCount;
    m_lastPaintRect = event->rect();
    const int top = topLine();
    // Each row's cells taken from the screen once, for all rectangles and
    // for the record of what shows.
    std::vector<std::optional<std::vector<Cell>>> fetched(static_cast<std::size_t>(std::max(m_screen->rows(), 0)));
    // Fetches a row when it is first needed and keeps it for the whole event. Painting and
    // recording thus use the same cells, and rows outside the region cost nothing.
    const RowCells cellsOf = [&](int viewRow) -> const std::vector<Cell>& {
        std::optional<std::vector<Cell>>& cells = fetched[static_cast<std::size_t>(viewRow)];
        if (!cells)
            cells = m_screen->lineCells(top + viewRow);
        return *cells;
    };
    for (const QRect& dirty : event->region()) {
        // Each rectangle under its own clip: the last one's would leave this
        // one's background unfilled.
        painter.setClipRect(dirty);
        // Over what lies behind: a translucent background lets the tile and
        // the window's picture show through instead of replacing them.
        painter.fillRect(dirty, m_background);
        // Rows follow from dividing by the cell height, limited to the grid because the padding
        // and the rest at the bottom belong to no row.
        const int first = std::max(0, static_cast<int>((dirty.top() - m_padding) / m_cellHeight));
        const int last = std::min(m_screen->rows() - 1, static_cast<int>((dirty.bottom() - m_padding) / m_cellHeight));
        // Glyphs of the cells beside the rectangle may reach into it.
        const int firstColumn = static_cast<int>(std::floor((dirty.left() - m_padding) / m_cellWidth)) - 1;
        // Together with the first column this reaches past the rectangle: with a padding of 8 and
        // cells 10 wide, pixels 38 to 47 are column 3, and columns 2 to 5 are drawn under the
        // clip.
        const int lastColumn = static_cast<int>(std::ceil((dirty.right() + 1 - m_padding) / m_cellWidth)) + 1;
        for (int row = first; row <= last; ++row)
            paintRow(painter, dirty, row, top + row, cellsOf(row), firstColumn, lastColumn);
    }
    painter.setClipRegion(event->region());
    paintCursor(painter);
    // The widget may also be painted into something else, such as a picture of it. That leaves the
    // window's pixels as they were, so the record of them must not change.
    if (!paintsWindow(painter))
        return;
    recordShown(event->region(), cellsOf);
    const QRect cursor = cursorRect();
    // The record of the cursor changes only where paint went: outside the region the old cursor is
    // still on the window and stays noted, so that it is painted over later.
    m_shownCursor = (m_shownCursor - event->region()) + (QRegion(cursor) & event->region());
    BackingStoreSync::afterPaint(window());
}

// Tells a paint of the window from one into another device by comparing the engine's target with
// the window's backing store. Without a store or an engine the answer is no.
bool TerminalView::paintsWindow(const QPainter& painter) const
{
    QBackingStore* store = window()->backingStore();
    return store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice();
}

// What the rows show once `painted` was painted: a cell painted whole shows
// what it holds; one painted in part shows it only if it showed it before,
// else it is not known and the next change of its row paints it again.
void TerminalView::recordShown(const QRegion& painted, const RowCells& cellsOf)
{
    // A new number of rows makes the old record useless; empty rows differ in length from real
    // ones, which changedPart takes as unknown.
    if (static_cast<int>(m_shownRows.size()) != m_screen->rows())
        m_shownRows.assign(static_cast<std::size_t>(std::max(m_screen->rows(), 0)), {});
    const QRect bounds = painted.boundingRect();
    const int first = std::max(0, static_cast<int>((bounds.top() - m_padding) / m_cellHeight));
    const int last = std::min(m_screen->rows() - 1, static_cast<int>((bounds.bottom() - m_padding) / m_cellHeight));
    // Rounded down, not towards zero, so a pixel just left of the first cell gives -1 and is not
    // taken for column 0.
    const auto columnAt = [this](int x) { return static_cast<int>(std::floor((x - m_padding) / m_cellWidth)); };
    for (int row = first; row <= last; ++row) {
        // The row's cells, without the margins beside them.
        const QRect band = QRectF(m_padding, rowTop(row), m_screen->columns() * m_cellWidth, m_cellHeight).toAlignedRect();
        const QRegion touched = painted & band;
        if (touched.isEmpty())
            continue;
        const std::vector<Cell>& cells = cellsOf(row);
        const int count = static_cast<int>(cells.size());
        // The columns that got pixels, and those that kept some.
        const auto columns = [&](const QRegion& region) {
            std::vector<char> in(static_cast<std::size_t>(count));
            for (const QRect& r : region)
                for (int c = std::max(0, columnAt(r.left())); c <= std::min(count - 1, columnAt(r.right())); ++c)
                    in[static_cast<std::size_t>(c)] = 1;
            return in;
        };
        const std::vector<char> drawn = columns(touched);
        // A cell found in both lists was painted in part, as some of its pixels lie in the region
        // and others outside it.
        const std::vector<char> kept = columns(QRegion(band) - painted);
        std::vector<Cell>& shown = m_shownRows[static_cast<std::size_t>(row)];
        if (shown.size() != cells.size())
            shown.assign(cells.size(), unknownCell());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!drawn[c])
                continue;
            // Say a cell shows "a", now holds "b", and only its left half was painted: it shows
            // neither, so it becomes unknown. Had it held "a" all along, both halves would agree
            // and the record could stay.
            if (!kept[c])
                shown[c] = cells[c];
            else if (!looksSame(shown[c], cells[c]))
                shown[c] = unknownCell();
        }
    }
}

// ---- keys ----

bool TerminalView::event(QEvent* event)
{
    // Qt would use these two keys to move the focus before keyPressEvent sees them; a shell needs
    // Tab for completion.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    // No widget is offered, so the focus stays in the terminal.
    return false;
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    // Whether a key sits on the keypad makes no difference to the shortcuts below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Copy and paste need Shift as well, because plain Ctrl+C and Ctrl+V belong to the program.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (event->key() == Qt::Key_C) {
            copy();
            return;
        }
        if (event->key() == Qt::Key_V) {
            paste();
            return;
        }
    }
    if (mods == Qt::ShiftModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        QScrollBar* bar = verticalScrollBar();
        // One row of the old page stays in view for orientation: 24 rows move by 23. Setting the
        // bar's value runs through scrollContentsBy, which updates following.
        bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * std::max(1, rows() - 1));
        return;
    }
    // Typing brings the view back to the output; a key the encoder has no use for leaves the
    // scroll position alone and goes to the base class.
    if (KeyEncoder::encode(*event, *m_screen)) {
        scrollToBottom();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is sent. Text still being composed stays out of the program's input.
    if (!event->commitString().isEmpty()) {
        sendText(event->commitString());
        scrollToBottom();
    }
    event->accept();
}

// ---- clipboard ----

void TerminalView::copy()
{
    const QString text = selectedText();
    // Without selected text the clipboard keeps what it holds.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalView::paste()
{
    pasteText(QGuiApplication::clipboard()->text());
}

// ---- selection and search ----

std::pair<int, int> TerminalView::cellAt(const QPointF& position) const
{
    // A position in the padding or outside the widget gives the nearest cell, so dragging beyond
    // an edge goes on selecting along it.
    const int row = std::clamp(static_cast<int>((position.y() - m_padding) / m_cellHeight), 0, m_screen->rows() - 1);
    const int col =
        std::clamp(static_cast<int>((position.x() - m_padding) / m_cellWidth), 0, m_screen->columns() - 1);
    return {row, col};
}

std::optional<TerminalView::Point> TerminalView::pointAt(const QPointF& position) const
{
    const auto [row, col] = cellAt(position);
    const int line = topLine() + row;
    if (line >= m_screen->lineCount())
        return std::nullopt;
    // The stable number lets an anchor or selection stay on its text while output goes on
    // scrolling.
    return Point{m_screen->droppedLines() + line, col};
}

// Sets unit to the index of the last UTF-16 unit that starts in the given cell, or to -1 when none
// does: behind the text's end, or on the second half of a wide character. With units at columns 0,
// 1 and 3, column 3 gives 2 and column 2 gives -1.
JoinedLine TerminalView::joinedLineAt(const Point& at, qsizetype& unit) const
{
    const TextPlace place{static_cast<int>(at.line - m_screen->droppedLines()), at.column};
    JoinedLine joined = m_screen->joinedLine(place.line);
    const auto after = std::upper_bound(joined.places.begin(), joined.places.end(), place);
    unit = after == joined.places.begin() || *(after - 1) != place ? -1 : after - joined.places.begin() - 1;
    return joined;
}

TerminalView::Point TerminalView::pointOf(const TextPlace& place) const
{
    return {m_screen->droppedLines() + place.line, place.column};
}

// Both returned cells belong to the word, which may span wrapped rows. A cell without a word
// character comes back as itself, so a double click on a blank selects just that cell.
std::pair<TerminalView::Point, TerminalView::Point> TerminalView::wordAround(const Point& at) const
{
    qsizetype unit = -1;
    const JoinedLine joined = joinedLineAt(at, unit);
    const QString& text = joined.text;
    if (unit < 0 || !isWordCharacter(text[unit]))
        return {at, at};
    qsizetype from = unit;
    qsizetype to = unit;
    while (from > 0 && isWordCharacter(text[from - 1]))
        --from;
    while (to + 1 < text.size() && isWordCharacter(text[to + 1]))
        ++to;
    return {pointOf(joined.places[from]), pointOf(joined.places[to])};
}

// Orders the two places first, so dragging up or left works like dragging down. In word and line
// mode each end is then widened outwards, which keeps the unit first clicked selected whichever
// way the drag goes.
void TerminalView::selectUnit(const Point& anchor, const Point& at)
{
    Point start = std::min(anchor, at);
    Point end = std::max(anchor, at);
    const long long dropped = m_screen->droppedLines();
    switch (m_unit) {
    case SelectionUnit::character:
        break;
    case SelectionUnit::word:
        start = wordAround(start).first;
        end = wordAround(end).second;
        break;
    case SelectionUnit::line:
        // The whole line as the program wrote it, over every row it wrapped onto.
        start = {dropped + m_screen->joinedLine(static_cast<int>(start.line - dropped)).firstLine, 0};
        end = {dropped + m_screen->joinedLine(static_cast<int>(end.line - dropped)).lastLine, m_screen->columns() - 1};
        break;
    }
    m_selection = Selection{start, end};
    viewport()->update();
}

void TerminalView::clearSelection()
{
    if (!m_selection)
        return;
    m_selection.reset();
    viewport()->update();
}

void TerminalView::selectAll()
{
    m_selection = Selection{{m_screen->droppedLines(), 0},
                            {m_screen->droppedLines() + m_screen->lineCount() - 1, m_screen->columns() - 1}};
    viewport()->update();
}

QString TerminalView::selectedText() const
{
    if (!m_selection)
        return {};
    const long long dropped = m_screen->droppedLines();
    QString selected;
    std::vector<int> columns;
    bool lineBreak = false;
    for (long long stable = m_selection->start.line; stable <= m_selection->end.line; ++stable) {
        const int line = static_cast<int>(stable - dropped);
        if (line < 0 || line >= m_screen->lineCount())
            continue;
        // Rows that wrapping continued join without a line break.
        if (lineBreak && !m_screen->isContinuation(line))
            selected.append(u'\n');
        // Set once a line has been taken, so the text does not begin with a line break.
        lineBreak = true;
        const QString text = m_screen->lineText(line, columns);
        const int from = stable == m_selection->start.line ? m_selection->start.column : 0;
        const int to = stable == m_selection->end.line ? m_selection->end.column : std::numeric_limits<int>::max();
        for (qsizetype u = 0; u < text.size(); ++u)
            if (columns[u] >= from && columns[u] <= to)
                selected.append(text[u]);
    }
    return selected;
}

bool TerminalView::find(const QString& text, bool backwards, bool caseSensitive)
{
    std::optional<TextPlace> after;
    // Searching on from the start of the selection steps from the match shown to its neighbour.
    // When nothing is found, the selection stays.
    if (m_selection)
        after = TextPlace{static_cast<int>(m_selection->start.line - m_screen->droppedLines()),
                          m_selection->start.column};
    auto match = m_screen->find(text, after, backwards, caseSensitive);
    if (!match)
        return false;
    showMatch(*match);
    return true;
}

void TerminalView::showMatch(const TextMatch& match)
{
    m_selection = Selection{pointOf(match.first), pointOf(match.last)};
    // The selection has to be set first, since selectedText reads it. The text is kept with the
    // place so that settleDamage can tell when output has replaced what was found.
    m_shownMatch = ShownMatch{*m_selection, selectedText()};
    scrollToLine(match.first.line);
    viewport()->update();
}

// Counts from zero, so index 2 takes three searches forward, without regard to case. If there are
// fewer matches, the selection and the scroll position are left as they were.
bool TerminalView::findOccurrence(const QString& text, int index)
{
    std::optional<TextMatch> match;
    for (int step = 0; step <= index; ++step) {
        // The next search starts behind the whole of the previous match.
        match = m_screen->find(text, match ? std::optional(match->last) : std::nullopt, false, false);
        if (!match)
            return false;
    }
    showMatch(*match);
    return true;
}

void TerminalView::showFindBar(const QString& text)
{
    if (!m_findBar)
        m_findBar = new TerminalFindBar(*this);
    m_findBar->open(text);
}

void TerminalView::showFindBar()
{
    if (!m_findBar)
        m_findBar = new TerminalFindBar(*this);
    m_findBar->open();
}

void TerminalView::findNext()
{
    // With no bar yet there is no text to search for, so the command opens one.
    if (!m_findBar)
        return showFindBar();
    m_findBar->findNext();
}

void TerminalView::findPrevious()
{
    if (!m_findBar)
        return showFindBar();
    m_findBar->findPrevious();
}

// Takes the run of non-space characters around the cell and strips the quotes and brackets text
// puts around a path or address. It is empty for a blank cell or when nothing but such marks was
// there.
QString TerminalView::tokenAt(const Point& at) const
{
    // An address that wrapped onto the next rows is read whole.
    qsizetype unit = -1;
    const JoinedLine joined = joinedLineAt(at, unit);
    const QString& text = joined.text;
    if (unit < 0 || text[unit].isSpace())
        return {};
    qsizetype from = unit;
    qsizetype to = unit;
    while (from > 0 && !text[from - 1].isSpace())
        --from;
    while (to + 1 < text.size() && !text[to + 1].isSpace())
        ++to;
    QString token = text.mid(from, to - from + 1);
    static const QString opening = u"\"'`([<{"_qs;
    static const QString closing = u"\"'`)]>}"_qs;
    // Repeated, as marks may be nested. From "src/a.cpp". in quotes with a full stop behind, this
    // takes the first quote, and the loop below takes the full stop together with the quote before
    // it. A full stop with no closing mark before it stays.
    while (!token.isEmpty() && opening.contains(token.front()))
        token.remove(0, 1);
    // A closing bracket or quote goes, also when a full stop or comma follows it.
    while (!token.isEmpty()) {
        if (closing.contains(token.back()))
            token.chop(1);
        else if (token.size() > 1 && QStringView(u".,").contains(token.back()) && closing.contains(token[token.size() - 2]))
            token.chop(2);
        else
            break;
    }
    return token;
}

void TerminalView::linkActivated(const QString& text)
{
    openLink(text);
}

void TerminalView::openLink(const QString& text)
{
    // Only what names its scheme is a link; a plain word is none, not a
    // guessed web address.
    if (!isLinkToken(text))
        return;
    const QUrl url(text);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

// ---- mouse ----

int TerminalView::vtermModifiers(Qt::KeyboardModifiers modifiers) const
{
    int mods = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mods |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mods |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mods |= VTERM_MOD_CTRL;
    return mods;
}

bool TerminalView::mouseReporting(const QMouseEvent* event) const
{
    // Shift keeps selection in the terminal's hands.
    return m_screen->mouseMode() != TerminalScreen::MouseMode::none && !(event->modifiers() & Qt::ShiftModifier);
}

namespace {

// Zero stands for a button the emulator is not told about; callers then report the position alone.
// Buttons 4 and 5 are the wheel's.
int vtermButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
    }
}

}  // namespace

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF position = event->position();
    // Tested before mouse reporting, so a token can be opened with Ctrl even while the program
    // takes the mouse. Where no token lies, the press is handled like one without a token.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (auto at = pointAt(position)) {
            const QString token = tokenAt(*at);
            if (!token.isEmpty()) {
                linkActivated(token);
                return;
            }
        }
    }
    if (mouseReporting(event)) {
        const auto [row, col] = cellAt(position);
        const int mods = vtermModifiers(event->modifiers());
        // A button event carries no position of its own, so the pointer has to be moved to the
        // cell first.
        m_screen->mouseMove(row, col, mods);
        if (int button = vtermButton(event->button()))
            m_screen->mouseButton(button, true, mods);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        // Middle click pastes the selection clipboard, on platforms that have one.
        if (QGuiApplication::clipboard()->supportsSelection())
            pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const auto at = pointAt(position);
    if (!at)
        return;
    // Qt has no event for a third click; it arrives as a normal press. It counts as one when it
    // follows the double click within the system's interval and less than 8 pixels away.
    const bool triple = m_lastDoubleClick.isValid() &&
                        m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                        (position - m_lastDoubleClickAt).manhattanLength() < 8;
    // Used up by this press, whichever kind it was, so a fourth click begins a new selection
    // instead of taking the line again.
    m_lastDoubleClick.invalidate();
    m_anchor = *at;
    m_selecting = true;
    if (triple) {
        m_unit = SelectionUnit::line;
        selectUnit(m_anchor, m_anchor);
        return;
    }
    m_unit = SelectionUnit::character;
    // A plain click only sets the anchor and removes the old selection; a new one appears when the
    // mouse moves.
    clearSelection();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press. A program that takes the mouse must still
    // see that press, or it would get a release without one.
    if (mouseReporting(event) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const auto at = pointAt(event->position());
    if (!at)
        return;
    m_lastDoubleClick.start();
    m_lastDoubleClickAt = event->position();
    m_anchor = *at;
    m_selecting = true;
    m_unit = SelectionUnit::word;
    selectUnit(m_anchor, m_anchor);
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseReporting(event)) {
        // In this mode the program wants buttons only, not movement.
        if (m_screen->mouseMode() == TerminalScreen::MouseMode::click)
            return;
        const auto [row, col] = cellAt(event->position());
        m_screen->mouseMove(row, col, vtermModifiers(event->modifiers()));
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    if (auto at = pointAt(event->position()))
        selectUnit(m_anchor, *at);
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is reported with the same move-then-button order as the press.
    if (mouseReporting(event)) {
        const auto [row, col] = cellAt(event->position());
        const int mods = vtermModifiers(event->modifiers());
        m_screen->mouseMove(row, col, mods);
        if (int button = vtermButton(event->button()))
            m_screen->mouseButton(button, false, mods);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Offers the finished selection for pasting with the middle button, where the platform
    // supports it; the normal clipboard is left to copy.
    if (m_selection && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    // The same rule as in mouseReporting, which takes mouse events and cannot be given this one.
    // With Shift held, or with no mouse mode set, the base class scrolls the view.
    if (m_screen->mouseMode() != TerminalScreen::MouseMode::none && !(event->modifiers() & Qt::ShiftModifier)) {
        const int delta = event->angleDelta().y();
        // A purely horizontal turn has nothing to report.
        if (delta == 0)
            return;
        const auto [row, col] = cellAt(event->position());
        const int mods = vtermModifiers(event->modifiers());
        m_screen->mouseMove(row, col, mods);
        // Each wheel event becomes one press, up or down, whatever the size of its delta, and no
        // release follows.
        m_screen->mouseButton(delta > 0 ? 4 : 5, true, mods);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TerminalView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_screen->focusChanged(true);
    // The cursor is drawn filled with focus and as an outline without it, so a change of focus
    // needs a paint though no cell changed.
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_screen->focusChanged(false);
    viewport()->update();
}

}  // namespace quenmar
