#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <functional>

namespace quenmar::test {

// Paints into an image of `width` × `height` logical units at `scale`, the way
// a drawn view does: the painter scaled, the image one pixel a view point.
inline QImage render(double width, double height, double scale, const std::function<void(QPainter&)>& paint,
                     QColor background = Qt::transparent)
{
    QImage image(int(width * scale + 0.5), int(height * scale + 0.5), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter);
    painter.end();
    return image;
}

inline QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Whether any pixel of the row (column) differs from the background.
inline bool rowTouched(const QImage& image, int y, QColor background = Qt::transparent)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != background)
            return true;
    return false;
}

inline bool columnTouched(const QImage& image, int x, QColor background = Qt::transparent)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) != background)
            return true;
    return false;
}

}  // namespace quenmar::test
