/*
 * Checks the bar's pieces one at a time: their widths, colours, tooltips and actions, with sample
 * data set straight on the bar. Tests take two routes: parts() returns the pieces for a given
 * plan, which suits exact widths, while paint() lets the bar choose its plan and leaves regions,
 * tooltips and pixels to inspect. Actions are called directly on the regions found, and wireAll()
 * must have run before a test counts them. A pointer from region() is used before the bar is
 * painted again.
 */
#include "BarFixture.h"

#include "statusbar/BarText.h"
#include "ui/Painters.h"
#include "ui/PixelGrid.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::BarTest;

// Sums the channel differences, from 0 for equal colours to 765 between black and white; alpha is
// left out.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class BarPiecesTest : public BarTest {
protected:
    BarPiecesTest()
    {
        applyLook("instrument-dark", 1);
        // The usage runs, present even without figures, have tests of their own.
        Settings::setBarUsageSession(false);
        Settings::setBarUsageWeekly(false);
        Settings::setBarUsageFable(false);
    }

    QRectF content() const { return {0, 0, 400, 28}; }

    double clockWidth() const
    {
        return barText::width(barText::styled(barText::clockText(m_clock.now()), false, 10.5, Qt::white));
    }

    // Every closure field counts its calls.
    int wireAll()
    {
        // One lambda serves five closures, so the counter tells how many calls ran, not which;
        // extension calls are also listed by name and action.
        const auto count = [this] { ++calls; };
        bar.onSelectWaiting = bar.onDetachIdle = bar.onShowUpdate = bar.onDismissTip = bar.onToggleZoom = count;
        bar.onExtensionAction = [this](const QString& name, const QString& action) {
            ++calls;
            extensionCalls << name + "/" + action;
        };
        return calls;
    }

    int calls = 0;
    QStringList extensionCalls;
};

TEST_F(BarPiecesTest, NoSessionsLeaveOnlyDotAndClock)
{
    EXPECT_DOUBLE_EQ(bar.parts(BarPlan{}, content()).first().width, 23 + clockWidth() + 10 + 6);
    const QImage image = paint(600);
    const QRectF status = bar.status().rect;
    EXPECT_EQ(at(image, {status.left() + 13.5, status.center().y()}), QColor(143, 139, 129));
    EXPECT_EQ(bar.status().text, QStringLiteral("0 arbeiten, 0 warten, 0 fertig, 0 getrennt · 0 Sessions"));
}

TEST_F(BarPiecesTest, AnErrorBeatsWaitingSessions)
{
    bar.counts.waiting = 2;
    bar.errorText = QStringLiteral("Sessions konnten nicht gelesen werden");
    const QImage image = paint(800);
    const QRectF status = bar.status().rect;
    EXPECT_EQ(at(image, {status.left() + 13.5, status.center().y()}), ColorTheme::current().error);
    EXPECT_EQ(bar.status().text, *bar.errorText);
    EXPECT_EQ(bar.toolTipAt(status.center()), *bar.errorText);
    // The text is drawn in the readable error colour, not the counts' colour.
    bool errorPixel = false;
    const QColor readable = barText::readableErrorColor();
    // Starts 23 from the left, past the dot sampled at 13.5, so the dot's own colour cannot
    // satisfy the search.
    for (int x = int(status.left() + 23); x < int(status.right()); ++x)
        for (int y = int(status.top()); y < int(status.bottom()); ++y)
            errorPixel |= image.pixelColor(x, y) == readable;
    EXPECT_TRUE(errorPixel);
}

TEST_F(BarPiecesTest, ABigShrinkLeavesDotAndClock)
{
    bar.counts.running = 4;
    BarPlan plan;
    EXPECT_GT(bar.parts(plan, content()).first().width, 23 + clockWidth() + 10 + 6 + 8);
    // Shrinking by far more than the counts take up stops at the width of dot and clock, 23 +
    // clock + 16, and does not go below it.
    plan.shrink = 1000;
    EXPECT_DOUBLE_EQ(bar.parts(plan, content()).first().width, 23 + clockWidth() + 10 + 6);
}

