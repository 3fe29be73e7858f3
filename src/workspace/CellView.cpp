/*
 * Draws one session tile from a stored State and keeps its animated and accessible parts in step
 * with it. setState compares, stores, refreshes the decorations and asks for a repaint; paintEvent
 * then paints background, header, content, highlight and border in that order. content() picks one
 * kind of body, and both caption() and drawContent() follow that choice. Header and content are
 * laid out in logical units under a scaled painter, while the terminal frame, the mask and the
 * border are in widget pixels. clipPath() supplies one shape for painting and for the widget mask.
 */
#include "workspace/CellView.h"

#include "model/PathNames.h"

#include "model/Settings.h"
#include "platform/DifferentiateWithoutColorSetting.h"
#include "platform/Localized.h"
#include "sessions/QuenmarTerminalView.h"
#include "ui/CapsText.h"
#include "ui/ColorTheme.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/Icons.h"
#include "ui/MonoFont.h"
#include "ui/Painters.h"
#include "ui/SpokenState.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeNotifier.h"
#include "ui/VisibleSymbols.h"
#include "workspace/DrawnText.h"
#include "workspace/WorkspaceView.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quenmar {

namespace {

// The dark overlay of the content area, used at reduced alpha.
QColor shade(double alpha)
{
    QColor color(17, 17, 27);
    color.setAlphaF(alpha);
    return color;
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    auto channel = [t](double a, double b) { return a + (b - a) * t; };
    QColor result;
    result.setRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                   channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
    return result;
}

QString homeAbbreviated(const QString& path)
{
    return abbreviateHome(path);
}

// Combines the subpaths by exclusive or, so an area inside two of them drops out: a piece laid
// over a corner of the tile's rectangle cuts that corner away. Coordinates are rounded to whole
// pixels on the way.
QRegion evenOddRegion(const QPainterPath& path)
{
    QRegion region;
    for (const QPolygonF& polygon : path.toSubpathPolygons())
        region ^= QRegion(polygon.toPolygon(), Qt::OddEvenFill);
    return region;
}

}  // namespace

CellView::CellView(const Session& session, QWidget* parent)
    : QWidget(parent),
      m_breathing(this)
{
    installDrawnViewAccessible<CellView, QAccessible::Grouping>();
    m_state.session = session;
    m_state.groupColor = ColorTheme::current().muted;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setGeometry(0, 0, 0, 0);
    // Border and dot colours come from the theme, so they are worked out again although the state
    // is the same.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        updateDecorations();
        update();
    });
    updateDecorations();
}

// Runs before the base destructor deletes the children, so a terminal detached here survives
// without a parent, and its lender has to own it from then on. The search returns its own list, so
// changing parents inside the loop does not disturb it.
CellView::~CellView()
{
    // A borrowed terminal must outlive the tile: Qt would delete it with us.
    for (auto* terminal : findChildren<QuenmarTerminalView*>(Qt::FindDirectChildrenOnly))
        terminal->setParent(nullptr);
}

void CellView::setState(const State& state)
{
    if (state == m_state)
        return;
    // Stored first, because the decorations read status, title and focus from m_state.
    m_state = state;
    updateDecorations();
    update();
}

void CellView::setModuleCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    applyMask();
    update();
}

// The path is in the tile's own coordinates and takes precedence over the corner radius; nullopt
// brings the rounded clip back. A resize reuses the path unchanged, so a shape that depends on the
// size must be set again by the caller.
void CellView::setModuleMask(const std::optional<QPainterPath>& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    applyMask();
    update();
}

// Rounded to whole pixels: at scale 1.25 the 26 units become 32.5 and then 33.
double CellView::headerHeight() const
{
    return m_state.headerHidden ? 0.0 : std::round(26.0 * currentUIScale());
}

QRectF CellView::bodyRect() const
{
    const double header = headerHeight();
    return {0, header, double(width()), std::max(0.0, height() - header)};
}

