// The picture behind the working area: cover and centre, cached per path
// and pixel size, failures included.
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"
#include "workspace/WallpaperView.h"

#include "support/TempHome.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

class WallpaperViewTest : public ::testing::Test {
protected:
    WallpaperViewTest() { ThemeNotifier::instance().apply(u"mocha"_qs, 1.0); }

    // Four bands across the long side: green, red, blue, green; covering a
    // square shows only the red and the blue one.
    QString bands(int width, int height, const char* name)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        const bool wide = width >= height;
        const int step = (wide ? width : height) / 4;
        const QList<QColor> colours{Qt::green, Qt::red, Qt::blue, Qt::green};
        for (int i = 0; i < 4; ++i)
            painter.fillRect(wide ? QRect(i * step, 0, step, height) : QRect(0, i * step, width, step), colours[i]);
        painter.end();
        const QString path = QString::fromStdString((home.root() / name).string());
        image.save(path);
        return path;
    }
    static QImage shot(WallpaperView& view) { return view.grab().toImage(); }

    test::TempHome home;
    SettingsDefaults store{QString::fromStdString((home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect redirect{store};
};

TEST_F(WallpaperViewTest, CoversAndCentres)
{
    WallpaperView view;
    view.resize(800, 800);
    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    QImage image = shot(view);
    EXPECT_EQ(QColor(image.pixel(10, 400)), QColor(Qt::red)) << "drawn from x -400: the first band is cut off";
    EXPECT_EQ(QColor(image.pixel(390, 400)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(410, 400)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(790, 10)), QColor(Qt::blue));

    Settings::setBackgroundImage(bands(500, 1000, "tall.png"));
    image = shot(view);
    EXPECT_EQ(QColor(image.pixel(400, 10)), QColor(Qt::red)) << "drawn from y -400";
    EXPECT_EQ(QColor(image.pixel(400, 790)), QColor(Qt::blue));
    ASSERT_TRUE(view.cache().has_value());
    EXPECT_EQ(view.cache()->image->format(), QImage::Format_ARGB32_Premultiplied);
}

TEST_F(WallpaperViewTest, RendersOncePerPathAndSize)
{
    WallpaperView view;
    view.resize(300, 200);
    Settings::setBackgroundImage(QString::fromStdString((home.root() / "missing.png").string()));
    shot(view);
    shot(view);
    EXPECT_EQ(view.renderCount(), 1) << "a missing file is not read again";
    EXPECT_FALSE(view.cache()->image.has_value());
    EXPECT_EQ(QColor(shot(view).pixel(150, 100)), ColorTheme::current().bg);

    view.resize(301, 200);
    shot(view);
    EXPECT_EQ(view.renderCount(), 2) << "a new size tries again";

    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    shot(view);
    shot(view);
    EXPECT_EQ(view.renderCount(), 3);
    view.resize(400, 400);
    shot(view);
    EXPECT_EQ(view.renderCount(), 4) << "a new size renders again";
    EXPECT_EQ(view.cache()->pixelSize, QSize(400, 400));
}

TEST_F(WallpaperViewTest, OnlyTheBackgroundWithoutAPictureOrSpace)
{
    WallpaperView view;
    view.resize(200, 100);
    const QImage image = shot(view);
    EXPECT_EQ(QColor(image.pixel(100, 50)), ColorTheme::current().bg);
    EXPECT_EQ(view.renderCount(), 0);

    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    view.resize(0, 100);
    shot(view);
    EXPECT_EQ(view.renderCount(), 0) << "a view under one pixel renders nothing";

    const QString huge = QString::fromStdString((home.root() / "huge.png").string());
    QImage big(20000, 20000, QImage::Format_Mono);
    big.fill(0);
    ASSERT_TRUE(big.save(huge));
    QImageReader reader(huge);
    ASSERT_EQ(reader.size(), QSize(20000, 20000)) << "readable as a file";
    EXPECT_EQ(WallpaperView::renderImage(huge, QSize(100, 100)), std::nullopt)
        << "too big to decode counts as unreadable";
}

}  // namespace
