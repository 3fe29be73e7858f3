/*
 * Shows extension panels as a strip of tabs over a flat list of lines, and turns keys and clicks
 * into tab changes, folded sections and calls of onAction. Changes go through layOutLines, which
 * takes a copy of what is shown into m_shown, walks its tree into m_lines and repaints everything
 * or just the lines that differ. Lines point at nodes inside m_shown, so the two are replaced
 * together. Painting, hit testing and the cursor all work on indexes into m_lines. Geometry is
 * kept unscaled; currentUIScale() is applied when painting, sizing the widget and reading mouse
 * positions.
 */
#include "extensionviews/ExtensionPanelView.h"

#include "extensionviews/ThemeColorLook.h"
#include "platform/Localized.h"
#include "ui/CachedTextLine.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/KeyRole.h"
#include "ui/MonoFont.h"
#include "ui/Painters.h"
#include "ui/TextMeasureCache.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeNotifier.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// Masking with these leaves out flags such as the keypad one, which would otherwise make a plain
// arrow or Enter key look modified.
constexpr Qt::KeyboardModifiers countedModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The view as one list element: its label names the panel, its value the
// cursor line.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(ExtensionPanelView* view) : QAccessibleWidget(view, QAccessible::List) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* view = static_cast<const ExtensionPanelView*>(widget());
        if (t == QAccessible::Name)
            return view->accessibleLabel();
        if (t == QAccessible::Value)
            return view->accessibleValue().value_or(QString());
        return QAccessibleWidget::text(t);
    }
};

// The static local runs its initialiser once, so the factory is installed once however many views
// are created. It answers null for other objects, which leaves them to Qt's other factories.
void installPanelAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* view = qobject_cast<ExtensionPanelView*>(object);
            return view ? new PanelAccessible(view) : nullptr;
        });
        return true;
    }();
    (void)installed;
}

QString caption(const PanelEntry& panel)
{
    return panel.tree.title.isEmpty() ? panel.name : panel.tree.title;
}

bool isText(const PanelNode& node)
{
    return std::holds_alternative<PanelNode::Text>(node.value);
}

// Finds characters that would break or tab the text when it is laid out; drawTextLine sends such
// texts down its eliding path.
bool breaksLines(QStringView text)
{
    return std::ranges::any_of(text, [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// One line of text cut at its tail into a 16 high rectangle centred on its
// mid-y. Panels change their texts many times a second, so a text is shaped
// once at each paint, without keeping it: one shaping both measures and
// draws it when it fits, which most lines do.
void drawTextLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& rect)
{
    if (rect.width() <= 0 || text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    if (!breaksLines(text) && painter.layoutDirection() == Qt::LeftToRight) {
        QTextLayout layout(text, font, painter.device());
        // Keeps the glyphs of the layout for the drawing, which would shape again.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Far wider than a panel, so the text is not wrapped and naturalTextWidth gives its full
        // length.
        line.setLineWidth(0x01000000);
        layout.endLayout();
        if (line.naturalTextWidth() <= rect.width()) {
            line.draw(&painter, QPointF(rect.x(), rect.center().y() - line.height() / 2));
            return;
        }
    }
    drawCachedTextLine(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, TextMeasureCache::elided(font, text, rect.width()));
}

// A label centred in a key cap, at most as wide as the cap leaves room for.
void drawCapLabel(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& cap)
{
    // Leaves 6 free at either side. In a cap 80 wide a text of 50 keeps its 50; in a cap 40 wide
    // it gets 28 and is cut.
    const double w = std::min(std::max(cap.width() - 12, 0.0), TextMeasureCache::advance(font, text));
    drawTextLine(painter, text, font, color, QRectF(cap.center().x() - w / 2, cap.center().y() - 8, w, 16));
}

}  // namespace

ExtensionPanelView::ExtensionPanelView(QWidget* parent) : ExtensionPanelBase(parent)
{
    installPanelAccessible();
    setMouseTracking(true);
    // A new scale or face measures the tabs anew.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        // layOutLines keeps the old rectangles while the tabs are the same, so they are emptied to
        // force the measuring.
        m_tabRects.clear();
        rebuildLines();
    });
    rebuildLines();
}

