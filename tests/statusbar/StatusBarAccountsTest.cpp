// The account key with its menu and the usage runs, at both interface scales.
#include "BarFixture.h"

#include "statusbar/BarText.h"
#include "ui/PixelGrid.h"

#include "support/OpenMenu.h"
#include "support/QtPrint.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace std::chrono_literals;
using test::BarTest;

// The row labels double as search keys: a tool tip starts with its label and a colon.
const QString fable = QStringLiteral("Fable-Kontingent");
const QString weekly = QStringLiteral("Claude-Nutzung der letzten 7 Tage");
const QString session = QStringLiteral("Claude-Nutzung der letzten 5 Stunden");

// Each test runs once per scale. Sizes passed to the bar and read from its regions are logical,
// while mouse positions and image pixels need the factor; mixing them up would show at 1.5 but not
// at 1.0.
class BarAccountsTest : public BarTest, public ::testing::WithParamInterface<double> {
protected:
    BarAccountsTest() { applyLook("instrument-dark", GetParam()); }

    // The key's text as drawn: Regular 11.
    static double keyTextWidth(const QString& text)
    {
        // Measured with the bar's own text functions, so the expected widths follow whatever font
        // the machine has.
        return barText::width(barText::styled(text, false, 11, Qt::white));
    }
    static double usageWidth(const QString& text)
    {
        return barText::width(barText::styled(text, false, 11.5, Qt::white));
    }

    // Three figures; the seven-day window is in its third day, so its pace is 42.
    Usage threeFigures() const
    {
        // The week ends in 108 hours, so 60 of its 168 hours have passed. That is in the third
        // day, and three sevenths cut to a whole number are 42. The weekly 52 therefore lies above
        // its pace.
        Usage usage;
        usage.session = 40;
        usage.weekly = 52;
        usage.fable = 12;
        usage.weeklyResets = m_clock.now() + 108h;
        usage.sessionResets = m_clock.now() + 3h;
        return usage;
    }

    // The usage runs' tool tips by their row label; empty for a row not drawn.
    QString usageTip(const QString& label) const
    {
        // The tips belong to the last painting, so a test has to paint before it asks.
        for (const StatusBarView::ToolTip& tip : bar.moduleTips())
            if (tip.text.startsWith(label + ":"))
                return tip.text;
        return {};
    }
    QRectF usageRect(const QString& label) const
    {
        for (const StatusBarView::ToolTip& tip : bar.moduleTips())
            if (tip.text.startsWith(label + ":"))
                return tip.rect;
        // An empty rectangle stands for a row that is not drawn; callers that go on to measure
        // check for it first.
        return {};
    }

    // Whether a pixel of exactly this colour lies in the logical rectangle.
    static bool shows(const QImage& image, const QRectF& logical, const QColor& color)
    {
        const double scale = currentUIScale();
        // Rounds outwards, so pixels that are partly covered count as well. At scale 1.5 a span
        // from 10.5 to 20.5 becomes 15.75 to 30.75 and takes in the pixels 15 to 30.
        const QRect pixels(QPoint(int(std::floor(logical.left() * scale)), int(std::floor(logical.top() * scale))),
                           QPoint(int(std::ceil(logical.right() * scale)) - 1,
                                  int(std::ceil(logical.bottom() * scale)) - 1));
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }

    // The rows come in a fixed order: fable, 7d, 5h. Tests that pick a row by index rely on it.
    QStringList rowNames() const
    {
        QStringList names;
        for (const UsageRow& row : bar.usageRows())
            names << row.name;
        return names;
    }
};