// With padding 4, scale 1 and a 400 × 300 tile the frame is (6, 30, 388, 264), which leaves 6
// pixels at the left, right and bottom. A hidden header moves the top to 6 and the height to 288.
// Too small a tile gives a zero size, not a negative one.
QRect CellView::terminalFrame() const
{
    const double p = Settings::terminalPadding();
    const double top = m_state.headerHidden ? 2.0 : headerHeight();
    const QRectF frame(p + 2, top + p, std::max(0.0, width() - 4 - 2 * p), std::max(0.0, height() - top - 2 * p - 2));
    return frame.toAlignedRect();
}

// Asks the child list itself, so mounting or removing a terminal changes content() and the
// background without a new State.
bool CellView::holdsTerminal() const
{
    return findChild<QuenmarTerminalView*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// A custom name that is set wins over the default title even when it is empty.
QString CellView::title() const
{
    return visibleSymbols(m_state.session.customName.value_or(m_state.session.defaultTitle()));
}

// Dividing by the scale turns the widget width into the header's logical units. At 400 units the
// buttons start at 376, 356, 336 and 316, so the leftmost begins 84 from the right edge, the space
// drawHeader reserves on hover.
QRectF CellView::closeButtonRect() const
{
    return {width() / currentUIScale() - 24, 5, 16, 16};
}

QRectF CellView::renameButtonRect() const
{
    return closeButtonRect().translated(-20, 0);
}

QRectF CellView::deselectButtonRect() const
{
    return closeButtonRect().translated(-40, 0);
}

QRectF CellView::zoomButtonRect() const
{
    return closeButtonRect().translated(-60, 0);
}

// The first match wins, so a focused tile with a fault shows the error colour and is marked as
// focused by its width alone. Any exit code counts, 0 included, because the test is whether one is
// present. Waiting needs an attached session; the error status does not.
QColor CellView::borderColor() const
{
    const ColorTheme theme = ColorTheme::current();
    const SessionStatus status = m_state.session.status();
    if (m_state.dropTarget)
        return theme.fg;
    if (m_state.missingFolder || m_state.exitCode)
        return theme.error;
    if (m_state.focused)
        return theme.fg;
    if (status == SessionStatus::waiting && m_state.attached)
        return theme.waiting;
    if (status == SessionStatus::error)
        return theme.error;
    return withAlpha(Qt::black, theme.dark ? 0.6 : 0.13);
}

double CellView::borderWidth() const
{
    return m_state.focused || m_state.dropTarget ? 2.0 : 1.0;
}

QColor CellView::shownBorderColor() const
{
    if (!m_borderMoving)
        return m_borderTo;
    const double t = AnimationClock::shared().progress(m_borderStart, borderTransition);
    return blend(m_borderFrom, m_borderTo, t);
}

// An empty result means the dot stands still: drawHeader then draws it itself, and otherwise
// leaves it to m_breathing, so the dot is not painted twice. An idle session still breathes while
// a shell runs in it.
std::optional<QColor> CellView::breathingColor() const
{
    if (m_state.headerHidden || !m_state.attached)
        return std::nullopt;
    const SessionStatus status = m_state.session.status();
    const bool shell = m_state.session.hasRunningShell;
    if (status == SessionStatus::running || (status == SessionStatus::idle && shell))
        return statusColor(status, true, shell);
    return std::nullopt;
}

// What the workspace's layout pass would do in AppKit before each redraw:
// the breathing dot, the frame's colour and the accessible name follow the
// state at once.
void CellView::updateDecorations()
{
    QHash<QString, BreathingDots::Dot> dots;
    if (auto color = breathingColor()) {
        const double s = currentUIScale();
        const QRectF r = dotRectLogical;
        dots.insert(u"head"_qs, {QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), *color});
    }
    // Passed on even when empty, so m_breathing also learns that no dot is left.
    m_breathing.update(dots);
    startBorderTransition();
    if (accessibleName() != title())
        setAccessibleName(title());
}

