/*
 * Paints icons into enlarged images and probes chosen pixels, so the shapes are checked without
 * stored reference pictures. Probe coordinates are image pixels, that is, icon units times the
 * scale given to the renderer. Status dots are first classified into a shape and then compared
 * with a table, while the spinner is turned by a clock that the test advances by hand.
 */
#include "ui/Icons.h"

#include "ui/ThemeColors.h"

#include "Render.h"
#include "ThemeTestBase.h"
#include "support/ManualClock.h"

#include <QTransform>

#include <gtest/gtest.h>

using namespace quenmar;
using quenmar::test::pixel;
using quenmar::test::render;

namespace {

using IconsTest = quenmar::test::ThemeTestBase;

// An arbitrary fill for the dots; the glyph colour is derived from it. The transparent colour
// below stands for a pixel that nothing painted.
const QColor dotColor(0xf9, 0xe2, 0xaf);
const QColor none(Qt::transparent);

enum class Look { dot, ring, pause, exclamation };

// An 8 × 8 dot drawn 8 times larger, so its glyphs have pixels to test.
QImage statusDot(SessionStatus status, bool attached, bool differentiate)
{
    // At scale 8 the image is 64 × 64 pixels, with its centre at 32.
    return render(8, 8, 8.0, [&](QPainter& p) {
        drawStatusDot(p, status, attached, dotColor, differentiate, QRectF(0, 0, 8, 8));
    });
}

// Tells the shapes apart by a few probes. The hollow centre is tested first; what matches no glyph
// counts as a plain dot, so the caller also checks that the disc is filled.
Look lookOf(const QImage& image)
{
    const QColor glyph = readableTextColor(dotColor);
    if (pixel(image, 32, 32) == none)
        return Look::ring;
    // Bars at 0.30…0.46 and 0.54…0.70 of the width; the stem of the mark
    // ends at 0.62 of the height, its point starts at 0.68.
    if (pixel(image, 24, 32) == glyph && pixel(image, 40, 32) == glyph && pixel(image, 32, 32) == dotColor)
        return Look::pause;
    // As fractions of the 64 rows, 24 is 0.375 and lies in the stem, 41 is 0.64 and lies in the
    // gap, and 48 is 0.75 and lies in the point. The gap is what separates this mark from a single
    // bar.
    if (pixel(image, 32, 24) == glyph && pixel(image, 32, 41) == dotColor && pixel(image, 32, 48) == glyph)
        return Look::exclamation;
    return Look::dot;
}

TEST_F(IconsTest, StatusDotShapesOnlyWithDifferentiation)
{
    // Without differentiation, neither status nor attachment changes the shape. With it, a
    // detached session is a ring whatever its status, and only attached sessions get a glyph, for
    // waiting and for error.
    const struct {
        bool differentiate;
        bool attached;
        SessionStatus status;
        Look look;
    } cases[] = {
        {false, true, SessionStatus::waiting, Look::dot},     {false, false, SessionStatus::error, Look::dot},
        {false, true, SessionStatus::error, Look::dot},       {false, false, SessionStatus::running, Look::dot},
        {true, false, SessionStatus::waiting, Look::ring},    {true, false, SessionStatus::running, Look::ring},
        {true, false, SessionStatus::idle, Look::ring},       {true, false, SessionStatus::error, Look::ring},
        {true, true, SessionStatus::waiting, Look::pause},    {true, true, SessionStatus::error, Look::exclamation},
        {true, true, SessionStatus::running, Look::dot},      {true, true, SessionStatus::idle, Look::dot},
    };
    for (const auto& c : cases) {
        const QImage image = statusDot(c.status, c.attached, c.differentiate);
        EXPECT_EQ(lookOf(image), c.look) << "differentiate " << c.differentiate << " attached " << c.attached
                                         << " status " << int(c.status);
        if (c.look != Look::ring) {
            // Row 4 is half a unit below the top edge, so a disc drawn noticeably smaller would
            // miss it.
            EXPECT_EQ(pixel(image, 32, 4), dotColor) << "filled to the top";
        }
    }
    const QImage ring = statusDot(SessionStatus::running, false, true);
    // The line runs from 0.25 to 1.75 of the 8 below the top: pixels 2 to 14.
    EXPECT_EQ(pixel(ring, 32, 8), dotColor) << "the ring's line, 1 in and 1.5 wide";
    // Rows 1 and 16 lie just outside the line on either side, which bounds its width.
    EXPECT_EQ(pixel(ring, 32, 1), none);
    EXPECT_EQ(pixel(ring, 32, 16), none);
}

// How many pixels of two images differ clearly; edges may round apart.
int differingPixels(const QImage& a, const QImage& b)
{
    // Compares opacity alone, which is enough for icons in one colour. Both images need the same
    // size, as the first one's bounds are used for both; a difference up to 64 of 255 passes as
    // smoothing.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 64)
                ++count;
    return count;
}

TEST_F(IconsTest, SpinnerTurnsOncePerSecond)
{
    quenmar::test::ManualClock clock;
    auto spinner = [&] {
        return render(24, 24, 4.0, [&](QPainter& p) { drawSpinner(p, Qt::white, QRectF(0, 0, 24, 24), 2, clock); });
    };
    const QImage at0 = spinner();
    clock.advance(std::chrono::seconds(1));
    // After a full turn the image has to be identical, not just similar.
    EXPECT_EQ(spinner(), at0);
    clock.advance(std::chrono::milliseconds(250));
    const QImage quarter = spinner();
    // The clock now stands at 1.25 turns. The image is square, so turning it by 90 degrees keeps
    // its size and the pixels can be compared one by one. The last check rules out a turn the
    // other way.
    EXPECT_GT(differingPixels(quarter, at0), 200) << "it moved";
    // Turned 90 degrees in the negative direction, which on a y-down image is
    // a quarter turn counter-clockwise.
    EXPECT_LT(differingPixels(quarter, at0.transformed(QTransform().rotate(-90))), 20);
    EXPECT_GT(differingPixels(quarter, at0.transformed(QTransform().rotate(90))), 200);
}

TEST_F(IconsTest, LayoutIconsDrawCellsAndTheScrollColumnIsOpen)
{
    auto icon = [](LayoutMode mode, double side) {
        return render(side, side, 4.0, [&](QPainter& p) { drawLayoutIcon(p, mode, Qt::white, QRectF(0, 0, side, side)); });
    };
    // In a 40 × 40 icon the inside runs from 1 to 39 and the third column's
    // bracket starts at x 35.24.
    const QImage scroll = icon(LayoutMode::scroll, 40);
    // At scale 4, column 154 is x 38.5, just inside the right end at 39, and row 4 is the top
    // line. Row 80 is half the height, where a closed cell would show its right side. Column 141
    // is x 35.25, on the bracket's left line.
    EXPECT_NE(pixel(scroll, 154, 4), none) << "the bracket's top reaches the right edge";
    EXPECT_EQ(pixel(scroll, 155, 80), none) << "no right side";
    EXPECT_NE(pixel(scroll, 141, 80), none) << "the bracket's left side";
    // The gaps between the first two cells: grid x 4…6, row x 2.33…4.33 (in
    // a 10 × 10 icon), with the corners' 0.6 of line beside them.
    for (const auto& [mode, gapX] : {std::pair{LayoutMode::grid, 20}, std::pair{LayoutMode::row, 13}})
        EXPECT_EQ(pixel(icon(mode, 10), gapX, 4), none) << "no outline over the gap, mode " << int(mode);
    // Column 20 is the middle of the 40 pixel wide image, where the grid has its gap; these modes
    // draw their outline straight across.
    for (LayoutMode mode : {LayoutMode::main, LayoutMode::spiral, LayoutMode::custom, LayoutMode::stack})
        EXPECT_NE(pixel(icon(mode, 10), 20, 4), none) << "outlined, mode " << int(mode);

    QImage menu(16, 16, QImage::Format_ARGB32_Premultiplied);
    menu.fill(Qt::transparent);
    QPainter painter(&menu);
    // An empty rectangle has to be accepted as well; only the reported success is checked, not the
    // picture.
    EXPECT_TRUE(drawLayoutIconForMenu(painter, LayoutMode::grid, QRectF()));
    painter.end();
    EXPECT_FALSE(layoutMenuIcon(LayoutMode::stack).pixmap(16, 16).isNull());
}

TEST_F(IconsTest, ChevronHeartAndPiStayInTheirPlaces)
{
    const QImage expanded = render(16, 16, 4.0, [](QPainter& p) {
        drawDisclosureChevron(p, true, Qt::white, QRectF(0, 0, 16, 16));
    });
    // Pixel 12 is 3 units from the edge, well outside the 4.5 at which the chevron begins. The
    // whole row and column are scanned, so a shifted or turned chevron shows up.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(pixel(expanded, i, 12), none) << "nothing left of 4.5 rows above";
        EXPECT_EQ(pixel(expanded, 12, i), none) << "nothing left of 4.5";
    }
    // The tip is at y 10, which is pixel 40; row 38 is within the line just above it.
    EXPECT_NE(pixel(expanded, 32, 38), none) << "the tip, 2 below the middle";

