/*
 * Renders the painting helpers into images and compares chosen pixels with colours worked out by
 * hand; the colour, path and text helpers are checked by their return values. The drawing depends
 * on shared state: `use` sets the current theme and scale, and the painters are given neither, so
 * it has to run before the render it is meant for. Tests that do not call it rely on the look the
 * fixture starts with. `render` gets the scale separately and the two must agree, because pixels
 * are counted in device units.
 */
#include "ui/Painters.h"

#include "model/Settings.h"
#include "ui/CapsText.h"
#include "ui/Colors.h"
#include "ui/KeyRole.h"
#include "ui/MonoFont.h"
#include "ui/PathAbbreviation.h"
#include "ui/PixelGrid.h"
#include "ui/ThemeColors.h"

#include "Render.h"
#include "ThemeTestBase.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace quenmar;
using quenmar::test::pixel;
using quenmar::test::render;

namespace {

using PaintersTest = quenmar::test::ThemeTestBase;

// Opaque mid-grey, so that a darker and a lighter line both stand out and the blended colours can
// be worked out exactly.
const QColor grey(128, 128, 128);

// Which rows of column x carry the colour.
QList<int> rowsOf(const QImage& image, int x, const QColor& color)
{
    // The match is exact: a line smeared over two rows by antialiasing would have other colours
    // and be missing from the list.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == color)
            rows.append(y);
    return rows;
}

TEST_F(PaintersTest, SeamLiesOnWholeDevicePixels)
{
    // 128 x 0.4 = 51.2 and 128 + 127 x 0.05 = 134.35, each rounded to a whole level.
    const QColor dark = QColor(51, 51, 51);  // grey under black at 0.6
    const QColor light = QColor(134, 134, 134);  // grey under white at 0.05
    const struct {
        double scale;
        int darkRow;
    } cases[] = {{1.0, 10}, {2.0, 21}};
    // The seam is asked for at 10.3. That rounds to row 10 at scale 1; at scale 2 it is 20.6 and
    // rounds to row 21.
    for (const auto& c : cases) {
        use(u"mocha"_qs, c.scale);
        const QImage image = render(20, 20, c.scale, [](QPainter& p) { drawHorizontalSeam(p, 0, 10.3, 20); }, grey);
        EXPECT_EQ(rowsOf(image, 5, dark), QList<int>{c.darkRow}) << c.scale;
        EXPECT_EQ(rowsOf(image, 5, light), QList<int>{c.darkRow + 1}) << c.scale;
        // Both lines are one device pixel thick at either scale, so 18 of 20 rows stay grey at
        // scale 1 and 38 of 40 at scale 2.
        EXPECT_EQ(rowsOf(image, 5, grey).size(), image.height() - 2) << "nothing else drawn";
    }
    use(u"latte"_qs, 2.0);
    // 4.2 x 2 = 8.4 puts the dark line in column 8 and the light one in column 9.
    const QImage vertical = render(20, 20, 2.0, [](QPainter& p) { drawVerticalSeam(p, 4.2, 0, 20); }, grey);
    EXPECT_EQ(pixel(vertical, 8, 3), QColor(111, 111, 111)) << "black at 0.13 in a light theme";
    EXPECT_EQ(pixel(vertical, 9, 3), QColor(211, 211, 211)) << "white at 0.65";
    EXPECT_EQ(pixel(vertical, 10, 3), grey);
}

TEST_F(PaintersTest, WideModuleFrameMatchesANarrowOneAtBothEndsAndAlongItsTop)
{
    // A frame narrow enough to be drawn by the pen alone is the reference
    // for the corners and the top edge of a wide one: the same pixels at
    // whole scales; at 1.5 the pen's own rounding moves a pixel by a level.
    for (const auto& [scale, tolerance] : {std::pair(1.0, 0), std::pair(1.5, 1), std::pair(2.0, 0)}) {
        use(u"mocha"_qs, scale);
        // In device pixels this is 8 x scale + 12, so 20, 24 and 28 for the three scales.
        const double narrowWidth = 8 + 12 / scale;
        auto frame = [&](double width) {
            return render(130, 32, scale, [&](QPainter& p) { drawModuleFrame(p, true, QRectF(2, 2, width, 26), 8); },
                          grey);
        };
        const QImage narrow = frame(narrowWidth);
        const QImage wide = frame(120);
        auto same = [&](int x, int y, int narrowX) {
            const QColor a = pixel(wide, x, y);
            const QColor b = pixel(narrow, narrowX, y);
            return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
                   std::abs(a.blue() - b.blue()) <= tolerance;
        };
        const int top = int(2 * scale);
        const int narrowRight = int(std::lround((2 + narrowWidth) * scale));
        const int wideRight = int(std::lround(122 * scale));
        SCOPED_TRACE(scale);
        for (int y = 0; y < wide.height(); ++y) {
            // Stops two columns short of the narrow frame's right edge, since the wide frame
            // carries on there. The right ends are compared by their distance from each frame's
            // own edge.
            for (int x = 0; x < narrowRight - 2; ++x)
                ASSERT_TRUE(same(x, y, x)) << "left end at " << x << ", " << y;
            for (int d = -6; d < 2; ++d)
                ASSERT_TRUE(same(wideRight + d, y, narrowRight + d)) << "right end at " << d << ", " << y;
        }
        // The middle of the wide frame has no counterpart, so its top three rows are compared with
        // a single column of the narrow one. At scale 1 these are columns 16 to 115 against column
        // 16, which overlaps the left end and meets the right end without a gap.
        for (int x = narrowRight - 6; x < wideRight - 6; ++x) {
            for (int y : {top, top + 1, top + 2})
                ASSERT_TRUE(same(x, y, narrowRight - 6)) << "top edge at " << x << ", " << y;
        }
    }
}

TEST_F(PaintersTest, KeyCapFaceSitsOnItsLowerEdge)
{
    const QColor edge(5, 5, 8);      // mocha's bg mixed with black at 0.3
    const QColor face(0x1e, 0x1e, 0x2e);  // mocha's surface
    // Unpressed, the face rectangle covers rows 0 to 21 with a one-point edge, which leaves 1 to
    // 20 for the face and 22 and 23 for the lower edge. Pressed, it moves down by one and only row
    // 23 is left below it.
    const struct {
        bool pressed;
        QRectF faceRect;
        QList<int> edgeRows;
        int firstFaceRow;
    } cases[] = {
        {false, QRectF(0, 0, 60, 22), {0, 21, 22, 23}, 1},
        {true, QRectF(0, 1, 60, 22), {1, 22, 23}, 2},
    };
    for (const auto& c : cases) {
        QRectF returned;
        const QImage image =
            render(60, 24, 1.0, [&](QPainter& p) { returned = drawKeyCap(p, c.pressed, std::nullopt, {0, 0, 60, 24}); });
        EXPECT_EQ(returned, c.faceRect) << c.pressed;
        EXPECT_EQ(rowsOf(image, 30, edge), c.edgeRows) << c.pressed;
        const QList<int> faceRows = rowsOf(image, 30, face);
        EXPECT_EQ(faceRows.size(), 20);
        EXPECT_EQ(faceRows.front(), c.firstFaceRow);
        EXPECT_EQ(pixel(image, 0, 10), edge) << "a point of edge beside the face";
        EXPECT_EQ(pixel(image, 1, 10), face);
    }
    const QImage filled = render(60, 24, 1.0, [](QPainter& p) { drawKeyCap(p, false, QColor(Qt::red), {0, 0, 60, 24}); });
    EXPECT_EQ(pixel(filled, 30, 10), QColor(Qt::red));
}

TEST_F(PaintersTest, ReadableTextColourPrefersBgThenWhiteThenBlack)
{
    use(u"instrument-dark"_qs, 1.0);
    EXPECT_EQ(readableTextColor(fromHex(u"ff8a4c"_qs)), fromHex(u"1c1c1a"_qs));
    // 4.48 is refused although it is close, which fits a threshold of 4.5. Black reaches about
    // 4.69 on this grey.
    EXPECT_EQ(readableTextColor(fromHex(u"777777"_qs)), QColor(0, 0, 0)) << "3.8 against bg, 4.48 against white";
    use(u"latte"_qs, 1.0);
    EXPECT_EQ(readableTextColor(fromHex(u"1e66f5"_qs)), QColor(255, 255, 255));
    EXPECT_EQ(textColor(KeyRole::primary), QColor(255, 255, 255));
    EXPECT_GE(contrastRatio(textColor(KeyRole::neutral), ColorTheme::current().surface), 4.5);
}

TEST_F(PaintersTest, StatusColourFollowsTerminalShellAndStatus)
{
    use(u"nord"_qs, 1.0);
    const ColorTheme t = ColorTheme::current();
    // A false second argument gives the detached colour for idle and running alike. With it true,
    // the third argument turns idle into the shell colour but leaves waiting its own.
    EXPECT_EQ(statusColor(SessionStatus::idle, true, true), t.shell);
    EXPECT_EQ(statusColor(SessionStatus::idle, false, true), t.detached);
    EXPECT_EQ(statusColor(SessionStatus::running, false, false), t.detached);
    EXPECT_EQ(statusColor(SessionStatus::idle, true, false), t.idle);
    EXPECT_EQ(statusColor(SessionStatus::waiting, true, true), t.waiting);
    EXPECT_EQ(statusColor(SessionStatus::error, true, false), t.error);
    EXPECT_EQ(statusColor(SessionStatus::running, true, false), t.running);
}

TEST_F(PaintersTest, AbbreviatedPathShortensDirectoriesFromTheLeftOnlyAsFarAsNeeded)
{
    const QString home = QDir::homePath();
    const QFont font = monoFont(false, 12);
    const QFontMetricsF metrics(font);
    auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };

