// The layout pass on a workspace of 1000 × 600 with the gap of 6.
#include "WorkspaceFixture.h"

#include "model/Settings.h"
#include "ui/Colors.h"
#include "workspace/ModuleCornerMask.h"

#include "support/QtPrint.h"

using namespace quenmar;

namespace {

class WorkspaceLayoutTest : public test::WorkspaceTest {
protected:
    WorkspaceLayoutTest() { useSessions({u"a"_qs, u"b"_qs, u"c"_qs}); }

    // `value` yields a null pointer for an unknown key, so ask only for sessions that already have
    // a cell.
    CellView& cell(WorkspaceView& ws, const QString& key) { return *ws.cells.value(key); }
};

TEST_F(WorkspaceLayoutTest, StackRowsAndTheOpenTile)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.setMode(LayoutMode::stack);
    ws.focus(u"b"_qs, false);

    // Rows are 26 high. Those up to and including the open session stack from the top, at 6 and
    // 32; the later ones sit at the bottom, at 600 − 6 − 26 = 568. The open tile fills what lies
    // between, from 58 to 568, which is 510.
    QList<std::pair<QRectF, QString>> rows{{QRectF(6, 6, 988, 26), u"a"_qs},
                                           {QRectF(6, 32, 988, 26), u"b"_qs},
                                           {QRectF(6, 568, 988, 26), u"c"_qs}};
    EXPECT_EQ(ws.stackRows, rows);
    EXPECT_EQ(ws.tileFrames, (QHash<QString, QRectF>{{u"b"_qs, QRectF(6, 58, 988, 510)}}));
    EXPECT_EQ(cell(ws, u"b"_qs).geometry(), QRect(6, 58, 988, 510));
    EXPECT_TRUE(cell(ws, u"b"_qs).state().headerHidden);
    EXPECT_TRUE(cell(ws, u"b"_qs).state().rowBelow);
    EXPECT_FALSE(cell(ws, u"a"_qs).isVisible()) << "folded sessions are rows only";
    EXPECT_TRUE(ws.dividers.isEmpty());

    // Three rows need 78 plus the two outer gaps, more than the 60 available, so the body's height
    // stops at 0 instead of going negative.
    ws.resize(1000, 60);
    EXPECT_EQ(ws.tileFrames.value(u"b"_qs).height(), 0) << "more rows than fit leave no body";
}

TEST_F(WorkspaceLayoutTest, ScrollColumnsRevealTheFocusedOneAndClamp)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.setMode(LayoutMode::scroll);
    // A default column takes half of the inner width plus one gap, less the gap: (988 + 6) / 2 − 6
    // = 491. Each column starts 497 after the one before, so the third begins exactly at the right
    // edge, 1000, and is not visible.
    EXPECT_EQ(ws.tileFrames.value(u"a"_qs), QRectF(6, 6, 491, 588));
    EXPECT_EQ(ws.tileFrames.value(u"b"_qs), QRectF(503, 6, 491, 588));
    EXPECT_EQ(ws.tileFrames.value(u"c"_qs), QRectF(1000, 6, 491, 588));
    EXPECT_FALSE(cell(ws, u"c"_qs).isVisible()) << "a column outside the bounds is hidden";

    // The view scrolls just far enough to show "c" whole: its right edge moves from 1491 to 994, a
    // shift of 497. That puts "b" at x = 6, while "a" ends at 0 and is hidden.
    ws.focus(u"c"_qs, false);
    EXPECT_EQ(ws.scrollX, 497);
    EXPECT_EQ(ws.tileFrames.value(u"c"_qs).right(), 994);
    EXPECT_FALSE(cell(ws, u"a"_qs).isVisible());
    EXPECT_TRUE(cell(ws, u"c"_qs).isVisible());
    EXPECT_EQ(cell(ws, u"b"_qs).moduleCornerRadius(), 8) << "the column now at (gap, gap) takes the corner";

    ws.focus(u"a"_qs, false);
    EXPECT_EQ(ws.scrollX, 0);

    // A single column of 491 fits in 988, so the largest offset is 0 and the 300 is clamped away.
    ws.select({u"a"_qs}, false, false);
    ws.scrollBy(300);
    EXPECT_EQ(ws.scrollX, 0) << "columns that all fit never scroll";
}

