#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>

namespace quenmar {

// The background picture, read and decoded once for every window, away from
// the main thread: the path is the user's choice and may name a FIFO, a file
// on a mount that stalls, or a photograph that takes a second to decode.
// The decoded picture is kept until the path changes, so a window drawn at
// a new size only scales it. Main thread only.
class WallpaperPicture : public QObject {
    Q_OBJECT
public:
    explicit WallpaperPicture(QObject* parent = nullptr) : QObject(parent) {}
    // The one all windows share; never destroyed.
    static WallpaperPicture& shared();

    // The picture at `path` from now on: read and decoded on a pool thread
    // unless it is the one held or under way. An empty path holds none.
    void show(const QString& path);

    const QString& path() const { return m_path; }
    // Whether the picture at the path has been read, or found unusable.
    bool ready() const { return m_ready; }
    // The decoded picture; null while it is read or when it cannot be used.
    const QImage& image() const { return m_image; }
    // Why the picture at the path cannot be used, naming the file.
    const std::optional<QString>& notice() const { return m_notice; }
    // Counts each change of path, so work begun for an earlier one is known.
    int generation() const { return m_generation; }
    // How often a file was read and decoded so far.
    int decodeCount() const { return m_decodes; }

    // How long a read may go without an answer before the notice says so.
    static constexpr std::chrono::milliseconds stallLimit{3000};
    // The most a picture file may hold: far more than any photograph.
    static constexpr std::int64_t fileLimit = 128 << 20;

    // The picture at `path`, read through the regular-file opener (no FIFO,
    // no device, nothing beyond the limit) and decoded under Qt's
    // allocation limit; the German reason when it cannot be used. Blocks.
    static std::expected<QImage, QString> decode(const QString& path);
    // `source` scaled to cover `pixelSize`, centred, the overflow cut off,
    // premultiplied ARGB; nothing when no such picture can be made.
    static std::optional<QImage> cover(const QImage& source, const QSize& pixelSize);
    // Where a picture of `size` lies when it covers `target`, centred.
    static QRectF coverRect(const QSizeF& size, const QSizeF& target);

signals:
    // The picture at the path was read, or found unusable.
    void changed();

private:
    void read(const QString& path);
    void answer(int generation, const QString& path, const std::expected<QImage, QString>& picture);
    static QString noticeText(const QString& path, const QString& reason);

    QString m_path;
    QImage m_image;
    std::optional<QString> m_notice;
    bool m_ready = true;
    int m_generation = 0;
    int m_decodes = 0;
};

}  // namespace quenmar
