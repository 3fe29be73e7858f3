/*
 * Tests the way from a theme id to the colours on screen. The built-in table gives base colours,
 * and readable variants are derived from them with the colour arithmetic tested further down.
 * ThemeNotifier then makes one theme and scale current, signals only real changes, and can hand
 * the theme on to terminals. The notifier, the settings and the terminal provider are shared
 * state, so the tests that change them run on the theme fixture, while the table and arithmetic
 * tests need none.
 */
#include "ui/ColorTheme.h"

#include "model/Settings.h"
#include "model/TerminalTheme.h"
#include "ui/Colors.h"
#include "ui/ThemeNotifier.h"

#include "ThemeTestBase.h"
#include "support/QtPrint.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

using ThemeTest = quenmar::test::ThemeTestBase;

// The expected colours of one theme, as lower-case hex text. Rows are filled by position, so a new
// field has to be added at the same place in every row, and the rows must stand in the order of
// ColorTheme::builtIn().
struct Derived {
    const char* id;
    const char* sub;
    const char* muted;
    const char* waitingText;
    const char* accent;
    const char* shell;
    const char* raised;
    const char* well;
    const char* accentText;
    const char* errorText;
};

// clang-format off
const Derived derivedTable[] = {
    {"mocha",            "#a6adc8", "#80859d", "#f9e2af", "#89b4fa", "#89b4fa", "#1e1e2e", "#11111b", "#89b4fa", "#f38ba8"},
    {"latte",            "#5f627a", "#5f627a", "#736055", "#1e66f5", "#1e66f5", "#eff1f5", "#eff1f5", "#1b5ad9", "#c60e36"},
    {"monokai",          "#cfcfc2", "#a9a699", "#e6db74", "#66d9ef", "#66d9ef", "#3e3d32", "#1c1d18", "#66d9ef", "#fb7dab"},
    {"dracula",          "#c6c8d1", "#8490b5", "#f1fa8c", "#bd93f9", "#bd93f9", "#282a36", "#181820", "#bd93f9", "#ff5555"},
    {"nord",             "#d8dee9", "#b4bccb", "#ebcb8b", "#88c0d0", "#81a1c1", "#434c5e", "#2a303b", "#8fc4d3", "#dfafb4"},
    {"gruvbox",          "#d5c4a1", "#a49581", "#fabd2f", "#83a598", "#458588", "#32302f", "#1d1d1d", "#83a598", "#fc6755"},
    {"one-dark",         "#9da5b4", "#9198a5", "#e5c07b", "#61afef", "#61afef", "#2c313a", "#1d2025", "#61afef", "#e27880"},
    {"solarized-dark",   "#8c9b9c", "#8c9b9c", "#9e9a6f", "#268bd2", "#268bd2", "#073642", "#00181f", "#4b9fda", "#e87674"},
    {"solarized-light",  "#50666c", "#4e666e", "#2f62a9", "#268bd2", "#268bd2", "#fdf6e3", "#fdf6e3", "#1c669b", "#ba2a28"},
    {"github-light",     "#424a53", "#656d76", "#926303", "#0969da", "#0550ae", "#ffffff", "#ffffff", "#0968d9", "#cf222e"},
    {"instrument-dark",  "#a3a19a", "#8d8b85", "#ff5e14", "#ff8a4c", "#a3a19a", "#252523", "#0f0f0e", "#ff8a4c", "#ff4539"},
    {"instrument-light", "#5c5a54", "#66645f", "#b23d08", "#a83500", "#5c5a54", "#fbfaf7", "#f2f1ec", "#a83500", "#c42018"},
};
// clang-format on