TEST_F(BarPiecesTest, DetachKeyNamesItsCountInTextAndToolTip)
{
    bar.detachableCount = 3;
    wireAll();
    paint(800);
    const HitRegion* key = region("Fertige Sessions trennen");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->value, QStringLiteral("3"));
    EXPECT_EQ(bar.toolTipAt(key->rect.center()), QStringLiteral("Fertige Sessions trennen: 3"));
    key->action();
    EXPECT_EQ(calls, 1);
    // With no waiting sessions the detach key directly follows the status piece, hence index 1;
    // its width is the text plus 20 of padding.
    EXPECT_EQ(bar.parts(BarPlan{}, content())[1].width,
              barText::width(barText::styled("3 trennen", true, 11, Qt::white)) + 20);
    EXPECT_EQ(region("Wartende Sessions"), nullptr);
}

TEST_F(BarPiecesTest, UpdateKeyFollowsThePlanAndTheGapFollowsTheKeys)
{
    bar.updateAvailable = UpdateManifest{"2.4.0", "https://example.org", "ab", {}};
    BarPlan plan;
    const QList<BarPart> withKey = bar.parts(plan, content());
    ASSERT_EQ(withKey.size(), 3);
    // The third part is a bare gap of 2 that goes away together with the key. draw() takes the
    // right edge and moves it left by the part's width, here from 100 to 98, so pieces are chained
    // through x.
    EXPECT_EQ(withKey[2].width, 2);
    double x = 100;
    withKey[2].draw(x);
    EXPECT_EQ(x, 98);
    plan.update = false;
    EXPECT_EQ(bar.parts(plan, content()).size(), 1);
    // The tip follows the status piece directly.
    bar.tip = QStringLiteral("Tipp des Tages");
    EXPECT_EQ(bar.parts(plan, content()).size(), 2);
    EXPECT_EQ(bar.parts(plan, content())[1].width,
              barText::chipWidth({barText::styled("Tipp des Tages  ×", false, 10.5, Qt::white)}) + 2 * onePoint());
}

TEST_F(BarPiecesTest, ExtensionEntriesKeepTheLastOnesInListOrder)
{
    load();
    bar.tip.reset();
    bar.versionWarning.reset();
    bar.updateAvailable.reset();
    wireAll();
    // Exactly room for the last two entries.
    BarPlan two;
    two.extensions = 2;
    double total = 0;
    for (const BarPart& part : bar.parts(two, {0, 0, 1, 30 - 2 * onePoint()}))
        total += part.width;
    paint(2000);
    // Room for the pieces, rounded up so that a fraction cannot cost an entry, plus 6 at the right
    // edge, the controls, and the 16 kept clear beside them.
    paint(std::ceil(total) + 6 + controlsEnd() + 16);
    EXPECT_EQ(bar.plan().extensions, 2);
    EXPECT_EQ(region("git"), nullptr);
    const HitRegion* ci = region("ci");
    ASSERT_NE(ci, nullptr);
    // The entry without an action only explains itself.
    EXPECT_EQ(region("todo"), nullptr);
    QRectF todo;
    for (const StatusBarView::ToolTip& entry : bar.moduleTips())
        if (entry.text == QStringLiteral("todo: 3 offen"))
            todo = entry.rect;
    ASSERT_FALSE(todo.isEmpty());
    EXPECT_LT(todo.right(), ci->rect.left() + 1e-9);
    ci->action();
    EXPECT_EQ(extensionCalls, QStringList{"ci/runs"});
}

