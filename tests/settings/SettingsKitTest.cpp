// The layout kit: the search of a section, the columns and their split,
// and the controls over plain bindings.
#include "settings/IntSlider.h"
#include "settings/SettingsButtons.h"
#include "settings/SettingRow.h"
#include "settings/SettingsColumns.h"
#include "settings/SettingsHeading.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsTable.h"
#include "ui/ListFilter.h"

#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QMenu>
#include <QSlider>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

QWidget* control()
{
    return new QLabel(QStringLiteral("x"));
}

SettingRow* row(const QString& title)
{
    return new SettingRow(title, control());
}

// A fixture section like the appearance page's.
SettingsSection* appearance()
{
    return new SettingsSection(QStringLiteral("Darstellung"), {},
                               {row(QStringLiteral("Terminal-Schriftgröße")), row(QStringLiteral("Zeilenabstand")),
                                row(QStringLiteral("Farbschema"))});
}

// Reads the titles of rows that were not explicitly hidden, in table order. It uses isHidden() and
// not isVisible(), because the sections under test are never shown on screen and isVisible() would
// be false for each row. The static_cast holds only while the table contains nothing but titled
// SettingRow widgets.
QStringList shownTitles(const SettingsSection& section)
{
    QStringList titles;
    for (QWidget* r : section.table().rows()) {
        if (!r->isHidden())
            titles.append(static_cast<SettingRow*>(r)->titleLabel()->text());
    }
    return titles;
}

TEST(SettingsSearch, WordsMatchTitlesBlindToCaseAndAccents)
{
    struct Case {
        const char* query;
        QStringList shown;
    };
    // The words of a query match in either order, and a plain o finds ö. A query of spaces and a
    // line break counts as empty and shows all rows, while a hit on the section title
    // "Darstellung" brings up its three rows as well. Keep "nichts" last: the check after the loop
    // relies on its query having hidden everything.
    const Case cases[] = {
        {"schrift grö", {"Terminal-Schriftgröße"}},
        {"grö schrift", {"Terminal-Schriftgröße"}},
        {"ZEILEN", {"Zeilenabstand"}},
        {"zeilen", {"Zeilenabstand"}},
        {"schriftgro", {"Terminal-Schriftgröße"}},
        {"  \n ", {"Terminal-Schriftgröße", "Zeilenabstand", "Farbschema"}},
        {"darstellung", {"Terminal-Schriftgröße", "Zeilenabstand", "Farbschema"}},
        {"nichts", {}},
    };
    std::unique_ptr<SettingsSection> section(appearance());
    ListFilter filter;
    filter.setOpen(true);
    section->setFilter(&filter);
    for (const Case& c : cases) {
        filter.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(shownTitles(*section), c.shown) << c.query;
        // Hits count only while a query is active.
        const bool active = !QString::fromUtf8(c.query).trimmed().isEmpty();
        EXPECT_EQ(section->hits(), active ? c.shown.size() : 0) << c.query;
        // Of these cases only "nichts" is both active and without rows, so it alone hides the
        // section.
        EXPECT_EQ(section->hiddenBySearch(), active && c.shown.isEmpty()) << c.query;
    }
    // The query is still "nichts" here. Closing the filter must bring back all three rows without
    // the text being cleared, and the hit count falls to 0 because no search is active.
    filter.setOpen(false);
    EXPECT_EQ(shownTitles(*section).size(), 3);
    EXPECT_EQ(section->hits(), 0);
}

