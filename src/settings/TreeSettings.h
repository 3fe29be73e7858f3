#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Baum und Kacheln": the look of the tree and the tiles, sounds and system
// notifications.
class TreeSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit TreeSettings(SettingsModel& model, QWidget* parent = nullptr);
};

}  // namespace quenmar
