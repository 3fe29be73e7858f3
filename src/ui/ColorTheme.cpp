/*
 * Keeps the built-in theme tables and turns each row into a finished ColorTheme. builtIn() runs
 * make() over the rows once and keeps the list, which named() searches. make() works in ColorMath,
 * takes most base colours as they stand and derives the others from them: readable text variants,
 * the lightest surface and the well. Which theme and scale are current is held by ThemeNotifier,
 * which current() and currentUIScale() ask at each call.
 */
#include "ui/ColorTheme.h"

#include "ui/ColorMath.h"
#include "ui/ThemeNotifier.h"

#include <vector>

namespace quenmar {

namespace {

// One built-in theme as raw 0xRRGGBB values, in the form make() takes them. The first row is also
// the fallback of named(), so moving rows can change what an unknown id yields.
struct ThemeRow {
    const char16_t* id;
    const char16_t* name;
    bool dark;
    // Read by position in make(): swapping two entries swaps the roles of their colours without a
    // compile error.
    ColorTheme::BaseTable base;
    // Entry 4 also serves as the shell colour when the row gives none.
    ColorTheme::AnsiTable ansi;
    // Empty means the accent is base entry 8, the same colour as running.
    std::optional<std::uint32_t> accent;
    std::optional<std::uint32_t> shell;
};

// clang-format off
const ThemeRow themeRows[] = {
    {u"mocha", u"Catppuccin Mocha", true,
     {0x11111b, 0x181825, 0x1e1e2e, 0x313244, 0xcdd6f4, 0xa6adc8, 0x6c7086, 0x45475a, 0x89b4fa, 0xf9e2af, 0xa6e3a1, 0xf38ba8},
     {0x45475a, 0xf38ba8, 0xa6e3a1, 0xf9e2af, 0x89b4fa, 0xf5c2e7, 0x94e2d5, 0xbac2de}, {}, {}},
    {u"latte", u"Catppuccin Latte", false,
     {0xeff1f5, 0xe6e9ef, 0xdce0e8, 0xccd0da, 0x4c4f69, 0x6c6f85, 0x8c8fa1, 0xacb0be, 0x1e66f5, 0xdf8e1d, 0x40a02b, 0xd20f39},
     {0x5c5f77, 0xd20f39, 0x40a02b, 0xdf8e1d, 0x1e66f5, 0xea76cb, 0x179299, 0xacb0be}, {}, {}},
    {u"monokai", u"Monokai", true,
     {0x1e1f1c, 0x272822, 0x3e3d32, 0x49483e, 0xf8f8f2, 0xcfcfc2, 0x75715e, 0x5b5a4e, 0x66d9ef, 0xe6db74, 0xa6e22e, 0xf92672},
     {0x272822, 0xf92672, 0xa6e22e, 0xf4bf75, 0x66d9ef, 0xae81ff, 0xa1efe4, 0xf8f8f2}, {}, {}},
    {u"dracula", u"Dracula", true,
     {0x191a21, 0x21222c, 0x282a36, 0x44475a, 0xf8f8f2, 0xc6c8d1, 0x6272a4, 0x565970, 0xbd93f9, 0xf1fa8c, 0x50fa7b, 0xff5555},
     {0x21222c, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xbd93f9, 0xff79c6, 0x8be9fd, 0xf8f8f2}, {}, {}},
    {u"nord", u"Nord", true,
     {0x2e3440, 0x3b4252, 0x434c5e, 0x4c566a, 0xeceff4, 0xd8dee9, 0x7b88a1, 0x4c566a, 0x88c0d0, 0xebcb8b, 0xa3be8c, 0xbf616a},
     {0x3b4252, 0xbf616a, 0xa3be8c, 0xebcb8b, 0x81a1c1, 0xb48ead, 0x88c0d0, 0xe5e9f0}, {}, {}},
    {u"gruvbox", u"Gruvbox Dark", true,
     {0x1d2021, 0x282828, 0x32302f, 0x3c3836, 0xebdbb2, 0xd5c4a1, 0x928374, 0x504945, 0x83a598, 0xfabd2f, 0xb8bb26, 0xfb4934},
     {0x282828, 0xcc241d, 0x98971a, 0xd79921, 0x458588, 0xb16286, 0x689d6a, 0xa89984}, {}, {}},
    {u"one-dark", u"One Dark", true,
     {0x21252b, 0x282c34, 0x2c313a, 0x3e4451, 0xabb2bf, 0x9da5b4, 0x5c6370, 0x4b5263, 0x61afef, 0xe5c07b, 0x98c379, 0xe06c75},
     {0x3f4451, 0xe06c75, 0x98c379, 0xe5c07b, 0x61afef, 0xc678dd, 0x56b6c2, 0xd7dae0}, {}, {}},
    {u"solarized-dark", u"Solarized Dark", true,
     {0x002b36, 0x00212b, 0x073642, 0x0e4552, 0x93a1a1, 0x839496, 0x586e75, 0x3b5560, 0x268bd2, 0xb58900, 0x859900, 0xdc322f},
     {0x073642, 0xdc322f, 0x859900, 0xb58900, 0x268bd2, 0xd33682, 0x2aa198, 0xeee8d5}, {}, {}},
    {u"solarized-light", u"Solarized Light", false,
     {0xfdf6e3, 0xeee8d5, 0xe4ddc8, 0xd9d2bd, 0x586e75, 0x657b83, 0x93a1a1, 0xc9c2ae, 0x268bd2, 0xb58900, 0x859900, 0xdc322f},
     {0x073642, 0xdc322f, 0x859900, 0xb58900, 0x268bd2, 0xd33682, 0x2aa198, 0xeee8d5}, {}, {}},
    {u"github-light", u"GitHub Light", false,
     {0xffffff, 0xf6f8fa, 0xeaeef2, 0xd0d7de, 0x1f2328, 0x424a53, 0x6e7781, 0xafb8c1, 0x0969da, 0x9a6700, 0x1a7f37, 0xcf222e},
     {0x24292f, 0xcf222e, 0x116329, 0x4d2d00, 0x0550ae, 0x8250df, 0x1b7c83, 0x6e7781}, {}, {}},
    {u"instrument-dark", u"Instrument Dark", true,
     {0x1c1c1a, 0x151514, 0x252523, 0x2e2e2b, 0xecebe5, 0xa3a19a, 0x8d8b85, 0x5c5a54, 0xecebe5, 0xff5e14, 0x4fd98a, 0xff3b2f},
     {0x252523, 0xff5a4e, 0x4fd98a, 0xf2c14e, 0x6ea8fe, 0xc792ea, 0x5fd4d0, 0xecebe5}, 0xff8a4c, 0xa3a19a},
    {u"instrument-light", u"Instrument Light", false,
     {0xf2f1ec, 0xe3e1db, 0xfbfaf7, 0xcfccc4, 0x1a1a18, 0x5c5a54, 0x6b6963, 0xb5b2a9, 0x1a1a18, 0xff4f00, 0x1f8f4e, 0xd8231a},
     {0x1a1a18, 0xb51c14, 0x16703c, 0x8a6100, 0x1f5fbf, 0x8a3fb0, 0x0f7a78, 0x5c5a54}, 0xa83500, 0x5c5a54},
};
// clang-format on

constexpr double readableRatio = 4.5;

// Pushed toward the text colour first, then toward the extreme when the text
// colour itself falls short on these surfaces.
ColorMath readableOn(const ColorMath& source, const std::vector<ColorMath>& surfaces, const ColorMath& fg,
                     const ColorMath& extreme)
{
    // The second call returns its input unchanged when the first already reached the ratio.
    // Latte's muted source 0x8c8fa1 has a contrast of about 2.6 on the panel 0xe6e9ef, so it is
    // darkened toward the text colour 0x4c4f69; that colour itself passes on both surfaces, so the
    // push toward black changes nothing.
    return source.withContrast(surfaces, fg, readableRatio).withContrast(surfaces, extreme, readableRatio);
}

}  // namespace

// Pure function of its arguments: it reads neither the current theme nor the scale, which lets
// builtIn() run it for all rows ahead of use.
ColorTheme ColorTheme::make(const QString& id, const QString& name, bool dark, const BaseTable& base,
                            const AnsiTable& ansi, std::optional<std::uint32_t> accent,
                            std::optional<std::uint32_t> shell)
{
    auto c = [&](int index) { return ColorMath::ofTable(base[std::size_t(index)]); };
    const ColorMath bg = c(0), panel = c(1), surface = c(2), fg = c(4), waiting = c(9), error = c(11);
    // White on dark themes and black on light ones, the direction in which contrast with the
    // surfaces grows.
    const ColorMath extreme = dark ? ColorMath{1, 1, 1, 1} : ColorMath{0, 0, 0, 1};
    // The surfaces sub, muted and waitingText are checked against; accentText and errorText must
    // also hold on raised, well and bg.
    const std::vector<ColorMath> textSurfaces{panel, surface};

    // Picks the lightest of the three by luminance, with panel winning ties. Mocha ends with
    // surface 0x1e1e2e, Latte with bg 0xeff1f5.
    ColorMath raised = panel;
    for (const ColorMath& candidate : {bg, surface}) {
        if (candidate.luminance() > raised.luminance())
            raised = candidate;
    }
    // Dark themes keep 72% of the panel and fill up with black: Mocha's 0x181825 is (24, 24, 37),
    // which becomes about (17, 17, 27). Light themes use bg as it is.
    const ColorMath well = dark ? panel.mix(ColorMath{0, 0, 0, 1}, 0.72) : bg;
    const ColorMath accentColor = accent ? ColorMath::ofTable(*accent) : c(8);
    // Needs raised and well, so it is built after both.
    const std::vector<ColorMath> everySurface{panel, surface, raised, well, bg};

    ColorTheme theme;
    theme.id = id;
    theme.name = name;
    theme.dark = dark;
    theme.bg = bg.toColor();
    theme.panel = panel.toColor();
    theme.surface = surface.toColor();
    theme.line = c(3).toColor();
    theme.fg = fg.toColor();
    // The table colour is a starting point: it is kept if it already reads well on both surfaces
    // and shifted just far enough if not.
    theme.sub = readableOn(c(5), textSurfaces, fg, extreme).toColor();
    theme.muted = readableOn(c(6), textSurfaces, fg, extreme).toColor();
    theme.detached = c(7).toColor();
    // Stays at base entry 8 even where the row sets its own accent, so the two can differ.
    theme.running = c(8).toColor();
    theme.waiting = waiting.toColor();
    theme.idle = c(10).toColor();
    theme.error = error.toColor();
    theme.waitingText = readableOn(waiting, textSurfaces, fg, extreme).toColor();
    theme.accent = accentColor.toColor();
    theme.shell = shell ? ColorMath::ofTable(*shell).toColor() : ColorMath::ofTable(ansi[4]).toColor();
    theme.raised = raised.toColor();
    theme.well = well.toColor();
    // Goes straight toward white or black, without trying the text colour first as readableOn
    // does. Mocha's accent 0x89b4fa already passes on its dark surfaces and comes out unchanged.
    theme.accentText = accentColor.withContrast(everySurface, extreme, readableRatio).toColor();
    theme.errorText = error.withContrast(everySurface, extreme, readableRatio).toColor();
    // Appended in table order, because terminalTheme() passes the positions on as terminal colour
    // numbers.
    for (std::uint32_t value : ansi)
        theme.ansi.append(ColorMath::ofTable(value).toColor());
    return theme;
}

const QList<ColorTheme>& ColorTheme::builtIn()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<ColorTheme> themes = [] {
        QList<ColorTheme> list;
        for (const ThemeRow& row : themeRows)
            list.append(make(QString::fromUtf16(row.id), QString::fromUtf16(row.name), row.dark, row.base, row.ansi,
                             row.accent, row.shell));
        return list;
    }();
    return themes;
}

ColorTheme ColorTheme::named(const QString& id)
{
    const QList<ColorTheme>& themes = builtIn();
    for (const ColorTheme& theme : themes) {
        // Exact and case-sensitive: "Nord" does not match "nord" and falls through to the first
        // theme.
        if (theme.id == id)
            return theme;
    }
    // The list has one entry per table row, so it is not empty and front() is valid.
    return themes.front();
}

ColorTheme ColorTheme::current() { return ThemeNotifier::instance().theme(); }

// Joins the list to itself to make sixteen entries: colour 9 repeats colour 1, colour 15 repeats
// colour 7.
TerminalTheme ColorTheme::terminalTheme() const { return {id, bg, fg, ansi + ansi}; }

double currentUIScale() { return ThemeNotifier::instance().scale(); }

}  // namespace quenmar
