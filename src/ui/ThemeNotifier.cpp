/*
 * Compares an incoming theme id and scale with the held ones and signals real differences. Both
 * values and the generation are stored before the first signal goes out, so a slot that reads the
 * notifier finds them already consistent.
 */
#include "ui/ThemeNotifier.h"

#include "model/Settings.h"

namespace quenmar {

ThemeNotifier::ThemeNotifier() : m_theme(ColorTheme::named(Settings::colorTheme())), m_scale(Settings::uiScale()) {}

ThemeNotifier& ThemeNotifier::instance()
{
    // Never destroyed: views may still read the theme while the process ends.
    static ThemeNotifier* notifier = new ThemeNotifier;
    return *notifier;
}

ThemeNotifier::Changes ThemeNotifier::apply(const QString& themeId, double scale)
{
    Changes changes;
    if (m_theme.id != themeId) {
        m_theme = ColorTheme::named(themeId);
        changes.theme = true;
    }
    if (m_scale != scale) {
        m_scale = scale;
        changes.scale = true;
    }
    if (!changes.any())
        return changes;
    // One step per apply, even when theme and scale change together.
    ++m_generation;
    if (changes.theme)
        emit themeChanged();
    if (changes.scale)
        emit scaleChanged();
    emit generationChanged(m_generation);
    emit changed();
    return changes;
}

ThemeNotifier::Changes ThemeNotifier::applySettings() { return apply(Settings::colorTheme(), Settings::uiScale()); }

void ThemeNotifier::installTerminalTheme()
{
    // The theme is looked up each time the provider is called, so installing it once also covers
    // later theme changes.
    TerminalTheme::provider = [] { return ColorTheme::current().terminalTheme(); };
}

}  // namespace quenmar