TEST(ColorThemeTest, BuiltInThemesDeriveTheirReadableColours)
{
    const QList<ColorTheme>& themes = ColorTheme::builtIn();
    // Must stop the test on a mismatch: the loop uses one index for both lists and would otherwise
    // read past the end of the shorter table.
    ASSERT_EQ(themes.size(), std::ssize(derivedTable));
    for (qsizetype i = 0; i < themes.size(); ++i) {
        const ColorTheme& t = themes[i];
        const Derived& d = derivedTable[i];
        SCOPED_TRACE(d.id);
        EXPECT_EQ(t.id, QString::fromLatin1(d.id)) << "list order";
        EXPECT_EQ(hexString(t.sub), d.sub);
        EXPECT_EQ(hexString(t.muted), d.muted);
        EXPECT_EQ(hexString(t.waitingText), d.waitingText);
        EXPECT_EQ(hexString(t.accent), d.accent);
        EXPECT_EQ(hexString(t.shell), d.shell);
        EXPECT_EQ(hexString(t.raised), d.raised);
        EXPECT_EQ(hexString(t.well), d.well);
        EXPECT_EQ(hexString(t.accentText), d.accentText);
        EXPECT_EQ(hexString(t.errorText), d.errorText);
        EXPECT_EQ(t.ansi.size(), 8);
    }
}

TEST(ColorThemeTest, BaseColoursNamesAndDarkFlagComeFromTheTable)
{
    const ColorTheme latte = ColorTheme::named(u"latte"_qs);
    EXPECT_EQ(latte.name, "Catppuccin Latte");
    EXPECT_FALSE(latte.dark);
    EXPECT_EQ(hexString(latte.bg), "#eff1f5");
    EXPECT_EQ(hexString(latte.line), "#ccd0da");
    EXPECT_EQ(hexString(latte.fg), "#4c4f69");
    EXPECT_EQ(hexString(latte.detached), "#acb0be");
    // The base error colour stays as the table has it. The derived errorText of the same theme is
    // a darker #c60e36, made for text on its light ground.
    EXPECT_EQ(hexString(latte.error), "#d20f39");
    EXPECT_EQ(hexString(latte.ansi[7]), "#acb0be");
    const ColorTheme dark = ColorTheme::named(u"instrument-dark"_qs);
    EXPECT_EQ(dark.name, "Instrument Dark");
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(hexString(dark.running), "#ecebe5");
}

TEST(ColorThemeTest, NamedFallsBackToTheFirstTheme)
{
    // Ids are matched exactly. "nord " with its trailing space gives mocha and not nord, so
    // nothing is trimmed.
    for (const QString& id : {u""_qs, u"Mocha"_qs, u"no-such-theme"_qs, u"nord "_qs})
        EXPECT_EQ(ColorTheme::named(id).id, "mocha") << id.toStdString();
    EXPECT_EQ(ColorTheme::named(u"nord"_qs).id, "nord");
    EXPECT_EQ(ColorTheme::named(u"instrument-light"_qs).id, "instrument-light");
}