TEST_P(BarAccountsTest, TheKeyNamesTheActiveAccountCutToItsCharacters)
{
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    // Exactly the 26 letters: the longest name that the long form shows whole.
    const QString twentySix = thirty.left(26);
    // A woman technologist: four code points, five UTF-16 units, one character.
    const QString emoji = QStringLiteral("\U0001F469\u200D\U0001F4BB");
    const QString emojiName = emoji + QStringLiteral("Entwicklerin-Konto");
    struct Case {
        const char* name;
        QList<AccountMenuEntry> entries;
        bool shortAccount;
        QString shown;
        QString value;
    };
    // The long form holds 26 characters and the short one 10, with the ellipsis counted in. Thirty
    // characters are thus cut to 25 or 9 plus the ellipsis. In "emoji short" the emoji counts as
    // one character, followed by 8 letters and the ellipsis. Counting UTF-16 units would leave
    // fewer letters or split the emoji.
    const QList<Case> cases{
        {"one inactive", {{"A", "Arbeit", false, ""}}, false, "Konto wählen", "Konto wählen"},
        {"30 long", {{"A", "Arbeit", false, ""}, {"B", thirty, true, ""}}, false, thirty.left(25) + "…", thirty},
        {"30 short", {{"B", thirty, true, ""}}, true, thirty.left(9) + "…", thirty},
        {"26 long", {{"B", twentySix, true, ""}}, false, twentySix, twentySix},
        {"emoji short", {{"B", emojiName, true, ""}}, true, emoji + "Entwickl…", emojiName},
        {"emoji whole", {{"B", emoji + "Privat", true, ""}}, true, emoji + "Privat", emoji + "Privat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.accounts = c.entries;
        BarPlan plan;
        // Without usage rows the list holds nothing but the status, the key and the gap between
        // them, so the key is at index 1.
        plan.usage.clear();
        plan.shortAccount = c.shortAccount;
        const QRectF content(0, 0, 900, StatusBarView::logicalHeight - 2 * onePoint());
        const QList<BarPart> parts = bar.parts(plan, content);
        ASSERT_EQ(parts.size(), 3) << "status, key, gap";
        EXPECT_DOUBLE_EQ(parts[1].width, keyTextWidth(c.shown) + 20);

        paint(1400);
        const HitRegion* key = region("Aktives Konto");
        ASSERT_NE(key, nullptr);
        // The value keeps the whole name even where the drawn text is cut, so nothing is lost to a
        // screen reader or in the tool tip.
        EXPECT_EQ(key->value, c.value);
        // toolTipAt expects widget pixels, hence the scale.
        EXPECT_EQ(bar.toolTipAt(key->rect.center() * currentUIScale()), "Aktives Konto: " + c.value);
    }
}

TEST_P(BarAccountsTest, NoKeyWithoutAccountsOrWithoutRoom)
{
    paint(1200);
    EXPECT_EQ(region("Aktives Konto"), nullptr);
    BarPlan plan;
    plan.usage.clear();
    // The plan allows the account here, but there is none to show. Further down there is an
    // account and the plan refuses it. Both conditions must hold, and the gap comes and goes with
    // the key.
    EXPECT_EQ(bar.parts(plan, {0, 0, 900, 28}).size(), 1) << "no key and no gap";
    bar.accounts = {{"A", "Arbeit", true, ""}};
    plan.account = false;
    EXPECT_EQ(bar.parts(plan, {0, 0, 900, 28}).size(), 1);
    plan.account = true;
    EXPECT_EQ(bar.parts(plan, {0, 0, 900, 28}).size(), 3);
}

TEST_P(BarAccountsTest, TheKeyRecordsItsCapAndAClickOpensTheMenuAtItsLowerLeft)
{
    bar.accounts = {{"A", "Arbeit", true, ""}, {"B", "Privat", false, ""}};
    bar.move(0, 0);
    bar.show();
    paint(500);
    const HitRegion* key = region("Aktives Konto");
    ASSERT_NE(key, nullptr);
    const QRectF content(0, 0, 500, StatusBarView::logicalHeight - 2 * onePoint());
    // The cap is 20 high and centred in the content; its top edge is snapped to the pixel grid so
    // that it stays sharp at 1.5.
    EXPECT_EQ(bar.accountRect, QRectF(key->rect.left(), snapToPoint(content.center().y() - 10), key->rect.width(), 20));
    // 16 more than the text, 4 less than the width the key takes up in the layout.
    EXPECT_DOUBLE_EQ(bar.accountRect.width(), keyTextWidth("Arbeit") + 16);
    // A screen reader meets a button with the whole name as its value.
    bool announced = false;
    for (A11yElement* element : bar.accessibleElements())
        announced |= element->text(QAccessible::Name) == u"Aktives Konto" && element->role() == QAccessible::Button
                     && element->text(QAccessible::Value) == u"Arbeit";
    EXPECT_TRUE(announced);

    const double scale = currentUIScale();
    // The corner goes from logical points to widget pixels and then to the screen, where the
    // menu's position is measured.
    const QPoint corner = bar.mapToGlobal(QPointF(bar.accountRect.left() * scale, bar.accountRect.bottom() * scale).toPoint());
    QStringList titles;
    QPoint shownAt;
    // Starts as true so that the check below fails if no menu opens.
    bool preselected = true;
    // Has to be in place before the click, because the results are read directly after it. It also
    // closes the menu, which would otherwise stay open.
    test::whenMenuOpens([&](QMenu* menu) {
        shownAt = menu->pos();
        preselected = menu->activeAction() != nullptr;
        for (const QAction* action : menu->actions())
            titles << action->text();
        menu->close();
    });
    QTest::mouseClick(&bar, Qt::LeftButton, {}, (key->rect.center() * scale).toPoint());
    EXPECT_EQ(shownAt, corner);
    EXPECT_FALSE(preselected);
    // The empty title is the separator.
    EXPECT_EQ(titles, (QStringList{"Arbeit", "Privat", "", "Automatisch wechseln bei Limit", "Konto hinzufügen …",
                                   "Konten verwalten …"}));
}

TEST_P(BarAccountsTest, TheMenuListsTheAccountsThenTheFixedItemsAndEachItemActsOnce)
{
    bar.accounts = {{"A", "Arbeit & Co", false, "5h 40% · 7d 52%"}, {"B", "Privat", true, ""}};
    bar.autoswitch = true;
    QStringList calls;
    bar.onSwitchAccount = [&](const QString& id) { calls << "switch " + id; };
    bar.onToggleAutoswitch = [&] { calls << "auto"; };
    bar.onAddAccount = [&] { calls << "add"; };
    bar.onManageAccounts = [&] { calls << "manage"; };

    // The caller owns the menu, and the actions in `items` live only as long as it does.
    const std::unique_ptr<QMenu> menu = bar.accountMenu();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 6);
    QStringList titles;
    for (const QAction* item : items)
        titles << item->text();
    // A single ampersand would mark a keyboard shortcut in a menu text and vanish, so it is
    // doubled. The usage figures follow the name after three spaces; an account without figures
    // gets no trailing spaces.
    EXPECT_EQ(titles, (QStringList{"Arbeit && Co   5h 40% · 7d 52%", "Privat", "", "Automatisch wechseln bei Limit",
                                   "Konto hinzufügen …", "Konten verwalten …"}));
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_EQ(items[0]->data(), QVariant(QStringLiteral("A")));
    EXPECT_EQ(items[1]->data(), QVariant(QStringLiteral("B")));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_TRUE(items[3]->isChecked());
    for (const QAction* item : items)
        EXPECT_TRUE(item->shortcut().isEmpty());

    for (QAction* item : items)
        if (!item->isSeparator())
            item->trigger();
    // The active account B also reports a switch when it is chosen; the menu does not filter it
    // out.
    EXPECT_EQ(calls, (QStringList{"switch A", "switch B", "auto", "add", "manage"}));
    EXPECT_TRUE(bar.autoswitch) << "the delegate flips the setting";

    // An id that is no text, or no closure, does nothing.
    calls.clear();
    // The number 42 would convert to the text "42" without complaint, so the item has to check the
    // type of its data and not just convert it.
    items[0]->setData(42);
    items[0]->trigger();
    // Cleared after the menu was built: the item has to look at the closure when it is triggered,
    // not when it is created.
    bar.onAddAccount = nullptr;
    items[4]->trigger();
    EXPECT_TRUE(calls.isEmpty());

    bar.autoswitch = false;
    // The check mark is read when a menu is built, so a new menu shows the changed setting.
    EXPECT_FALSE(bar.accountMenu()->actions().at(3)->isChecked());
}