    const QString app = home + u"/dev/projects/app"_qs;
    EXPECT_EQ(abbreviatePath(app, font, 1000), "~/dev/projects/app");
    // The room is measured with the same font and is exactly the width of the expected text, so a
    // text that just fits must be accepted and not shortened further.
    EXPECT_EQ(abbreviatePath(app, font, width(u"~/d/projects/app"_qs)), "~/d/projects/app");
    EXPECT_EQ(abbreviatePath(app, font, width(u"~/d/p/app"_qs)), "~/d/p/app");
    EXPECT_EQ(abbreviatePath(app, font, 1), "~/d/p/app") << "the last component stays whole";
    // A hidden directory keeps its dot and one letter.
    EXPECT_EQ(abbreviatePath(home + u"/.config/quenmar"_qs, font, 1), "~/.c/quenmar");
    EXPECT_EQ(abbreviatePath(u"/usr/share/fonts"_qs, font, 1), "/u/s/fonts");
    EXPECT_EQ(abbreviatePath(home + u"2/work"_qs, font, 1000), home + u"2/work"_qs)
        << "a neighbour of the home folder is not below it";
}

TEST_F(PaintersTest, CapsTextIsUpperCaseBoldMonoInSub)
{
    const CapsText caption = capsText(u"Gruppen ä"_qs);
    EXPECT_EQ(caption.text, "GRUPPEN Ä");
    EXPECT_TRUE(caption.font.bold());
    EXPECT_TRUE(QFontInfo(caption.font).fixedPitch());
    // QFontInfo gives whole pixels, so both 10 and 11 pass.
    EXPECT_NEAR(QFontInfo(caption.font).pixelSize(), 10.5, 0.5);
    EXPECT_EQ(caption.color, ColorTheme::current().sub);
    EXPECT_EQ(elidedText(u"a long caption"_qs, caption.font, 1000), "a long caption");
    EXPECT_TRUE(elidedText(u"a long caption"_qs, caption.font, caption.width() / 3).endsWith(u'…'));
}

