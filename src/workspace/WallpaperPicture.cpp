/*
 * Loads one background picture on a pool thread and announces the outcome with changed(). show
 * raises the generation and starts read, which hands decode to the pool; answer takes the result
 * only while its generation is still current. A timer can put up a notice before the answer comes,
 * and a later answer replaces it. decode is static and touches no member, which lets it run off
 * the main thread, while cover and coverRect only scale.
 */
#include "workspace/WallpaperPicture.h"

#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "platform/RegularFile.h"
#include "platform/WaitingPools.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace quenmar {

WallpaperPicture& WallpaperPicture::shared()
{
    // Never destroyed: a read may end after the application object.
    static auto* picture = new WallpaperPicture;
    return *picture;
}

void WallpaperPicture::show(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Raised before the read starts: answers and timers that carry the older number then drop out.
    ++m_generation;
    m_image = QImage();
    m_notice.reset();
    m_ready = path.isEmpty();
    if (m_ready)
        emit changed();
    else
        read(path);
}

void WallpaperPicture::read(const QString& path)
{
    ++m_decodes;
    const int generation = m_generation;
    auto decoded = readUserFileLater([path] { return decode(path); });
    // No read could be queued, so the answer comes right here and changed() is emitted before show
    // returns.
    if (!decoded) {
        answer(generation, path, std::unexpected(userFilesBusyText()));
        return;
    }
    decoded->then(mainThreadContext(),
                  whileAlive(this, [this, path, generation](const std::expected<QImage, QString>& picture) {
                      answer(generation, path, picture);
                  }));
    // A read on a mount that stopped answering may never end: the notice
    // comes after a while all the same, and the picture if it ends after all.
    QTimer::singleShot(stallLimit, this, [this, path, generation] {
        if (generation != m_generation || m_ready || m_notice)
            return;
        // m_ready stays false, so a picture that arrives late is still taken and clears this
        // notice.
        m_notice = noticeText(path, localized("keine Antwort nach %1 s").arg(stallLimit.count() / 1000));
        emit changed();
    });
}

void WallpaperPicture::answer(int generation, const QString& path, const std::expected<QImage, QString>& picture)
{
    // A result for a path left meanwhile goes nowhere.
    if (generation != m_generation)
        return;
    m_ready = true;
    if (picture) {
        m_image = *picture;
        m_notice.reset();
    } else {
        m_notice = noticeText(path, picture.error());
    }
    emit changed();
}

QString WallpaperPicture::noticeText(const QString& path, const QString& reason)
{
    return localized("Hintergrundbild „%1“ nicht verwendbar: %2").arg(path, reason);
}

std::expected<QImage, QString> WallpaperPicture::decode(const QString& path)
{
    QFile file;
    if (const auto opened = openRegularFile(file, path); !opened)
        return std::unexpected(refusalText(opened.error()));
    if (file.size() > fileLimit)
        return std::unexpected(refusalText(FileRefusal::tooLarge, fileLimit));
    QImageReader reader(&file);
    // Asked before decoding, so the message about an oversized picture can name its dimensions
    // after read() has failed.
    const QSize size = reader.size();
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    // Qt refuses to decode beyond its allocation limit.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(QImageReader::allocationLimit()) << 20)
        return std::unexpected(localized("zu groß zum Anzeigen (%1 × %2 Pixel)").arg(size.width()).arg(size.height()));
    return std::unexpected(localized("kein lesbares Bild"));
}

QRectF WallpaperPicture::coverRect(const QSizeF& size, const QSizeF& target)
{
    // The larger factor covers both sides. A 400 × 200 picture on 400 × 400 gets k = 2, is drawn
    // 800 wide and starts at x = −200. Neither side of `size` may be 0.
    const double k = std::max(target.width() / size.width(), target.height() / size.height());
    return {(target.width() - size.width() * k) / 2, (target.height() - size.height() * k) / 2, size.width() * k,
            size.height() * k};
}

std::optional<QImage> WallpaperPicture::cover(const QImage& source, const QSize& pixelSize)
{
    // Rejecting a null source here also keeps coverRect from dividing by 0.
    if (source.isNull() || pixelSize.width() < 1 || pixelSize.height() < 1)
        return std::nullopt;
    QImage target(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, which would show through a picture with transparent
    // parts.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(coverRect(source.size(), pixelSize), source);
    return target;
}

}  // namespace quenmar
