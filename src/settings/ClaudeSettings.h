#pragma once

#include "settings/SettingsPage.h"

namespace quenmar {

// "Claude": how new Claude processes are started.
class ClaudeSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit ClaudeSettings(SettingsModel& model, QWidget* parent = nullptr);

    // One entry per value in order, each labelled with itself; the empty
    // value reads "Standard".
    static QList<std::pair<QString, QString>> withDefault(const QStringList& values);
};

}  // namespace quenmar
