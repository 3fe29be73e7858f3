#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

namespace quenmar {

// The picture behind the working area: the theme's background, and over it
// the chosen picture scaled to cover the view, centred, the overflow cut
// off. Rendered once per path and pixel size; a failure is kept as well, so
// a missing file is not read again at every repaint.
class WallpaperView : public QWidget {
    Q_OBJECT
public:
    explicit WallpaperView(QWidget* parent = nullptr);

    struct Cache {
        QString path;
        QSize pixelSize;
        std::optional<QImage> image;
    };
    const std::optional<Cache>& cache() const { return m_cache; }
    // How often a picture was rendered (read and scaled) so far.
    int renderCount() const { return m_renders; }

    // Beyond any photograph; a larger file is not read.
    static constexpr qint64 pictureSizeLimit = 256 << 20;

    // The picture at `path` covering `pixelSize`, premultiplied ARGB; nothing
    // when it cannot be read (not a regular file, larger than the limit),
    // also when it is too big to decode.
    static std::optional<QImage> renderImage(const QString& path, const QSize& pixelSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Cache> m_cache;
    int m_renders = 0;
};

}  // namespace quenmar
