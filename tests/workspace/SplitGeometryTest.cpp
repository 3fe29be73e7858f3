/*
 * Checks the arithmetic that divides a rectangle into tiles, with no widgets involved. A layout
 * looks up stored fractions by key, returns the tile rectangles and records a divider for each
 * gap; a recorded divider then goes to dragSplit, which turns a pointer position into a new
 * fraction list. Dividers are read from the layout after the call that makes them, so the tests
 * build a new layout for each case. The last tests search finished tile lists for the neighbour in
 * a given direction.
 */
#include "workspace/SplitLayout.h"
#include "workspace/TileNeighbours.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <QHash>

#include <optional>
#include <utility>

using quenmar::Direction;
using quenmar::LayoutMode;
using quenmar::SplitLayout;
using quenmar::SplitLine;

namespace {

using Span = std::pair<double, double>;  // start and end along the split's axis

// A layout pass whose stored fraction lists are the given ones.
SplitLayout layoutWith(double gap, QHash<QString, QList<double>> stored = {})
{
    // The map is captured by value because the function lives on in the layout after this call
    // returns. An absent key gives nullopt, which stands for "nothing stored" and leads to equal
    // parts.
    return SplitLayout(gap, [stored](const QString& key) -> std::optional<QList<double>> {
        if (const auto found = stored.constFind(key); found != stored.constEnd())
            return *found;
        return std::nullopt;
    });
}

QList<Span> spansAlongX(const QList<QRectF>& rects)
{
    QList<Span> spans;
    for (const QRectF& r : rects)
        spans.append({r.left(), r.right()});
    return spans;
}

struct SplitCase {
    const char* name;
    std::optional<QList<double>> stored;
    double length;
    QList<Span> parts;
    QList<double> dividerCentres;
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it a failure
// would show the raw bytes of the case.
void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SplitRectTable : public ::testing::TestWithParam<SplitCase> {};

// Three parts from x = 6 with a gap of 6.
TEST_P(SplitRectTable, DividesByStoredFractions)
{
    const auto& c = GetParam();
    QHash<QString, QList<double>> stored;
    if (c.stored)
        stored.insert(u"k"_qs, *c.stored);
    auto layout = layoutWith(6, stored);
    const QRectF rect(6, 20, c.length, 50);
    const auto parts = layout.splitRect(true, u"k"_qs, 3, rect);

    EXPECT_EQ(spansAlongX(parts), c.parts);
    // A split along x must leave the other axis as it was.
    for (const QRectF& part : parts) {
        EXPECT_EQ(part.top(), 20);
        EXPECT_EQ(part.height(), 50);
    }
    ASSERT_EQ(layout.dividers().size(), c.dividerCentres.size());
    for (int i = 0; i < c.dividerCentres.size(); ++i) {
        const SplitLine& divider = layout.dividers()[i];
        EXPECT_EQ(divider.rect.center().x(), c.dividerCentres[i]);
        // The divider is 8 wide over a gap of 6, so it reaches 1 into the part on either side.
        // Between 102 and 108 it covers 101 to 109, centred on 105.
        EXPECT_EQ(divider.rect.width(), 8);
        EXPECT_EQ(divider.index, i);
    }
}

// The gaps come off first: 300 - 2 × 6 = 288, which 2:1:1 divides into 144, 72 and 72. A list with
// a zero, a negative entry or the wrong length is dropped whole for equal parts of 96. With a
// length of 301 each part is 96.33 and only the edges are rounded, from unrounded positions:
// 102.33 to 102, 204.67 to 205, so the rest does not pile up at the end.
INSTANTIATE_TEST_SUITE_P(
    Splits, SplitRectTable,
    ::testing::Values(
        SplitCase{"equal", std::nullopt, 300, {{6, 102}, {108, 204}, {210, 306}}, {105, 207}},
        SplitCase{"proportional", QList<double>{2, 1, 1}, 300, {{6, 150}, {156, 228}, {234, 306}}, {153, 231}},
        SplitCase{"zero entry", QList<double>{1, 0, 1}, 300, {{6, 102}, {108, 204}, {210, 306}}, {105, 207}},
        SplitCase{"negative entry", QList<double>{1, -1, 1}, 300, {{6, 102}, {108, 204}, {210, 306}}, {105, 207}},
        SplitCase{"wrong length", QList<double>{1, 2}, 300, {{6, 102}, {108, 204}, {210, 306}}, {105, 207}},
        SplitCase{"gaps use it all", std::nullopt, 12, {{6, 6}, {12, 12}, {18, 18}}, {9, 15}},
        SplitCase{"last part to the far edge", std::nullopt, 301, {{6, 102}, {108, 205}, {211, 307}}, {105, 208}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "zero entry" becomes
        // "zero_entry".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(SplitRect, StackedSplitRoundsHalvesAwayFromZeroAndRecordsItsDivider)
{
    auto layout = layoutWith(6);
    const QRectF rect(3, 10, 200, 101);
    const auto parts = layout.splitRect(false, u"main.rows.2"_qs, 2, rect);
    ASSERT_EQ(parts.size(), 2);
    // Each part is (101 - 6) / 2 = 47.5 high. Rounding the edges and not the heights gives 48 and
    // 47 and keeps the gap at exactly 6.
    EXPECT_EQ(parts[0], QRectF(3, 10, 200, 48));   // 10 to round(57.5) = 58
    EXPECT_EQ(parts[1], QRectF(3, 64, 200, 47));   // round(63.5) = 64 to 111
    ASSERT_EQ(layout.dividers().size(), 1);
    // The divider also carries the whole rectangle that was split and the number of parts, which
    // dragSplit needs to turn a pointer position back into a fraction.
    EXPECT_EQ(layout.dividers()[0], (SplitLine{u"main.rows.2"_qs, 0, 2, false, QRectF(3, 57, 200, 8), rect}));
}

QStringList dividerKeys(const SplitLayout& layout)
{
    QStringList keys;
    for (const SplitLine& divider : layout.dividers())
        keys.append(divider.key);
    return keys;
}

const QRectF bounds(6, 6, 600, 400);

TEST(LayoutGrid, ChoosesColumnsAndPlacesTilesRowByRow)
{
    {
        auto layout = layoutWith(6);
        EXPECT_EQ(layout.layoutGrid(1, 0, bounds), QList{bounds});
        EXPECT_TRUE(layout.dividers().isEmpty());
    }
    {
        auto layout = layoutWith(6);
        const auto tiles = layout.layoutGrid(2, 0, bounds);
        EXPECT_EQ(tiles, (QList{QRectF(6, 6, 297, 400), QRectF(309, 6, 297, 400)}));
        EXPECT_EQ(dividerKeys(layout), QStringList{u"grid.cols.2"_qs});
    }
    {
        auto layout = layoutWith(6);
        // Five tiles make three columns and two rows. The two tiles of the last row keep the
        // column edges of the first row and do not spread over the free space.
        const auto tiles = layout.layoutGrid(5, 0, bounds);
        ASSERT_EQ(tiles.size(), 5);
        EXPECT_EQ(dividerKeys(layout),
                  (QStringList{u"grid.cols.3"_qs, u"grid.cols.3"_qs, u"grid.rows.2"_qs}));
        EXPECT_EQ(tiles[3].topLeft(), QPointF(tiles[0].left(), tiles[0].bottom() + 6));
        EXPECT_EQ(tiles[4].left(), tiles[1].left());
    }
    {
        auto layout = layoutWith(6);
        // The second argument asks for four columns, but three tiles get only three; with 0, as
        // above, the layout chooses the number itself.
        EXPECT_EQ(layout.layoutGrid(3, 4, bounds).size(), 3);
        EXPECT_EQ(dividerKeys(layout), (QStringList{u"grid.cols.3"_qs, u"grid.cols.3"_qs}));
    }
    EXPECT_TRUE(layoutWith(6).layoutGrid(0, 0, bounds).isEmpty());
}

TEST(LayoutGrid, RowModeSharesTheColumnListOfTheGrid)
{
    // The fractions add up to 8, so one share is 800 / 8 = 100 and the last tile takes 500 from x
    // = 300. That shows the row reads the list stored under the grid's key.
    auto layout = layoutWith(0, {{u"grid.cols.4"_qs, {1, 1, 1, 5}}});
    const auto row = layout.layoutGrid(4, 4, QRectF(0, 0, 800, 100));
    EXPECT_EQ(row.back(), QRectF(300, 0, 500, 100));
}

TEST(LayoutMain, MainColumnAndStackedSideColumn)
{
    auto two = layoutWith(6);
    // With two tiles the side column holds a single one and needs no split of its own, so only the
    // divider between the columns is recorded.
    EXPECT_EQ(two.layoutMain(2, bounds), (QList{QRectF(6, 6, 297, 400), QRectF(309, 6, 297, 400)}));
    EXPECT_EQ(two.dividers().size(), 1);

    auto five = layoutWith(6);
    const auto tiles = five.layoutMain(5, bounds);
    ASSERT_EQ(tiles.size(), 5);
    // The side column's key carries its number of tiles, so lists for different counts are stored
    // apart.
    EXPECT_EQ(dividerKeys(five), (QStringList{u"main.cols"_qs, u"main.rows.4"_qs, u"main.rows.4"_qs,
                                              u"main.rows.4"_qs}));
    EXPECT_EQ(tiles[0].height(), 400);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(tiles[i].left(), 309);
    EXPECT_LT(tiles[1].top(), tiles[2].top());
    EXPECT_EQ(tiles[4].bottom(), 406);
}

TEST(LayoutSplits, SpiralAlternatesWhateverTheString)
{
    auto plain = layoutWith(0);
    // Each split gives one tile the first half and passes the rest on: 400 × 400 on the left, then
    // the right half is stacked into two of 400 × 200. Three tiles therefore need two splits.
    const auto tiles = plain.layoutSplits(3, LayoutMode::spiral, {}, QRectF(0, 0, 800, 400));
    EXPECT_EQ(tiles, (QList{QRectF(0, 0, 400, 400), QRectF(400, 0, 400, 200), QRectF(400, 200, 400, 200)}));
    EXPECT_EQ(dividerKeys(plain), (QStringList{u"spiral.0"_qs, u"spiral.1"_qs}));

    auto withString = layoutWith(0);
    EXPECT_EQ(withString.layoutSplits(3, LayoutMode::spiral, {u"d"_qs, u"r"_qs}, QRectF(0, 0, 800, 400)),
              tiles);
}

TEST(LayoutSplits, CustomFollowsTheStringThenTheShape)
{
    const QRectF wide(0, 0, 600, 400);
    // "r" puts tile 0 left; "a" lets the tall remainder (300 × 400) stack;
    // the extra character has no split to act on.
    auto ra = layoutWith(0);
    EXPECT_EQ(ra.layoutSplits(3, LayoutMode::custom, {u"r"_qs, u"a"_qs, u"r"_qs}, wide),
              (QList{QRectF(0, 0, 300, 400), QRectF(300, 0, 300, 200), QRectF(300, 200, 300, 200)}));
    EXPECT_EQ(dividerKeys(ra), (QStringList{u"custom.0"_qs, u"custom.1"_qs}));

    // Any other character stacks, even in a wide workspace.
    auto down = layoutWith(0);
    EXPECT_EQ(down.layoutSplits(2, LayoutMode::custom, {u"d"_qs}, wide),
              (QList{QRectF(0, 0, 600, 200), QRectF(0, 200, 600, 200)}));

    auto single = layoutWith(0);
    EXPECT_EQ(single.layoutSplits(1, LayoutMode::custom, {u"r"_qs}, wide), QList{wide});
    EXPECT_TRUE(single.dividers().isEmpty());
}

TEST(ScrollColumns, ClampSharesAndRunOnPastTheEdge)
{
    // The widths fit share × (1000 + 6) - 6 with edges rounded. The share 0.05 is raised to 0.1,
    // giving 94.6 and thus 95; 1.5 is lowered to 1, giving 1000; the two columns without a share
    // get half, 497. The columns then run on to x = 2117, well past the area's edge at 1010.
    const auto columns = quenmar::scrollColumnRects(4, {0.05, 1.5}, 2, QRectF(10, 5, 1000, 500), 6);
    EXPECT_EQ(columns, (QList{QRectF(10, 5, 95, 500), QRectF(111, 5, 1000, 500), QRectF(1117, 5, 497, 500),
                              QRectF(1620, 5, 497, 500)}));
    EXPECT_EQ(quenmar::scrollColumnRects(1, {}, 0, QRectF(0, 0, 100, 50), 6), QList{QRectF(0, 0, 100, 50)});
}

class DragSplit : public ::testing::Test {
protected:
    // The dividers of three equal columns from x = 6, 300 long, gap 6.
    void SetUp() override
    {
        auto layout = layoutWith(6);
        layout.splitRect(true, u"grid.cols.3"_qs, 3, QRectF(6, 6, 300, 200));
        dividers = layout.dividers();
    }
    QList<SplitLine> dividers;
};

TEST_F(DragSplit, MovesTheFractionToThePointerWithinBounds)
{
    // The pointer marks the middle of the gap, so half a gap comes off: (105 - 3 - 6) / 288 = 1/3,
    // and a press on the divider's centre changes nothing.
    const auto atCentre = quenmar::dragSplit(dividers[0], std::nullopt, QPointF(105, 50), 6);
    ASSERT_EQ(atCentre.size(), 3);
    EXPECT_NEAR(atCentre[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(atCentre[1], 1.0 / 3, 1e-12);

    // Stored entries are used as they are, not scaled to a sum of 1.
    const auto second = quenmar::dragSplit(dividers[1], QList<double>{1, 1, 1}, QPointF(447, 0), 6);
    EXPECT_EQ(second, (QList<double>{1, 0.5, 1.5}));
}

TEST_F(DragSplit, ClampsAndStartsFromEqualPartsWhenTheListDoesNotFit)
{
    // Two entries do not fit three parts, so the drag starts from thirds. Only the pair beside the
    // divider shares its 2/3: the first part can grow until the second is down to 0.05.
    const auto far = quenmar::dragSplit(dividers[0], QList<double>{0.5, 0.5}, QPointF(5000, 0), 6);
    EXPECT_NEAR(far[0], 2.0 / 3 - 0.05, 1e-12);
    EXPECT_NEAR(far[1], 0.05, 1e-12);
    EXPECT_NEAR(far[2], 1.0 / 3, 1e-12);

    const auto before = quenmar::dragSplit(dividers[0], std::nullopt, QPointF(-5000, 0), 6);
    EXPECT_NEAR(before[0], 0.05, 1e-12);
    EXPECT_NEAR(before[0] + before[1], 2.0 / 3, 1e-12);

    // Two parts that together are below 0.1: the second keeps 0.05.
    const auto narrow = quenmar::dragSplit(dividers[0], QList<double>{0.04, 0.04, 0.92}, QPointF(6, 0), 6);
    EXPECT_NEAR(narrow[0], 0.03, 1e-12);
    EXPECT_NEAR(narrow[1], 0.05, 1e-12);
}

TEST(DragSplitWithoutRoom, LeavesTheListAlone)
{
    // Two gaps of 6 use up the whole length of 12, so no room is left to divide a pointer distance
    // by, and the list has to come back as it was.
    const SplitLine squeezed{u"grid.cols.3"_qs, 0, 3, true, QRectF(0, 0, 8, 10), QRectF(0, 0, 12, 10)};
    EXPECT_EQ(quenmar::dragSplit(squeezed, QList<double>{1, 2, 3}, QPointF(6, 0), 6), (QList<double>{1, 2, 3}));
}

TEST(Neighbours, InATwoByTwoGrid)
{
    auto layout = layoutWith(6);
    const auto tiles = layout.layoutGrid(4, 0, bounds);
    // Tiles are numbered row by row, so 0 and 1 are on top and 2 and 3 below. An edge gives no
    // neighbour and does not wrap round, and neither does an index outside the list, such as 4 or
    // -1.
    EXPECT_EQ(quenmar::neighbourIndex(0, tiles, Direction::right), 1);
    EXPECT_EQ(quenmar::neighbourIndex(0, tiles, Direction::down), 2);
    EXPECT_EQ(quenmar::neighbourIndex(0, tiles, Direction::left), std::nullopt);
    EXPECT_EQ(quenmar::neighbourIndex(0, tiles, Direction::up), std::nullopt);
    EXPECT_EQ(quenmar::neighbourIndex(3, tiles, Direction::up), 1);
    EXPECT_EQ(quenmar::neighbourIndex(3, tiles, Direction::left), 2);
    EXPECT_EQ(quenmar::neighbourIndex(4, tiles, Direction::left), std::nullopt);
    EXPECT_EQ(quenmar::neighbourIndex(-1, tiles, Direction::left), std::nullopt);
}

TEST(Neighbours, OverlapThenDistanceThenOverlapWidthThenIndex)
{
    const QRectF current(0, 0, 100, 100);
    // Nearer but beside the current tile's height range, against farther
    // and overlapping.
    EXPECT_EQ(quenmar::neighbourIndex(0, {current, QRectF(110, 150, 100, 100), QRectF(150, 50, 100, 100)},
                                      Direction::right),
              2);
    // Same distance: the wider overlap wins.
    EXPECT_EQ(quenmar::neighbourIndex(0, {current, QRectF(106, 60, 50, 100), QRectF(106, 10, 50, 100)},
                                      Direction::right),
              2);
    // A full tie keeps the earlier tile; a one-point overlap still counts
    // as lying to the right.
    EXPECT_EQ(quenmar::neighbourIndex(0, {current, QRectF(99, 0, 50, 100), QRectF(99, 0, 50, 100)},
                                      Direction::right),
              1);
}

}  // namespace
