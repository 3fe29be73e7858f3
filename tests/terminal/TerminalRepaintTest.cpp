// What a terminal shows after each of its frames is what painting the whole
// screen anew shows: output arrives piece by piece and is painted as the
// application paints it (only what changed, through the window's own
// updates), and after every piece the window's pixels are compared with a
// full repaint of the same terminal, at the scales 1 and 1.5.
#include "terminal/TerminalView.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>

using quenmar::TerminalView;
using namespace std::chrono_literals;

namespace {

// A terminal in a window of its own.
class TerminalWindow {
public:
    enum class Keyboard { elsewhere, here };
    explicit TerminalWindow(Keyboard keyboard = Keyboard::elsewhere)
    {
        m_view = new TerminalView(QRect(10, 10, 600, 400), TerminalView::defaultFont(), TerminalView::Options::defaults(),
                                  &m_window);
        m_window.resize(620, 420);
        // A terminal without the keyboard draws its cursor as a frame; one
        // of two terminals alike could not have it while the other does.
        if (keyboard == Keyboard::elsewhere)
            m_view->setFocusPolicy(Qt::NoFocus);
        m_window.show();
        if (keyboard == Keyboard::here) {
            m_window.activateWindow();
            m_view->setFocus();
        }
    }
    ~TerminalWindow()
    {
        if (m_view->isProcessRunning())
            ::kill(-m_view->processId(), SIGKILL);
    }

    // Shown, with or without the keyboard as asked, and painted whole.
    bool ready(Keyboard keyboard = Keyboard::elsewhere)
    {
        if (!QTest::qWaitForWindowExposed(&m_window))
            return false;
        if (keyboard == Keyboard::elsewhere ? m_view->hasFocus()
                                            : !QTest::qWaitForWindowActive(&m_window) ||
                                                  !QTest::qWaitFor([&] { return m_view->hasFocus(); }))
            return false;
        m_window.repaint();
        return true;
    }
    TerminalView& view() { return *m_view; }
    const TerminalView& view() const { return *m_view; }

    // The grid of that many cells, in a window whose sides are whole pixels
    // at every scale the test uses; the whole window painted anew.
    void resizeGrid(int columns, int rows)
    {
        const QSizeF cell = m_view->cellSize();
        const auto even = [](double length) { return (int(std::ceil(length)) + 1) / 2 * 2; };
        m_view->resize(even(columns * cell.width() + m_view->width() - m_view->viewport()->width() + 1),
                       even(rows * cell.height() + 1));
        m_window.resize(m_view->width() + 20, m_view->height() + 20);
        if (QTest::qWaitFor([&] { return m_window.windowHandle()->geometry().size() == m_window.size(); }))
            m_window.repaint();
    }

