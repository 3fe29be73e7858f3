// The appearance page in the real delegate, offscreen, with shells in two
// tiles: each change reaches the running windows and terminals at once.
#include "app/MenuCommands.h"
#include "settings/AppearanceSettings.h"
#include "settings/CustomizeSettings.h"
#include "settings/IntSlider.h"
#include "settings/SettingsTable.h"
#include "settings/SettingsView.h"
#include "ui/ColorTheme.h"
#include "ui/FlippedView.h"
#include "ui/OverlayPanel.h"
#include "ui/PathField.h"
#include "workspace/CellView.h"

#include "MenuFixture.h"
#include "support/QtPrint.h"

#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

#include <cmath>

#include <map>

using namespace quenmar;

namespace {

// Helpers shared by the tests below: some find the open settings page and its controls, others
// read back what reached the widgets and shells. The page is looked up through the overlay on each
// call rather than cached, so no helper holds on to a page that has gone.
class AppearanceLiveTest : public test::MenuFixture {
protected:
    // The expectation does not stop the test, yet the result is dereferenced either way, so the
    // page has to appear within the wait. Callers may ignore the reference and use page() later.
    AppearanceSettings& openAppearance()
    {
        delegate().menuCommands().menuSettings();
        EXPECT_TRUE(test::waitWithEvents([&] { return page() != nullptr; }));
        return *page();
    }
    // Null while no overlay is up or while the overlay holds no appearance page, which lets this
    // double as the wait condition in openAppearance().
    AppearanceSettings* page()
    {
        OverlayPanel* overlay = delegate().sheets().overlay();
        return overlay ? overlay->findChild<AppearanceSettings*>() : nullptr;
    }
    // Valid only while the page is open, since page() is not checked here.
    SettingsModel& model() { return page()->model(); }
    // The label has to match a row's title. An unknown title gives null, but the cast is
    // unchecked, so the row named must really hold an IntSlider.
    QSlider* slider(const QString& label)
    {
        SettingRow* row = page()->rowTitled(label);
        return row ? static_cast<IntSlider*>(row->control())->slider() : nullptr;
    }
    // For rows whose title goes on after a fixed beginning. The first match in table order wins,
    // so the start must be long enough to single out one row. Every row is cast to SettingRow
    // without a check.
    QSlider* sliderStartingWith(const QString& start)
    {
        for (QWidget* row : page()->table().rows()) {
            auto* settingRow = static_cast<SettingRow*>(row);
            if (settingRow->titleLabel()->text().startsWith(start))
                return static_cast<IntSlider*>(settingRow->control())->slider();
        }
        return nullptr;
    }
    // A live slider dragged to `value` and let go.
    static void drag(QSlider* control, int value)
    {
        // A fatal assertion leaves just this helper, not the calling test, which runs on and fails
        // at its own later checks.
        ASSERT_NE(control, nullptr);
        // Holding the slider down around setValue() makes Qt report a press, a value change and a
        // release, so settings that wait for the release are applied as well as those that follow
        // each value.
        control->setSliderDown(true);
        control->setValue(value);
        control->setSliderDown(false);
    }

    // The colour most pixels of the widget have.
    static QColor mostCommonColour(QWidget& widget)
    {
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2)
                ++counts[image.pixel(x, y)];
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return QColor::fromRgb(most->first);
    }
    // A widget may be painted in any of five background shades of its theme, so all of them count
    // as a match. An unknown theme id gives false.
    static bool isBackgroundOf(const QColor& colour, const QString& themeId)
    {
        for (const ColorTheme& theme : ColorTheme::builtIn()) {
            if (theme.id == themeId) {
                for (const QColor& own : {theme.bg, theme.panel, theme.surface, theme.raised, theme.well}) {
                    if (own.rgb() == colour.rgb())
                        return true;
                }
            }
        }
        return false;
    }

    // "rows columns" as the shell in the tile reads its terminal's size.
    std::optional<int> columnsInShell(const QString& key, int round)
    {
        TerminalView* terminal = delegate().attachManager()->terminal(key);
        // The round number tags each answer, because the buffer may still hold earlier ones. The
        // echoed command line cannot match the pattern: it has "$(stty size)" after the equals
        // sign, where the pattern wants digits.
        terminal->sendText(QStringLiteral("echo size%1=$(stty size)\r").arg(round));
        const QRegularExpression answer(QStringLiteral("size%1=(\\d+) (\\d+)").arg(round));
        QRegularExpressionMatch match;
        if (!test::waitWithEvents([&] { return (match = answer.match(terminal->bufferText())).hasMatch(); }))
            return std::nullopt;
        // stty prints rows first, so "size1=24 80" yields 80.
        return match.captured(2).toInt();
    }
};

