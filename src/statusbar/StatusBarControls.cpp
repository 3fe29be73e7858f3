// The left end of the status bar: the layout key and its menu, the column
// stepper, the split key of the free layout and the toggle keys.
#include "statusbar/StatusBarView.h"

#include "model/Settings.h"
#include "platform/Localized.h"
#include "statusbar/BarText.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeColors.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace quenmar {

namespace {

// As a maximum width this keeps barText::draw from cutting; the keys are sized to their text
// beforehand.
constexpr double unlimited = std::numeric_limits<double>::max();

QString onOff(bool on) { return on ? localized("an") : localized("aus"); }

QString modeTitle(LayoutMode mode) { return localized(layoutModeTitle(mode).data()); }

// Centres a cap of height 20 in the bar: a content area from 0 to 28 gives a top of 4.
double keyTop(const QRectF& content) { return snapToPoint(content.center().y() - 10); }

// The clickable area is as wide as the cap but as high as the bar, so a click just above or below
// the key still counts.
QRectF region(const QRectF& cap, const QRectF& content)
{
    return QRectF(cap.left(), content.top(), cap.width(), content.height());
}

}  // namespace

// Paints the keys from left to right. x is the left edge of the next key, and each helper moves it
// on past its own cap and gap. Every key also adds a hit region as it is painted, which
// mousePressEvent and accessibleElements read later. The result is the right end of the row.
double StatusBarView::drawLayoutControls(QPainter& painter, const QRectF& content)
{
    const ColorTheme theme = ColorTheme::current();
    const QString layoutLabel = localized("Layout");
    const QRectF layoutCap(6, keyTop(content), 26, 20);
    const QRectF face = drawKeyCap(painter, isPressed(layoutLabel), std::nullopt, layoutCap);
    // The icon is centred on the face that drawKeyCap returns, not on the cap passed in, so the
    // two stay aligned.
    drawLayoutIcon(painter, layoutMode, theme.sub,
                   QRectF(snapToPoint(face.center().x() - 5), snapToPoint(face.center().y() - 5), 10, 10));
    // The menu point is stored in logical points: the key's left edge at the bottom of the bar.
    // showLayoutMenu scales it.
    m_hitRects << HitRegion{region(layoutCap, content), layoutLabel, modeTitle(layoutMode),
                            [view = QPointer(this), at = QPointF(layoutCap.left(), content.bottom())] {
                                if (view)
                                    view->showLayoutMenu(at);
                            }};
    double x = layoutCap.right() + 4;

    // The grid stepper goes down to 0, which means automatic, while the scroll stepper stops at 1.
    // Layouts other than these three get no extra key.
    if (layoutMode == LayoutMode::grid)
        drawStepper(painter, x, content, gridColumns, 0, &StatusBarView::onGridColumns);
    else if (layoutMode == LayoutMode::scroll)
        drawStepper(painter, x, content, scrollColumns, 1, &StatusBarView::onScrollColumns);
    else if (layoutMode == LayoutMode::custom)
        drawSplitKey(painter, x, content);

    const auto text = [&](const QString& word, const QColor& color) { return barText::styled(word, true, 10, color); };
    // A held key is filled with a theme colour, so its text takes a colour readable on that fill
    // and not the muted one.
    const auto held = [&](const QString& word, const QColor& fill) { return text(word, readableTextColor(fill)); };
    drawTextKey(painter, x, content,
                {autoMode ? held(QStringLiteral("AUTO"), theme.waiting) : text(QStringLiteral("AUTO"), theme.muted),
                 autoMode ? std::optional(theme.waiting) : std::nullopt, localized("Auto-Modus"), onOff(autoMode),
                 callField(&StatusBarView::onToggleAuto)});
    drawTextKey(painter, x, content,
                {sync ? held(QStringLiteral("SYNC"), theme.error) : text(QStringLiteral("SYNC"), theme.muted),
                 sync ? std::optional(theme.error) : std::nullopt, QStringLiteral("Sync"), onOff(sync),
                 callField(&StatusBarView::onToggleSync)});
    // Here the fill marks the exception: grouping on looks like a plain key, grouping off is the
    // filled one. The spoken value still reports whether grouping is on.
    drawTextKey(painter, x, content,
                {grouped ? text(QStringLiteral("GRP"), theme.muted) : held(localized("FLACH"), theme.sub),
                 grouped ? std::nullopt : std::optional(theme.sub), localized("Gruppierung nach Projekt"),
                 onOff(grouped), callField(&StatusBarView::onToggleGrouping)});
    // With sorting off the key shows the neutral word, but its spoken value is "aus" and not that
    // word.
    const QString sortWord = sort == SidebarSort::Mode::alpha    ? QStringLiteral("A–Z")
                             : sort == SidebarSort::Mode::status ? QStringLiteral("STATUS")
                                                                 : QStringLiteral("SORT");
    const bool sorted = sort != SidebarSort::Mode::off;
    drawTextKey(painter, x, content,
                {sorted ? held(sortWord, theme.sub) : text(sortWord, theme.muted),
                 sorted ? std::optional(theme.sub) : std::nullopt, localized("Sortierung"),
                 sorted ? sortWord : localized("aus"), callField(&StatusBarView::onCycleSort)});
    drawZoomKey(painter, x, content);
    // Takes back the gap left after the last key.
    return x - 4;
}

