/*
 * Turns the terminal's lines into one string for assistive technology and maps between offsets in
 * it, buffer lines and columns, pixels and the view's selection. Text queries rebuild that string
 * through content(), which first brings the kept scrollback texts up to date and then reads the
 * screen's rows afresh. placeOf() and offsetOf() need a Content built from the screen's present
 * state, because they ask the screen again for a line's columns. Output takes another path:
 * noteOutput() starts a timer, and flush() compares the new text with the one last told and sends
 * the difference.
 */
#include "terminal/TerminalAccessible.h"

#include "terminal/TerminalView.h"

#include <QScrollBar>

#include <algorithm>

namespace quenmar {

namespace {

QAccessibleInterface* terminalFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TerminalView*>(object))
        return new TerminalAccessible(view);
    return nullptr;
}

// The UTF-16 index in a line's text at which `column` starts; columns past the
// text's end fall on its end.
int unitAt(const std::vector<int>& columnOfUnit, int column)
{
    // The columns must be in ascending order. With {0, 2, 3}, column 2 gives 1, column 1 inside
    // the wide character also gives 1, the unit after it, and column 9 gives 3.
    const auto it = std::lower_bound(columnOfUnit.begin(), columnOfUnit.end(), column);
    return static_cast<int>(it - columnOfUnit.begin());
}

}  // namespace

TerminalAccessible::TerminalAccessible(TerminalView* view) : QAccessibleWidget(view, QAccessible::Terminal)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(gatherMilliseconds);
    QObject::connect(&m_gather, &QTimer::timeout, [this] { flush(); });
    // What is there already counts as told, so the first flush() reports only what changed since.
    const Content now = content();
    m_told = now.text;
    m_toldCaret = now.caret;
}

void TerminalAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(terminalFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void TerminalAccessible::noteOutput(TerminalView* view)
{
    // The cast gives null for a missing interface or one of another type, and the output then goes
    // unreported.
    auto* terminal = dynamic_cast<TerminalAccessible*>(QAccessible::queryAccessibleInterface(view));
    // A running timer is left alone: restarting it on each output would put the event off for as
    // long as output keeps streaming.
    if (terminal && !terminal->m_gather.isActive())
        terminal->m_gather.start();
}

TerminalView* TerminalAccessible::view() const
{
    return static_cast<TerminalView*>(widget());
}

// A tile names its terminal by the session it shows; a terminal on its own
// goes by the title its program set.
QString TerminalAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    if (!view()->accessibleName().isEmpty())
        return view()->accessibleName();
    if (QWidget* holder = view()->parentWidget(); holder && !holder->accessibleName().isEmpty())
        return holder->accessibleName();
    return view()->title();
}

void* TerminalAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the second base class shifts the pointer; a plain `this` turned into void* would
    // point at the wrong part of the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TerminalAccessible::syncScrollbackTexts() const
{
    const TerminalScreen& screen = view()->screen();
    const long long dropped = screen.droppedLines();
    const long long end = dropped + screen.scrollbackCount();
    // Compares only the newest kept line, and only while the scrollback still holds it, so the
    // check costs one line's text however long the scrollback is.
    const auto lastKeptChanged = [&] {
        const long long last = m_firstKept + qsizetype(m_scrollbackTexts.size()) - 1;
        return last >= dropped && last < end && screen.lineText(int(last - dropped)) != m_scrollbackTexts.back();
    };
    // A new width rewraps every line; a cleared scrollback starts over.
    if (m_keptLayout != screen.layoutGeneration() || (!m_scrollbackTexts.empty() && lastKeptChanged())) {
        m_scrollbackTexts.clear();
        m_keptLayout = screen.layoutGeneration();
    }
    if (m_scrollbackTexts.empty())
        m_firstKept = dropped;
    // Lines that left the top of the scrollback go from the front, and m_firstKept moves with them
    // to keep naming the front entry's stable number.
    for (; m_firstKept < dropped && !m_scrollbackTexts.empty(); ++m_firstKept)
        m_scrollbackTexts.pop_front();
    // When everything kept has been dropped, the loop stops short of `dropped`; numbering restarts
    // there so that the appending below never asks for a negative line.
    if (m_scrollbackTexts.empty())
        m_firstKept = dropped;
    while (m_firstKept + qsizetype(m_scrollbackTexts.size()) > end)
        m_scrollbackTexts.pop_back();
    while (m_firstKept + qsizetype(m_scrollbackTexts.size()) < end)
        m_scrollbackTexts.push_back(screen.lineText(int(m_firstKept + qsizetype(m_scrollbackTexts.size()) - dropped)));
}