    // What the window shows of the terminal's screen: its part of the
    // window's backing store, the picture that reaches the display.
    QImage onScreen() const
    {
        QPaintDevice* store = m_window.backingStore()->paintDevice();
        if (store->devType() != QInternal::Image)
            return {};
        const QImage& window = *static_cast<const QImage*>(store);
        const qreal ratio = window.devicePixelRatio();
        const QRect area(m_view->viewport()->mapTo(&m_window, QPoint(0, 0)), m_view->viewport()->size());
        const QRect pixels = QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect();
        if (window.depth() != 32 || !window.rect().contains(pixels))
            return {};
        // The window's own pixels, not a copy.
        QImage part(window.constScanLine(pixels.top()) + pixels.left() * 4, pixels.width(), pixels.height(),
                    window.bytesPerLine(), window.format());
        part.setDevicePixelRatio(ratio);
        return part;
    }
    // The screen painted whole, into a picture of its own.
    QImage repainted(QImage::Format format = QImage::Format_RGB32) const
    {
        const qreal ratio = m_view->devicePixelRatioF();
        QImage image(QSizeF(m_view->viewport()->size() * ratio).toSize(), format);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        m_view->viewport()->render(&image);
        return image;
    }

private:
    QWidget m_window;
    TerminalView* m_view = nullptr;
};

// Empty when the pictures are the same; else where they differ, in cells
// of the terminal, and the text it holds.
std::string difference(const QImage& shown, const QImage& whole, const TerminalView& terminal)
{
    if (shown.size() != whole.size() || shown.format() != whole.format())
        return "the window shows " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
               " pixels, a repaint " + std::to_string(whole.width()) + "x" + std::to_string(whole.height());
    QRect differs;
    const auto bytes = static_cast<std::size_t>(shown.width()) * sizeof(QRgb);
    for (int y = 0; y < shown.height(); ++y) {
        if (std::memcmp(shown.constScanLine(y), whole.constScanLine(y), bytes) == 0)
            continue;
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if (a[x] != b[x])
                differs |= QRect(x, y, 1, 1);
    }
    if (differs.isNull())
        return {};
    const QSizeF cell = terminal.cellSize() * whole.devicePixelRatio();
    std::string said = "pixels differ in rows " + std::to_string(int(differs.top() / cell.height())) + "-" +
                       std::to_string(int(differs.bottom() / cell.height())) + ", columns " +
                       std::to_string(int(differs.left() / cell.width())) + "-" +
                       std::to_string(int(differs.right() / cell.width())) + " of the screen:\n";
    for (const QString& row : terminal.visibleRows())
        said += "|" + row.toStdString() + "|\n";
    return said;
}

// A terminal on screen fed output piece by piece, each piece a frame, and
// what a whole paint of the same screen shows. Without the keyboard that is
// a twin's, fed the same: the terminal does not count a paint of its own
// into a picture as shown, but the test should not take its word for it.
// The cursor of a terminal with the keyboard is drawn as only one terminal
// can draw it: there the picture is the terminal's own.
class FedTerminal {
public:
    using Keyboard = TerminalWindow::Keyboard;
    FedTerminal(int columns, int rows, Keyboard keyboard = Keyboard::elsewhere)
        : m_keyboard(keyboard), m_twin(Keyboard::elsewhere), m_shown(keyboard)
    {
        // Each piece comes far enough after the last frame to be painted
        // at once.
        TerminalView::setFrameClock(&m_clock);
        for (TerminalWindow* window : {&m_shown, &m_twin})
            window->view().setFrameInterval(1ms);
        resizeGrid(columns, rows);
    }
    ~FedTerminal() { TerminalView::setFrameClock(nullptr); }

    bool ready() { return m_twin.ready() && m_shown.ready(m_keyboard); }
    TerminalView& view() { return m_shown.view(); }

    void resizeGrid(int columns, int rows)
    {
        for (TerminalWindow* window : {&m_shown, &m_twin})
            window->resizeGrid(columns, rows);
    }
    // What the user does to both: a selection, a find, a scroll.
    template <class Action>
    void act(Action action)
    {
        for (TerminalWindow* window : {&m_shown, &m_twin})
            action(window->view());
        QCoreApplication::processEvents();
    }

    // The output in one piece, painted as its frame is.
    void show(std::string_view bytes)
    {
        m_clock.advance(1s);
        for (TerminalWindow* window : {&m_shown, &m_twin})
            window->view().showOutput(bytes);
        QCoreApplication::processEvents();
    }
    // Output that waits for its frame while something else has part of the
    // screen painted (an overlay that closed, the tile's frame): the cells
    // there show their new state early, in part.
    void showInFrameAfterRepaintOf(std::string_view bytes, const QRect& area)
    {
        for (TerminalWindow* window : {&m_shown, &m_twin})
            window->view().screen().feed(bytes);
        m_shown.view().viewport()->update(area);
        QCoreApplication::processEvents();
    }
    // The output in pieces of at most `size` bytes, compared after each;
    // the first difference, or nothing.
    std::string showInPieces(std::string_view bytes, std::size_t size)
    {
        for (std::size_t at = 0; at < bytes.size(); at += size) {
            show(bytes.substr(at, size));
            if (std::string said = difference(); !said.empty())
                return "after byte " + std::to_string(std::min(at + size, bytes.size())) + ": " + said;
        }
        return {};
    }