TEST_F(AppearanceLiveTest, ColourThemeRepaintsWindowAndOverlay)
{
    startShells({"shell-1"}, {"shell-1"});
    AppearanceSettings& appearance = openAppearance();
    // Under the overlay: the tree and the tiles.
    QWidget& tree = *AppDelegate::sidebarOf(*delegate().current());
    QWidget& tiles = workspace();
    QWidget& overlay = *delegate().sheets().overlay()->findChild<SettingsView*>();
    // Checking the dark theme first proves that the light colours found later come from the
    // switch.
    for (QWidget* painted : {&tree, &tiles, &overlay})
        EXPECT_TRUE(isBackgroundOf(mostCommonColour(*painted), "instrument-dark"))
            << painted->metaObject()->className() << " " << mostCommonColour(*painted).name().toStdString();

    auto& themes = *static_cast<SettingsMenuPicker*>(appearance.rowTitled(QStringLiteral("Farbschema"))->control());
    themes.choose(themes.entryLabels().indexOf(QStringLiteral("Instrument Light")));
    // Once the theme is current, each widget still gets its own wait, as its repaint may come
    // later.
    ASSERT_TRUE(test::waitWithEvents([] { return ColorTheme::current().id == QStringLiteral("instrument-light"); }));
    for (QWidget* painted : {&tree, &tiles, &overlay}) {
        EXPECT_TRUE(test::waitWithEvents([&] { return isBackgroundOf(mostCommonColour(*painted), "instrument-light"); }))
            << painted->metaObject()->className() << " " << mostCommonColour(*painted).name().toStdString();
    }
    EXPECT_EQ(themes.currentLabel(), QStringLiteral("Instrument Light"));
}

TEST_F(AppearanceLiveTest, LargerFontLeavesTheShellFewerColumns)
{
    startShells({"shell-1"}, {"shell-1"});
    // Measured before the settings open, as the baseline for the default font. Round 1 is used up
    // here, so the loop below starts at 2.
    const auto before = columnsInShell(QStringLiteral("shell-1"), 1);
    ASSERT_TRUE(before);
    openAppearance();
    drag(sliderStartingWith(QStringLiteral("Terminal-Schriftgröße")), 16);
    TerminalView* terminal = delegate().attachManager()->terminal(QStringLiteral("shell-1"));
    ASSERT_TRUE(test::waitWithEvents([&] { return terminal->terminalFont().pointSizeF() == 16; }));
    // The terminal tells the shell its new size; ask until it has.
    std::optional<int> after;
    // Stops at the first answer with fewer columns than before, or after 38 rounds. A round
    // without an answer leaves `after` empty and the loop simply asks again.
    for (int round = 2; round < 40 && !(after && *after < *before); ++round)
        after = columnsInShell(QStringLiteral("shell-1"), round);
    ASSERT_TRUE(after);
    EXPECT_LT(*after, *before);
}

TEST_F(AppearanceLiveTest, TileGapMovesTheTilesApart)
{
    startShells({"shell-1", "shell-2"}, {"shell-1", "shell-2"});
    openAppearance();
    drag(slider(QStringLiteral("Abstand zwischen Kacheln")), 20);
    // Reads both geometries afresh on each call, so the wait sees the layout move. QRect::right()
    // is left + width - 1, hence the extra 1: a tile at 0 with width 100 ends at 99, and a
    // neighbour at 120 gives 120 - 99 - 1 = 20.
    auto gap = [&] {
        const QRect a = workspace().cells.value(QStringLiteral("shell-1"))->geometry();
        const QRect b = workspace().cells.value(QStringLiteral("shell-2"))->geometry();
        // The tile that is neither further right nor lower comes first, so the order in which the
        // layout placed the two does not matter.
        const QRect& first = a.left() <= b.left() && a.top() <= b.top() ? a : b;
        const QRect& second = &first == &a ? b : a;
        // Side by side or one above the other.
        return second.left() > first.right() ? second.left() - first.right() - 1 : second.top() - first.bottom() - 1;
    };
    EXPECT_TRUE(test::waitWithEvents([&] { return gap() == 20; })) << gap();
}

TEST_F(AppearanceLiveTest, InterfaceScaleAppliesOnlyWhenTheDragEnds)
{
    withWindow();
    openAppearance();
    const int rowHeight = page()->rowTitled(QStringLiteral("Sprache"))->height();
    ASSERT_GT(rowHeight, 0);
    QSlider* scale = slider(QStringLiteral("UI-Größe"));
    ASSERT_NE(scale, nullptr);
    const int revision = model().revision();
    scale->setSliderDown(true);
    // Events are processed after each step so that a change applied during the drag would have
    // shown up by the checks below.
    for (const int step : {110, 130, 150}) {
        scale->setValue(step);
        QCoreApplication::processEvents();
    }
    // Three signs that nothing was applied yet: no stored value, an unchanged model revision and a
    // scale still at 1.0.
    EXPECT_FALSE(settings.value(QStringLiteral("uiScale")).isValid());
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(currentUIScale(), 1.0);

    scale->setSliderDown(false);
    // The slider counts in percent and the setting is a factor, so 150 is stored as 1.5.
    EXPECT_DOUBLE_EQ(settings.value(QStringLiteral("uiScale")).toDouble(), 1.5);
    ASSERT_TRUE(test::waitWithEvents([] { return currentUIScale() == 1.5; }));
    EXPECT_TRUE(test::waitWithEvents([&] {
        // The row is looked up again on each poll, and a moment without a page counts as not yet.
        return page() && page()->rowTitled(QStringLiteral("Sprache"))->height() > rowHeight;
    })) << rowHeight;
}

