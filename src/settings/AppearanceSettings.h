#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Darstellung": language, colour theme, the tray item, interface scale and
// the terminal's font, size, spacing, padding, scrollback and tile gap.
class AppearanceSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit AppearanceSettings(SettingsModel& model, QWidget* parent = nullptr);
};

}  // namespace quenmar
