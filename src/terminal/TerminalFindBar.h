#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace quenmar {

class TerminalView;

// The small search field at the top right of a terminal. Typing searches
// from the newest line upwards; Return (and "Weitersuchen") goes on to
// older matches, Shift+Return (and "Rückwärts suchen") back to newer ones;
// Esc closes it and gives the keyboard back to the terminal.
class TerminalFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TerminalFindBar(TerminalView& terminal);

    // Shows the bar with its text selected and the keyboard in it.
    void open();
    // Opens on `text` without searching.
    void open(const QString& text);
    void close();
    // One step on; shows the bar when there is nothing to search for yet.
    void findNext();
    void findPrevious();
    QString text() const;
    // Whether the last search found something.
    bool found() const { return m_found; }
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(bool backwards, bool fromNewest);

    TerminalView& m_terminal;
    QLineEdit* m_field;
    QLabel* m_state;
    bool m_found = false;
};

}  // namespace quenmar