    std::string difference() const
    {
        const QImage shown = m_shown.onScreen();
        const TerminalWindow& whole = m_keyboard == Keyboard::here ? m_shown : m_twin;
        return ::difference(shown, whole.repainted(shown.format()), m_shown.view());
    }
    qreal pixelRatio() const { return m_twin.repainted().devicePixelRatio(); }

private:
    quenmar::test::ManualClock m_clock;
    Keyboard m_keyboard;
    // The window shown last has the keyboard.
    TerminalWindow m_twin;
    TerminalWindow m_shown;
};

class TerminalRepaintTest : public ::testing::TestWithParam<double> {
protected:
    TerminalRepaintTest() { QHighDpiScaling::setGlobalFactor(GetParam()); }
    ~TerminalRepaintTest() override { QHighDpiScaling::setGlobalFactor(1); }
};

// ---- output a program may write ----

class RandomOutput {
public:
    RandomOutput(unsigned seed, int columns, int rows) : m_random(seed), m_columns(columns), m_rows(rows) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }

    // A few dozen steps of text, movement, erasing, scrolling and modes.
    std::string output()
    {
        std::string out;
        const int steps = 4 + below(24);
        for (int i = 0; i < steps; ++i)
            out += step();
        return out;
    }

    // The output cut into pieces anywhere, inside characters and sequences too.
    std::vector<std::string_view> pieces(std::string_view output)
    {
        std::vector<std::size_t> cuts{0, output.size()};
        const int count = below(8);
        for (int i = 0; i < count && output.size() > 1; ++i)
            cuts.push_back(1 + static_cast<std::size_t>(below(static_cast<int>(output.size() - 1))));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<std::string_view> pieces;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            pieces.push_back(output.substr(cuts[i], cuts[i + 1] - cuts[i]));
        return pieces;
    }

private:
    std::string number(int n) { return std::to_string(n); }
    std::string csi(const std::string& body) { return "\x1b[" + body; }

    std::string text()
    {
        static const std::vector<std::string> characters = {
            "a", "b", "k", "q", "y", "Z", "0", "7", " ", " ", ".", "-", "_", "|", "#", "g",
            "界", "字", "─", "│", "┼", "é", "e\u0301", "✔",
        };
        std::string out;
        const int length = 1 + below(chance(30) ? 3 * m_columns : 8);
        for (int i = 0; i < length; ++i)
            out += characters[static_cast<std::size_t>(below(static_cast<int>(characters.size())))];
        return out;
    }

    std::string pen()
    {
        switch (below(8)) {
        case 0: return csi("0m");
        case 1: return csi("1m");
        case 2: return csi("7m");
        case 3: return csi("4m");
        case 4: return csi("3" + number(below(8)) + "m");
        case 5: return csi("4" + number(below(8)) + "m");
        case 6: return csi("38;5;" + number(below(256)) + "m");
        default: return csi("48;2;" + number(below(256)) + ";" + number(below(256)) + ";" + number(below(256)) + "m");
        }
    }

    std::string move()
    {
        switch (below(14)) {
        case 0: return csi(number(1 + below(m_rows)) + "A");
        case 1: return csi(number(1 + below(m_rows)) + "B");
        case 2: return csi(number(1 + below(m_columns)) + "C");
        case 3: return csi(number(1 + below(m_columns)) + "D");
        case 4: return csi(number(1 + below(m_rows)) + ";" + number(1 + below(m_columns)) + "H");
        case 5: return csi(number(1 + below(m_columns)) + "G");
        case 6: return csi(number(1 + below(m_rows)) + "d");
        case 7: return "\r";
        case 8: return "\n";
        case 9: return "\r\n";
        case 10: return "\b";
        case 11: return "\t";
        case 12: return chance(50) ? "\x1b" "7" : "\x1b" "8";
        default: return csi("H");
        }
    }

    std::string erase()
    {
        switch (below(9)) {
        case 0: return csi(number(below(3)) + "K");
        case 1: return csi("K");
        case 2: return csi(number(below(4)) + "J");
        case 3: return csi("H") + csi("2J") + csi("3J");
        case 4: return csi(number(1 + below(m_columns)) + "X");
        case 5: return csi(number(1 + below(m_columns)) + "P");
        case 6: return csi(number(1 + below(m_columns)) + "@");
        case 7: return csi(number(1 + below(m_rows)) + "L");
        default: return csi(number(1 + below(m_rows)) + "M");
        }
    }