TEST_F(PaintersTest, SnappingRoundsEachEdgeHalfAwayFromZero)
{
    use(u"mocha"_qs, 2.0);
    // Left and right edges at 10.3 and 15.3 are 20.6 and 30.6 device pixels, rounded to 21 and 31,
    // so 10.5 and 15.5. The top edge, 0.25 x 2 = 0.5, rounds up to 1.
    EXPECT_EQ(snapToPixels({10.3, 0.25, 5.0, 1.0}), QRectF(10.5, 0.5, 5.0, 1.0));
    EXPECT_EQ(snapToPoint(-0.25), -0.5);
    use(u"mocha"_qs, 1.0);
    // The size follows from the rounded edges: 10.3 goes to 10 and 15.7 to 16, so a width of 5.4
    // becomes 6.
    EXPECT_EQ(snapToPixels({10.3, 0.5, 5.4, 1.0}), QRectF(10, 1, 6, 1));
}

TEST_F(PaintersTest, ModuleCornerPathClampsItsRadius)
{
    const QPainterPath square = moduleCornerPath(false, {0, 0, 40, 20}, 0);
    EXPECT_TRUE(square.contains(QPointF(0.2, 0.2))) << "square corner";
    const QPainterPath rounded = moduleCornerPath(false, {0, 0, 40, 20}, 6);
    EXPECT_FALSE(rounded.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(rounded.contains(QPointF(39.5, 0.5))) << "only the top-left corner is rounded";
    // The radius is cut from 100 to 20, which puts the arc's centre at (20, 20). The point (2, 2)
    // is about 25.5 away from it and so outside.
    const QPainterPath huge = moduleCornerPath(false, {0, 0, 40, 20}, 100);
    EXPECT_EQ(huge.boundingRect(), QRectF(0, 0, 40, 20)) << "radius limited to the height";
    EXPECT_FALSE(huge.contains(QPointF(2, 2)));
    const QPainterPath open = moduleCornerPath(true, {0, 0, 40, 20}, 6);
    EXPECT_NE(open.elementAt(open.elementCount() - 1).y, 20 - 20) << "ends at the bottom right";
    EXPECT_EQ(QPointF(open.currentPosition()), QPointF(40, 20));
}

TEST_F(PaintersTest, WellRowPlateAndPanelColours)
{
    use(u"instrument-dark"_qs, 1.0);
    const ColorTheme t = ColorTheme::current();
    const QImage well = render(40, 20, 1.0, [](QPainter& p) { drawWell(p, false, {0, 0, 40, 20}); });
    // rgb() leaves out alpha, so these comparisons look at the colour alone; coverage is checked
    // through alpha() where it matters.
    EXPECT_EQ(pixel(well, 20, 10).rgb(), t.well.rgb());
    const QImage focused = render(40, 20, 1.0, [](QPainter& p) { drawWell(p, true, {0, 0, 40, 20}); });
    EXPECT_EQ(pixel(focused, 20, 0).rgb(), t.accent.rgb());
    EXPECT_EQ(pixel(focused, 20, 1).rgb(), t.accent.rgb());
    EXPECT_EQ(pixel(focused, 20, 2).rgb(), t.well.rgb());

    const QImage row = render(60, 20, 1.0, [](QPainter& p) { drawRowBackground(p, false, true, {0, 0, 60, 20}); });
    EXPECT_EQ(pixel(row, 30, 0).alpha(), 128) << "the ring starts half a unit inside the rectangle";
    EXPECT_EQ(pixel(row, 30, 1).rgb(), t.accent.rgb());
    EXPECT_EQ(pixel(row, 30, 10).rgb(), t.bg.rgb());
    // The ring's outer edge lies at 6 - 2.5 = 3.5, so column 2 stays untouched.
    EXPECT_EQ(pixel(row, 2, 10), QColor(Qt::transparent)) << "ring grows the row by 2.5 of its 6";

    const QImage plate = render(60, 30, 1.0, [](QPainter& p) { drawRaisedPlate(p, {0, 0, 60, 26}, 6, 3); });
    EXPECT_EQ(pixel(plate, 30, 12).rgb(), t.raised.rgb());
    EXPECT_EQ(pixel(plate, 30, 27).alpha(), 128) << "shadow below the plate";

    const QImage panel = render(60, 20, 1.0, [](QPainter& p) { drawDisplayPanel(p, {0, 0, 60, 20}); });
    EXPECT_EQ(pixel(panel, 30, 10), QColor(5, 5, 5));
    // 5 + 250 x 0.06 = 20.
    EXPECT_EQ(pixel(panel, 30, 0), QColor(20, 20, 20)) << "white at 0.06 along the top";
}

TEST_F(PaintersTest, FocusRingOnlyWhileFocused)
{
    use(u"mocha"_qs, 1.0);
    const QImage none = render(40, 30, 1.0, [](QPainter& p) { drawFocusRing(p, {5, 5, 30, 20}, false); });
    EXPECT_FALSE(quenmar::test::rowTouched(none, 3));
    const QImage ring = render(40, 30, 1.0, [](QPainter& p) { drawFocusRing(p, {5, 5, 30, 20}, true); });
    EXPECT_EQ(pixel(ring, 20, 2).rgb(), ColorTheme::current().accent.rgb()) << "two points outside the control";
    // The ring leaves the inside unpainted, so the control under it stays visible.
    EXPECT_EQ(pixel(ring, 20, 10), QColor(Qt::transparent));
}

}  // namespace