ExtensionPanelView::~ExtensionPanelView() = default;

bool ExtensionPanelView::samePanels(const QList<PanelEntry>& a, const QList<PanelEntry>& b)
{
    return a == b;
}

// Heights are unscaled. The last branch serves buttons; layOut adds these values up to place the
// lines.
double ExtensionPanelView::lineHeight(const PanelNode& node)
{
    return std::visit(
        [](const auto& value) -> double {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, PanelNode::Section>)
                return 26;
            else if constexpr (std::is_same_v<T, PanelNode::Item>)
                return 24;
            else if constexpr (std::is_same_v<T, PanelNode::Text>)
                return 20;
            else
                return 32;
        },
        node.value);
}

QString ExtensionPanelView::summary(const PanelNode& node)
{
    return std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, PanelNode::Section>)
                return value.title;
            else if constexpr (std::is_same_v<T, PanelNode::Item>)
                return value.detail ? value.text + QStringLiteral(", ") + *value.detail : value.text;
            else if constexpr (std::is_same_v<T, PanelNode::Text>)
                return value.text;
            else
                return value.label;
        },
        node.value);
}

// The pointer leads into `panels` and holds only until that list changes. It is null when no tab
// is selected or the selected name has gone.
const PanelEntry* ExtensionPanelView::selectedPanel() const
{
    if (!selectedTab)
        return nullptr;
    const auto found = std::ranges::find(panels, *selectedTab, &PanelEntry::name);
    return found == panels.end() ? nullptr : &*found;
}

// When the selected panel has disappeared, the first one takes over, or none if the list is empty.
// selectTab lays the lines out itself and renews m_shown, so the comparison after it finds no
// difference and only the height is fitted.
void ExtensionPanelView::panelsChanged()
{
    if (!selectedPanel())
        selectTab(panels.isEmpty() ? std::nullopt : std::optional(panels.first().name));
    if (shown() != m_shown)
        layOutLines(false);
    else
        fitHeight();
}

// Collects what the view depends on: names and captions of all tabs, but the tree of the selected
// panel alone. New content in a panel behind another tab therefore causes no layout unless its
// caption changes.
ExtensionPanelView::Shown ExtensionPanelView::shown() const
{
    Shown now;
    for (const PanelEntry& panel : panels)
        now.tabs << panel.name << caption(panel);
    if (const PanelEntry* panel = selectedPanel())
        now.tree = panel->tree;
    now.selected = selectedTab;
    return now;
}

void ExtensionPanelView::selectTab(const std::optional<QString>& name)
{
    if (name == selectedTab)
        return;
    selectedTab = name;
    // The cursor is an index into the lines of the old tab and means nothing in the new one.
    m_cursor.reset();
    rebuildLines();
}

// A new look (theme, scale) comes this way: everything is drawn anew.
void ExtensionPanelView::rebuildLines()
{
    layOutLines(true);
}