// Sizes the cap to its text with 8 on either side and leaves x 4 beyond it: a text 40 wide at x =
// 100 fills 100 to 156, and the next key starts at 160.
void StatusBarView::drawTextKey(QPainter& painter, double& x, const QRectF& content, const Key& key)
{
    const QRectF cap(x, keyTop(content), barText::width(key.text) + 16, 20);
    // A key with a fill is drawn as pressed for as long as its state is on, not just during a
    // click.
    const QRectF face = drawKeyCap(painter, key.fill || isPressed(key.label), key.fill, cap);
    barText::draw(painter, key.text, face.left() + 8, face.center().y(), unlimited);
    m_hitRects << HitRegion{region(cap, content), key.label, key.value, key.action};
    x = cap.right() + 4;
}

// Draws "‹", the count and "›". The targets are worked out while painting, so the keys rely on a
// repaint after each change to step further.
void StatusBarView::drawStepper(QPainter& painter, double& x, const QRectF& content, int count, int lowest,
                                std::function<void(int)> StatusBarView::* field)
{
    const ColorTheme theme = ColorTheme::current();
    // Binds a target value to the callback member. View and callback are checked at the click,
    // since either may be missing by then.
    const auto report = [view = QPointer(this), field](int value) {
        return [view, field, value] {
            if (view && view->*field)
                (view->*field)(value);
        };
    };
    const StyledText value = count > 0 ? barText::styled(localized("%1 SP").arg(count), true, 10, theme.fg)
                                       : barText::styled(localized("AUTO SP"), true, 10, theme.muted);
    const QString spoken = count > 0 ? QString::number(count) : localized("automatisch");
    // Both keys speak the current count as their value, not the target they would set.
    const auto stepKey = [&](double left, const QString& glyph, const QString& label, int target) {
        const StyledText text = barText::styled(glyph, true, 12, theme.sub);
        const QRectF cap(left, keyTop(content), barText::width(text) + 12, 20);
        const QRectF face = drawKeyCap(painter, isPressed(label), std::nullopt, cap);
        barText::draw(painter, text, face.left() + 6, face.center().y(), unlimited);
        m_hitRects << HitRegion{region(cap, content), label, spoken, report(target)};
        return cap;
    };
    // Targets are clamped, not disabled: at the lowest count "‹" reports the same count again, and
    // "›" does so at Settings::maxColumns. A count of 3 offers 2 and 4.
    const QRectF less = stepKey(x, QStringLiteral("‹"), localized("Weniger Spalten"), std::max(lowest, count - 1));
    barText::draw(painter, value, less.right() + 6, less.center().y() - 1, unlimited);
    // The 12 covers the space of 6 on either side of the value.
    const QRectF more = stepKey(less.right() + 12 + barText::width(value), QStringLiteral("›"),
                                localized("Mehr Spalten"), std::min(Settings::maxColumns, count + 1));
    x = more.right() + 4;
}

