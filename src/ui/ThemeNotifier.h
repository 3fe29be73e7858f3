#pragma once

#include "ui/ColorTheme.h"

#include <QObject>

namespace quenmar {

// The one holder of the current theme, the interface scale and the instrument
// generation. Only the delegate's settings refresh changes them; every drawn
// view connects to `changed` and repaints.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    // The process-wide notifier; made on first use from the settings.
    static ThemeNotifier& instance();

    const ColorTheme& theme() const { return m_theme; }
    double scale() const { return m_scale; }
    // Goes up by one whenever the theme or the scale changes, so widgets that
    // cache their look know to build it again.
    int generation() const { return m_generation; }

    struct Changes {
        bool theme = false;
        bool scale = false;
        bool any() const { return theme || scale; }
    };

    // Takes the theme of this id and this scale. A theme whose id is already
    // current stays as it is, so reapplying the same settings changes and
    // emits nothing.
    Changes apply(const QString& themeId, double scale);
    // The same with the stored settings "colorTheme" and "uiScale".
    Changes applySettings();

    // Makes the terminals take their colours from the current theme.
    static void installTerminalTheme();

signals:
    void themeChanged();
    void scaleChanged();
    void generationChanged(int generation);
    // Once per apply that changed anything, after the signals above.
    void changed();

private:
    ThemeNotifier();

    ColorTheme m_theme;
    double m_scale = 1.0;
    int m_generation = 0;
};

}  // namespace quenmar