// Rebuilds tabs and lines from the current panels and fold states. With repaintAll false it tries
// to repaint only what differs, which needs the old lines and the old tree side by side.
void ExtensionPanelView::layOutLines(bool repaintAll)
{
    // The old lines point into the old tree: both stay until they are compared.
    const QList<Line> old = std::exchange(m_lines, {});
    m_lines.reserve(old.size());
    // oldShown now owns the nodes that `old` points to, so it must live until updateChangedLines
    // has returned.
    std::optional<Shown> oldShown = std::exchange(m_shown, shown());
    const bool sameTabs = oldShown && oldShown->tabs == m_shown->tabs && oldShown->selected == m_shown->selected;
    if (!sameTabs || m_tabRects.isEmpty())
        m_tabRects = measureTabs();
    double y = firstLineY;
    // The lines are built from the copy in m_shown and not from `panels`, because their node
    // pointers must survive until the next layout even if the host replaces the panels.
    if (const PanelEntry* panel = selectedPanel())
        layOut(std::as_const(m_shown->tree).nodes, 0, panel->name, y);
    const std::optional<int> cursor = m_cursor;
    const std::optional<int> hovered = m_hovered;
    // The cursor stays at its index when content changes, but is dropped if that line is gone or
    // has become plain text, which cannot be selected.
    if (m_cursor && (*m_cursor >= m_lines.size() || isText(*m_lines[*m_cursor].node)))
        m_cursor.reset();
    if (m_hovered && *m_hovered >= m_lines.size())
        m_hovered.reset();
    m_contentBottom = y + 6;
    fitHeight();
    // The line comparison knows nothing of tabs, cursor or hover, so a change in one of them calls
    // for a full repaint.
    if (!repaintAll && sameTabs && cursor == m_cursor && hovered == m_hovered)
        updateChangedLines(old);
    else
        update();
    // A panel of thousands of lines is as many small parts to free: they go
    // in the background, off the thread that repaints.
    if (oldShown)
        QThreadPool::globalInstance()->start([oldShown = std::move(oldShown)]() mutable { oldShown.reset(); });
}

bool ExtensionPanelView::looksAlike(const Line& a, const Line& b) const
{
    // The check that both nodes are of the same kind must come first: std::get below would throw
    // on a different alternative.
    if (a.y != b.y || a.height != b.height || a.depth != b.depth || a.node->value.index() != b.node->value.index())
        return false;
    // A section's line shows its title and whether it is open, not what it holds.
    if (const auto* section = std::get_if<PanelNode::Section>(&a.node->value))
        return section->title == std::get<PanelNode::Section>(b.node->value).title && a.expanded == b.expanded;
    return *a.node == *b.node;
}

// Repaints only the runs of lines that look different from before: a panel
// sent again with one changed line repaints that line.
void ExtensionPanelView::updateChangedLines(const QList<Line>& old)
{
    const double s = currentUIScale();
    const auto repaint = [&](double top, double bottom) {
        // toAlignedRect rounds outwards, so fractional scales leave no stale edge: at 1.25 a line
        // from 58 to 78 covers 72.5 to 97.5, and pixels 72 to 98 are repainted.
        update(QRectF(0, top * s, width(), (bottom - top) * s).toAlignedRect());
    };
    std::optional<double> runTop;
    double runBottom = 0;
    // Runs to the end of the longer list, because lines that have vanished must be painted over
    // too.
    const qsizetype count = std::max(old.size(), m_lines.size());
    for (qsizetype i = 0; i < count; ++i) {
        const bool inOld = i < old.size();
        const bool inNew = i < m_lines.size();
        if (inOld && inNew && looksAlike(old[i], m_lines[i])) {
            // A line that looks the same closes the run before it, and the exchange clears runTop
            // for the next one.
            if (runTop)
                repaint(*std::exchange(runTop, std::nullopt), runBottom);
            continue;
        }
        // With the line present in both lists, the run spans both positions; with it in one list,
        // both references name that same line.
        const Line& line = inNew ? m_lines[i] : old[i];
        const Line& other = inOld ? old[i] : m_lines[i];
        if (!runTop)
            runTop = std::min(line.y, other.y);
        runBottom = std::max(line.y + line.height, other.y + other.height);
    }
    if (runTop)
        repaint(*runTop, runBottom);
}

void ExtensionPanelView::fitHeight()
{
    const int content = int(std::ceil(m_contentBottom * currentUIScale()));
    // The scroll area sizes the view from its minimum: the lines scroll, and
    // a short panel still fills the column.
    setMinimumHeight(content);
    // A content of 150 pixels in a parent 400 high gives a view 400 high; a content of 900 gives
    // 900 and scrolls.
    const int h = parentWidget() ? std::max(content, parentWidget()->height()) : content;
    if (height() != h)
        resize(width(), h);
}

