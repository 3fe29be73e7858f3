#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Rückfragen": which actions ask for confirmation first.
class AsksSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit AsksSettings(SettingsModel& model, QWidget* parent = nullptr);
};

}  // namespace quenmar