    std::string scroll()
    {
        switch (below(7)) {
        case 0: {
            const int top = 1 + below(m_rows - 1);
            return csi(number(top) + ";" + number(top + 1 + below(m_rows - top)) + "r");
        }
        case 1: return csi("r");
        case 2: return csi(number(1 + below(3)) + "S");
        case 3: return csi(number(1 + below(3)) + "T");
        case 4: return "\x1bM";
        case 5: return "\x1b" "D";
        default: return std::string(static_cast<std::size_t>(1 + below(m_rows)), '\n');
        }
    }

    std::string mode()
    {
        switch (below(12)) {
        case 0: return csi("?1049h");
        case 1: return csi("?1049l");
        case 2: return csi("?1047h");
        case 3: return csi("?1047l");
        case 4: return csi("?25l");
        case 5: return csi("?25h");
        case 6: return csi(number(below(7)) + " q");
        case 7: return csi("?5h");
        case 8: return csi("?5l");
        case 9: return csi("?7l");
        case 10: return csi("?7h");
        default: return csi("3J");
        }
    }

    std::string step()
    {
        const int kind = below(20);
        if (kind < 8)
            return text();
        if (kind < 10)
            return pen();
        if (kind < 14)
            return move();
        if (kind < 17)
            return erase();
        if (kind < 19)
            return scroll();
        return mode();
    }

    std::mt19937 m_random;
    int m_columns;
    int m_rows;
};

// Feeds the streams of the seeds from `first` to `last` to one terminal,
// each taking on from where the one before left it; the first difference
// after a frame, or nothing.
std::string showRandomStreams(FedTerminal& terminal, unsigned first, unsigned last)
{
    const int columns = terminal.view().columns();
    const int rows = terminal.view().rows();
    for (unsigned seed = first; seed <= last; ++seed) {
        RandomOutput random(seed, columns, rows);
        const std::string output = random.output();
        const std::vector<std::string_view> pieces = random.pieces(output);
        const auto failed = [&](const char* when, std::size_t piece, const std::string& said) {
            return "seed " + std::to_string(seed) + ", " + when + " piece " + std::to_string(piece) + " of " +
                   ::testing::PrintToString(output) + ": " + said;
        };
        // Most streams go on under a selection or a find highlight, or with
        // the screen scrolled back.
        const int marked = random.below(5);
        // In some, a piece other than the last waits for its frame while
        // part of the screen is painted for another reason.
        const std::size_t early = pieces.size() > 1 && random.chance(25)
                                      ? static_cast<std::size_t>(random.below(int(pieces.size()) - 1))
                                      : pieces.size();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i == early) {
                const QSize size = terminal.view().viewport()->size();
                const QPoint corner(random.below(size.width()), random.below(size.height()));
                terminal.showInFrameAfterRepaintOf(
                    pieces[i], QRect(corner, QSize(1 + random.below(size.width()), 1 + random.below(size.height()))));
                continue;
            }
            if (i == pieces.size() / 2 && marked != 0) {
                if (marked == 1) {
                    terminal.act([](TerminalView& view) { view.selectAll(); });
                } else if (marked == 2) {
                    const QString shown = terminal.view().visibleRows().join(u' ').simplified();
                    const QString text = shown.mid(random.below(int(std::max<qsizetype>(shown.size(), 3)) - 2), 2);
                    terminal.act([&](TerminalView& view) { view.find(text); });
                } else {
                    // As the wheel or the scroll bar does, back to the
                    // bottom once the stream is over.
                    const int line = random.below(terminal.view().verticalScrollBar()->maximum() + 1);
                    terminal.act([&](TerminalView& view) { view.verticalScrollBar()->setValue(line); });
                }
                // Unless a frame is still due.
                if (std::string said = terminal.difference(); i != early + 1 && !said.empty())
                    return failed("before", i, said);
            }
            terminal.show(pieces[i]);
            if (std::string said = terminal.difference(); !said.empty())
                return failed("after", i, said);
        }
        if (marked == 3) {
            terminal.act([](TerminalView& view) { view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum()); });
            if (std::string said = terminal.difference(); !said.empty())
                return failed("after the scroll back to the bottom after", pieces.size(), said);
        }
    }
    return {};
}