TEST(ColorArithmeticTest, FromHexReadsSixDigitsAndFallsBackOnAnythingElse)
{
    // Spaces and tabs around the text and a single leading # are dropped, but a newline is not.
    // The rest is read as a hex number, where a plus sign may stand in front and a minus may not.
    // So "fff" is 0x000fff and not a short form of white. The limit lies on the value, not on the
    // digit count: "12345678" keeps its low 24 bits, 345678, nine significant digits fail, and
    // twelve digits that are mostly leading zeros pass. Whatever fails gives #6c7086.
    const struct {
        QString text;
        const char* hex;
    } cases[] = {
        {u" #89B4FA "_qs, "#89b4fa"},  {u"\t89b4fa\t"_qs, "#89b4fa"}, {u"#+a6adc8"_qs, "#a6adc8"},
        {u""_qs, "#6c7086"},           {u"#"_qs, "#6c7086"},          {u"##123456"_qs, "#6c7086"},
        {u"#12345g"_qs, "#6c7086"},    {u"#123456\n"_qs, "#6c7086"},  {u"fff"_qs, "#000fff"},
        {u"12345678"_qs, "#345678"},   {u"123456789"_qs, "#6c7086"},  {u"0000000000ff"_qs, "#0000ff"},
        {u"+"_qs, "#6c7086"},          {u"#-12345"_qs, "#6c7086"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexString(fromHex(c.text)), c.hex) << c.text.toStdString();
    const QColor read = fromHex(u" #89B4FA "_qs);
    EXPECT_EQ(read.red(), 0x89);
    EXPECT_EQ(read.green(), 0xb4);
    EXPECT_EQ(read.blue(), 0xfa);
    EXPECT_EQ(read.alpha(), 255);
}

TEST(ColorArithmeticTest, HexStringRoundsHalvesUpAndKeepsTableColours)
{
    // 0.5 * 255 is 127.5, which rounds up to 128, or 0x80.
    EXPECT_EQ(hexString(QColor::fromRgbF(0.5, 0.5, 0.5)), "#808080");
    EXPECT_EQ(hexString(fromHex(u"#a6adc8"_qs)), "#a6adc8");
    EXPECT_EQ(hexString(QColor::fromHsvF(0, 1, 1)), "#ff0000") << "converted to sRGB first";
}

TEST(ColorArithmeticTest, MixLerpLuminanceAndPremultiply)
{
    const QColor black(0, 0, 0), white(255, 255, 255);
    // The two weights run opposite ways. In mix it is the share of the first colour: 0.75 * 255 =
    // 191.25, so 0xbf. In lerp it is the way towards the second: 0.25 * 255 = 63.75, so 0x40.
    // Swapping one call for the other needs 1 minus the weight.
    EXPECT_EQ(hexString(mix(white, black, 0.75)), "#bfbfbf");
    EXPECT_EQ(hexString(lerp(black, white, 0.25)), "#404040");
    EXPECT_EQ(hexString(lerp(QColor(200, 200, 200), white, 3.0)), "#ffffff") << "clamped past the target";
    EXPECT_DOUBLE_EQ(luminance(white), 1.0);
    EXPECT_DOUBLE_EQ(luminance(black), 0.0);
    // Each luminance gets 0.05 added before dividing: 1.05 / 0.05 = 21, the largest ratio there
    // is.
    EXPECT_NEAR(contrastRatio(black, white), 21.0, 1e-9);
    // Each colour component is multiplied by alpha, 1.0 to 0.5 and 0.5 to 0.25, while alpha itself
    // stays. The tolerance leaves room for QColor storing components in 16 bits.
    const QColor half = premultiplied(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.5f));
    EXPECT_NEAR(half.redF(), 0.5, 1e-4);
    EXPECT_NEAR(half.greenF(), 0.25, 1e-4);
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-4);
}

TEST(ColorArithmeticTest, WithContrastLeavesAPassingColourExactlyAsItIs)
{
    // A component no 8- or 16-bit rounding keeps: any recomputation shows.
    const QColor light = QColor::fromRgbF(0.9137f, 0.9f, 0.91f);
    const QColor same = withContrast(light, {QColor(0x11, 0x11, 0x1b)}, QColor(Qt::white), 4.5);
    EXPECT_EQ(same, light);
    // Equal components are not enough: the spec would show a colour that had been converted on the
    // way.
    EXPECT_EQ(same.spec(), light.spec());

    const QColor dim(0x40, 0x40, 0x40);
    // The colour moves towards the target, white, until it reaches the ratio against the ground.
    // The upper bound of 4.6 catches a version that jumps straight to white, which passes the
    // minimum as well.
    const QColor pushed = withContrast(dim, {QColor(0x11, 0x11, 0x1b)}, QColor(Qt::white), 4.5);
    EXPECT_GE(contrastRatio(pushed, QColor(0x11, 0x11, 0x1b)), 4.5);
    EXPECT_LT(contrastRatio(pushed, QColor(0x11, 0x11, 0x1b)), 4.6) << "just far enough";
    // Colour, ground and target are one grey, so the ratio stays 1 at every step. The search must
    // still end and hand the colour back.
    EXPECT_EQ(withContrast(dim, {QColor(0x40, 0x40, 0x40)}, QColor(0x40, 0x40, 0x40), 4.5), dim)
        << "a target that cannot help leaves the colour at three times nothing";
}