TerminalAccessible::Content TerminalAccessible::content() const
{
    syncScrollbackTexts();
    const TerminalScreen& screen = view()->screen();
    const int scrollback = screen.scrollbackCount();
    // The kept texts match the scrollback one to one after the sync, so an index into `lines` is
    // also a buffer line number.
    const int cursorLine = scrollback + screen.cursorRow();
    QStringList lines;
    lines.reserve(screen.lineCount());
    for (const QString& kept : m_scrollbackTexts)
        lines.append(kept);
    std::vector<int> columns;
    int cursorUnit = 0;
    for (int line = scrollback; line < screen.lineCount(); ++line) {
        QString text = screen.lineText(line, columns);
        if (line == cursorLine) {
            // The caret stands after the prompt's blank, which the line's
            // text trims away.
            const int shown = columns.empty() ? 0 : columns.back() + 1;
            // With the text "$" in column 0 and the cursor in column 2, `shown` is 1: one blank is
            // appended and the caret stands at unit 2, the end of "$ ".
            if (screen.cursorColumn() >= shown) {
                cursorUnit = int(text.size()) + screen.cursorColumn() - shown;
                text.append(QString(screen.cursorColumn() - shown, u' '));
            } else {
                cursorUnit = unitAt(columns, screen.cursorColumn());
            }
        }
        lines.append(text);
    }
    int kept = int(lines.size());
    // Stops at the cursor's line even if that is blank, so the caret always has a line to stand
    // on.
    while (kept > cursorLine + 1 && lines[kept - 1].isEmpty())
        --kept;
    Content result;
    result.lineStarts.reserve(kept);
    for (int line = 0; line < kept; ++line) {
        // Rows that wrapping continued read as one line.
        if (line > 0 && !screen.isContinuation(line))
            result.text.append(u'\n');
        // Taken after the newline, which therefore belongs to the line before. Rows "ab", its
        // continuation "cd" and a new line "e" give "abcd\ne" with the starts 0, 2 and 5.
        result.lineStarts.append(int(result.text.size()));
        if (line == cursorLine)
            result.caret = int(result.text.size()) + cursorUnit;
        result.text.append(lines[line]);
    }
    return result;
}

std::pair<int, int> TerminalAccessible::placeOf(const Content& content, int offset) const
{
    if (content.lineStarts.isEmpty())
        return {0, 0};
    offset = std::clamp(offset, 0, int(content.text.size()));
    const auto it = std::upper_bound(content.lineStarts.begin(), content.lineStarts.end(), offset);
    const int line = int(it - content.lineStarts.begin()) - 1;
    std::vector<int> columns;
    view()->screen().lineText(line, columns);
    const int unit = offset - content.lineStarts[line];
    if (unit < int(columns.size()))
        return {line, columns[unit]};
    // The offset is on the newline or in the blanks added before the caret, which have no entry in
    // `columns`; counting goes on from the last column. With columns {0, 1}, unit 3 is column 3.
    const int end = columns.empty() ? 0 : columns.back() + 1;
    return {line, end + unit - int(columns.size())};
}

int TerminalAccessible::offsetOf(const Content& content, int line, int column) const
{
    // A negative line has already been dropped from the scrollback, so the position falls on the
    // start of the text.
    if (line < 0)
        return 0;
    if (line >= content.lineStarts.size())
        return int(content.text.size());
    std::vector<int> columns;
    view()->screen().lineText(line, columns);
    // The line's end excludes its newline, but a line continued by the next row has none to take
    // off.
    const int end = line + 1 >= content.lineStarts.size()          ? int(content.text.size())
                    : view()->screen().isContinuation(line + 1) ? content.lineStarts[line + 1]
                                                                : content.lineStarts[line + 1] - 1;
    return std::min(content.lineStarts[line] + unitAt(columns, column), end);
}

