#pragma once

#include <QApplication>
#include <QString>

#include <optional>

namespace quenmar {

// Starting sessions from the windows; until the new-session overlay comes,
// every request only beeps.
class NewSessionServices {
public:
    virtual ~NewSessionServices() = default;
    virtual void showNewSession(const std::optional<QString>& /*groupId*/) { QApplication::beep(); }
    virtual void newTerminalInGroup(const QString& /*groupId*/) { QApplication::beep(); }
    virtual void pickAgentAndStart(const QString& /*folder*/) { QApplication::beep(); }
};

}  // namespace quenmar