// Walks the tree depth first and appends a line per visible node, with `y` running on through the
// recursion. From y 40, an open section with two items puts the section at 40, the items at 66 and
// 90 and the next node at 114. Children of a closed section get no line at all.
void ExtensionPanelView::layOut(const QList<PanelNode>& nodes, int depth, const QString& parentKey, double& y)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const PanelNode& node = nodes[i];
        const double height = lineHeight(node);
        m_lines.append(Line{&node, parentKey, i, depth, y, height});
        y += height;
        if (const auto* section = std::get_if<PanelNode::Section>(&node.value)) {
            // The section's key serves as parentKey for its children. It and `expanded` must be
            // handled before the recursion, since last() names another line afterwards.
            const QString key = m_lines.last().key();
            m_lines.last().expanded = isExpanded(node, key);
            if (m_lines.last().expanded)
                layOut(section->children, depth + 1, key, y);
        }
    }
}

bool ExtensionPanelView::isExpanded(const PanelNode& node, const QString& key) const
{
    const auto* section = std::get_if<PanelNode::Section>(&node.value);
    // m_toggled records departures from the default the panel was sent with. A section sent open
    // and toggled is closed; one sent collapsed and toggled is open. Other nodes answer false.
    return section && (!section->collapsed != m_toggled.contains(key));
}

QList<QRectF> ExtensionPanelView::tabRects() const
{
    return m_tabRects;
}

// Uses the face of the selected tab for all tabs, so selecting another one shifts none of them.
// Captions 40 and 30 wide give tabs at x 4 with width 56 and at x 60 with width 46. The list runs
// parallel to `panels`, and drawing and clicking rely on that.
QList<QRectF> ExtensionPanelView::measureTabs() const
{
    const QFont font = monoFont(true, 11);
    QList<QRectF> rects;
    double x = 4;
    for (const PanelEntry& panel : panels) {
        const double width = TextMeasureCache::advance(font, caption(panel)) + 16;
        rects.append(QRectF(x, 0, width, tabStripHeight));
        x += width;
    }
    return rects;
}

QRectF ExtensionPanelView::lineRect(int index) const
{
    const Line& line = m_lines[index];
    // The width is divided by the scale because lines are kept in unscaled units while width() is
    // in widget pixels.
    return QRectF(0, line.y, width() / currentUIScale(), line.height);
}

// Expects a point already divided by the scale. QRectF::contains includes the edges, so a point on
// the border of two lines belongs to the upper one.
std::optional<int> ExtensionPanelView::lineIndex(QPointF logical) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (lineRect(i).contains(logical))
            return i;
    return std::nullopt;
}

void ExtensionPanelView::switchTab(int delta)
{
    const auto found = selectedTab ? std::ranges::find(panels, *selectedTab, &PanelEntry::name) : panels.end();
    if (found == panels.end())
        return;
    // Stops at the first and last tab instead of wrapping; there the same name comes out and
    // selectTab does nothing.
    const auto index = std::clamp(int(found - panels.begin()) + delta, 0, int(panels.size()) - 1);
    selectTab(panels[index].name);
}

void ExtensionPanelView::moveCursor(int delta)
{
    QList<int> selectable;
    for (int i = 0; i < m_lines.size(); ++i)
        if (!isText(*m_lines[i].node))
            selectable.append(i);
    if (selectable.isEmpty())
        return;
    const qsizetype position = m_cursor ? selectable.indexOf(*m_cursor) : -1;
    if (position >= 0)
        m_cursor = selectable[std::clamp(int(position) + delta, 0, int(selectable.size()) - 1)];
    else
        m_cursor = delta < 1 ? selectable.last() : selectable.first();
    const double s = currentUIScale();
    const QRectF r = lineRect(*m_cursor);
    // Inside a QScrollArea the view's parent is the viewport and the area is one level up. Half
    // the row's height as margin around its centre brings the whole row into view.
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr)
        area->ensureVisible(int(r.center().x() * s), int(r.center().y() * s), 0, int(std::ceil(r.height() * s / 2)));
    update();
    // Tells assistive tools that the value, the cursor line's summary, has changed.
    QAccessibleValueChangeEvent event(this, accessibleValue().value_or(QString()));
    QAccessible::updateAccessibility(&event);
}

