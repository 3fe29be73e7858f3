/*
 * Supplies the tray's icons, taking the theme's icon by name and falling back to pictograms drawn
 * here. The common path is drawn, which runs a paint function once for each size and gathers the
 * pixmaps in one QIcon. The paint functions work in fractions of the side length, so one
 * description serves all sizes, and the badge is painted last so that it lies over the picture.
 */
#include "statusbar/TrayIcons.h"

#include "ui/ColorTheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <array>
#include <functional>

namespace quenmar::TrayIcons {

namespace {

constexpr std::array sizes{16, 22, 24, 32, 48, 64};

// Read at drawing time, so pixmaps already made keep their colour when the palette changes.
QColor ink() { return QGuiApplication::palette().color(QPalette::WindowText); }

QIcon drawn(const std::function<void(QPainter&, double)>& paint)
{
    QIcon icon;
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        paint(painter, size);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A twelfth of the side, but at least one pixel: about 1.3 at size 16 and 5.3 at 64.
QPen line(double size) { return QPen(ink(), std::max(1.0, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void paintTerminal(QPainter& painter, double s)
{
    painter.setPen(line(s));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(s * 0.08, s * 0.16, s * 0.84, s * 0.68), s * 0.1, s * 0.1);
    QPainterPath prompt;
    prompt.moveTo(s * 0.24, s * 0.36);
    prompt.lineTo(s * 0.40, s * 0.50);
    prompt.lineTo(s * 0.24, s * 0.64);
    // The second moveTo starts a new subpath, so no stroke joins the chevron to the short line
    // beside it.
    prompt.moveTo(s * 0.48, s * 0.66);
    prompt.lineTo(s * 0.72, s * 0.66);
    painter.drawPath(prompt);
}

// A filled disc in the waiting colour at the upper right with the count.
void paintBadge(QPainter& painter, double s, int count)
{
    const ColorTheme theme = ColorTheme::current();
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    const double d = s * 0.56;
    const QRectF disc(s - d, 0, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.waiting);
    painter.drawEllipse(disc);
    QFont font = QGuiApplication::font();
    font.setBold(true);
    // Longer texts get a smaller share of the disc. At size 64 the disc is 35.84 wide, giving 25
    // pixels for one digit and 17 for more; at size 16 both end at the floor of 6.
    font.setPixelSize(std::max(6, static_cast<int>(d * (text.size() > 1 ? 0.5 : 0.72))));
    painter.setFont(font);
    painter.setPen(theme.bg);
    painter.drawText(disc, Qt::AlignCenter, text);
}

void paintClock(QPainter& painter, double s)
{
    painter.setPen(line(s));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
    painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.26));
    painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.66, s * 0.6));
}

void paintCheckmark(QPainter& painter, double s)
{
    painter.setPen(line(s));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
    QPainterPath tick;
    tick.moveTo(s * 0.32, s * 0.52);
    tick.lineTo(s * 0.45, s * 0.64);
    tick.lineTo(s * 0.68, s * 0.38);
    painter.drawPath(tick);
}

QIcon badged(const QIcon& base, int badge)
{
    // Without a badge the theme's icon is returned as it is; with one it is rendered anew at the
    // fixed sizes.
    if (badge <= 0)
        return base;
    return drawn([&](QPainter& painter, double s) {
        painter.drawPixmap(0, 0, base.pixmap(static_cast<int>(s)));
        paintBadge(painter, s, badge);
    });
}

}  // namespace

QIcon drawnItem(int badge)
{
    return drawn([badge](QPainter& painter, double s) {
        paintTerminal(painter, s);
        if (badge > 0)
            paintBadge(painter, s, badge);
    });
}

QIcon drawnEntry(StatusMenuEntry::Image image)
{
    switch (image) {
    case StatusMenuEntry::Image::clock: return drawn(paintClock);
    case StatusMenuEntry::Image::checkmark: return drawn(paintCheckmark);
    case StatusMenuEntry::Image::none: break;
    }
    return {};
}

QIcon item(int badge)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("utilities-terminal-symbolic"));
    // drawnItem paints the badge itself, so its result must not go through badged, which would
    // paint it a second time.
    if (themed.isNull())
        return drawnItem(badge);
    return badged(themed, badge);
}

QIcon entry(StatusMenuEntry::Image image)
{
    switch (image) {
    case StatusMenuEntry::Image::clock:
        return QIcon::fromTheme(QStringLiteral("alarm-symbolic"), drawnEntry(image));
    case StatusMenuEntry::Image::checkmark:
        return QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic"), drawnEntry(image));
    case StatusMenuEntry::Image::none: break;
    }
    return {};
}

}  // namespace quenmar::TrayIcons
