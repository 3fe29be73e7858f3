#pragma once

#include <QObject>
#include <QTimer>

class QScrollBar;

namespace quenmar {

// Whether a thin overlay scroll bar shows: while its view scrolls and while
// the pointer is over it; it goes a moment after either ends. One rides on
// each scroll bar, made by `OverlayScrollStyle` when it polishes the bar.
class OverlayScroller : public QObject {
    Q_OBJECT
public:
    explicit OverlayScroller(QScrollBar& bar);

    // The scroller of this bar; nullptr where the style made none.
    static OverlayScroller* of(const QScrollBar& bar);

    bool isShown() const { return m_shown; }
    bool isHovered() const { return m_hovered; }
    // Runs from the last scroll or the pointer leaving until the bar goes.
    const QTimer& hideTimer() const { return m_hide; }
    // The linger ran out: the bar goes unless the pointer is over it.
    void lingerOver();

    static constexpr int lingerMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrolled(int value);
    void show();
    void lingerThenHide();

    QScrollBar& m_bar;
    QTimer m_hide;
    int m_maximum = 0;
    bool m_shown = false;
    bool m_hovered = false;
};

}  // namespace quenmar