// The page "Anpassen": a picture chosen there is drawn behind the tiles of
// every window, new ones included, through tiles as translucent as stored.
TEST_F(AppearanceLiveTest, ThePictureShowsBehindTheTilesOfEveryWindow)
{
    const QString red = QString::fromStdString((home.home() / "red.png").string());
    const QString blue = QString::fromStdString((home.home() / "blue.png").string());
    // Each picture is a single solid colour, so the expected blend is the same wherever the
    // picture is sampled and however it is scaled.
    for (const auto& [path, colour] : {std::pair{red, QColor(255, 0, 0)}, std::pair{blue, QColor(0, 0, 255)}}) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path));
    }
    startShells({"shell-1", "shell-2"}, {"shell-1"});
    // Kept by reference now, because current() is a different window once the second one opens.
    MainWindowController& first = *delegate().current();
    delegate().menuCommands().menuSettings();
    CustomizeSettings* customize = nullptr;
    ASSERT_TRUE(test::waitWithEvents([&] {
        OverlayPanel* overlay = delegate().sheets().overlay();
        return (customize = overlay ? overlay->findChild<CustomizeSettings*>() : nullptr) != nullptr;
    }));
    auto* field = customize->findChild<PathField*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, red);
    // A typed path is stored once the typing pauses.
    EXPECT_TRUE(test::waitWithEvents([&] { return Settings::backgroundImage() == red; }));
    drag(static_cast<IntSlider*>(customize->rowTitled(QStringLiteral("Deckkraft von Baum und Kacheln"))->control())
             ->slider(),
         50);
    EXPECT_DOUBLE_EQ(Settings::tilesOpacity(), 0.5);
    delegate().sheets().dismiss();

    // A point of a tile's terminal below its text, in the window's content.
    auto shownAt = [&](MainWindowController& controller, const QString& key) {
        TerminalView* terminal = delegate().attachManager()->terminal(key);
        const QPoint point = terminal->mapTo(controller.content(), QPoint(terminal->width() / 2, terminal->height() - 40));
        return controller.content()->grab().toImage().pixelColor(point);
    };
    // `alpha` is the tile's share. A tile channel of 20 over a picture channel of 255 gives 138 at
    // 0.5 (137.5 rounded) and 67 at 0.8 (16 + 51).
    auto blended = [](const QColor& tile, const QColor& picture, double alpha) {
        return QColor(int(std::lround(tile.red() * alpha + picture.red() * (1 - alpha))),
                      int(std::lround(tile.green() * alpha + picture.green() * (1 - alpha))),
                      int(std::lround(tile.blue() * alpha + picture.blue() * (1 - alpha))));
    };
    // Allows 3 steps per channel, so that rounding in the painting does not fail the comparison.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    const QColor bg = ColorTheme::current().bg;
    EXPECT_TRUE(test::waitWithEvents([&] { return near(shownAt(first, "shell-1"), blended(bg, Qt::red, 0.5)); }))
        << shownAt(first, "shell-1").name().toStdString();

    // A new window shows it as well; the picture and the opacity follow
    // the settings in every window at once.
    delegate().menuNewWindow();
    MainWindowController& second = *delegate().current();
    ASSERT_NE(&second, &first);
    workspace().select({"shell-2"}, false, true);
    // The shell's terminal must exist before shownAt() may use it, as that helper does not check
    // for null.
    ASSERT_TRUE(test::waitWithEvents([&] { return delegate().attachManager()->terminal("shell-2") != nullptr; }));
    EXPECT_TRUE(test::waitWithEvents([&] { return near(shownAt(second, "shell-2"), blended(bg, Qt::red, 0.5)); }))
        << shownAt(second, "shell-2").name().toStdString();
    // Picture and opacity change together, and both are written before the one settingsApplied()
    // call. Blue at 0.8 differs from red at 0.5 in both respects, so a window that missed either
    // change fails.
    Settings::setBackgroundImage(blue);
    Settings::setTilesOpacity(0.8);
    delegate().settingsApplied();
    for (auto [controller, key] : {std::pair{&first, "shell-1"}, std::pair{&second, "shell-2"}}) {
        EXPECT_TRUE(test::waitWithEvents([&] { return near(shownAt(*controller, key), blended(bg, Qt::blue, 0.8)); }))
            << key << " " << shownAt(*controller, key).name().toStdString();
    }
    // Without a picture the plain background is expected, although the stored opacity is still
    // 0.8: the tile must not be blended with anything else.
    Settings::setBackgroundImage({});
    delegate().settingsApplied();
    EXPECT_TRUE(test::waitWithEvents([&] { return near(shownAt(first, "shell-1"), bg); }))
        << shownAt(first, "shell-1").name().toStdString();
}

}  // namespace
