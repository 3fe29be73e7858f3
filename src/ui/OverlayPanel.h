#pragma once

#include "ui/ChildPanel.h"

#include <QPointF>

#include <functional>

class QKeyEvent;

namespace quenmar {

class OverlayLimit;
class OverlayScroll;
class OverlaySlide;

// The panel that hosts an overlay's content over a main window: centred on
// the window's content and as large as its content allows, or covering the
// content up to a small margin and sliding in from above. It keeps the
// keyboard while shown: Escape cancels, command-Return (and plain Return
// where allowed) runs the primary action, after the content's key hook.
class OverlayPanel : public ChildPanel {
    Q_OBJECT
public:
    enum class Placement { centered, fullWindow };

    static constexpr int centeredMargin = 48;

    OverlayPanel(QWidget* content, Placement placement, QWidget* parent = nullptr);
    ~OverlayPanel() override;

    std::function<void()> onCancel;
    std::function<void()> onPrimary;
    // Sees every key first, after a shortcut recorder; true means handled.
    std::function<bool(QKeyEvent*)> keyHook;
    bool primaryOnPlainReturn = true;

    Placement placement() const { return m_placement; }
    QPointF anchor() const { return m_anchor; }
    OverlayLimit& limit() const { return *m_limit; }
    OverlayScroll* scroll() const { return m_scroll; }
    OverlaySlide& slide() const { return *m_slide; }

    // The margin of a full-window overlay in a content this wide.
    static int fullWindowInset(double contentWidth);

    // Shows the panel over `host` (a main window's content): attached,
    // placed, following it, focused, with the backdrop.
    void attachTo(QWidget* host);

    void fitToHost(QWidget* host) override;
    // A full-window panel slides out first; the panel then leaves its host
    // and deletes itself.
    void hidePanel() override;
    bool isLeaving() const override { return m_hiding; }
    void recentre();
    void applyTheme();

    // The key handling, as run for every key the panel's widgets get.
    bool handleKey(QKeyEvent* event);
    // Escape, with Shift at most: with Ctrl or Alt it is some binding's key
    // (closing the focused tile), which must not cancel what a sheet holds.
    static bool isCancelKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page keys, the arrows up and down, Home and End that nothing
    // inside took scroll the overlay.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeScroll();
    void finishHide();
    void sizeToContent();

    Placement m_placement;
    QPointF m_anchor;
    OverlayLimit* m_limit;
    OverlaySlide* m_slide;
    OverlayScroll* m_scroll;
    bool m_hiding = false;
};

}  // namespace quenmar
