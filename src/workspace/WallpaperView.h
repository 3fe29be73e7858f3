#pragma once

#include "workspace/WallpaperPicture.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

namespace quenmar {

// The picture behind the working area: the theme's background, and over it
// the chosen picture scaled to cover the view, centred, the overflow cut
// off. The shared picture is read and decoded once; each pixel size is
// rendered once, on a pool thread, and kept, a failure as well. While a
// rendering is under way the view shows the last one it has, scaled roughly,
// or the plain background; during a drag only the newest size is rendered.
class WallpaperView : public QWidget {
    Q_OBJECT
public:
    explicit WallpaperView(QWidget* parent = nullptr, WallpaperPicture& picture = WallpaperPicture::shared());

    struct Cache {
        QString path;
        QSize pixelSize;
        std::optional<QImage> image;
        int generation = 0;  // of the shared picture it was rendered from
    };
    const std::optional<Cache>& cache() const { return m_cache; }
    // How often a picture was rendered (scaled to a size) so far.
    int renderCount() const { return m_renders; }
    bool rendering() const { return m_rendering; }

    // The picture at `path` covering `pixelSize`, premultiplied ARGB; nothing
    // when it cannot be read, also when it is too big to decode. Blocks.
    static std::optional<QImage> renderImage(const QString& path, const QSize& pixelSize);

signals:
    // A rendering came back (the view repaints with it).
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool cached(const QString& path, const QSize& pixels) const;
    void render(const QString& path, const QSize& pixels);
    void drawRoughly(QPainter& painter) const;

    WallpaperPicture& m_picture;
    std::optional<Cache> m_cache;
    bool m_rendering = false;
    int m_renders = 0;
};

}  // namespace quenmar