TEST_P(BarAccountsTest, SettingsAndTheFiveHourWindowChooseTheRows)
{
    struct Case {
        const char* name;
        QVariant session, weekly, fable;
        bool showSession;
        QStringList rows;
    };
    const QVariant unset;
    // An unset key leaves its row on. So do "nein", 0 and the text "false": only a real Boolean
    // false turns a row off. `showSession` overrides the setting for 5h, so with false that row is
    // gone whatever is stored.
    const QList<Case> cases{
        {"all", unset, unset, unset, true, {"fable", "7d", "5h"}},
        {"weekly off", unset, false, unset, true, {"fable", "5h"}},
        {"fable and session off", false, true, false, true, {"7d"}},
        {"not Boolean", "nein", 0, "false", true, {"fable", "7d", "5h"}},
        {"ultra", true, unset, unset, false, {"fable", "7d"}},
        {"ultra, session off", false, unset, unset, false, {"fable", "7d"}},
    };
    bar.setUsage(threeFigures());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes or removes all three keys, so nothing is carried over from the case
        // before.
        const auto store = [&](const char* key, const QVariant& value) {
            if (value.isValid())
                settings().setValue(QLatin1StringView(key), value);
            else
                settings().remove(QLatin1StringView(key));
        };
        store("bar.usage.session", c.session);
        store("bar.usage.weekly", c.weekly);
        store("bar.usage.fable", c.fable);
        bar.showSession = c.showSession;
        EXPECT_EQ(rowNames(), c.rows);

        paint(1400);
        EXPECT_EQ(!usageTip(fable).isEmpty(), c.rows.contains("fable"));
        EXPECT_EQ(!usageTip(weekly).isEmpty(), c.rows.contains("7d"));
        EXPECT_EQ(!usageTip(session).isEmpty(), c.rows.contains("5h"));
        // A row left out is not named in the status tool tip either.
        const QHash<QString, QString> figures{{"5h", "40%"}, {"7d", "52%"}, {"fable", "12%"}};
        QString summary;
        // The summary runs against the drawing order. With all rows on and none drawn it is " · 5h
        // 40% · 7d 52% · fable 12%".
        for (auto row = c.rows.crbegin(); row != c.rows.crend(); ++row)
            summary += " · " + *row + " " + figures.value(*row);
        EXPECT_EQ(bar.hiddenUsageSummary({}), summary);
    }
}

