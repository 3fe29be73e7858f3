// Renders every built-in theme's drawing kit into one sheet for a person to
// look at: build/screenshots/theme-sheet.png.
#include "ui/CapsText.h"
#include "ui/ColorTheme.h"
#include "ui/Icons.h"
#include "ui/KeyRole.h"
#include "ui/MonoFont.h"
#include "ui/Painters.h"
#include "ui/ThemeColors.h"

#include "ThemeTestBase.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

using LookTest = quenmar::test::ThemeTestBase;

// The size of one theme's block before scaling. The functions below draw at fixed positions within
// it, and the painter does not clip, so whatever goes beyond runs into the neighbouring block.
constexpr double blockWidth = 560;
constexpr double blockHeight = 118;

// The colours come from the theme passed in, while the other drawing functions read the current
// theme.
void drawSwatches(QPainter& p, const ColorTheme& t)
{
    const QList<QColor> colors{t.bg,      t.panel,   t.surface, t.line,        t.fg,     t.sub,   t.muted,
                               t.detached, t.running, t.waiting, t.idle,        t.error,  t.waitingText,
                               t.accent,  t.shell,   t.raised,  t.well,        t.accentText, t.errorText};
    // This leaves room for the theme's name, which drawSurfaces puts between 8 and 148 on the same
    // line.
    double x = 150;
    for (const QColor& color : colors) {
        p.fillRect(QRectF(x, 5, 10, 10), color);
        x += 12;
    }
    // Sets the terminal colours apart: 19 swatches of 12 units end at 378, so these begin at 384.
    x += 6;
    for (const QColor& color : t.ansi) {
        p.fillRect(QRectF(x, 5, 10, 10), color);
        x += 12;
    }
}

void drawKeys(QPainter& p)
{
    double x = 8;
    // Each role takes two caps of 48 units, released and pressed. The wells of drawSurfaces begin
    // at 300, so there is room for six caps: 8 + 6 × 48 = 296.
    for (KeyRole role : allKeyRoles) {
        for (bool pressed : {false, true}) {
            const ColorTheme t = ColorTheme::current();
            std::optional<QColor> fill;
            if (role == KeyRole::primary)
                fill = t.accent;
            if (role == KeyRole::destructive)
                fill = t.error;
            // The label is centred in the returned rectangle and not in the one passed in, so it
            // follows the face wherever a pressed cap puts it.
            const QRectF face = drawKeyCap(p, pressed, fill, QRectF(x, 22, 44, 24));
            p.setFont(monoFont(role != KeyRole::neutral, 10));
            p.setPen(textColor(role));
            p.drawText(face, Qt::AlignCenter, pressed ? u"AUS"_qs : u"EIN"_qs);
            x += 48;
        }
    }
}

void drawSurfaces(QPainter& p)
{
    const ColorTheme t = ColorTheme::current();
    drawWell(p, false, QRectF(300, 22, 60, 20));
    drawWell(p, true, QRectF(366, 22, 60, 20));
    drawDisplayPanel(p, QRectF(432, 22, 60, 20));
    p.setFont(monoFont(false, 9));
    // A fixed light colour, the same for every theme, is used for the text on the display panel;
    // the pen goes back to the theme's own colour for the well.
    p.setPen(QColor(236, 235, 229));
    p.drawText(QRectF(432, 22, 60, 20), Qt::AlignCenter, u"12:04"_qs);
    p.setPen(t.fg);
    p.drawText(QRectF(300, 22, 60, 20), Qt::AlignCenter, u"well"_qs);
    drawRaisedPlate(p, QRectF(8, 54, 90, 22), 8, 3);
    drawRowBackground(p, false, false, QRectF(104, 54, 84, 24));
    drawRowBackground(p, true, false, QRectF(188, 54, 84, 24));
    drawRowBackground(p, false, true, QRectF(272, 54, 84, 24));
    drawModuleFrame(p, true, QRectF(364, 52, 70, 26), 8);
    drawModuleFrame(p, false, QRectF(440, 52, 50, 26), 8);
    drawVerticalSeam(p, 500, 52, 26);
    drawHorizontalSeam(p, 8, 82, blockWidth - 16);
    drawFocusRing(p, QRectF(508, 24, 40, 16), true);
    capsText(ColorTheme::current().name).draw(p, QRectF(8, 3, 140, 14));
}