// A row without a title (the reason adding failed, a download's progress)
// shows with the titled row above it.
TEST(SettingsSearch, SmallOFindsUmlautAndUntitledRowsFollowTheRowAbove)
{
    const QList<std::optional<QString>> titles{QStringLiteral("Größe"), std::nullopt, QStringLiteral("Abstand")};
    // The result lists row indexes. "o" matches Größe at 0, the untitled row at 1 goes with it,
    // and Abstand has no o. The section title must not contain the word either, or all rows would
    // show.
    EXPECT_EQ(SettingsSection::shownRows(QStringLiteral("Darstellung"), {}, titles, {QStringLiteral("o")}),
              (QList<qsizetype>{0, 1}));
    // The note counts as section text: every row shows, the untitled one too.
    EXPECT_EQ(SettingsSection::shownRows(QStringLiteral("Auto-Modus"), QStringLiteral("AUTO in der Leiste"), titles,
                                         {QStringLiteral("leiste")}),
              (QList<qsizetype>{0, 1, 2}));
    // Only Abstand contains "stand". The untitled row stays out because Größe, the titled row
    // above it, did not match.
    EXPECT_EQ(SettingsSection::shownRows(QStringLiteral("Darstellung"), {}, titles, {QStringLiteral("stand")}),
              (QList<qsizetype>{2}));
}

TEST(SettingsSearch, EmptySectionHidesWhileSearchingEvenWhenItsTitleMatches)
{
    SettingsSection section(QStringLiteral("Leer"), {}, QList<QWidget*>{});
    ListFilter filter;
    section.setFilter(&filter);
    // The filter is attached but not yet open, so even a section without rows stays in place.
    EXPECT_FALSE(section.hiddenBySearch());
    filter.setOpen(true);
    filter.setQuery(QStringLiteral("leer"));
    // "leer" equals the title apart from case, but a title match can only bring up rows that
    // exist, and this section has none.
    EXPECT_TRUE(section.hiddenBySearch());
    EXPECT_EQ(section.hits(), 0);
}

TEST(SettingsSearch, SeamsOnlyBetweenShownRows)
{
    SettingsSection one(QStringLiteral("Eins"), {}, {row(QStringLiteral("a"))});
    // A seam separates two neighbouring shown rows: one row has none, three have two, and three
    // filtered down to Farbschema have none again.
    EXPECT_EQ(one.table().shownSeams(), 0);
    std::unique_ptr<SettingsSection> three(appearance());
    EXPECT_EQ(three->table().shownSeams(), 2);
    ListFilter filter;
    filter.setOpen(true);
    three->setFilter(&filter);
    filter.setQuery(QStringLiteral("farb"));
    EXPECT_EQ(three->table().shownSeams(), 0);
}

TEST(SettingsSearch, NoteBesideTheTitleOnlyWhenThereIsOne)
{
    // Without a note there is no label at all, so callers have to test the pointer before using
    // it.
    EXPECT_EQ(SettingsHeading(QStringLiteral("Updates"), {}).noteLabel(), nullptr);
    SettingsHeading noted(QStringLiteral("Auto-Modus"), QStringLiteral("AUTO in der Leiste"));
    ASSERT_NE(noted.noteLabel(), nullptr);
    EXPECT_EQ(noted.noteLabel()->text(), QStringLiteral("AUTO in der Leiste"));
}

TEST(SettingsColumnsLayout, ColumnCountAndControlWidth)
{
    struct Case {
        double width, scale;
        int columns, control;
    };
    // The second column appears at 1200 times the scale: 1200 at scale 1, 1800 at scale 1.5. The
    // control takes 300 times the scale in a roomy single column and 120 times the scale in the
    // 300 wide cases. A width of 0 yields the full control width, not the small one. Between 1200
    // and 1400 each column grows by 100 and the control by 45, from 241 to 286.
    const Case cases[] = {
        {1199, 1, 1, 300}, {1200, 1, 2, 241}, {1400, 1, 2, 286}, {1000, 1, 1, 300}, {300, 1, 1, 120},
        {0, 1, 1, 300},    {1799, 1.5, 1, 450}, {1800, 1.5, 2, 376}, {300, 1.5, 1, 180}, {0, 1.5, 1, 450},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsColumns::columnCount(c.width, c.scale), c.columns) << c.width << " @" << c.scale;
        EXPECT_EQ(SettingsColumns::controlWidth(c.width, c.scale), c.control) << c.width << " @" << c.scale;
    }
}