// The width changes at once and only the colour moves. The first call adopts its colour without a
// transition, and an unchanged target returns early, so a new State with, say, another age text
// does not restart a running transition.
void CellView::startBorderTransition()
{
    const QColor target = borderColor();
    m_borderWidth = borderWidth();
    if (m_borderSet && target == m_borderTo)
        return;
    if (!m_borderSet) {
        m_borderSet = true;
        m_borderTo = target;
        return;
    }
    // Must be read before m_borderTo and m_borderStart change, since the shown colour is computed
    // from both. A change in mid-transition thus goes on from the colour on screen instead of
    // jumping.
    m_borderFrom = shownBorderColor();
    m_borderTo = target;
    m_borderStart = AnimationClock::shared().now();
    m_borderMoving = true;
    // The repaint is only scheduled here, so after the last tick it finds m_borderMoving already
    // false and paints the exact target colour.
    auto frame = [this] {
        update();
        if (AnimationClock::shared().progress(m_borderStart, borderTransition) >= 1.0) {
            m_borderMoving = false;
            AnimationClock::shared().unsubscribe(this);
        }
    };
    AnimationClock::shared().subscribe(this, frame);
    if (AnimationClock::reduceMotion())
        frame();
}

// A mask comes before the radius, and the plain rectangle is the fallback.
QPainterPath CellView::clipPath() const
{
    const QRectF bounds = rect();
    if (m_mask)
        return *m_mask;
    QPainterPath path;
    if (m_cornerRadius > 0)
        return moduleCornerPath(false, bounds, m_cornerRadius);
    path.addRect(bounds);
    return path;
}

// The terminal is a child widget, so only a widget mask clips it to the
// rounded or cut corner; it is set only when its shape changes.
void CellView::applyMask()
{
    if (!m_mask && m_cornerRadius <= 0) {
        if (m_maskApplied) {
            clearMask();
            m_maskApplied = false;
            m_appliedMask = QRegion();
        }
        return;
    }
    QPainterPath path = clipPath();
    path.setFillRule(Qt::OddEvenFill);
    const QRegion region = evenOddRegion(path);
    // Resizing and both setters end up here, so an unchanged region is not handed to Qt again.
    if (m_maskApplied && region == m_appliedMask)
        return;
    setMask(region);
    m_appliedMask = region;
    m_maskApplied = true;
}

// The rounded shape is built from the current size and has to follow it.
void CellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyMask();
}

// Ignoring the event and returning false lets Qt offer it to the parent widget, and the default
// handlers of QWidget never see it. Events that the terminal itself ignores take the same way.
bool CellView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // The workspace hit-tests header and frame itself.
        event->ignore();
        return false;
    default:
        return QWidget::event(event);
    }
}

void CellView::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    const double s = currentUIScale();
    const ColorTheme theme = ColorTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clipPath());

    QPainterPath background;
    background.addRect(rect());
    // The second rectangle makes a hole under the odd-even rule, so the translucent tile colour is
    // not laid beneath the terminal.
    if (holdsTerminal()) {
        background.addRect(terminalFrame());
        background.setFillRule(Qt::OddEvenFill);
    }
    painter.fillPath(background, withAlpha(theme.bg, Settings::tilesOpacity()));

    const double header = headerHeight();
    if (!m_state.headerHidden) {
        painter.save();
        painter.scale(s, s);
        drawHeader(painter, QRectF(0, 0, width() / s, header / s));
        painter.restore();
        // Painted after the restore, because updateDecorations has already scaled the dot's
        // rectangle; inside the scaled block it would be scaled twice.
        m_breathing.paint(painter);
    }
    const QRectF body = bodyRect();
    painter.save();
    // Moved by the header's height in pixels before scaling. At scale 2 a tile 300 high has a
    // 52-pixel header and 248 pixels of body, which drawContent sees as 124 units from 0.
    painter.translate(0, header);
    painter.scale(s, s);
    drawContent(painter, QRectF(0, 0, body.width() / s, body.height() / s));
    painter.restore();

    drawHighlight(painter);
    drawBorder(painter);
}

