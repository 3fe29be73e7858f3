#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSplitter>

#include <functional>

namespace quenmar {

// A split view with 2-point dividers drawn as an engraved band, and a
// 10-point grab strip over each divider that takes the press before the
// panes beside it. Qt's horizontal orientation is the side-by-side split
// (vertical dividers).
//
// Divider i lies after pane i; its position is the pane's far edge. The
// owner limits where a dragged divider may go through `constrainMin` and
// `constrainMax`, and hears of every change of the panes' sizes through
// `subviewsResized`.
class ThinSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int dividerThickness = 2;
    static constexpr int grabOverhang = 4;

    explicit ThinSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool sideBySide() const { return orientation() == Qt::Horizontal; }

    // Kept free of divider drawing (vertical dividers only), in the split
    // view's own coordinates.
    QRect cornerRect() const { return m_cornerRect; }
    void setCornerRect(const QRect& rect);

    // One strip per divider between visible panes, computed afresh.
    QList<QRect> grabRects() const;

    // The visible panes in order: the arranged views.
    QList<QWidget*> arrangedPanes() const;
    bool holds(const QWidget* pane) const;
    int paneExtent(const QWidget* pane) const;
    int extent() const { return sideBySide() ? width() : height(); }

    int dividerPosition(int divider) const;
    // Moves a divider without asking the limits, as a program does.
    void moveDivider(int divider, int position);
    // Moves a divider as a drag does: within `constrainMin`/`constrainMax`.
    void dragDivider(int divider, int proposed);

    std::function<int(int divider, int proposed)> constrainMin;
    std::function<int(int divider, int proposed)> constrainMax;

    // The split view's layout is kept in the profile's settings under this
    // name: restored now when the stored panes match, saved after changes.
    void setAutosaveName(const QString& name);

signals:
    // The panes changed size: a divider moved, or the view was resized.
    void subviewsResized();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeStrips();
    void afterPanesChanged();

    QRect m_cornerRect;
    QString m_autosaveName;
    QList<QPointer<QWidget>> m_strips;
    bool m_placingStrips = false;
};

}  // namespace quenmar