TEST_F(BarPiecesTest, ExtensionEntriesTakeTheirThemeColours)
{
    const ColorTheme theme = ColorTheme::current();
    // A name that is no theme colour, such as rosa, falls back to the foreground. The entries
    // share the text HHHH, so the glyphs are the same and the colour is what differs.
    const QList<std::pair<QString, QColor>> cases{{"accent", theme.accent}, {"muted", theme.muted},
                                                  {"ok", theme.idle},         {"warn", theme.waiting},
                                                  {"err", theme.error},       {"rosa", theme.fg}};
    for (const auto& [name, colour] : cases)
        bar.extensionItems << ExtensionStatusItem{name, "HHHH", themeColorNamed(name), std::nullopt};
    const QImage image = paint(1000);
    for (const auto& [name, colour] : cases) {
        QRectF run;
        for (const StatusBarView::ToolTip& entry : bar.moduleTips())
            if (entry.text == name + ": HHHH")
                run = entry.rect;
        ASSERT_FALSE(run.isEmpty()) << name.toStdString();
        // The strongest ink of the run is nearer its own colour than any other.
        QColor ink = theme.panel;
        for (int x = int(run.left()); x < int(run.right()); ++x)
            for (int y = int(run.top()); y < int(run.bottom()); ++y)
                if (distance(image.pixelColor(x, y), theme.panel) > distance(ink, theme.panel))
                    ink = image.pixelColor(x, y);
        // The list includes the entry's own colour, so the comparison has to allow equality.
        for (const auto& [other, otherColour] : cases)
            EXPECT_LE(distance(ink, colour), distance(ink, otherColour)) << name.toStdString() << " " << other.toStdString();
    }
    EXPECT_EQ(themeColorName(ThemeColor::warn), QStringLiteral("warn"));
}

TEST_F(BarPiecesTest, VersionRunCopiesTheUpdateCommandOnly)
{
    bar.versionWarning = QStringLiteral("claude 1.0 ist veraltet");
    wireAll();
    // Known text goes in first, so the final text must come from the action and not from an
    // earlier clipboard.
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    paint(800);
    const HitRegion* run = region("Ältere claude-Version");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->value, *bar.versionWarning);
    run->action();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("claude update"));
    EXPECT_EQ(calls, 0);
}

TEST_F(BarPiecesTest, ZoomKeyOnlyWhileZoomedAndAlwaysPressed)
{
    wireAll();
    paint(600);
    EXPECT_EQ(region("Zoom aufheben"), nullptr);
    bar.zoomed = true;
    const QImage image = paint(600);
    const HitRegion* key = region("Zoom aufheben");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->rect.left(), region("Sortierung")->rect.right() + 4) << "after the toggles";
    EXPECT_FALSE(key->value);
    key->action();
    EXPECT_EQ(calls, 1);

    // Where a pressed and a raised cap differ, the bar shows the pressed one.
    const QRectF cap(key->rect.left(), snapToPoint((30 - 2 * onePoint()) / 2 - 10), key->rect.width(), 20);
    // Draws the cap alone on the panel colour, at the place it has in the bar, as a reference for
    // either state.
    const auto capImage = [&](bool pressed) {
        return test::render(600, 30, 1, [&](QPainter& painter) {
            painter.fillRect(QRectF(0, 0, 600, 30), ColorTheme::current().panel);
            drawKeyCap(painter, pressed, ColorTheme::current().waiting, cap);
        });
    };
    const QImage pressed = capImage(true);
    const QImage raised = capImage(false);
    int differing = 0;
    for (int y = int(cap.top()); y < int(cap.bottom()); ++y) {
        // The references carry no label, so just the four leftmost columns of the cap are
        // compared.
        for (int x = int(cap.left()); x < int(cap.left() + 4); ++x) {
            if (pressed.pixelColor(x, y) == raised.pixelColor(x, y))
                continue;
            ++differing;
            EXPECT_EQ(image.pixelColor(x, y), pressed.pixelColor(x, y)) << x << "," << y;
        }
    }
    // Without a differing pixel the loop would have compared nothing and still passed.
    EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace quenmar