TEST_P(TerminalRepaintTest, EveryFrameOfRandomOutputShowsWhatAFullRepaintShows)
{
    FedTerminal terminal(16, 6);
    ASSERT_TRUE(terminal.ready());
    ASSERT_EQ(terminal.view().columns(), 16);
    ASSERT_EQ(terminal.view().rows(), 6);
    ASSERT_DOUBLE_EQ(terminal.pixelRatio(), GetParam());
    ASSERT_EQ(terminal.difference(), "");
    EXPECT_EQ(showRandomStreams(terminal, 1, 1500), "");
}

TEST_P(TerminalRepaintTest, EveryFrameOfRandomOutputShowsWhatAFullRepaintShowsWithTheCursorOfTheKeyboard)
{
    FedTerminal terminal(16, 6, FedTerminal::Keyboard::here);
    ASSERT_TRUE(terminal.ready());
    ASSERT_EQ(terminal.difference(), "");
    EXPECT_EQ(showRandomStreams(terminal, 2001, 2500), "");
}

TEST_P(TerminalRepaintTest, EveryFrameOfTheRecordedReflowCasesShowsWhatAFullRepaintShows)
{
    // Output and width changes recorded for the reflow of the screen's
    // lines, fed in small pieces.
    const nlohmann::json recorded = nlohmann::json::parse(quenmar::test::fixture("terminal/kitty-reflow.json"));
    for (const nlohmann::json& c : recorded.at("cases")) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        const int rows = c.at("rows");
        FedTerminal terminal(c.at("columns"), rows);
        ASSERT_TRUE(terminal.ready());
        const nlohmann::json& steps = c.at("steps");
        for (std::size_t step = 0; step < steps.size(); ++step) {
            std::string said;
            if (steps[step].contains("feed")) {
                said = terminal.showInPieces(steps[step].at("feed").get<std::string>(), 7);
            } else {
                terminal.resizeGrid(steps[step].at("columns"), rows);
                said = terminal.difference();
            }
            ASSERT_EQ(said, "") << "step " << step;
        }
    }
}

// What a shell shows for the commands that left old cells on screen: a
// long line and clear, rows written over a wrapped line with the rest of
// each erased, a full-screen program redrawing its rows for new widths.
struct ShellOutput {
    const char* name;
    std::string command;
    std::vector<std::string> writes;
};

std::string repeated(char c, int count)
{
    return std::string(static_cast<std::size_t>(count), c);
}

TEST_P(TerminalRepaintTest, EveryFrameOfWhatAShellPrintsShowsWhatAFullRepaintShows)
{
    const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
    std::string top;
    for (int pid = 1; pid <= 8; ++pid)
        top += "\x1b[" + std::to_string(pid + 1) + ";1H" + std::string(pid < 5 ? "    " : "   ") + std::to_string(pid * 7) +
               " root      20   0 " + std::to_string(pid * 1234) + "\x1b[K";
    const std::vector<ShellOutput> cases = {
        {"a long line, then clear", "python3 -c \"print('q'*300)\"; clear; echo nach-clear",
         {repeated('q', 300) + "\r\n", clear, "nach-clear\r\n", "$ "}},
        {"rows written over a wrapped line, then clear",
         "clear; python3 -c \"print('y'*250)\"; printf '\\033[2A\\rDone A\\033[K\\nDone B\\033[K\\n'",
         {clear, repeated('y', 250) + "\r\n", "\x1b[2A\rDone A\x1b[K\r\nDone B\x1b[K\r\n", "$ ", clear, "$ "}},
        {"one row written over a wrapped line", "python3 -c \"print('k'*200)\"; printf '\\033[1A\\rZ\\033[K\\n'",
         {repeated('k', 200) + "\r\n", "\x1b[1A\rZ\x1b[K\r\n", "$ "}},
        {"a full-screen program redrawing its rows", "top -d 1",
         {"\x1b[?1049h\x1b[H\x1b[2J", "\x1b[1;1Htop - 10:00:01 up 1 day\x1b[K" + top,
          "\x1b[1;1Htop - 10:00:02 up 1 day\x1b[K\x1b[2;1H   21 root\x1b[K\x1b[3;1H\x1b[K", top,
          "\x1b[?1049l$ "}},
    };
    for (const ShellOutput& c : cases) {
        SCOPED_TRACE(c.name);
        FedTerminal terminal(80, 12);
        ASSERT_TRUE(terminal.ready());
        // The prompt, and the command echoed as it is typed.
        ASSERT_EQ(terminal.showInPieces("$ ", 64), "");
        ASSERT_EQ(terminal.showInPieces(c.command + "\r\n", 1), "");
        for (const std::string& write : c.writes)
            ASSERT_EQ(terminal.showInPieces(write, 4096), "") << ::testing::PrintToString(write);
    }
}