TEST_F(WorkspaceLayoutTest, APreviewOrZenFillsTheArea)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    // "c" is not selected, so in every mode the preview must replace the selected tiles and take
    // the whole area inside the gaps, 1000 − 12 by 600 − 12.
    for (LayoutMode mode : allLayoutModes) {
        ws.setMode(mode);
        ws.setPreview(u"c"_qs);
        EXPECT_EQ(ws.tileFrames, (QHash<QString, QRectF>{{u"c"_qs, QRectF(6, 6, 988, 588)}}));
        EXPECT_TRUE(ws.dividers.isEmpty());
        EXPECT_FALSE(cell(ws, u"c"_qs).state().headerHidden) << "the preview keeps its header in the stack too";
        EXPECT_FALSE(cell(ws, u"c"_qs).state().focused) << "a lone tile never shows the focus frame";
        ws.setPreview(std::nullopt);
    }
    ws.setMode(LayoutMode::grid);
    // Writing the field alone lays nothing out; the `focus` call that follows applies it.
    ws.zen = true;
    ws.focus(u"b"_qs, false);
    EXPECT_EQ(ws.tileFrames, (QHash<QString, QRectF>{{u"b"_qs, QRectF(6, 6, 988, 588)}}));
    EXPECT_TRUE(cell(ws, u"b"_qs).state().zoomed);

    // When the focused key has no shown tile, zen has nothing to enlarge, so both selected tiles
    // and the divider between them come back.
    ws.focused = u"c"_qs;  // zen on a key that is not shown
    ws.applyFocus();
    EXPECT_EQ(ws.tileFrames.size(), 2);
    EXPECT_EQ(ws.dividers.size(), 1);
}

TEST_F(WorkspaceLayoutTest, OnlyTheTileAtTheOriginIsRounded)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    // The expected radii fit 14 × scale − gap: 14 − 6 = 8 here, 28 − 6 = 22 at scale 2, and 14 −
    // 14 = 0 with the wider gap.
    EXPECT_EQ(cell(ws, u"a"_qs).moduleCornerRadius(), 8);
    EXPECT_EQ(cell(ws, u"a"_qs).moduleMask(), std::nullopt);
    EXPECT_EQ(cell(ws, u"b"_qs).moduleCornerRadius(), 0);
    EXPECT_FALSE(cell(ws, u"a"_qs).mask().isEmpty()) << "the terminal is clipped to the corner too";

    ThemeNotifier::instance().apply(u"mocha"_qs, 2.0);
    ws.applyFocus();
    EXPECT_EQ(cell(ws, u"a"_qs).moduleCornerRadius(), 22);
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    Settings::setTilesGap(14);
    ws.applyFocus();
    EXPECT_EQ(cell(ws, u"a"_qs).moduleCornerRadius(), 0);

    // The gap goes back to 6 before the scroll part. Scrolling by 200 puts "a" at −194 with its
    // right edge at 297: still visible, but no longer starting at the corner, so it gets a mask in
    // place of a radius.
    Settings::setTilesGap(6);
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.setMode(LayoutMode::scroll);
    ws.scrollBy(200);
    ASSERT_TRUE(cell(ws, u"a"_qs).isVisible());
    EXPECT_EQ(cell(ws, u"a"_qs).moduleCornerRadius(), 0);
    EXPECT_NE(cell(ws, u"a"_qs).moduleMask(), std::nullopt) << "a column partly under the corner gets a mask";
}