TEST(SettingsColumnsLayout, SplitKeepsTheTallerColumnShort)
{
    // The result is the number of blocks in the left column. Splitting after 1 or after 2 gives
    // the same taller column, 204, and the tie goes to the larger left side.
    EXPECT_EQ(settingsSplitIndex({100, 100, 100}), 2);
    // With 300 on the left, the right side is three blocks and two gaps, 308. Moving another block
    // to the left would make that column 404.
    EXPECT_EQ(settingsSplitIndex({300, 100, 100, 100}), 1);
    EXPECT_EQ(settingsSplitIndex({250}), 1);
    // Blocks of height 0 still cost their gaps, so the 14 are shared out seven to seven instead of
    // all landing on one side.
    EXPECT_EQ(settingsSplitIndex(QList<double>(14, 0)), 7);
    EXPECT_EQ(settingsSplitIndex({}), 0);
    // The range runs from the first index up to but not including the second: two blocks of 100
    // and one gap of 4. An empty range has height 0 and no gap.
    EXPECT_EQ(settingsStackHeight({100, 100, 100}, 0, 2), 204);
    EXPECT_EQ(settingsStackHeight({100, 100, 100}, 1, 1), 0);
}

TEST(SettingsColumnsLayout, RowsTakeTheColumnsControlWidthAndHiddenSectionsOneGap)
{
    auto* first = new SettingsSection(QStringLiteral("Eins"), {}, {row(QStringLiteral("alpha"))});
    auto* middle = new SettingsSection(QStringLiteral("Zwei"), {}, {row(QStringLiteral("rot"))});
    auto* last = new SettingsSection(QStringLiteral("Drei"), {}, {row(QStringLiteral("gamma"))});
    SettingRow outside(QStringLiteral("allein"), control());
    EXPECT_EQ(outside.controlWidth(), 300);

    SettingsColumns columns;
    columns.setBlocks({first, middle, last});
    columns.resize(1000, columns.heightForWidth(1000));
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // only after this call.
    columns.show();
    EXPECT_EQ(columns.columns(), 1);
    for (SettingRow* r : columns.findChildren<SettingRow*>())
        EXPECT_EQ(r->controlWidth(), 300);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_EQ(middle->geometry().top(), first->geometry().bottom() + 1 + SettingsColumns::gap);

    ListFilter filter;
    filter.setOpen(true);
    for (auto* section : {first, middle, last})
        section->setFilter(&filter);
    // None of the three section titles contains an a. If "Zwei" did, its title would match and the
    // section would stay.
    filter.setQuery(QStringLiteral("a"));  // alpha and gamma, not rot
    ASSERT_TRUE(middle->hiddenBySearch());
    // The hidden section gives up its height and its gap, so a single gap remains between its
    // neighbours.
    EXPECT_EQ(last->geometry().top(), first->geometry().bottom() + 1 + SettingsColumns::gap);

    columns.resize(1400, columns.heightForWidth(1400));
    EXPECT_EQ(columns.columns(), 2);
    // findChildren also returns the row in the hidden section, so that one has to follow the new
    // column width too.
    for (SettingRow* r : columns.findChildren<SettingRow*>())
        EXPECT_EQ(r->controlWidth(), 286);
    // The right column starts at half of 1400, and the last section is the one that moves there.
    EXPECT_EQ(last->geometry().left(), 700);
}

