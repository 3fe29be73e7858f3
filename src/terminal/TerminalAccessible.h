#pragma once

#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <deque>

namespace quenmar {

class TerminalView;

// The terminal as a screen reader reads it: its scrollback and screen as one
// text (lines joined by newlines, rows that wrapping continued joined without
// one, blank lines below the last written line and the cursor left out), the caret at the cursor and the selection. New output
// is told as text events, gathered so that a spinner redrawing ten times a
// second does not flood the reader.
class TerminalAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // How long output is gathered before one text event tells it.
    static constexpr int gatherMilliseconds = 300;

    explicit TerminalAccessible(TerminalView* view);

    // Installs the factory once; every TerminalView gets this interface.
    static void install();
    // Output arrived in `view`; a text event follows once the gathering time
    // is over. Only called while assistive technology listens.
    static void noteOutput(TerminalView* view);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Sends the gathered change now (the timer's work, callable by tests).
    void flush();

private:
    // The text with the offset at which each kept line starts.
    struct Content {
        QString text;
        QList<int> lineStarts;
        int caret = 0;
    };
    TerminalView* view() const;
    Content content() const;
    // The scrollback's lines do not change once written; their texts are
    // kept, so that each reading only builds the screen's rows anew.
    void syncScrollbackTexts() const;
    // Buffer line and column of a text offset, and back.
    std::pair<int, int> placeOf(const Content& content, int offset) const;
    int offsetOf(const Content& content, int line, int column) const;

    mutable std::deque<QString> m_scrollbackTexts;
    mutable long long m_firstKept = 0;  // the stable number of the first kept line
    mutable int m_keptLayout = -1;
    QTimer m_gather;
    QString m_told;  // the text as the reader last heard it
    int m_toldCaret = -1;
};

}  // namespace quenmar