// The same commands typed into bash in a real terminal.
TEST_P(TerminalRepaintTest, WhatABashShowsIsWhatAFullRepaintShows)
{
    quenmar::test::TempHome home;
    TerminalWindow terminal(TerminalWindow::Keyboard::here);
    terminal.resizeGrid(80, 16);
    ASSERT_TRUE(terminal.ready(TerminalWindow::Keyboard::here));
    TerminalView& view = terminal.view();
    auto started = view.startProcess(u"/usr/bin/env"_qs,
                                     {u"PS1=$ "_qs, u"/bin/bash"_qs, u"--norc"_qs, u"--noprofile"_qs, u"-i"_qs},
                                     {u"PATH=/usr/bin:/bin"_qs, u"LANG=C.UTF-8"_qs, u"TERM=xterm-256color"_qs}, {},
                                     QString::fromStdString(home.root().string()));
    ASSERT_TRUE(started) << started.error().message;
    const auto prompted = [&] {
        return view.screen().cursorColumn() == 2 &&
               view.screen().lineText(view.screen().scrollbackCount() + view.screen().cursorRow()) == u"$";
    };
    ASSERT_TRUE(QTest::qWaitFor(prompted, 5000)) << view.bufferText().toStdString();

    // Each command, and the row that shows it has run.
    const std::vector<std::pair<QString, QString>> commands = {
        {u"python3 -c \"print('q'*300)\"; clear; echo nach-clear"_qs, u"nach-clear"_qs},
        {u"clear; python3 -c \"print('y'*250)\"; printf '\\033[2A\\rDone A\\033[K\\nDone B\\033[K\\n'"_qs, u"Done B"_qs},
        {u"python3 -c \"print('k'*200)\"; printf '\\033[1A\\rZ\\033[K\\n'"_qs, u"Z"_qs},
        {u"clear; echo fertig"_qs, u"fertig"_qs},
    };
    for (const auto& [command, ran] : commands) {
        SCOPED_TRACE(command.toStdString());
        QTest::keyClicks(&view, command);
        QTest::keyClick(&view, Qt::Key_Return);
        // The command has run once the next prompt stands below that row.
        const auto done = [&] {
            const QStringList rows = view.visibleRows();
            const int cursor = view.screen().cursorRow();
            return prompted() && cursor > 0 && rows.mid(0, cursor).contains(ran);
        };
        ASSERT_TRUE(QTest::qWaitFor(done, 5000)) << view.bufferText().toStdString();
        // Frames come at the display's rate: the last one may still be due.
        const auto shown = [&] {
            const QImage onScreen = terminal.onScreen();
            return difference(onScreen, terminal.repainted(onScreen.format()), view);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown().empty(); }, 2000)) << shown();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TerminalRepaintTest, ::testing::Values(1.0, 1.5),
                         [](const auto& info) { return info.param == 1.0 ? "Whole" : "OneAndAHalf"; });

}  // namespace