void CellView::drawHeader(QPainter& painter, const QRectF& rect) const
{
    const ColorTheme theme = ColorTheme::current();
    const double w = rect.width();
    painter.fillRect(rect, theme.surface);
    drawHorizontalSeam(painter, 0, rect.height() - 2 / currentUIScale(), w);

    const Session& session = m_state.session;
    if (!breathingColor()) {
        drawStatusDot(painter, session.status(), m_state.attached,
                      statusColor(session.status(), m_state.attached, session.hasRunningShell),
                      DifferentiateWithoutColorSetting::enabled(), dotRectLogical);
    }

    const QFont ageFont = cachedMonoFont(false, 10.5);
    const QString& age = m_state.age;
    const double a = textWidth(ageFont, age);
    // Space is given away from the right. With a width of 400, an age 30 wide, hover and zoom, the
    // age starts at 277, the badge covers 253 to 269, and 222 units remain for the title row,
    // which runs from 24 to 246.
    const double buttons = m_state.hovered ? 84 : 0;
    double reserved = buttons;
    if (m_state.zoomed) {
        const QRectF badge(w - reserved - 9 - a - 8 - 16, 5, 16, 16);
        painter.fillRect(badge, theme.waiting);
        const QFont badgeFont = cachedMonoFont(true, 11);
        const QString z = u"Z"_qs;
        drawTextAt(painter, QPointF(badge.center().x() - textWidth(badgeFont, z) / 2, badge.top() + 1), z, badgeFont,
                   readableTextColor(theme.waiting));
        reserved += 24;
    }
    drawTitleRow(painter, std::max(0.0, w - 24 - a - reserved - 16));
    drawTextAt(painter, QPointF(w - buttons - 9 - a, 6), age, ageFont, theme.muted);
    if (m_state.hovered)
        drawButtons(painter);
}

// The title is served first and is cut if it must be. The branch appears whole or not at all, and
// the group tag takes what is left. When the title fills the row, m falls to -8 and both are
// dropped.
void CellView::drawTitleRow(QPainter& painter, double maxWidth) const
{
    const ColorTheme theme = ColorTheme::current();
    const QFont titleFont = cachedMonoFont(true, 11.5);
    const QString text = title();
    const double t = std::min(maxWidth, textWidth(titleFont, text));
    if (t > 0)
        drawTextIn(painter, QRectF(24, 5, t, 16), text, titleFont, theme.fg);
    double x = 24 + t + 8;
    double m = maxWidth - t - 8;

    const QString branch = m_state.session.branch.value_or(QString());
    if (!branch.isEmpty()) {
        const QFont branchFont = cachedMonoFont(false, 10.5);
        const double b = textWidth(branchFont, branch) + 8;
        if (b > 0 && m >= b) {
            drawTextAt(painter, QPointF(x, 6), branch, branchFont, theme.muted);
            x += b;
            m -= b;
        }
    }
    if (m_state.groupName.isEmpty())
        return;
    const CapsText tag = capsText(m_state.groupName);
    const double n = tag.width() + 11;
    // The 11 units are the colour square and its gap. A tag up to 51 wide must fit whole; a longer
    // one may be squeezed down to 51. So 90 wanted with 60 free is drawn with 49 for its text,
    // while 45 wanted with 44 free is left out.
    const bool fits = n > 51 ? m >= 51 : m >= n;
    if (!fits)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_state.groupColor);
    painter.drawRoundedRect(QRectF(x, 10, 6, 6), 1.5, 1.5);
    tag.draw(painter, QRectF(x + 11, 6, m - 11, 16), Qt::AlignLeft | Qt::AlignTop);
}