void drawIcons(QPainter& p)
{
    const ColorTheme t = ColorTheme::current();
    double x = 8;
    // Every status is drawn attached and detached, first without and then with the differentiating
    // marks.
    for (bool differentiate : {false, true}) {
        for (bool attached : {true, false}) {
            for (SessionStatus status : allSessionStatuses) {
                drawStatusDot(p, status, attached, statusColor(status, attached, false), differentiate,
                              QRectF(x, 94, 8, 8));
                x += 12;
            }
        }
        x += 8;
    }
    // Hands out the next square and moves x on, starting where the dots ended. Squares of any
    // width are centred on y = 98, as the dots are: 16 wide starts at 90, 12 wide at 92.
    auto next = [&x](double width) {
        const QRectF r(x, 98 - width / 2, width, width);
        x += width + 4;
        return r;
    };
    drawCloseIcon(p, t.fg, next(16));
    drawRenameIcon(p, t.fg, next(16));
    drawUnzoomIcon(p, t.fg, next(16));
    drawSpinner(p, t.accent, next(16), 2);
    drawDisclosureChevron(p, true, t.sub, next(16));
    drawDisclosureChevron(p, false, t.sub, next(16));
    drawHeartIcon(p, t.error, true, next(16));
    drawHeartIcon(p, t.muted, false, next(16));
    drawRemoteIcon(p, t.sub, next(12));
    drawShellIcon(p, t.sub, next(12));
    drawPiIcon(p, t.sub, next(12));
    drawPlusIcon(p, t.fg, next(16));
    for (LayoutMode mode : allLayoutModes)
        drawLayoutIcon(p, mode, t.fg, next(12));
}

TEST_F(LookTest, ThemeSheet)
{
    const QList<ColorTheme>& themes = ColorTheme::builtIn();
    // A row is as high as its larger block, the one at scale 2: 2 × 118 + 8 = 244.
    const int rowHeight = int(blockHeight * 2) + 8;
    // Two blocks side by side, at scale 1 and 2, take three block widths. The first runs from 4 to
    // 564 and the second from 576 to 1696, on a sheet 1704 wide.
    QImage sheet(int(blockWidth * 3) + 24, rowHeight * int(themes.size()), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(96, 96, 96));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (qsizetype i = 0; i < themes.size(); ++i) {
        double left = 4;
        for (double scale : {1.0, 2.0}) {
            // This has to come before the drawing, since keys, surfaces and icons take their
            // colours from the current theme.
            use(themes[i].id, scale);
            // Without save and restore, the shift and scale of one block would add up with those
            // of the next.
            painter.save();
            painter.translate(left, 4 + double(i * rowHeight));
            painter.scale(scale, scale);
            painter.fillRect(QRectF(0, 0, blockWidth, blockHeight), themes[i].bg);
            drawSwatches(painter, themes[i]);
            drawKeys(painter);
            drawSurfaces(painter);
            drawIcons(painter);
            painter.restore();
            left += blockWidth * scale + 12;
        }
    }
    // The painter has to let go of the image before the image is saved.
    painter.end();
    const QDir folder(QStringLiteral(QUENMAR_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(u"."_qs));
    const QString path = folder.filePath(u"theme-sheet.png"_qs);
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    // The first block starts at (4, 4), so this pixel is its point (6, 6), left of the name and
    // above the keys: bare background of the first theme.
    EXPECT_EQ(sheet.pixelColor(10, 10).rgb(), themes[0].bg.rgb());
}

}  // namespace