TEST_F(WorkspaceLayoutTest, GroupColoursAreDarkenedOnLightThemes)
{
    useSessions({u"a"_qs, u"b"_qs});
    // Added to the sessions but not to the group's ids, so it has no group name and falls back to
    // the grey. Both lists must be complete before the workspace is made.
    sessions << session(u"loose"_qs);
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"loose"_qs}, false, false);
    EXPECT_EQ(cell(ws, u"a"_qs).state().groupName, u"projekt"_qs);
    EXPECT_EQ(cell(ws, u"a"_qs).state().groupColor, QColor(0x89, 0xb4, 0xfa));
    EXPECT_EQ(cell(ws, u"loose"_qs).state().groupName, QString());
    EXPECT_EQ(cell(ws, u"loose"_qs).state().groupColor, QColor(0x6c, 0x70, 0x86));

    // No call on the workspace follows, so the new colours show that it listens to the notifier.
    // The fallback grey is mixed with black just like a group's colour.
    ThemeNotifier::instance().apply(u"latte"_qs, 1.0);
    EXPECT_EQ(cell(ws, u"a"_qs).state().groupColor, mix(QColor(0x89, 0xb4, 0xfa), Qt::black, 0.6))
        << "the theme change relayouts";
    EXPECT_EQ(cell(ws, u"loose"_qs).state().groupColor, mix(QColor(0x6c, 0x70, 0x86), Qt::black, 0.6));
}

TEST_F(WorkspaceLayoutTest, CornerMaskExamples)
{
    struct Case {
        QRectF tile;
        double scale;
        bool masked;
    };
    // No workspace is needed here. A tile is masked when the corner cuts into it: the one from
    // −100 to 391 runs beneath it, and the one at (6, 6) is cut only at scale 2. Tiles further in,
    // or wholly outside to the left like −600 to −100, need none.
    for (const Case& c : {Case{{6, 6, 400, 300}, 1, false}, Case{{-100, 6, 491, 588}, 1, true},
                          Case{{10, 10, 400, 300}, 1, false}, Case{{20, 6, 400, 300}, 1, false},
                          Case{{6, 6, 400, 300}, 2, true}, Case{{-600, 6, 500, 300}, 1, false}}) {
        const auto mask = moduleCornerMask(c.tile, c.scale);
        EXPECT_EQ(mask.has_value(), c.masked) << c.tile.x() << "," << c.tile.y() << " at " << c.scale;
        if (!mask)
            continue;
        // The tile's first point inside the workspace lies in the cut-away corner.
        const QPointF first(std::max(c.tile.left(), 0.0) + 0.5, std::max(c.tile.top(), 0.0) + 0.5);
        // The mask uses the tile's own coordinates, hence the subtraction. For the tile at −100
        // the first point is (0.5, 6.5), which becomes (100.5, 0.5). The half steps aim at the
        // middle of a pixel, away from its edges.
        EXPECT_FALSE(mask->contains(first - c.tile.topLeft()));
        EXPECT_TRUE(mask->contains(QPointF(c.tile.width() - 1, c.tile.height() - 1)));
    }
}

TEST_F(WorkspaceLayoutTest, StepScrollWidthSnapsToThePresets)
{
    struct Case {
        std::optional<QList<double>> stored;
        int column;
        Direction direction;
        bool changed;
        QList<double> after;
    };
    const double third = 1.0 / 3, half = 0.5, twoThirds = 2.0 / 3;
    // Without a stored list, column 1 starts at a half, and column 0 is filled in with a half when
    // the result is stored. The two 0.4 cases fit treating it as its nearest preset, a third:
    // right goes on to a half, left finds nothing smaller and leaves 0.4 as it is. Up never
    // changes a width.
    const QList<Case> cases{
        {QList<double>{twoThirds}, 0, Direction::right, false, {twoThirds}},
        {std::nullopt, 1, Direction::right, true, {half, twoThirds}},
        {QList<double>{0.4}, 0, Direction::right, true, {half}},
        {QList<double>{0.4}, 0, Direction::left, false, {0.4}},
        {QList<double>{half}, 0, Direction::left, true, {third}},
        {QList<double>{half}, 0, Direction::up, false, {half}},
    };
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.setMode(LayoutMode::scroll);
    for (const Case& c : cases) {
        // Each case overwrites the stored list, so none depends on the result of the one before;
        // an empty optional stands for no stored widths.
        Settings::setLayoutSplits(u"scroll.widths"_qs, c.stored);
        const QString key = ws.selected[c.column];
        EXPECT_EQ(ws.stepScrollWidth(key, c.direction), c.changed);
        EXPECT_EQ(Settings::layoutSplits(u"scroll.widths"_qs).value_or(QList<double>{}), c.after);
    }
    Settings::setLayoutSplits(u"scroll.widths"_qs, QList<double>{half, twoThirds});
    // The list was written straight to the settings, so a layout pass is needed before the frames
    // show it. The width is 994 × 2/3 − 6, about 656.7, rounded to 657.
    ws.applyFocus();
    EXPECT_EQ(ws.tileFrames.value(u"b"_qs).width(), 657) << "two thirds of 988 plus a gap, less the gap";
}

