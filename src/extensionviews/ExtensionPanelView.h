#pragma once

#include "model/PanelNode.h"
#include "ui/ExtensionPanelBase.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>



namespace quenmar {

// The panels extensions declare for one side of the main window: a strip of
// tabs, one per panel, above the selected panel's tree flattened into lines
// (sections that fold, items with action menus, texts and buttons). Keys and
// clicks move a cursor through the lines; activating one hands the panel's
// name and an action id to `onAction`. Lays out in logical units, one unit
// being the interface scale in view points.
class ExtensionPanelView : public ExtensionPanelBase {
    Q_OBJECT
public:
    struct Line {
        // Points into the tree the view keeps as shown, which stays unchanged
        // until the next layout.
        const PanelNode* node = nullptr;
        QString parentKey;
        int position = 0;
        int depth = 0;
        double y = 0;
        double height = 0;
        bool expanded = false;  // a section showing its children
        // The node's path of positions under the panel's name: "P/2/0/3".
        // Built when asked: most lines are never folded or named.
        QString key() const { return parentKey + QLatin1Char('/') + QString::number(position); }
    };

    static constexpr double tabStripHeight = 30;
    static constexpr double firstLineY = 34;

    explicit ExtensionPanelView(QWidget* parent = nullptr);
    ~ExtensionPanelView() override;

    static bool samePanels(const QList<PanelEntry>& a, const QList<PanelEntry>& b);
    static double lineHeight(const PanelNode& node);
    // What a screen reader says of a line.
    static QString summary(const PanelNode& node);

    void panelsChanged() override;
    void rebuildLines() override;
    // Selects a tab; another tab than before clears the cursor and lays out again.
    void selectTab(const std::optional<QString>& name);

    const QList<Line>& lines() const { return m_lines; }
    const QSet<QString>& toggled() const { return m_toggled; }
    std::optional<int> cursor() const { return m_cursor; }
    std::optional<int> hovered() const { return m_hovered; }
    std::optional<int> pressed() const { return m_pressed; }

    QList<QRectF> tabRects() const;
    QRectF lineRect(int index) const;
    std::optional<int> lineIndex(QPointF logical) const;
    void switchTab(int delta);
    void moveCursor(int delta);
    void activate(int index);
    // The item's actions as a menu, or none for anything else.
    QMenu* actionMenu(int index);
    // The menu Alt+Return or a right click opened last, while it is open.
    QMenu* openMenu() const { return m_openMenu; }

    QString accessibleLabel() const;
    std::optional<QString> accessibleValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void layOut(const QList<PanelNode>& nodes, int depth, const QString& parentKey, double& y);
    bool isExpanded(const PanelNode& node, const QString& key) const;
    const PanelEntry* selectedPanel() const;
    void popUpMenu(QMenu* menu, QPoint viewPoint);
    void drawTabs(QPainter& painter, double width) const;
    void drawLine(QPainter& painter, int index) const;
    void drawSection(QPainter& painter, const Line& line, const QRectF& r) const;
    void drawItem(QPainter& painter, const PanelNode::Item& item, const QRectF& r, double x, bool emphasised) const;
    void drawButton(QPainter& painter, const PanelNode::Button& button, const QRectF& r, double x, bool pressed) const;

    // What the last layout drew: the tabs' names and captions and the
    // selected tree. A new panel in a tab out of sight changes none of it.
    struct Shown {
        QStringList tabs;
        std::optional<QString> selected;
        PanelTree tree;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    QList<QRectF> measureTabs() const;
    // Lays the selected panel's lines out again; without `repaintAll` only
    // the lines that look different are repainted.
    void layOutLines(bool repaintAll);
    bool looksAlike(const Line& a, const Line& b) const;
    void updateChangedLines(const QList<Line>& old);
    void fitHeight();

    QList<Line> m_lines;
    // Owns the nodes the lines point into.
    std::optional<Shown> m_shown;
    QList<QRectF> m_tabRects;
    double m_contentBottom = 0;
    QSet<QString> m_toggled;
    std::optional<int> m_cursor;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    QPointer<QMenu> m_openMenu;
};

}  // namespace quenmar