void ExtensionPanelView::activate(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    const Line& line = m_lines[index];
    if (std::holds_alternative<PanelNode::Section>(line.node->value)) {
        const QString key = line.key();
        // remove answers whether the key was there, so the pair of lines flips it.
        if (!m_toggled.remove(key))
            m_toggled.insert(key);
        // This replaces m_lines, after which `line` refers to nothing; hence the copied key and
        // the immediate return.
        layOutLines(false);
        return;
    }
    if (!selectedTab || !onAction)
        return;
    // An item runs the first of its actions, and the others are reached through actionMenu. An
    // item without actions does nothing.
    if (const auto* item = std::get_if<PanelNode::Item>(&line.node->value); item && !item->actions.isEmpty())
        onAction(*selectedTab, item->actions.first().id);
    else if (const auto* button = std::get_if<PanelNode::Button>(&line.node->value))
        onAction(*selectedTab, button->action);
}

// Answers null when the line offers no actions, so callers can test the result before popping up.
// The menu deletes itself when closed.
QMenu* ExtensionPanelView::actionMenu(int index)
{
    if (index < 0 || index >= m_lines.size() || !selectedTab)
        return nullptr;
    const auto* item = std::get_if<PanelNode::Item>(&m_lines[index].node->value);
    if (!item || item->actions.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ExtensionPanelView> self(this);
    for (const PanelAction& action : item->actions) {
        // An ampersand in an extension's label is a character, not a mnemonic.
        QAction* entry = menu->addAction(QString(action.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Tab and action are recorded when the menu is built, so a choice still goes to the panel
        // it was opened on if the selection changes meanwhile.
        entry->setData(QStringList{*selectedTab, action.id});
        connect(entry, &QAction::triggered, this, [self, entry] {
            const QStringList pair = entry->data().toStringList();
            if (self && self->onAction && pair.size() == 2)
                self->onAction(pair[0], pair[1]);
        });
    }
    return menu;
}

void ExtensionPanelView::popUpMenu(QMenu* menu, QPoint viewPoint)
{
    m_openMenu = menu;
    // popup returns at once, unlike exec, so events go on arriving while the menu is open.
    menu->popup(mapToGlobal(viewPoint));
}

QString ExtensionPanelView::accessibleLabel() const
{
    const PanelEntry* panel = selectedPanel();
    return localized("Extensions: ") + (panel ? caption(*panel) : QString());
}

std::optional<QString> ExtensionPanelView::accessibleValue() const
{
    if (!m_cursor)
        return std::nullopt;
    // The index needs no check here: layOutLines clears a cursor that no longer fits the lines.
    return summary(*m_lines[*m_cursor].node);
}

// ---- keys and mouse

void ExtensionPanelView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & countedModifiers;
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Alt+Return opens the action menu of the cursor line at its lower edge, converted from
    // unscaled units to pixels. The key counts as handled even when there is no menu.
    if (modifiers == Qt::AltModifier && key == Qt::Key_Return) {
        if (m_cursor) {
            if (QMenu* menu = actionMenu(*m_cursor)) {
                const double s = currentUIScale();
                popUpMenu(menu, QPoint(20, int(std::round(lineRect(*m_cursor).bottom() * s))));
            }
        }
        return;
    }
    // Other combinations go to the base class, so that shortcuts are not swallowed by the plain
    // keys below.
    if (modifiers != Qt::NoModifier)
        return ExtensionPanelBase::keyPressEvent(event);
    switch (key) {
    case Qt::Key_Left: switchTab(-1); return;
    case Qt::Key_Right: switchTab(1); return;
    case Qt::Key_Down: moveCursor(1); return;
    case Qt::Key_Up: moveCursor(-1); return;
    case Qt::Key_Space:
        if (m_cursor)
            activate(*m_cursor);
        return;
    default:
        if (isReturn) {
            if (m_cursor)
                activate(*m_cursor);
            return;
        }
        ExtensionPanelBase::keyPressEvent(event);
    }
}

void ExtensionPanelView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared before anything else, so a press on a tab or on text leaves no earlier line marked
    // as pressed.
    m_pressed.reset();
    const QPointF point = event->position() / currentUIScale();
    if (point.y() < tabStripHeight) {
        // A copy of the list, as selectTab below lays the view out again and replaces m_tabRects.
        const QList<QRectF> rects = tabRects();
        for (int i = 0; i < rects.size(); ++i) {
            if (rects[i].contains(point)) {
                selectTab(panels[i].name);
                break;
            }
        }
        return;
    }
    const std::optional<int> index = lineIndex(point);
    if (!index || isText(*m_lines[*index].node))
        return;
    // A press moves the cursor and marks the line; the action waits for the release.
    m_pressed = index;
    m_cursor = index;
    update();
}

void ExtensionPanelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    const int pressed = *m_pressed;
    // Cleared before activate, which may renumber the lines by folding a section.
    m_pressed.reset();
    update();
    // Acts only when the button is released over the line it was pressed on, so dragging away
    // cancels.
    if (lineIndex(event->position() / currentUIScale()) == pressed)
        activate(pressed);
}