void CellView::drawButtons(QPainter& painter) const
{
    const QColor color = ColorTheme::current().sub;
    drawCloseIcon(painter, color, closeButtonRect());
    drawRenameIcon(painter, color, renameButtonRect());
    QPen pen(color, 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(deselectButtonRect().adjusted(4, 4, -4, -4));
    if (m_state.zoomed)
        drawUnzoomIcon(painter, color, zoomButtonRect());
    else
        painter.drawRect(zoomButtonRect().adjusted(4, 4, -4, -4));
}

// The order matters where states overlap: an ended or failed session shows its caption even if a
// terminal is still mounted. An attached session without a terminal here falls back to the
// elsewhere caption or its stored lines.
CellView::Content CellView::content() const
{
    if (m_state.missingFolder)
        return Content::missingFolder;
    if (m_state.exitCode)
        return Content::failedStart;
    if (m_state.ended)
        return Content::ended;
    if (m_state.attached && holdsTerminal())
        return Content::terminal;
    if (m_state.attached && m_state.elsewhere)
        return Content::elsewhere;
    if (m_state.attached)
        return Content::lines;
    if (m_state.previewing)
        return Content::preview;
    return Content::starting;
}

QString CellView::caption() const
{
    switch (content()) {
    case Content::missingFolder:
        return localized("ORDNER FEHLT · %1").arg(homeAbbreviated(m_state.session.cwd));
    case Content::failedStart:
        // The exit code is present here, since content() chooses this case by testing for it.
        return localized("START FEHLGESCHLAGEN · EXIT %1").arg(*m_state.exitCode);
    case Content::ended: return localized("BEENDET · KLICK SETZT FORT");
    case Content::elsewhere: return localized("IN ANDEREM FENSTER · KLICK HOLT HIERHER");
    case Content::preview: return localized("VORSCHAU · NICHT GESTARTET · ⏎ ODER KLICK STARTET");
    case Content::starting: return localized("STARTET …");
    case Content::terminal:
    case Content::lines: break;
    }
    return {};
}

// A height of 100 holds floor(100 / 17.4) = 5 lines, so of 8 lines the list starts at index 3.
// Fewer lines than fit are returned whole, and a height of 12 holds none.
QStringList CellView::linesShown(const QStringList& lines, double innerHeight)
{
    if (innerHeight <= 10 || lines.isEmpty())
        return {};
    const auto n = static_cast<qsizetype>(std::floor(innerHeight / lineHeight));
    if (n < 1)
        return {};
    return lines.mid(std::max<qsizetype>(0, lines.size() - n));
}

void CellView::drawContent(QPainter& painter, const QRectF& rect) const
{
    const ColorTheme theme = ColorTheme::current();
    const QRectF inner = rect.adjusted(10, 8, -10, -8);
    // The terminal and the stored lines return from the switch; the kinds that break go on to the
    // caption.
    const Content kind = content();
    switch (kind) {
    case Content::missingFolder: painter.fillRect(rect, shade(0.72)); break;
    case Content::failedStart:
        painter.fillRect(rect, shade(0.35));
        drawLines(painter, inner);
        break;
    case Content::ended:
        drawHatching(painter, rect);
        drawLines(painter, inner);
        break;
    case Content::terminal: return;
    case Content::lines: drawLines(painter, inner); return;
    case Content::starting:
        drawSpinner(painter, theme.sub, QRectF(rect.center().x() - 12, rect.center().y() - 12, 24, 24), 2);
        break;
    case Content::elsewhere:
    case Content::preview: break;
    }
    const bool alarming = kind == Content::missingFolder || kind == Content::failedStart;
    drawCaption(painter, rect, caption(), alarming ? theme.error : theme.muted);
}

void CellView::drawCaption(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) const
{
    if (rect.height() <= 24)
        return;
    // A copy, so the letter spacing does not leak into the cached font that other text shares.
    QFont font = cachedMonoFont(false, 11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const double t = QFontMetricsF(font).height();
    drawTextIn(painter, QRectF(rect.left() + 6, rect.bottom() - 10 - t, rect.width() - 12, t), text, font, color,
               Qt::AlignHCenter);
}

void CellView::drawLines(QPainter& painter, const QRectF& inner) const
{
    const ColorTheme theme = ColorTheme::current();
    double y = inner.top();
    for (const QString& line : linesShown(m_state.lines, inner.height())) {
        // The first character decides the look, so an indented marker counts as plain text.
        const bool prompt = line.startsWith(u'>');
        const bool tool = line.startsWith(u"⏺") || line.startsWith(u"●");
        drawTextIn(painter, QRectF(inner.left(), y, inner.width(), lineHeight), line, cachedMonoFont(prompt, 12),
                   prompt ? theme.fg : tool ? theme.sub : theme.muted);
        y += lineHeight;
    }
}

void CellView::drawHatching(QPainter& painter, const QRectF& rect) const
{
    painter.fillRect(rect, shade(0.72));
    painter.save();
    // Intersecting keeps the tile's corner clip, which a replacing clip would lose.
    painter.setClipRect(rect, Qt::IntersectClip);
    QPainterPath stripes;
    const double h = rect.height();
    // The stripes lean right by the full height, so they start one height left of the rect to
    // cover its top left corner. At 45° the step of 16.97 puts them 12 apart, so stripes 6 wide
    // leave gaps of 6.
    for (double x = rect.left() - h; x < rect.right() + h; x += 16.9704) {
        stripes.moveTo(x, rect.bottom());
        stripes.lineTo(x + h, rect.top());
    }
    painter.strokePath(stripes, QPen(withAlpha(Qt::black, 0.35), 6));
    painter.restore();
}

void CellView::drawHighlight(QPainter& painter) const
{
    // A 1-wide line centred 1.5 inside covers the strip from 1 to 2, just within a 1-wide border.
    // The radius shrinks by the same 1.5 to keep the curves parallel.
    QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_state.rowBelow)
        r.setHeight(r.height() + 0.5);
    const bool dark = ColorTheme::current().dark;
    QPen pen(withAlpha(Qt::white, dark ? 0.05 : 0.65), 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.strokePath(moduleCornerPath(m_state.rowBelow, r, std::max(0.0, m_cornerRadius - 1.5)), pen);
}

// Last, in the margin that the terminal frame leaves free.
void CellView::drawBorder(QPainter& painter) const
{
    const double w = m_borderWidth;
    // Inset by half its width, the stroke stays inside the tile: a width of 2 covers 0 to 2 and is
    // not halved by the clip.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPen pen(shownBorderColor(), w);
    pen.setJoinStyle(Qt::MiterJoin);
    QPainterPath path = moduleCornerPath(false, r, std::max(0.0, m_cornerRadius - w / 2));
    painter.strokePath(path, pen);
}

QList<A11yElement*> CellView::accessibleElements()
{
    auto* workspace = qobject_cast<WorkspaceView*>(parentWidget());
    if (m_state.headerHidden || !workspace)
        return {};
    const double s = currentUIScale();
    auto scaled = [s](const QRectF& r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };
    // The press actions may run after the tile or the workspace is gone, so they hold a weak
    // pointer and a copy of the id, never the tile itself.
    const QPointer<WorkspaceView> weak(workspace);
    const QString key = m_state.session.id;

    QStringList spoken{title(), spokenTileState(m_state.attached, m_state.ended, m_state.session.hasRunningShell,
                                                m_state.session.status())};
    if (!m_state.groupName.isEmpty())
        spoken << m_state.groupName;
    if (m_state.session.branch && !m_state.session.branch->isEmpty())
        spoken << *m_state.session.branch;

    struct Entry {
        QString key;
        QString label;
        QRectF rect;
        A11yElement::Press press;
    };
    // The buttons are listed without regard to hover, although they are drawn only then. The
    // header's rectangle is already in pixels; the button rectangles need scaling.
    const QList<Entry> entries{
        {u"header"_qs, spoken.join(u", "_qs), QRectF(0, 0, width(), headerHeight()),
         [weak, key] {
             if (weak)
                 weak->activate(key);
         }},
        {u"zoom"_qs, m_state.zoomed ? localized("Zoom aufheben") : localized("Zoomen"), scaled(zoomButtonRect()),
         [weak, key] {
             if (weak)
                 weak->zoomTile(key);
         }},
        {u"deselect"_qs, localized("Aus Ansicht nehmen"), scaled(deselectButtonRect()),
         [weak, key] {
             if (weak && weak->selected.contains(key))
                 weak->select({key}, true, true);
         }},
        {u"rename"_qs, localized("Umbenennen"), scaled(renameButtonRect()),
         [weak, key] {
             if (weak && weak->onRenameSession)
                 weak->onRenameSession(key);
         }},
        {u"close"_qs, localized("Schließen"), scaled(closeButtonRect()),
         [weak, key] {
             if (weak && weak->onCloseSession)
                 weak->onCloseSession(key, false);
         }},
    };
    QList<A11yElement*> elements;
    for (const Entry& entry : entries) {
        A11yElement* element = A11yElement::reuse(entry.key, m_a11y);
        element->configure(this, entry.label, std::nullopt, entry.rect, {}, entry.press);
        elements << element;
    }
    // Replaced after the loop, because reuse() looks up the earlier elements in it.
    m_a11y = elements;
    return elements;
}

}  // namespace quenmar