TEST_F(ThemeTest, ReapplyingTheCurrentThemeEmitsNothing)
{
    ThemeNotifier& notifier = ThemeNotifier::instance();
    QSignalSpy changed(&notifier, &ThemeNotifier::changed);
    QSignalSpy themeChanged(&notifier, &ThemeNotifier::themeChanged);
    const int generation = notifier.generation();

    // The fixture starts at mocha and scale 1.0, so this asks for what is already in force.
    const ThemeNotifier::Changes none = notifier.apply(u"mocha"_qs, 1.0);
    EXPECT_FALSE(none.any());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(notifier.generation(), generation);

    const ThemeNotifier::Changes both = notifier.apply(u"nord"_qs, 1.5);
    EXPECT_TRUE(both.theme);
    EXPECT_TRUE(both.scale);
    // Theme and scale changed in one call, yet listeners hear a single changed signal and the
    // generation rises by one, not two. Anything that redraws on changed therefore does it once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(themeChanged.count(), 1);
    EXPECT_EQ(ColorTheme::current().id, "nord");
    EXPECT_EQ(currentUIScale(), 1.5);
    EXPECT_EQ(notifier.generation(), generation + 1);
}

TEST_F(ThemeTest, ScaleAloneKeepsTheThemeAndUnknownIdsFallBack)
{
    ThemeNotifier& notifier = ThemeNotifier::instance();
    QSignalSpy themeChanged(&notifier, &ThemeNotifier::themeChanged);
    QSignalSpy scaleChanged(&notifier, &ThemeNotifier::scaleChanged);
    EXPECT_TRUE(notifier.apply(u"mocha"_qs, 2.0).scale);
    EXPECT_EQ(themeChanged.count(), 0);
    EXPECT_EQ(scaleChanged.count(), 1);

    // An unknown id differs from "mocha" once; the fallback it gives is mocha.
    Settings::setColorTheme(u"gone"_qs);
    Settings::setUIScale(2.0);
    // Takes both values from the stored settings. The scale is already 2.0 from the call above, so
    // only the theme id is new.
    const ThemeNotifier::Changes changes = notifier.applySettings();
    EXPECT_TRUE(changes.theme);
    EXPECT_EQ(ColorTheme::current().id, "mocha");
}

TEST_F(ThemeTest, TerminalsTakeTheCurrentThemeOnceInstalled)
{
    use(u"latte"_qs, 1.0);
    Settings::setColorTheme(u"latte"_qs);
    // Neither the applied theme nor the stored setting reaches terminals by itself; until a
    // provider is installed they use their own default.
    EXPECT_EQ(TerminalTheme::current().bg, QColor(0x1e, 0x1e, 0x1e)) << "without a provider";

    ThemeNotifier::installTerminalTheme();
    const TerminalTheme terminal = TerminalTheme::current();
    // The provider is global, so it is cleared as soon as the copy is taken. The ASSERT below
    // leaves the test when it fails, and a reset placed after it would be skipped, letting later
    // tests see this provider.
    TerminalTheme::provider = nullptr;
    EXPECT_EQ(terminal.id, "latte");
    EXPECT_EQ(hexString(terminal.bg), "#eff1f5");
    EXPECT_EQ(hexString(terminal.fg), "#4c4f69");
    ASSERT_EQ(terminal.ansi.size(), 16);
    // A theme has 8 colours and a terminal needs 16, so the upper half repeats the lower: entry 9
    // equals entry 1.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(terminal.ansi[i + 8], terminal.ansi[i]);
    EXPECT_EQ(hexString(terminal.ansi[1]), "#d20f39");
}

}  // namespace
