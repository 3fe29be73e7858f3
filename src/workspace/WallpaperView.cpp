#include "workspace/WallpaperView.h"

#include "model/Settings.h"
#include "platform/MainThreadContinuation.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent>

#include <cmath>

namespace quenmar {

WallpaperView::WallpaperView(QWidget* parent, WallpaperPicture& picture)
    : QWidget(parent),
      m_picture(picture)
{
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
    connect(&m_picture, &WallpaperPicture::changed, this, qOverload<>(&QWidget::update));
}

std::optional<QImage> WallpaperView::renderImage(const QString& path, const QSize& pixelSize)
{
    const auto source = WallpaperPicture::decode(path);
    if (!source)
        return std::nullopt;
    return WallpaperPicture::cover(*source, pixelSize);
}

bool WallpaperView::cached(const QString& path, const QSize& pixels) const
{
    return m_cache && m_cache->path == path && m_cache->pixelSize == pixels &&
           m_cache->generation == m_picture.generation();
}

void WallpaperView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ColorTheme::current().bg);
    const QString path = Settings::backgroundImage();
    m_picture.show(path);
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::floor(width() * ratio)), int(std::floor(height() * ratio)));
    // Until the picture is read, the plain background.
    if (path.isEmpty() || pixels.width() < 1 || pixels.height() < 1 || !m_picture.ready())
        return;
    if (cached(path, pixels)) {
        if (m_cache->image)
            painter.drawImage(QPointF(0, 0), *m_cache->image);
        return;
    }
    if (m_picture.image().isNull()) {
        m_cache = Cache{path, pixels, std::nullopt, m_picture.generation()};
        return;
    }
    render(path, pixels);
    drawRoughly(painter);
}

void WallpaperView::render(const QString& path, const QSize& pixels)
{
    // One at a time: the paint that its result brings asks for the size the
    // view has by then, so a drag renders only its newest size.
    if (m_rendering)
        return;
    m_rendering = true;
    ++m_renders;
    const int generation = m_picture.generation();
    const double ratio = devicePixelRatioF();
    QtConcurrent::run([source = m_picture.image(), pixels] { return WallpaperPicture::cover(source, pixels); })
        .then(mainThreadContext(),
              whileAlive(this, [this, path, pixels, generation, ratio](std::optional<QImage> image) {
                  m_rendering = false;
                  if (image)
                      image->setDevicePixelRatio(ratio);
                  if (generation == m_picture.generation())
                      m_cache = Cache{path, pixels, std::move(image), generation};
                  update();
                  emit rendered();
              }));
}

// The last rendering of the same picture, scaled without smoothing to cover
// the view, until the one for this size comes.
void WallpaperView::drawRoughly(QPainter& painter) const
{
    if (!m_cache || !m_cache->image || m_cache->generation != m_picture.generation())
        return;
    const QImage& image = *m_cache->image;
    painter.drawImage(WallpaperPicture::coverRect(image.size(), size()), image);
}

}  // namespace quenmar