void ExtensionPanelView::mouseMoveEvent(QMouseEvent* event)
{
    std::optional<int> index = lineIndex(event->position() / currentUIScale());
    // Plain text cannot be clicked, so it gets neither the hover look nor the pointing hand.
    if (index && isText(*m_lines[*index].node))
        index.reset();
    if (index)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Moves within the same line end here without a repaint.
    if (index == m_hovered)
        return;
    m_hovered = index;
    update();
}

void ExtensionPanelView::leaveEvent(QEvent*)
{
    m_hovered.reset();
    update();
}

void ExtensionPanelView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> index = lineIndex(QPointF(event->pos()) / currentUIScale());
    if (QMenu* menu = index ? actionMenu(*index) : nullptr)
        popUpMenu(menu, event->pos());
}

// The cursor line is drawn differently with and without focus, hence a repaint on both changes.
void ExtensionPanelView::focusInEvent(QFocusEvent*)
{
    update();
}

void ExtensionPanelView::focusOutEvent(QFocusEvent*)
{
    update();
}

// ---- drawing

void ExtensionPanelView::paintEvent(QPaintEvent* event)
{
    const double s = currentUIScale();
    QPainter painter(this);
    painter.fillRect(event->rect(), translucentPanel(ColorTheme::current()));
    const QRectF dirty(event->rect().x() / s, event->rect().y() / s, event->rect().width() / s,
                       event->rect().height() / s);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(s, s);
    drawTabs(painter, width() / s);
    const auto first = std::ranges::partition_point(m_lines, [&](const Line& line) { return line.y + line.height <= dirty.top(); });
    for (auto i = int(first - m_lines.begin()); i < m_lines.size() && m_lines[i].y < dirty.bottom(); ++i)
        drawLine(painter, i);
}

void ExtensionPanelView::drawTabs(QPainter& painter, double width) const
{
    drawHorizontalSeam(painter, 0, 28, width);
    const ColorTheme theme = ColorTheme::current();
    const QList<QRectF> rects = tabRects();
    for (int i = 0; i < panels.size(); ++i) {
        const bool selected = panels[i].name == selectedTab;
        // The cap sits 2 inside its tab at each side, so neighbouring caps stand 4 apart while the
        // clickable areas touch.
        const QRectF cap = drawKeyCap(painter, selected, std::nullopt,
                                      QRectF(rects[i].x() + 2, 5, rects[i].width() - 4, 22));
        drawCapLabel(painter, caption(panels[i]), monoFont(selected, 11),
                     selected ? textColor(KeyRole::neutral) : theme.muted, cap);
    }
}

