// The picture behind the working area: cover and centre; read and decoded
// once per picture, away from the main thread, rendered once per size;
// whatever cannot be used leaves the background and a notice naming it.
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "platform/WaitingPools.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"
#include "workspace/WallpaperPicture.h"
#include "workspace/WallpaperView.h"

#include "support/EventLoopWait.h"
#include "support/TempHome.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

class WallpaperViewTest : public ::testing::Test {
protected:
    WallpaperViewTest() { ThemeNotifier::instance().apply(u"mocha"_qs, 1.0); }

    QString path(const char* name) const { return QString::fromStdString((home.root() / name).string()); }

    // Four bands across the long side: green, red, blue, green; covering a
    // square shows only the red and the blue one.
    QString bands(int width, int height, const char* name) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        const bool wide = width >= height;
        const int step = (wide ? width : height) / 4;
        const QList<QColor> colours{Qt::green, Qt::red, Qt::blue, Qt::green};
        for (int i = 0; i < 4; ++i)
            painter.fillRect(wide ? QRect(i * step, 0, step, height) : QRect(0, i * step, width, step), colours[i]);
        painter.end();
        image.save(path(name));
        return path(name);
    }

    // What the view shows once the rendering for its present size is in.
    QImage shown(WallpaperView& view) const
    {
        EXPECT_TRUE(test::waitFor([&] {
            view.grab();
            const auto& cache = view.cache();
            return picture.ready() && cache && cache->generation == picture.generation() &&
                   cache->pixelSize == view.size() && !view.rendering();
        }));
        return view.grab().toImage();
    }

    void waitUntilRead() const
    {
        ASSERT_TRUE(test::waitFor([&] { return picture.ready(); }));
    }

    test::TempHome home;
    SettingsDefaults store{QString::fromStdString((home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect redirect{store};
    WallpaperPicture picture;
};

TEST_F(WallpaperViewTest, CoversAndCentres)
{
    WallpaperView view(nullptr, picture);
    view.resize(800, 800);
    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    QImage image = shown(view);
    EXPECT_EQ(QColor(image.pixel(10, 400)), QColor(Qt::red)) << "drawn from x -400: the first band is cut off";
    EXPECT_EQ(QColor(image.pixel(390, 400)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(410, 400)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(790, 10)), QColor(Qt::blue));

    Settings::setBackgroundImage(bands(500, 1000, "tall.png"));
    image = shown(view);
    EXPECT_EQ(QColor(image.pixel(400, 10)), QColor(Qt::red)) << "drawn from y -400";
    EXPECT_EQ(QColor(image.pixel(400, 790)), QColor(Qt::blue));
    ASSERT_TRUE(view.cache()->image);
    EXPECT_EQ(view.cache()->image->format(), QImage::Format_ARGB32_Premultiplied);
}

// Windows share one decoded picture; a new size only scales it again.
TEST_F(WallpaperViewTest, DecodedOncePerPictureRenderedOncePerSize)
{
    WallpaperView first(nullptr, picture);
    WallpaperView second(nullptr, picture);
    first.resize(300, 200);
    second.resize(500, 400);
    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    shown(first);
    shown(second);
    shown(first);
    for (const QSize size : {QSize(301, 200), QSize(400, 400), QSize(120, 90)}) {
        first.resize(size);
        shown(first);
    }
    EXPECT_EQ(picture.decodeCount(), 1);
    EXPECT_EQ(first.renderCount(), 4);
    EXPECT_EQ(second.renderCount(), 1);

    Settings::setBackgroundImage(bands(500, 1000, "tall.png"));
    shown(first);
    EXPECT_EQ(picture.decodeCount(), 2) << "a new path is read anew";
    EXPECT_EQ(first.renderCount(), 5);
}

// Each step of a drag paints at once: with the last rendering scaled
// roughly while the newest size is rendered, and only that one after it.
TEST_F(WallpaperViewTest, ADragRendersOnlyItsNewestSize)
{
    WallpaperView view(nullptr, picture);
    view.resize(400, 400);
    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    shown(view);
    const int before = view.renderCount();
    for (int step = 1; step <= 50; ++step) {
        view.resize(400 + step * 4, 400 + step * 2);
        const QImage rough = view.grab().toImage();
        ASSERT_NE(QColor(rough.pixel(rough.width() / 4, rough.height() / 2)), ColorTheme::current().bg)
            << "step " << step << " shows the last rendering";
    }
    const QImage image = shown(view);
    EXPECT_EQ(view.renderCount() - before, 2) << "the first step's size, then the last one's";
    EXPECT_EQ(view.cache()->pixelSize, QSize(600, 500));
    EXPECT_EQ(QColor(image.pixel(290, 250)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(310, 250)), QColor(Qt::blue));
}

// A FIFO (with a writer or without), a folder, anything but a picture: the
// paint never waits for it, the view keeps the background, the notice names
// the file, and a new size does not read it again.
TEST_F(WallpaperViewTest, WhatCannotBeUsedLeavesTheBackgroundAndANotice)
{
    ASSERT_EQ(::mkfifo(path("silent.fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("slow.fifo").toLocal8Bit().constData(), 0600), 0);
    // A writer that has not written yet, and may never.
    const int writer = ::open(path("slow.fifo").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::filesystem::create_directory(home.root() / "folder");
    std::ofstream(home.root() / "notes.png") << "not a picture";
    QImage huge(20000, 20000, QImage::Format_Mono);
    huge.fill(0);
    ASSERT_TRUE(huge.save(path("huge.png")));
    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"missing.png", u"nicht vorhanden"_qs},
        {"silent.fifo", u"keine gewöhnliche Datei"_qs},
        {"slow.fifo", u"keine gewöhnliche Datei"_qs},
        {"folder", u"keine gewöhnliche Datei"_qs},
        {"notes.png", u"kein lesbares Bild"_qs},
        {"huge.png", u"zu groß zum Anzeigen (20000 × 20000 Pixel)"_qs},
    };
    WallpaperView view(nullptr, picture);
    for (const auto& [name, reason] : cases) {
        view.resize(300, 200);
        Settings::setBackgroundImage(path(name));
        view.grab();
        waitUntilRead();
        EXPECT_EQ(picture.notice(), u"Hintergrundbild „%1“ nicht verwendbar: %2"_qs.arg(path(name), reason)) << name;
        const int decodes = picture.decodeCount();
        view.resize(320, 200);
        EXPECT_EQ(QColor(view.grab().toImage().pixel(160, 100)), ColorTheme::current().bg) << name;
        EXPECT_EQ(picture.decodeCount(), decodes) << name << " is not read again";
    }
    ::close(writer);
    EXPECT_EQ(view.renderCount(), 0);

    Settings::setBackgroundImage(QString());
    view.grab();
    EXPECT_EQ(picture.notice(), std::nullopt) << "no picture, no notice";
}

// A picture slow to decode, left for another before it is in: its result
// goes nowhere.
TEST_F(WallpaperViewTest, APathLeftWhileItIsReadGoesNowhere)
{
    const QString slow = bands(6000, 4000, "slow.png");
    const QString quick = bands(100, 50, "quick.png");
    picture.show(slow);
    picture.show(quick);
    waitUntilRead();
    EXPECT_EQ(picture.path(), quick);
    EXPECT_EQ(picture.image().size(), QSize(100, 50));
    // The slow one's answer, in by now, changed nothing.
    ASSERT_TRUE(userFilePool().waitForDone(30'000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(picture.decodeCount(), 2);
    EXPECT_EQ(picture.path(), quick);
    EXPECT_EQ(picture.image().size(), QSize(100, 50));
}

TEST_F(WallpaperViewTest, OnlyTheBackgroundWithoutAPictureOrSpace)
{
    WallpaperView view(nullptr, picture);
    view.resize(200, 100);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(100, 50)), ColorTheme::current().bg);
    EXPECT_EQ(view.renderCount(), 0);

    Settings::setBackgroundImage(bands(1000, 500, "wide.png"));
    view.resize(0, 100);
    view.grab();
    waitUntilRead();
    view.grab();
    EXPECT_EQ(view.renderCount(), 0) << "a view under one pixel renders nothing";
}

}  // namespace