TEST_F(WorkspaceLayoutTest, NudgeMovesTheDividerBesideTheTile)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    const QRectF right = ws.tileFrames.value(u"b"_qs);
    EXPECT_EQ(right, QRectF(503, 6, 491, 588));

    // The step is 0.05 × 988 = 49.4, so "b" shrinks from 491 to about 441.6 while its right edge
    // stays at 994. The tolerance of 1 allows for rounding to whole pixels.
    EXPECT_TRUE(ws.nudgeDivider(Direction::right, right)) << "no divider on its right: the left one moves";
    const QRectF after = ws.tileFrames.value(u"b"_qs);
    EXPECT_EQ(after.right(), 994);
    EXPECT_NEAR(after.width(), 491 - 0.05 * 988, 1.0) << "shrinks by 5 % of the span";
    EXPECT_TRUE(Settings::layoutSplits(u"grid.cols.2"_qs).has_value());

    EXPECT_FALSE(ws.nudgeDivider(Direction::down, after)) << "no horizontal divider beside it";
}

TEST_F(WorkspaceLayoutTest, NeighboursFollowTheFramesOrTheOrder)
{
    // The grid places four tiles two by two, so from "a" the frames give "b" to the right and "c"
    // below. In the stack the order decides, and there is nothing before the first, unlike the
    // cycling of the previous and next session actions.
    useSessions({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs});
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, false, false);
    EXPECT_EQ(ws.neighbour(Direction::right), u"b"_qs);
    EXPECT_EQ(ws.neighbour(Direction::down), u"c"_qs);
    EXPECT_EQ(ws.neighbour(Direction::left), std::nullopt);
    ws.setMode(LayoutMode::stack);
    EXPECT_EQ(ws.neighbour(Direction::up), std::nullopt) << "no wrap-around";
    EXPECT_EQ(ws.neighbour(Direction::right), u"b"_qs);
}

TEST_F(WorkspaceLayoutTest, AllModesPlaceEveryShownTile)
{
    useSessions({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs});
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}, false, false);
    for (LayoutMode mode : allLayoutModes) {
        ws.setMode(mode);
        // The stack gives a frame only to the open session; the folded ones are rows.
        const qsizetype expected = mode == LayoutMode::stack ? 1 : 5;
        EXPECT_EQ(ws.tileFrames.size(), expected) << rawValue(mode);
        for (auto it = ws.tileFrames.cbegin(); it != ws.tileFrames.cend(); ++it) {
            // Scroll keeps frames for columns beyond the bounds too, but their cells are hidden.
            // With the default widths, the columns from x = 1000 on are skipped.
            if (mode == LayoutMode::scroll && !it.value().intersects(QRectF(ws.rect())))
                continue;
            // Frames may hold fractions while widgets sit on whole pixels, so the frame is rounded
            // before comparing.
            EXPECT_EQ(cell(ws, it.key()).geometry(), it.value().toRect()) << rawValue(mode);
            EXPECT_TRUE(cell(ws, it.key()).isVisible()) << rawValue(mode);
        }
    }
}

}  // namespace