void ExtensionPanelView::drawLine(QPainter& painter, int index) const
{
    const Line& line = m_lines[index];
    const QRectF r = lineRect(index);
    const bool text = isText(*line.node);
    // The cursor look takes precedence over hover, and plain text gets neither.
    if (!text && m_cursor == index) {
        const bool focused = hasFocus();
        drawRowBackground(painter, focused, focused, r);
    } else if (!text && m_hovered == index) {
        drawRowBackground(painter, false, false, r);
    }
    const bool emphasised = m_cursor == index || m_hovered == index;
    // Each level indents by 12: depth 0 starts at 12, depth 2 at 36.
    const double x = 12 + 12 * line.depth;
    const double m = r.center().y();
    const ColorTheme theme = ColorTheme::current();
    if (std::holds_alternative<PanelNode::Section>(line.node->value))
        drawSection(painter, line, r);
    else if (const auto* item = std::get_if<PanelNode::Item>(&line.node->value))
        drawItem(painter, *item, r, x, emphasised);
    else if (const auto* plain = std::get_if<PanelNode::Text>(&line.node->value))
        drawTextLine(painter, plain->text, monoFont(false, 11), plain->color ? themeColorText(*plain->color) : theme.muted,
                     QRectF(x, m - 8, std::max(r.right() - 10 - x, 0.0), 16));
    else if (const auto* button = std::get_if<PanelNode::Button>(&line.node->value))
        drawButton(painter, *button, r, x, m_pressed == index);
}

void ExtensionPanelView::drawSection(QPainter& painter, const Line& line, const QRectF& r) const
{
    const auto& section = std::get<PanelNode::Section>(line.node->value);
    const double x = 12 + 12 * line.depth;
    const double m = r.center().y();
    const ColorTheme theme = ColorTheme::current();
    // The chevron's box runs from x - 6 to x + 10, and the title follows at x + 14.
    drawDisclosureChevron(painter, line.expanded, theme.muted, QRectF(x - 6, m - 8, 16, 16));
    QFont font = monoFont(true, 11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    drawTextLine(painter, section.title.toUpper(), font, theme.accentText,
                 QRectF(x + 14, m - 8, std::max(r.right() - 10 - (x + 14), 0.0), 16));
}

void ExtensionPanelView::drawItem(QPainter& painter, const PanelNode::Item& item, const QRectF& r, double x,
                                  bool emphasised) const
{
    const ColorTheme theme = ColorTheme::current();
    const double m = r.center().y();
    if (item.color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorFill(*item.color));
        painter.drawEllipse(QRectF(x, m - 4, 8, 8));
    }
    double limit = r.right() - 10;
    if (item.detail && !item.detail->isEmpty()) {
        const QFont font = monoFont(false, 10.5);
        // The detail takes at most 40% of the row, so the main text keeps room. In a row 300 wide
        // a detail of 200 is cut to 120 and spans 170 to 290; the item's text then ends at 162,
        // leaving a gap of 8.
        const double w = std::min(0.4 * r.width(), TextMeasureCache::advance(font, *item.detail));
        drawTextLine(painter, *item.detail, font, theme.muted, QRectF(r.right() - 10 - w, m - 7, w, 14));
        limit = r.right() - 18 - w;
    }
    // The text starts at x + 14 with or without a coloured dot, which keeps items lined up.
    drawTextLine(painter, item.text, monoFont(false, 12), emphasised ? theme.fg : theme.sub,
                 QRectF(x + 14, m - 8, std::max(limit - (x + 14), 0.0), 16));
}

void ExtensionPanelView::drawButton(QPainter& painter, const PanelNode::Button& button, const QRectF& r, double x,
                                    bool pressed) const
{
    // The cap leaves 4 free above and below, so a 32 high line holds a 24 high key.
    const QRectF cap = drawKeyCap(painter, pressed, std::nullopt,
                                  QRectF(x, r.y() + 4, std::max(r.right() - 10 - x, 0.0), r.height() - 8));
    drawCapLabel(painter, button.label, monoFont(false, 11), textColor(KeyRole::neutral), cap);
}

}  // namespace quenmar