TEST(SettingsControls, MenuPickerShowsDashUntilAChoice)
{
    QString value = QStringLiteral("weg");
    SettingsBinding<QString> binding{[&] { return value; }, [&](QString v) { value = v; }};
    std::unique_ptr<SettingsMenuPicker> picker(SettingsMenuPicker::make<QString>(binding, [] {
        return QList<std::pair<QString, QString>>{
            {QStringLiteral("a"), QStringLiteral("Erstes")}, {QStringLiteral("a"), QStringLiteral("Zweites")},
            {QStringLiteral("b"), QStringLiteral("Drittes")}};
    }));
    // "weg" is not among the option values, so there is no label to show and no checked entry.
    EXPECT_EQ(picker->label()->text(), QStringLiteral("–"));
    EXPECT_EQ(picker->checkedEntry(), std::nullopt);
    // choose() takes the position in the option list, not the value.
    picker->choose(2);
    EXPECT_EQ(value, QStringLiteral("b"));
    EXPECT_EQ(picker->label()->text(), QStringLiteral("Drittes"));
    // This stores "a". The label is then looked up by value, which finds position 0 before
    // position 1.
    picker->choose(1);
    // Two options with one value: the first one's label.
    EXPECT_EQ(picker->label()->text(), QStringLiteral("Erstes"));
}

TEST(SettingsControls, OnOffPickerMenuChecksTheStoredValue)
{
    bool on = true;
    std::unique_ptr<SettingsMenuPicker> picker(SettingsMenuPicker::onOff({[&] { return on; }, [&](bool v) { on = v; }}));
    EXPECT_EQ(picker->label()->text(), QStringLiteral("an"));
    std::unique_ptr<QMenu> menu(picker->buildMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("an"));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("aus"));
    // trigger() runs the action synchronously, so the stored value and the label can be checked
    // right after it.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(on);
    EXPECT_EQ(picker->label()->text(), QStringLiteral("aus"));
}

// Stands in for a setting and counts its writes. The binding captures this, so the fixture must
// outlive the slider built on it and must not be moved.
struct SliderFixture {
    double stored;
    int writes = 0;
    SettingsBinding<double> binding()
    {
        return {[this] { return stored; }, [this](double v) {
                    stored = v;
                    ++writes;
                }};
    }
};

TEST(SettingsControls, SliderShowsRoundedNumberAndSnapsToItsStep)
{
    SliderFixture value{1.25};
    // The numbers are minimum, maximum, step and the factor between stored and shown value: 1.25
    // times 100 reads 125. The final flag makes the slider write during a drag; with false it
    // waits for the release.
    IntSlider slider(value.binding(), {50, 200, 5, 100, QStringLiteral("%"), true});
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("125 %"));
    slider.slider()->setSliderDown(true);
    // 127 lies nearer to 125 than to 130 and snaps back to the stored value, while 128 goes up to
    // 130 and stores 1.3.
    slider.slider()->setValue(127);
    EXPECT_DOUBLE_EQ(value.stored, 1.25);
    slider.slider()->setValue(128);
    EXPECT_DOUBLE_EQ(value.stored, 1.3);
    slider.slider()->setValue(140);
    EXPECT_DOUBLE_EQ(value.stored, 1.4);
    EXPECT_EQ(value.writes, 3);
    slider.slider()->setSliderDown(false);
    // The three moves already wrote their values, so the release adds nothing.
    EXPECT_EQ(value.writes, 3);

    SliderFixture third{0.333};
    IntSlider odd(third.binding(), {0, 100, 5, 100, QStringLiteral("%"), false});
    // 33.3 is only rounded for display. Snapping to the step of 5 would show 35 and misstate the
    // stored value.
    EXPECT_EQ(odd.valueLabel()->text(), QStringLiteral("33 %"));
}

TEST(SettingsControls, DeferredSliderWritesOnceWhenTheDragEnds)
{
    SliderFixture value{1.0};
    IntSlider slider(value.binding(), {50, 200, 5, 100, QStringLiteral("%"), false});
    slider.slider()->setSliderDown(true);
    slider.slider()->setValue(120);
    slider.slider()->setValue(150);
    // The label follows the drag while the stored value stays at 1.0. The passing 120 is never
    // written.
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("150 %"));
    EXPECT_DOUBLE_EQ(value.stored, 1.0);
    EXPECT_EQ(value.writes, 0);
    slider.slider()->setSliderDown(false);
    EXPECT_DOUBLE_EQ(value.stored, 1.5);
    EXPECT_EQ(value.writes, 1);
    EXPECT_FALSE(slider.draft);
}