TEST_P(BarAccountsTest, RowsLeftOutOfThePlanAreSummarisedLastRowFirst)
{
    Usage usage = threeFigures();
    // An unknown figure is still summarised, as a dash.
    usage.fable.reset();
    bar.setUsage(usage);
    BarPlan plan;
    plan.usage = {"5h"};
    EXPECT_EQ(bar.hiddenUsageSummary(plan.usage), " · 7d 52% · fable –%");
    EXPECT_TRUE(bar.hiddenUsageSummary({"5h", "7d", "fable"}).isEmpty());

    // Through the status piece's tool tip: narrowed until only 5h is drawn.
    double width = 1400;
    paint(width);
    EXPECT_TRUE(bar.status().text.endsWith(" · 0 Sessions")) << bar.status().text.toStdString();
    // The bar is narrowed in small steps because the width at which 7d drops out depends on the
    // font. The lower bound ends the loop if that never happens.
    while (bar.plan().usage != plan.usage && width > 200)
        paint(width -= 2);
    ASSERT_EQ(bar.plan().usage, plan.usage);
    // With all rows drawn the text ended at the sessions; the rows left out are now added behind.
    EXPECT_TRUE(bar.status().text.endsWith(" · 0 Sessions · 7d 52% · fable –%")) << bar.status().text.toStdString();
    EXPECT_FALSE(usageTip(session).isEmpty());
    EXPECT_TRUE(usageTip(weekly).isEmpty());
}