    const QImage filled = render(16, 16, 4.0, [](QPainter& p) { drawHeartIcon(p, Qt::red, true, QRectF(0, 0, 16, 16)); });
    const QImage outline = render(16, 16, 4.0, [](QPainter& p) { drawHeartIcon(p, Qt::red, false, QRectF(0, 0, 16, 16)); });
    // This point, a little below the centre, is inside the heart and away from its line, so only
    // the filled form colours it.
    EXPECT_EQ(pixel(filled, 32, 36), QColor(Qt::red));
    EXPECT_EQ(pixel(outline, 32, 36), none);

    // The mean column, weighted by opacity. An empty image gives -1, far from the expected centre,
    // so an icon that draws nothing fails too.
    auto inkCentre = [](const QImage& image) {
        double sum = 0, weight = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                sum += x * image.pixelColor(x, y).alphaF();
                weight += image.pixelColor(x, y).alphaF();
            }
        return weight > 0 ? sum / weight : -1;
    };
    const QImage wide = render(48, 12, 4.0, [](QPainter& p) { drawPiIcon(p, Qt::white, QRectF(0, 0, 48, 12)); });
    // The image is 192 pixels wide, so its centre is 96; the tolerance of 8 is 2 units. An icon
    // kept at the left end would miss it by far.
    EXPECT_NEAR(inkCentre(wide), 96, 8) << "centred in a wide rectangle";
}

}  // namespace
