#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Auto-Modus": which sessions the automatic mode brings into the workspace.
class AutoModeSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit AutoModeSettings(SettingsModel& model, QWidget* parent = nullptr);

    // Two settings in one choice.
    struct AutoShow {
        bool waiting = false;
        bool running = false;
        bool operator==(const AutoShow&) const = default;
    };
};

}  // namespace quenmar