TEST_P(BarAccountsTest, TheWeeklyFigureStandsRightAfterItsPace)
{
    bar.setUsage(threeFigures());
    // Figures count up after a change. A second is long enough for that to finish, so the final
    // numbers are measured.
    m_clock.advance(1s);
    const QImage image = paint(1400);
    const QRectF run = usageRect(weekly);
    ASSERT_FALSE(run.isEmpty());
    EXPECT_EQ(usageTip(weekly), weekly + ": 52 % verbraucht, 42 % nach Plan" +
                                    barText::resetSuffix(threeFigures().weeklyResets, m_clock.now()));
    // "42%/" touches "52%": one text of two colours, no 5-point gap inside.
    const QRectF content(0, 0, 1400, StatusBarView::logicalHeight - 2 * onePoint());
    const QList<BarPart> parts = bar.parts(bar.plan(), content);
    const double paceWidth = usageWidth("42%/");
    const double figureWidth = usageWidth("52%");
    // Padding, label, one gap of 5, then pace and figure with no gap between them. A gap there
    // would make the part 5 wider, and no part would match.
    const double expected = 20 + usageWidth("7d") + 5 + paceWidth + figureWidth + 2 * onePoint();
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const BarPart& part) {
        return std::abs(part.width - expected) < 1e-9;
    }));

    const ColorTheme theme = ColorTheme::current();
    // Half of the padding of 20 lies to the left of the label.
    const double paceLeft = run.left() + 10 + usageWidth("7d") + 5;
    const double figureLeft = paceLeft + paceWidth;
    const QRectF pace(paceLeft, run.top(), paceWidth, run.height());
    const QRectF figure(figureLeft, run.top(), figureWidth, run.height());
    EXPECT_TRUE(shows(image, pace, theme.muted));
    EXPECT_FALSE(shows(image, pace, theme.error));
    EXPECT_TRUE(shows(image, figure, theme.error)) << "52 against the pace 42";
    // Checks the label as well as the pace: the error colour must not begin before the figure.
    EXPECT_FALSE(shows(image, QRectF(run.left(), run.top(), figureLeft - run.left(), run.height()), theme.error));
}

TEST_P(BarAccountsTest, AMissingFigureShowsADash)
{
    Usage usage = threeFigures();
    usage.weekly.reset();
    bar.setUsage(usage);
    paint(1400);
    const QList<UsageRow> rows = bar.usageRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(bar.shownFigure(rows[1]), "–%");
    // The pace is worked out from the reset time alone, so it is known even without a figure; it
    // is just not drawn.
    EXPECT_EQ(rows[1].plan, 42);
    EXPECT_TRUE(usageTip(weekly).startsWith(weekly + ": Nutzung nicht abrufbar"));
    // Without a figure the pace is not shown either.
    const double expected = 20 + usageWidth("7d") + 5 + usageWidth("–%") + 2 * onePoint();
    // A default plan keeps all three rows, so the weekly part is among them.
    const QList<BarPart> parts = bar.parts(BarPlan{}, {0, 0, 1400, 28});
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const BarPart& part) {
        return std::abs(part.width - expected) < 1e-9;
    }));
}

TEST_P(BarAccountsTest, FiguresOlderThanTenMinutesTurnMuted)
{
    const Usage figures = threeFigures();
    bar.setUsage(figures);
    m_clock.advance(1s);
    const ColorTheme theme = ColorTheme::current();
    struct Case {
        std::chrono::seconds age;
        QString suffix;
    };
    // 600 seconds is the last age that counts as fresh; 660 gives 11 minutes.
    for (const Case& c : {Case{600s, ""}, Case{660s, " · Stand von vor 11 min"}}) {
        SCOPED_TRACE(c.age.count());
        bar.usageMeasured = m_clock.now() - c.age;
        const QImage image = paint(1400);
        for (const QString& label : {fable, weekly, session}) {
            // The age comes last, after the reset, which each row takes from its own window.
            EXPECT_TRUE(usageTip(label).endsWith(barText::resetSuffix(
                            label == session ? figures.sessionResets : figures.weeklyResets,
                            m_clock.now()) + c.suffix))
                << usageTip(label).toStdString();
        }
        // 52 against 42 is an error while fresh; stale, every figure is muted.
        EXPECT_EQ(shows(image, usageRect(weekly), theme.error), c.suffix.isEmpty());
        EXPECT_EQ(shows(image, usageRect(session), theme.idle), c.suffix.isEmpty());
        // Muted appears in the session row at both ages, so this line alone does not show that the
        // figure has faded; the vanished idle colour above does.
        EXPECT_TRUE(shows(image, usageRect(session), theme.muted));
    }
}

