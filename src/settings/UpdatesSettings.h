#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Updates": whether the application looks for new versions.
class UpdatesSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit UpdatesSettings(SettingsModel& model, QWidget* parent = nullptr);
};

}  // namespace quenmar
