/*
 * Paints the theme's background and the chosen picture over it. paintEvent compares the path from
 * the settings and the size in device pixels with m_cache and calls renderImage only when one of
 * them differs; the reading, decoding and scaling then happen inside that paint. A theme change
 * merely asks for a repaint, since the cached picture does not depend on the theme.
 */
#include "workspace/WallpaperView.h"

#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"

#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenmar {

WallpaperView::WallpaperView(QWidget* parent)
    : QWidget(parent)
{
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

std::optional<QImage> WallpaperView::renderImage(const QString& path, const QSize& pixelSize)
{
    // Read while painting: only a regular file, opened without waiting. The
    // reader keeps Qt's allocation limit: a picture too big to decode fails
    // like an unreadable one.
    QFile file;
    std::optional<FileRefusal> refusal;
    if (const auto opened = openRegularFile(file, path); !opened)
        refusal = opened.error();
    else if (file.size() > pictureSizeLimit)
        refusal = FileRefusal::tooLarge;
    if (refusal) {
        // A missing file is passed over silently; the other refusals are logged.
        if (*refusal != FileRefusal::missing)
            qCWarning(lcApp).noquote() << localized("Hintergrundbild %1 übergangen: %2")
                                              .arg(path, refusalText(*refusal, pictureSizeLimit));
        return std::nullopt;
    }
    QImageReader reader(&file);
    const QImage source = reader.read();
    if (source.isNull() || pixelSize.width() < 1 || pixelSize.height() < 1)
        return std::nullopt;
    QImage target(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return std::nullopt;
    target.fill(Qt::transparent);
    const double w = pixelSize.width();
    const double h = pixelSize.height();
    // The larger factor leaves no uncovered strip: 1000 × 500 on 1000 × 1000 gives k = 2, drawn
    // 2000 wide from x = −500.
    const double k = std::max(w / source.width(), h / source.height());
    const QRectF drawn((w - source.width() * k) / 2, (h - source.height() * k) / 2, source.width() * k,
                       source.height() * k);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawn, source);
    return target;
}

void WallpaperView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ColorTheme::current().bg);
    const QString path = Settings::backgroundImage();
    const double ratio = devicePixelRatioF();
    // The picture is rendered in device pixels to stay sharp on scaled screens; a width of 801 at
    // a ratio of 1.5 becomes 1201.
    const QSize pixels(int(std::floor(width() * ratio)), int(std::floor(height() * ratio)));
    if (path.isEmpty() || pixels.width() < 1 || pixels.height() < 1)
        return;
    if (!m_cache || m_cache->path != path || m_cache->pixelSize != pixels) {
        ++m_renders;
        m_cache = Cache{path, pixels, renderImage(path, pixels)};
    }
    if (m_cache->image) {
        QImage image = *m_cache->image;
        // Set on a copy of the cached image. Without the ratio, a picture rendered for a ratio of
        // 2 would be drawn at twice the view's size.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), image);
    }
}

}  // namespace quenmar