TEST_P(BarAccountsTest, ANewFigureCountsUpWhileTheSummaryShowsItAtOnce)
{
    Usage usage;
    usage.session = 40;
    bar.setUsage(usage);
    // Lets the first count end at 40, so that the next one starts from there.
    m_clock.advance(2s);
    usage.session = 60;
    bar.setUsage(usage);
    BarPlan plan;
    plan.usage = {"7d"};

    // Each call adds to the time already passed. The bar is painted before the figure is read, and
    // index 2 is the 5h row.
    const auto figureAfter = [&](std::chrono::milliseconds elapsed) {
        m_clock.advance(elapsed);
        paint(1400);
        return bar.shownFigure(bar.usageRows().at(2));
    };
    // The count has only begun and shows the old 40, while the summary on the next line already
    // names the 60.
    EXPECT_EQ(figureAfter(0ms), "40%");
    EXPECT_EQ(bar.hiddenUsageSummary(plan.usage), " · 5h 60% · fable –%");
    // Half of the 500 ms have passed: 40 + 20 × 0.875 = 57.5, which is rounded up.
    EXPECT_EQ(figureAfter(250ms), "58%") << "40 + 20 × (1 − 0.5³), rounded";
    EXPECT_EQ(bar.hiddenUsageSummary(plan.usage), " · 5h 60% · fable –%");
    EXPECT_EQ(figureAfter(250ms), "60%");

    // With reduced motion the new figure stands at once.
    m_reduceMotion = true;
    // The changed flag takes effect once it is read again here.
    Feedback::refreshReduceMotion();
    usage.session = 10;
    bar.setUsage(usage);
    // 100 ms into a count from 60 to 10 the figure would still be on its way, so 10 proves that
    // there was none.
    EXPECT_EQ(figureAfter(100ms), "10%");
}

TEST_P(BarAccountsTest, NarrowingDropsFableThenSevenDaysThenShortensTheNameThenDropsFiveHours)
{
    bar.accounts = {{"A", "abcdefghijklmnopqrstuvwxyz0123", true, ""}};
    bar.setUsage(threeFigures());
    m_clock.advance(1s);
    QStringList steps;
    for (double width = 1400; width > 300; width -= 4) {
        paint(width);
        const HitRegion* key = region("Aktives Konto");
        QString state;
        state += usageTip(fable).isEmpty() ? "-" : "f";
        state += usageTip(weekly).isEmpty() ? "-" : "w";
        // L stands for the name cut to 25 characters plus the ellipsis and s for a narrower key.
        // The limit is the cap's width for the long form, its text plus 16.
        state += !key ? "-" : key->rect.width() < keyTextWidth("abcdefghijklmnopqrstuvwxy…") + 16 ? "s" : "L";
        state += usageTip(session).isEmpty() ? "-" : "h";
        // Many widths give the same state, so just the changes are recorded.
        if (steps.isEmpty() || steps.last() != state)
            steps << state;
    }
    ASSERT_GE(steps.size(), 5);
    // What follows at still narrower widths is left open; the first five states are fixed.
    EXPECT_EQ(steps.mid(0, 5), (QStringList{"fwLh", "-wLh", "--Lh", "--sh", "--s-"}));
}

// 1.5 makes single points fall between pixels, which whole scales would not show.
INSTANTIATE_TEST_SUITE_P(Scales, BarAccountsTest, ::testing::Values(1.0, 1.5));

}  // namespace
}  // namespace quenmar