void TerminalAccessible::flush()
{
    // A direct call may come while the timer runs; stopping it avoids a second, needless
    // comparison.
    m_gather.stop();
    const Content now = content();
    const QString& before = m_told;
    const QString& after = now.text;
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    if (prefix < before.size() || prefix < after.size()) {
        qsizetype suffix = 0;
        // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix is 2 and nothing
        // is left for a suffix, so one "a" is inserted at 2; unbounded, the removed length would
        // turn negative.
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        const QString removed = before.mid(prefix, before.size() - prefix - suffix);
        const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(view(), int(prefix), inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(view(), int(prefix), removed);
            QAccessible::updateAccessibility(&event);
        } else {
            // From "50%" to "60%" the prefix is 0 and the suffix 2, so only "5" is replaced by
            // "6".
            QAccessibleTextUpdateEvent event(view(), int(prefix), removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (now.caret != m_toldCaret) {
        QAccessibleTextCursorEvent event(view(), now.caret);
        QAccessible::updateAccessibility(&event);
    }
    // Stored last, as `before` refers to m_told and is read until the events are built.
    m_told = now.text;
    m_toldCaret = now.caret;
}

void TerminalAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const TerminalView* terminal = view();
    if (selectionIndex != 0 || !terminal->m_selection)
        return;
    const Content now = content();
    const long long dropped = terminal->screen().droppedLines();
    const auto& range = *terminal->m_selection;
    *startOffset = offsetOf(now, int(range.start.line - dropped), range.start.column);
    // The selection's last column is inside it; the end offset is past it.
    *endOffset = offsetOf(now, int(range.end.line - dropped), range.end.column + 1);
}

int TerminalAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void TerminalAccessible::addSelection(int startOffset, int endOffset)
{
    // The terminal has a single selection, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void TerminalAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->clearSelection();
}

void TerminalAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    if (startOffset > endOffset)
        std::swap(startOffset, endOffset);
    // The view's selection includes its last column and so cannot express an empty range; clearing
    // stands for it.
    if (startOffset == endOffset) {
        view()->clearSelection();
        return;
    }
    const Content now = content();
    const auto [firstLine, firstColumn] = placeOf(now, startOffset);
    // The character before the end offset is the last one selected: offsets 0 to 3 on "abc" select
    // columns 0 to 2, which selection() reports as 0 to 3 again.
    const auto [lastLine, lastColumn] = placeOf(now, endOffset - 1);
    const long long dropped = view()->screen().droppedLines();
    // Adding the dropped lines turns buffer lines into stable numbers, which still name the same
    // lines once more scrollback is dropped.
    view()->m_selection = TerminalView::Selection{{dropped + firstLine, firstColumn}, {dropped + lastLine, lastColumn}};
    view()->viewport()->update();
}

int TerminalAccessible::cursorPosition() const
{
    return content().caret;
}

QString TerminalAccessible::text(int startOffset, int endOffset) const
{
    const QString all = content().text;
    // A negative or too large end means the end of the text. It is settled first because it bounds
    // the start.
    if (endOffset < 0 || endOffset > all.size())
        endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int TerminalAccessible::characterCount() const
{
    return int(content().text.size());
}

QRect TerminalAccessible::characterRect(int offset) const
{
    const TerminalView* terminal = view();
    const auto [line, column] = placeOf(content(), offset);
    const QSizeF cell = terminal->cellSize();
    // Lines count from the topmost visible one, so text scrolled out above gets a position above
    // the viewport.
    const QPointF topLeft(terminal->padding() + column * cell.width(),
                          terminal->padding() + (line - terminal->topLine()) * cell.height());
    const QPoint global = terminal->viewport()->mapToGlobal(topLeft.toPoint());
    // Rounds outwards, so a cell of fractional size is covered whole.
    return QRectF(global, cell).toAlignedRect();
}

int TerminalAccessible::offsetAtPoint(const QPoint& point) const
{
    const TerminalView* terminal = view();
    const auto at = terminal->pointAt(terminal->viewport()->mapFromGlobal(point));
    if (!at)
        return -1;
    return offsetOf(content(), int(at->line - terminal->screen().droppedLines()), at->column);
}

QString TerminalAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace quenmar