void StatusBarView::drawSplitKey(QPainter& painter, double& x, const QRectF& content)
{
    const ColorTheme theme = ColorTheme::current();
    QString word = localized("TEILT AUTO");
    QString value = localized("automatisch");
    // A click moves on from a to r to d and back to a. This default closes the circle after d, and
    // also brings any other value back to a.
    QChar next = QLatin1Char('a');
    if (split == u'a') {
        next = QLatin1Char('r');
    } else if (split == u'r') {
        word = localized("TEILT →");
        value = localized("rechts");
        next = QLatin1Char('d');
    } else if (split == u'd') {
        word = localized("TEILT ↓");
        value = localized("unten");
    }
    drawTextKey(painter, x, content,
                {barText::styled(word, true, 10, split == u'a' ? theme.muted : theme.fg), std::nullopt,
                 localized("Nächste Kachel teilt"), value, [view = QPointer(this), next] {
                     if (view && view->onSplit)
                         view->onSplit(next);
                 }});
}

std::unique_ptr<QMenu> StatusBarView::layoutMenu() const
{
    auto menu = std::make_unique<QMenu>();
    // An action group is exclusive by default, so one mode at most is checked. The menu owns the
    // group, and both go together.
    auto* group = new QActionGroup(menu.get());
    for (const LayoutMode mode : allLayoutModes) {
        QAction* action = menu->addAction(layoutMenuIcon(mode), modeTitle(mode));
        action->setCheckable(true);
        action->setChecked(mode == layoutMode);
        // The mode is stored under its raw name; the handler takes a copy of that text and
        // pickLayout turns it back into a mode.
        action->setData(QString::fromLatin1(rawValue(mode).data(), qsizetype(rawValue(mode).size())));
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                [view = QPointer(const_cast<StatusBarView*>(this)), raw = action->data().toString()] {
                    if (view)
                        view->pickLayout(raw);
                });
    }
    return menu;
}

void StatusBarView::showLayoutMenu(QPointF logicalPoint)
{
    const double scale = currentUIScale();
    // Kept in a local because exec returns only after the menu has closed; the menu is then
    // deleted.
    std::unique_ptr<QMenu> menu = layoutMenu();
    menu->exec(mapToGlobal((logicalPoint * scale).toPoint()));
}

void StatusBarView::mousePressEvent(QMouseEvent* event)
{
    // Hit regions are in logical points and the event in widget pixels, so the position is divided
    // by the scale: 150 at a scale of 1.5 looks up 100.
    const HitRegion* hit = HitRegion::at(m_hitRects, event->position() / currentUIScale());
    // Accepted before the lookup, so a click between the keys is not passed on to the parent
    // widget either.
    event->accept();
    if (!hit)
        return;
    // The action may redraw, which rebuilds the regions: keep a copy.
    const HitRegion region = *hit;
    // The press is noted and a repaint requested before the action runs, because an action can
    // block for a while, as the layout menu does.
    press(region.label);
    update();
    if (region.action)
        region.action();
}

QList<A11yElement*> StatusBarView::accessibleElements()
{
    // Brings the elements in line with the regions of the last painting, passing in the previous
    // list.
    m_a11y = A11yElement::sync(this, m_a11y, m_hitRects);
    const std::optional<QString> focused = keyFocus();
    for (A11yElement* element : std::as_const(m_a11y))
        element->setFocused(focused == element->key());
    // The status display has no hit region, so it gets an element of its own, created on first use
    // and configured anew on each call.
    if (!m_statusA11y)
        m_statusA11y = A11yElement::reuse(QStringLiteral("status-display"), {});
    const double s = currentUIScale();
    const QRectF& r = m_status.rect;
    m_statusA11y->setRole(QAccessible::StaticText);
    // The rectangle is scaled to widget pixels here, because m_status.rect is in logical points.
    // The status element has no action and comes last in the returned list.
    m_statusA11y->configure(this, localized("Status"), m_status.text,
                            QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), {}, nullptr);
    return m_a11y + QList<A11yElement*>{m_statusA11y};
}

void StatusBarView::pickLayout(const QString& rawName)
{
    // A name that matches no mode is ignored, as is a pick while no callback is set.
    const auto mode = layoutModeFromRawValue(rawName.toStdString());
    if (mode && onPickLayout)
        onPickLayout(*mode);
}

}  // namespace quenmar