TEST(SettingsControls, KeyStepIsOneWholeEdit)
{
    SliderFixture value{1.0};
    IntSlider slider(value.binding(), {50, 200, 5, 100, QStringLiteral("%"), false});
    // A key step comes without a drag, so there is no release to wait for and even a deferred
    // slider writes at once: 100 plus one step of 5 gives 1.05.
    slider.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(value.stored, 1.05);
    EXPECT_EQ(value.writes, 1);
}

TEST(SettingsControls, DoubleBindingOverAnInteger)
{
    int lines = 10000;
    const SettingsBinding<double> binding = settingsDoubleBinding({[&] { return lines; }, [&](int v) { lines = v; }});
    EXPECT_EQ(binding.get(), 10000.0);
    binding.set(12000.0);
    EXPECT_EQ(lines, 12000);
    // The fraction is cut off, not rounded, which would give 12001.
    binding.set(12000.9);
    EXPECT_EQ(lines, 12000);
    IntSlider slider(binding, {1000, 100000, 1000, 1, QStringLiteral("Zeilen"), false});
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("12000 Zeilen"));
}

TEST(SettingsControls, WidestValueFitsItsFrame)
{
    SliderFixture lines{50000};
    IntSlider wide(lines.binding(), {1000, 50000, 1000, 1, QStringLiteral("Zeilen"), true});
    const QFontMetrics metrics(wide.valueLabel()->font());
    // The maximum has the longest text. It is measured in the label's own font, since another font
    // would give another width.
    EXPECT_GE(wide.valueLabel()->width(), metrics.horizontalAdvance(QStringLiteral("50000 Zeilen")));

    SliderFixture percent{1.0};
    IntSlider narrow(percent.binding(), {50, 200, 5, 100, QStringLiteral("%"), true});
    EXPECT_EQ(narrow.valueLabel()->width(), 60);
}

TEST(SettingsControls, KeyAndIconButtonsRunTheirAction)
{
    int pressed = 0;
    std::unique_ptr<QAbstractButton> key(settingsKeyButton(QStringLiteral("Standard"), [&] { ++pressed; }));
    EXPECT_EQ(key->text(), QStringLiteral("Standard"));
    key->click();
    int drawn = 0;
    std::unique_ptr<QAbstractButton> icon(settingsIconButton(
        [&](QPainter&, const QColor&, const QRectF& rect) {
            ++drawn;
            EXPECT_EQ(rect.width(), rect.height());
        },
        QStringLiteral("Ordner wählen"), [&] { ++pressed; }));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Ordner wählen"));
    EXPECT_GE(icon->sizeHint().width(), 22);
    icon->click();
    EXPECT_EQ(pressed, 2);
    icon->resize(icon->sizeHint());
    // grab() renders the widget without showing it and so triggers the one paint counted below;
    // the clicks before it painted nothing.
    icon->grab();
    EXPECT_EQ(drawn, 1);
}

TEST(SettingsControls, FileDropHandsOverTheAddressesInOrder)
{
    QWidget target;
    QList<QUrl> received;
    bool take = false;
    QObject* filter = SettingsFileDrop::attach(&target, [&](const QList<QUrl>& urls) {
        received = urls;
        return take;
    });
    EXPECT_TRUE(target.acceptDrops());
    // b comes before a on purpose, so a sorted list would fail the comparison.
    const QList<QUrl> dropped{QUrl::fromLocalFile(QStringLiteral("/tmp/b.png")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))};
    QMimeData data;
    data.setUrls(dropped);
    for (const bool taken : {false, true}) {
        take = taken;
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The filter consumes the drop whatever the callback answers; the answer only decides
        // whether the event counts as accepted.
        EXPECT_TRUE(filter->eventFilter(&target, &drop));
        EXPECT_EQ(received, dropped);
        EXPECT_EQ(drop.isAccepted(), taken);
    }
}

}  // namespace
